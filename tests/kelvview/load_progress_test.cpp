/*
 * Checks the progress record of a load and the parser for the loader thread count. Reports go in
 * through set_stage, and the tests read back the stage byte, the fraction within the stage, the
 * weighted overall fraction and the log. Cancelling is final here: a later report returns an error
 * and leaves stage, fraction and log as they were.
 */
#include "kelvview/loading/progress.hpp"
#include "kelvview/loading/threads.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kelvview::loading;

TEST(LoadProgress, StartsAtTrackDataWithNothingLogged) {
  LoadProgress p;
  EXPECT_EQ(p.stage(), 0);
  EXPECT_EQ(p.fraction(), 0.0f);
  EXPECT_TRUE(p.log().empty());
  EXPECT_FALSE(p.cancelled());
}

// A fresh object already reads stage 0, yet its first TrackData report adds a log entry, so being
// logged does not follow from the stage byte changing. Fractions are held to 0..1, and NaN is
// stored as 0.
TEST(LoadProgress, LogsOnlyStageChangesAndClampsTheFraction) {
  LoadProgress p;
  struct Case {
    Stage stage;
    float fraction, stored;
    size_t log_size;
  };
  const Case cases[] = {
      {Stage::TrackData, 0.0f, 0.0f, 1},
      {Stage::TrackData, 1.0f, 1.0f, 1},  // same stage: fraction only
      {Stage::World, -0.5f, 0.0f, 2},
      {Stage::World, 1.5f, 1.0f, 2},
      {Stage::World, std::numeric_limits<float>::quiet_NaN(), 0.0f, 2},
      {Stage::Cars, 0.25f, 0.25f, 3},
      {Stage::World, 0.5f, 0.5f, 4},  // going back is a change too
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(p.set_stage(c.stage, c.fraction).has_value());
    EXPECT_EQ(p.stage(), uint8_t(c.stage));
    EXPECT_EQ(p.stage_fraction(), c.stored);
    EXPECT_EQ(p.log().size(), c.log_size);
  }
  const auto log = p.log();
  EXPECT_EQ(log[0].stage, Stage::TrackData);
  EXPECT_EQ(log[2].stage, Stage::Cars);
  // Two stages reported in quick succession may get the same time, so ties are allowed.
  EXPECT_LE(log[0].began, log[3].began);
}

TEST(LoadProgress, CancelStopsEveryLaterReportAndChangesNothing) {
  LoadProgress p;
  ASSERT_TRUE(p.set_stage(Stage::Cars, 0.5f));
  p.cancel();
  const auto r = p.set_stage(Stage::Scene, 0.0f);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "cancelled");
  EXPECT_EQ(p.stage(), uint8_t(Stage::Cars));
  EXPECT_EQ(p.stage_fraction(), 0.5f);
  EXPECT_EQ(p.log().size(), 1u);
}

TEST(LoadProgress, OverallFractionWeighsTheStages) {
  struct Case {
    Stage stage;
    float fraction, expected;
  };
  // Divisor for the expected values, the float just below 1. Scene starts at 0.43 and spans 0.09,
  // so half of it gives 0.43 + 0.045 = 0.475, and Remaster starts at 0.52.
  const float sum = 0.99999994f;
  const Case cases[] = {
      {Stage::TrackData, 0.0f, 0.0f},
      {Stage::TrackData, 1.0f, 0.01f / sum},
      {Stage::Scene, 0.5f, (0.43f + 0.045f) / sum},
      {Stage::Remaster, 0.0f, 0.52f / sum},
      {Stage::Grid, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    // A new object per case shows that earlier stages count as done even when they were never
    // reported.
    LoadProgress p;
    ASSERT_TRUE(p.set_stage(c.stage, c.fraction));
    EXPECT_NEAR(p.fraction(), c.expected, 1e-6f) << int(c.stage);
  }
  LoadProgress scene;
  ASSERT_TRUE(scene.set_stage(Stage::Scene, 0.5f));
  EXPECT_NEAR(scene.fraction(), 0.475f, 1e-6f);
}

TEST(LoadProgress, AStageByteAbove6ReadsAsGrid) {
  LoadProgress p;
  p.store_stage_byte(255);
  EXPECT_EQ(p.stage(), 6);
  ASSERT_TRUE(p.set_stage(Stage::Grid, 1.0f));
  // Overwriting the byte after set_stage keeps the stored fraction of 1.0, so 255 has to count as
  // a finished Grid.
  p.store_stage_byte(255);
  EXPECT_EQ(p.fraction(), 1.0f);
}

TEST(LoadProgress, StageNames) {
  const char* names[] = {"TRACK DATA", "WORLD", "CARS", "SCENE", "REMASTER", "AUDIO", "GRID"};
  for (size_t i = 0; i < ALL_STAGES.size(); ++i) EXPECT_EQ(stage_name(ALL_STAGES[i]), names[i]);
}

namespace {

TEST(LoaderThreads, OnlyAWholeNumberFrom1To1024Counts) {
  using kelvview::loading::parse_loader_threads;
  // Values out of range give nullopt instead of being clamped, and trailing characters, even a
  // space, reject the whole text. Leading zeros are accepted and stay decimal.
  const std::vector<std::pair<std::string, std::optional<unsigned>>> cases = {
      {"1", 1u},
      {"16", 16u},
      {"1024", 1024u},
      {"0", std::nullopt},
      {"1025", std::nullopt},
      {"", std::nullopt},
      {"-4", std::nullopt},
      {"4 ", std::nullopt},
      {"8x", std::nullopt},
      {"99999", std::nullopt},
      {"0016", 16u}};
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_loader_threads(text), want) << text;
}

}  // namespace
