// Comparing two laps: gaps, mini-sectors, winners, speed classes and the
// shares of a lap's time.
#include <gtest/gtest.h>

#include <cmath>

#include "kelv-sim/lap_compare.hpp"

namespace lc = kelv_sim::lap_compare;
namespace race = kelv_sim::race;
using lc::CompareLap;

namespace {

constexpr float PI = 3.14159265f;

// A flying lap on a circle of the given radius (m), at constant speed v (m/s),
// on a grid of `steps` equal steps.
CompareLap circle_lap(float radius, float v, size_t steps) {
  CompareLap lap;
  float length = 2 * PI * radius;
  lap.step = length / float(steps);
  for (size_t i = 0; i <= steps; ++i) {
    float d = float(i) * lap.step;
    float a = d / radius;
    lap.times.push_back(d / v * 1000.0f);
    lap.speeds.push_back(v * 3.6f);
    lap.positions.emplace_back(radius * std::cos(a), radius * std::sin(a));
  }
  lap.lap_time = lap.times.back();
  return lap;
}

race::TrackAnalysis track_with_apexes(std::vector<float> apexes, float length) {
  race::TrackAnalysis t;
  t.length = length;
  for (float a : apexes) {
    race::Turn turn;
    turn.distance = a;
    t.turns.push_back(turn);
  }
  return t;
}

}  // namespace

TEST(LapCompare, SameLapTwice) {
  CompareLap a = circle_lap(200, 50, 250);
  auto c = lc::compare_laps(a, a, track_with_apexes({100, 600}, 2 * PI * 200));
  ASSERT_EQ(c.deltas.size(), 251u);
  for (float d : c.deltas) EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(c.max_delta, 0.0f);
  EXPECT_EQ(c.lap_delta, 0.0f);
  ASSERT_EQ(c.sectors.size(), 2u);
  for (const auto& s : c.sectors) EXPECT_EQ(s.winner, 2);
  EXPECT_EQ(c.shares_a, c.shares_b);
}

TEST(LapCompare, KnownDeltasAndSectorTimes) {
  // A drives 50 m/s, B 40 m/s: B loses 25 ms on every 5 m.
  const float radius = 1000.0f / (2 * PI);
  CompareLap a = circle_lap(radius, 50, 200);
  CompareLap b = circle_lap(radius, 40, 200);
  auto track = track_with_apexes({250, 750}, 1000);
  auto c = lc::compare_laps(a, b, track);
  ASSERT_EQ(c.deltas.size(), 201u);
  for (size_t i = 0; i < c.deltas.size(); ++i) EXPECT_NEAR(c.deltas[i], 25.0 * i, 0.01) << i;
  EXPECT_NEAR(c.max_delta, 5000, 0.01);
  EXPECT_NEAR(c.lap_delta, 5000, 0.01);
  EXPECT_EQ(c.step, a.step);
  // Sectors split halfway between the apexes: 0..500 and 500..1000.
  ASSERT_EQ(c.sectors.size(), 2u);
  EXPECT_EQ(c.sectors[0].end, 500.0f);
  EXPECT_NEAR(c.sectors[0].time_a, 10000, 0.01);
  EXPECT_NEAR(c.sectors[0].time_b, 12500, 0.01);
  EXPECT_NEAR(c.sectors[1].delta, 2500, 0.01);
  EXPECT_EQ(c.sectors[0].winner, 0);
  EXPECT_FLOAT_EQ(c.sectors[0].corner_kmh, 180.0f);  // the faster lap's speed
  EXPECT_EQ(c.sectors[0].speed_class, 1);
  // Swapped, B wins.
  EXPECT_EQ(lc::compare_laps(b, a, track).sectors[1].winner, 1);
}

TEST(LapCompare, TieThreshold) {
  CompareLap a = circle_lap(100, 50, 100);
  auto track = track_with_apexes({}, 2 * PI * 100);
  for (auto [slower, winner] :
       {std::pair{4.9f, 2}, std::pair{5.0f, 0}, std::pair{-5.0f, 1}, std::pair{-4.9f, 2}}) {
    CompareLap b = a;
    b.times.back() += slower;
    b.lap_time += slower;
    auto c = lc::compare_laps(a, b, track);
    ASSERT_EQ(c.sectors.size(), 1u);
    EXPECT_EQ(c.sectors[0].winner, winner) << slower;
  }
}

TEST(LapCompare, SplitSectors) {
  auto none = lc::split_sectors(track_with_apexes({}, 1234));
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(none[0].turns.empty());
  EXPECT_EQ(none[0].start, 0.0f);
  EXPECT_EQ(none[0].end, 1234.0f);

  auto four = lc::split_sectors(track_with_apexes({100, 150, 200, 250}, 1000));
  ASSERT_EQ(four.size(), 2u);
  EXPECT_EQ(four[0].turns, (std::vector<size_t>{1, 2, 3}));
  EXPECT_EQ(four[1].turns, (std::vector<size_t>{4}));
  EXPECT_EQ(four[0].start, 0.0f);
  EXPECT_EQ(four[0].end, 225.0f);
  EXPECT_EQ(four[1].start, 225.0f);
  EXPECT_EQ(four[1].end, 1000.0f);

  // Exactly GROUP_M apart stays apart.
  auto gap = lc::split_sectors(track_with_apexes({100, 190}, 1000));
  ASSERT_EQ(gap.size(), 2u);
  EXPECT_EQ(gap[0].end, 145.0f);
}

TEST(LapCompare, CornerSpeedWindowAndClasses) {
  // Constant 180 km/h except a slow point at the apex of turn 1 and another
  // just across the line, inside the window of an apex near the end.
  const float length = 1000;
  CompareLap a = circle_lap(length / (2 * PI), 50, 200);  // 180 km/h
  a.speeds[40] = 120;                                     // 200 m
  a.speeds[3] = 100;  // 15 m, 25 m past the line from an apex at 990 m
  CompareLap b = a;
  b.speeds[40] = 130;  // the faster lap's speed counts
  auto c = lc::compare_laps(a, b, track_with_apexes({200, 600, 990}, length));
  ASSERT_EQ(c.sectors.size(), 3u);
  EXPECT_EQ(c.sectors[0].corner_kmh, 130.0f);
  EXPECT_EQ(c.sectors[0].speed_class, 0);
  EXPECT_EQ(c.sectors[1].corner_kmh, 180.0f);
  EXPECT_EQ(c.sectors[1].speed_class, 1);
  EXPECT_EQ(c.sectors[2].corner_kmh, 100.0f);  // wrapped over the line

  for (auto [kmh, cls] :
       {std::pair{179.9f, 0}, std::pair{180.0f, 1}, std::pair{259.9f, 1}, std::pair{260.0f, 2}}) {
    CompareLap x = circle_lap(length / (2 * PI), kmh / 3.6f, 200);
    for (float& v : x.speeds) v = kmh;
    auto r = lc::compare_laps(x, x, track_with_apexes({500}, length));
    EXPECT_EQ(r.sectors[0].speed_class, cls) << kmh;
  }
}

TEST(LapCompare, ShortLapsGiveNoSectors) {
  CompareLap a = circle_lap(100, 50, 100);
  CompareLap one;
  one.times = {0};
  one.speeds = {10};
  one.positions = {{0, 0}};
  auto c = lc::compare_laps(a, one, track_with_apexes({10}, 628));
  EXPECT_EQ(c.deltas.size(), 1u);
  EXPECT_TRUE(c.sectors.empty());
  auto s = lc::shares(one);
  EXPECT_EQ(s.top_kmh, 0.0f);
  EXPECT_EQ(s.low_kmh, 0.0f);
  EXPECT_EQ(s.throttle, 100);
  EXPECT_EQ(s.braking, 0);
  EXPECT_EQ(s.cornering, 0);
}

TEST(LapShares, StraightFastLapIsFullThrottle) {
  auto s = lc::shares(circle_lap(1000, 50, 1256));  // radius above CORNER_R_M
  EXPECT_EQ(s.throttle, 100);
  EXPECT_EQ(s.braking, 0);
  EXPECT_EQ(s.cornering, 0);
  EXPECT_FLOAT_EQ(s.top_kmh, 180.0f);
  EXPECT_FLOAT_EQ(s.low_kmh, 180.0f);
}

TEST(LapShares, TightCircleIsCornering) {
  auto s = lc::shares(circle_lap(100, 20, 126));
  EXPECT_EQ(s.cornering, 100);
  EXPECT_EQ(s.throttle, 0);
}

TEST(LapShares, BrakingAndLargestRemainder) {
  // Per three intervals: +5 km/h in 1 ms twice (throttle), -10 km/h in 1 ms
  // (heavy braking): two thirds and one third, rounded to 67 and 33.
  CompareLap lap = circle_lap(1000, 50, 1200);
  float v = 100, t = 0;
  for (size_t i = 0; i < lap.speeds.size(); ++i) {
    lap.speeds[i] = v;
    lap.times[i] = t;
    v += (i % 3 == 2) ? -10.0f : 5.0f;
    t += 1.0f;
  }
  auto s = lc::shares(lap);
  EXPECT_EQ(s.throttle, 67);
  EXPECT_EQ(s.braking, 33);
  EXPECT_EQ(s.cornering, 0);
  EXPECT_EQ(s.throttle + s.braking + s.cornering, 100);
}

TEST(LapShares, NoTimeIsFullThrottle) {
  CompareLap lap = circle_lap(100, 20, 126);
  for (float& t : lap.times) t = 0;
  auto s = lc::shares(lap);
  EXPECT_EQ(s.throttle, 100);
  EXPECT_EQ(s.cornering, 0);
}

TEST(LapShares, StandingRunUpIsLeftOutOfTheLowSpeed) {
  CompareLap lap = circle_lap(1000, 50, 1200);
  const float start[] = {0, 40, 80, 120, 117, 110};
  for (size_t i = 0; i < lap.speeds.size(); ++i) lap.speeds[i] = i < 6 ? start[i] : 150.0f;
  lap.standing = true;
  EXPECT_EQ(lc::shares(lap).low_kmh, 110.0f);
  lap.standing = false;
  EXPECT_EQ(lc::shares(lap).low_kmh, 0.0f);
}
