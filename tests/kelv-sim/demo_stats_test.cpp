// Demo statistics on synthetic demos driven round a circular track.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kelv-sim/demo_stats.hpp"
#include "track_fixtures.hpp"

namespace ds = kelv_sim::demo_stats;
namespace qde = kelv_data::qde;
namespace race = kelv_sim::race;

namespace {

using kelv_sim_test::circle_track;
constexpr float LENGTH = kelv_sim_test::CIRCLE_LENGTH;

std::array<float, 3> at_distance(float d) {
  return kelv_sim_test::circle_at(d, 0.5f);
}

// A demo of the given slots, one record every 62.5 ms up to end_ms; each car's
// distance along the lap at a demo time comes from its function.
qde::Qde make_demo(std::vector<uint32_t> slots, uint32_t player, uint32_t laps, double end_ms,
                   std::vector<std::function<float(double)>> cars) {
  std::array<qde::QdeSlot, qde::SLOT_COUNT> s{};
  for (uint32_t i : slots) {
    s[i].used = true;
    s[i].driver = "D" + std::to_string(i);
  }
  qde::Qde demo = qde::Qde::create("circle", laps, 0, player, s);
  uint32_t mask = 0;
  for (uint32_t i : slots) mask |= 1u << i;
  for (double t = 0; t <= end_ms; t += 62.5) {
    qde::QdeRecord r;
    r.slot_mask = mask;
    r.time_ms = static_cast<uint32_t>(t);
    for (auto& f : cars) {
      qde::QdeCar c;
      c.position = at_distance(f(double(r.time_ms)));
      r.cars.push_back(c);
    }
    demo.records.push_back(std::move(r));
  }
  return demo;
}

// Waits 20 m behind the line until the green light, then drives v m/s.
std::function<float(double)> driver(double v) {
  return [v](double t) { return float(-20.0 + v * std::max(t - 6000.0, 0.0) / 1000.0); };
}

}  // namespace

TEST(DemoStats, TwoCarRace) {
  // Slots 1 and 3; the player (slot 3) drives 40 m/s and does not finish.
  auto demo = make_demo({1, 3}, 3, 2, 50000, {driver(50), driver(40)});
  auto stats = ds::DemoStats::compute(demo, circle_track());
  ASSERT_TRUE(stats);
  ASSERT_EQ(stats->cars.size(), 2u);
  EXPECT_EQ(stats->player, 1u);
  const auto& a = stats->cars[0];
  EXPECT_EQ(a.slot, 1u);
  ASSERT_EQ(a.lap_times.size(), 2u);
  EXPECT_NEAR(a.lap_times[0], 20400, 3);  // from 20 m behind the line
  EXPECT_NEAR(a.lap_times[1], 20000, 3);
  ASSERT_TRUE(a.race_time);
  EXPECT_NEAR(*a.race_time, 40400, 3);
  EXPECT_EQ(a.lap, 2u);
  const auto& b = stats->cars[1];
  EXPECT_EQ(b.slot, 3u);
  ASSERT_EQ(b.lap_times.size(), 1u);
  EXPECT_NEAR(b.lap_times[0], 25500, 3);
  EXPECT_FALSE(b.race_time);
  EXPECT_NEAR(b.progress, 1.74f, 0.002f);
  EXPECT_EQ(b.lap, 2u);
  EXPECT_EQ(stats->order, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(stats->current_lap, std::optional<uint32_t>(2));
  ASSERT_TRUE(stats->best_lap);
  EXPECT_EQ(stats->best_lap->first, 1u);
  EXPECT_NEAR(stats->best_lap->second, 25500, 3);
  EXPECT_EQ(stats->top_kmh, 144u);
  ASSERT_EQ(stats->trace.size(), ds::TRACE_POINTS);
  // The trace starts where the best lap started: 20 m behind the line.
  auto start = at_distance(-20);
  EXPECT_NEAR(stats->trace[0].x, start[0], 0.5);
  EXPECT_NEAR(stats->trace[0].z, start[2], 0.5);
  EXPECT_NEAR(stats->trace[75].speed, 144, 1);
}

TEST(DemoStats, UnfinishedCarsRankBehindFinishedOnesWhateverTheirProgress) {
  // A one-lap race: cars 1 and 2 finish together (slot order kept), car 0
  // is close behind, car 3 crawls.
  auto demo =
      make_demo({0, 1, 2, 3}, 0, 1, 30000, {driver(30), driver(50), driver(50), driver(10)});
  auto stats = ds::DemoStats::compute(demo, circle_track());
  ASSERT_TRUE(stats);
  EXPECT_TRUE(stats->cars[1].race_time);
  EXPECT_EQ(stats->cars[1].race_time, stats->cars[2].race_time);
  EXPECT_FALSE(stats->cars[0].race_time);
  EXPECT_EQ(stats->order, (std::vector<size_t>{1, 2, 0, 3}));
  EXPECT_EQ(stats->current_lap, std::optional<uint32_t>(1));
}

TEST(DemoStats, FinishAtTheEdgeOfTheRecording) {
  // One lap at 50 m/s; the demo stops 11 m (counts) or 13 m (does not count)
  // before the line.
  for (auto [short_m, finished] : {std::pair{11.0, true}, std::pair{13.0, false}}) {
    double end = 6000 + (LENGTH + 20 - short_m) / 50.0 * 1000.0;
    auto demo = make_demo({0}, 0, 1, end, {driver(50)});
    // Make the last record land exactly at the wanted distance.
    demo.records.back().time_ms = static_cast<uint32_t>(end);
    demo.records.back().cars[0].position = at_distance(float(LENGTH - short_m));
    auto stats = ds::DemoStats::compute(demo, circle_track());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->cars[0].race_time.has_value(), finished) << short_m;
    if (finished) {
      EXPECT_NEAR(*stats->cars[0].race_time, 20400, 5);
    }
  }
}

TEST(DemoStats, PlayerSlotNotUsedAndRefusedDemos) {
  auto demo = make_demo({2, 5}, 7, 1, 2000, {driver(50), driver(40)});
  auto stats = ds::DemoStats::compute(demo, circle_track());
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->player, 0u);
  EXPECT_FALSE(stats->best_lap);
  EXPECT_TRUE(stats->trace.empty());

  auto one = make_demo({0}, 0, 1, 0, {driver(50)});
  EXPECT_EQ(one.records.size(), 1u);
  EXPECT_FALSE(ds::DemoStats::compute(one, circle_track()));
  EXPECT_TRUE(ds::speed_trace(one, 0, 10).empty());
  auto no_laps = make_demo({0}, 0, 0, 1000, {driver(50)});
  EXPECT_FALSE(ds::DemoStats::compute(no_laps, circle_track()));
  EXPECT_FALSE(ds::DemoStats::compute(demo, circle_track(7)));
  auto short_record = demo;
  short_record.records[3].cars.pop_back();
  EXPECT_FALSE(ds::DemoStats::compute(short_record, circle_track()));
}

TEST(DemoStats, UnwrapsAcrossTheLineBothWays) {
  auto track = circle_track();
  std::vector<kelv_sim::vec::Vec3> pos;
  for (float d : {980.0f, 990.0f, 1005.0f, 995.0f, 1010.0f, 1400.0f, 1800.0f, 1950.0f, 2003.0f})
    pos.push_back(kelv_sim::vec::from_array(at_distance(d)));
  auto d = ds::lap_distances(track, pos);
  const float want[] = {-20, -10, 5, -5, 10, 400, 800, 950, 1003};
  ASSERT_EQ(d.size(), 9u);
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(d[i], want[i], 0.3) << i;
}

TEST(DemoStats, LocateFindsTheNearestSegment) {
  auto track = circle_track();
  auto p = at_distance(255);
  auto far = ds::locate(track, p[0], p[2], std::nullopt);
  EXPECT_EQ(far.segment, 25u);
  EXPECT_NEAR(far.distance, 255, 0.1);
  EXPECT_LT(far.offset, 0.2f);
  // With a hint far away the local search fails (LOST) and the whole lap is searched.
  auto hinted = ds::locate(track, p[0], p[2], 75);
  EXPECT_EQ(hinted.segment, 25u);
  auto near = ds::locate(track, p[0], p[2], 20);
  EXPECT_EQ(near.segment, 25u);
}

TEST(DemoStats, SpeedTraceAndTimeAtDistance) {
  auto demo = make_demo({0}, 0, 1, 20000, {driver(50)});
  auto trace = ds::speed_trace(demo, 0, 5);
  ASSERT_EQ(trace.size(), 5u);
  EXPECT_NEAR(trace[0], 0, 1e-3);
  EXPECT_NEAR(trace[4], 180, 0.5);
  std::vector<float> d = {0, 10, 10, 30};
  std::vector<qde::QdeRecord> r(4);
  for (size_t i = 0; i < 4; ++i) r[i].time_ms = uint32_t(i * 100);
  EXPECT_EQ(ds::time_at_distance(r, d, 5), std::optional<double>(50));
  EXPECT_EQ(ds::time_at_distance(r, d, 20), std::optional<double>(250));
  EXPECT_FALSE(ds::time_at_distance(r, d, 0));
  EXPECT_FALSE(ds::time_at_distance(r, d, 31));
}
