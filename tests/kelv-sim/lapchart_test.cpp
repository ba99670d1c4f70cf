// The race chart: lap times from the lap-start splits, sector times from the
// checkpoint splits or the key times, positions per lap, laps led and the
// fastest lap.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kelv-sim/sheet.hpp"
#include "track_fixture.hpp"

namespace {

using kelv_sim::race::Progress;
using kelv_sim::race::Track;
namespace sheet = kelv_sim::sheet;

Track circle_track() {
  auto t = Track::build_samples(kelv_sim_test::circle_motion(8, 100.0f));
  EXPECT_TRUE(t) << t.error();
  return *t;
}

// A progress whose laps ended at the given race times (lap 1 ends first).
Progress with_lap_ends(const Track& track, uint32_t laps, std::vector<uint32_t> ends) {
  Progress p(track, laps, track.start);
  for (size_t j = 0; j < ends.size(); ++j) p.splits[(j + 2) * 4] = ends[j];
  return p;
}

TEST(LapChart, PositionsLapsLedAndFastest) {
  const Track track = circle_track();
  std::vector<Progress> cars = {
      with_lap_ends(track, 3, {60000, 121000, 180000}),
      with_lap_ends(track, 3, {61000, 120000, 180000}),  // ties car 0 at the finish
      with_lap_ends(track, 3, {}),
  };
  cars[0].finished = 180000;
  cars[1].finished = 180000;
  const std::vector<size_t> order = {0, 1, 2};
  const sheet::LapChart chart = sheet::lap_chart(track, 3, cars, order);
  EXPECT_EQ(chart.order, order);
  EXPECT_EQ(chart.laps, 3u);
  ASSERT_EQ(chart.rows.size(), 3u);

  const sheet::LapRow& a = chart.rows[0];
  EXPECT_EQ(a.lap_times, (std::vector<uint32_t>{60000, 61000, 59000}));
  EXPECT_EQ(a.positions, (std::vector<uint8_t>{1, 1, 2, 1}));  // the tie goes to index 0
  EXPECT_EQ(a.laps_led, 2);
  EXPECT_EQ(a.best_lap, 59000u);
  EXPECT_EQ(a.finished, 180000u);
  EXPECT_EQ(a.start, 1);

  const sheet::LapRow& b = chart.rows[1];
  EXPECT_EQ(b.lap_times, (std::vector<uint32_t>{61000, 59000, 60000}));
  EXPECT_EQ(b.positions, (std::vector<uint8_t>{2, 2, 1, 2}));
  EXPECT_EQ(b.laps_led, 1);
  // Both have a best lap of 59000; car 1 set it earlier (ending at 120000).
  EXPECT_TRUE(b.fastest);
  EXPECT_FALSE(a.fastest);

  const sheet::LapRow& c = chart.rows[2];
  EXPECT_TRUE(c.lap_times.empty());
  EXPECT_TRUE(c.sectors.empty());
  EXPECT_EQ(c.positions, (std::vector<uint8_t>{3}));
  EXPECT_EQ(c.best_lap, std::nullopt);
  EXPECT_EQ(c.laps_led, 0);
  EXPECT_FALSE(c.fastest);
}

TEST(LapChart, RowStopsAtTheFirstMissingOrEarlierEnd) {
  const Track track = circle_track();
  Progress p = with_lap_ends(track, 4, {50000, 0, 150000});
  p.splits[3 * 4] = std::nullopt;  // lap 2 has no end: lap 3's is not used
  EXPECT_EQ(sheet::lap_row(p, track, 4).lap_times, (std::vector<uint32_t>{50000}));
  Progress q = with_lap_ends(track, 4, {50000, 40000, 150000});  // earlier than its start
  EXPECT_EQ(sheet::lap_row(q, track, 4).lap_times, (std::vector<uint32_t>{50000}));
}

TEST(LapChart, KnockedOutCarKeepsItsLaps) {
  const Track track = circle_track();
  Progress p = with_lap_ends(track, 3, {60000});
  p.lap = 2;
  p.knocked_out = 125000;
  const sheet::LapRow row = sheet::lap_row(p, track, 3);
  EXPECT_EQ(row.lap_times, (std::vector<uint32_t>{60000}));
  EXPECT_EQ(row.out_lap, 2u);
  EXPECT_EQ(row.finished, std::nullopt);
}

TEST(LapChart, SectorsFromCheckpointSplits) {
  Track track = circle_track();
  track.checkpoints = {{track.key_distance(3), 1}, {track.key_distance(5), 2}};
  Progress p = with_lap_ends(track, 2, {60000, 125000});
  p.splits[1 * 4 + 2] = 20000;
  p.splits[1 * 4 + 3] = 41000;
  p.splits[2 * 4 + 2] = 50000;   // before the lap started: clamped to its start
  p.splits[2 * 4 + 3] = 130000;  // after its end: clamped to the end
  const sheet::LapRow row = sheet::lap_row(p, track, 2);
  ASSERT_EQ(row.sectors.size(), 2u);
  EXPECT_EQ(row.sectors[0], (sheet::Sectors{20000, 21000, 19000}));
  EXPECT_EQ(row.sectors[1], (sheet::Sectors{0, 65000, 0}));
}

TEST(LapChart, SectorsAtThirdsWithoutCheckpointTwo) {
  Track track = circle_track();
  track.checkpoints = {{track.key_distance(3), 1}};
  Progress p = with_lap_ends(track, 1, {8000});
  // Lap 1 reaches key k at k seconds; key 0 of row 2 is the lap's end.
  for (size_t k = 0; k < track.key_count; ++k) p.key_times[track.key_count + k] = 1000.0f * k;
  p.key_times[2 * track.key_count] = 8000.0f;
  p.splits[1 * 4 + 2] = 3000;  // a checkpoint split is not used without both checkpoints
  const auto s = sheet::lap_sectors(track, p, 1, 0, 8000);
  ASSERT_TRUE(s);
  EXPECT_NEAR(double((*s)[0]), 8000.0 / 3, 3.0);
  EXPECT_NEAR(double((*s)[1]), 8000.0 / 3, 3.0);
  EXPECT_EQ((*s)[0] + (*s)[1] + (*s)[2], 8000u);
  // Without key times the sectors cannot be told.
  Progress q = with_lap_ends(track, 1, {8000});
  EXPECT_EQ(sheet::lap_sectors(track, q, 1, 0, 8000), std::nullopt);
}

}  // namespace
