// The sample game's kept replay re-simulates to the result it recorded: its
// race is driven through the keys, which a replay repeats exactly.
#include <gtest/gtest.h>

#include "kelv-data/game.hpp"
#include "kelv-sim/lap_compare.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/game.hpp"
#include "sample_recordings.hpp"
#include "support/sample_game_dir.hpp"

namespace lc = kelv_sim::lap_compare;

namespace {

class SampleReplay : public kelv_test::SampleGameSuiteWithoutBodies {};

TEST_F(SampleReplay, ReSimulatesToItsRecordedResult) {
  ASSERT_TRUE(kelv_sample::write_sample_recordings(game_dir()));
  const auto bytes = kelv_data::game::read_file(game_dir(), "Player/Replays/ovalpark-sample.krr");
  ASSERT_TRUE(bytes) << bytes.error();
  const auto source = lc::load_lap_source(*bytes);
  ASSERT_TRUE(source) << lc::describe_source_error(source.error());
  const auto game = kelvrun::front::Game::load(game_dir());
  const auto* outline = kelvrun::menu_modern::analysis_data::usable_outline(game, 0);
  ASSERT_NE(outline, nullptr);
  const auto set = lc::cut_laps(*source, *outline, game_dir(), [](float) { return true; });
  ASSERT_TRUE(set) << lc::describe_source_error(set.error());
  EXPECT_TRUE(set->verified);
  EXPECT_FALSE(set->laps.empty());
}

}  // namespace
