// Resampling a lap on the distance grid: coverage, the speed window, standing
// starts, the fit to the official lap time, errors and position lookups.
#include <gtest/gtest.h>

#include <cmath>

#include "kelv-sim/lap_compare.hpp"

namespace lc = kelv_sim::lap_compare;
using lc::CompareLap;
using lc::LapLabel;
using lc::LapSample;
using lc::SourceError;

namespace {

// A car on a straight road along x at constant speed v (m/s), sampled every
// dt_ms from t0 to t1 (ms on the lap clock), crossing the line at t = 0.
std::vector<LapSample> constant(double v, double dt_ms, double t0, double t1,
                                double stretch = 1.0) {
  std::vector<LapSample> s;
  for (double t = t0; t <= t1 + 1e-9; t += dt_ms) {
    float d = static_cast<float>(v * t / 1000.0 / stretch);
    s.push_back({t, d, d, 0.0f, 0.0f});
  }
  return s;
}

LapLabel label() {
  LapLabel l;
  l.driver = "Bob";
  l.car = "GT";
  l.car_number = 4;
  l.lap_number = 2;
  l.index = 3;
  l.is_player = true;
  l.kind = lc::LapKind::Replay;
  return l;
}

}  // namespace

TEST(LapGrid, ConstantSpeedLap) {
  // 50 m/s over 1000 m: 20 s, a grid point every 5 m = every 100 ms.
  auto lap = CompareLap::grid(constant(50, 10, -500, 20500), 20000, 1000, label());
  ASSERT_TRUE(lap) << lc::describe_source_error(lap.error());
  EXPECT_EQ(lap->times.size(), 201u);
  EXPECT_EQ(lap->speeds.size(), 201u);
  EXPECT_EQ(lap->positions.size(), 201u);
  EXPECT_EQ(lap->step, 5.0f);
  EXPECT_FALSE(lap->standing);
  EXPECT_EQ(lap->times.front(), 0.0f);
  EXPECT_EQ(lap->times.back(), 20000.0f);
  for (size_t i = 0; i < lap->times.size(); ++i) {
    EXPECT_NEAR(lap->times[i], 100.0 * i, 0.05) << i;
    EXPECT_NEAR(lap->speeds[i], 180.0, 0.01) << i;
    EXPECT_NEAR(lap->positions[i].first, 5.0 * i, 1e-3) << i;
  }
  EXPECT_EQ(lap->driver, "Bob");
  EXPECT_EQ(lap->car, "GT");
  EXPECT_EQ(lap->car_number, std::optional<uint32_t>(4));
  EXPECT_EQ(lap->lap_number, std::optional<uint32_t>(2));
  EXPECT_EQ(lap->index, 3u);
  EXPECT_TRUE(lap->is_player);
  EXPECT_EQ(lap->kind, lc::LapKind::Replay);
  EXPECT_EQ(lap->lap_time, 20000.0f);
}

TEST(LapGrid, StepCountFromTheLapLength) {
  // 4003 m at 5 m: 801 steps of 4.9975 m.
  auto lap = CompareLap::grid(constant(50, 20, -500, 80560), 80060, 4003, label());
  ASSERT_TRUE(lap) << lc::describe_source_error(lap.error());
  EXPECT_EQ(lap->times.size(), 802u);
  EXPECT_EQ(lap->step, 4003.0f / 801.0f);  // about 4.9975 m
  EXPECT_EQ(lap->times.back(), 80060.0f);
}

TEST(LapGrid, RefusedLaps) {
  auto good = constant(50, 10, -500, 20500);
  struct Case {
    const char* what;
    std::vector<LapSample> samples;
    double lap_time;
    SourceError error;
  };
  auto far = good;
  far[40].x = 1.0e6f;
  auto nan_time = good;
  nan_time[7].time = std::nan("");
  auto late = constant(50, 10, 620, 20500);  // first sample 31 m past the line
  auto three = std::vector<LapSample>(good.begin(), good.begin() + 3);
  three.push_back(three.back());                   // a fourth sample with an equal time is not used
  auto short_end = constant(50, 10, -500, 19300);  // ends 35 m before the line
  const Case cases[] = {
      {"no time", good, 0, SourceError::damaged("a lap has no time")},
      {"NaN time", good, std::nan(""), SourceError::damaged("a lap has no time")},
      {"far position", far, 20000, SourceError::damaged("a position is not a number")},
      {"NaN sample time", nan_time, 20000, SourceError::damaged("a position is not a number")},
      {"three samples", three, 20000, SourceError::no_complete_lap()},
      {"starts late", late, 20000, SourceError::no_complete_lap()},
      {"ends short", short_end, 20000, SourceError::no_complete_lap()},
  };
  for (const Case& c : cases) {
    auto lap = CompareLap::grid(c.samples, c.lap_time, 1000, label());
    ASSERT_FALSE(lap) << c.what;
    EXPECT_EQ(lap.error(), c.error) << c.what;
  }
}

TEST(LapGrid, FitsTheOfficialLapTimeWithinThreePercent) {
  // Positions that take 31,040 ms for a lap recorded as 30,000 ms do not fit;
  // 30,890 ms do, and the grid is scaled down to the recorded time.
  auto slow = constant(1000.0 / 31.04, 10, -500, 31500);
  auto lap = CompareLap::grid(slow, 30000, 1000, label());
  ASSERT_FALSE(lap);
  EXPECT_EQ(lap.error(), SourceError::damaged("the positions do not fit the lap time"));
  auto fits = constant(1000.0 / 30.89, 10, -500, 31500);
  lap = CompareLap::grid(fits, 30000, 1000, label());
  ASSERT_TRUE(lap);
  EXPECT_EQ(lap->times.front(), 0.0f);
  EXPECT_EQ(lap->times.back(), 30000.0f);
  EXPECT_NEAR(lap->times[100], 15000.0, 0.5);
}

TEST(LapGrid, StandingStart) {
  // At rest 10 m behind the line until the lap clock starts, then a constant
  // acceleration that reaches the line 1.8 s later and 100 m at the lap's end.
  const double a = 2.0 * 10.0 / (1.8 * 1.8);
  const double end_s = std::sqrt(2.0 * 110.0 / a);
  std::vector<LapSample> s;
  for (double t = -500; t <= end_s * 1000 + 200; t += 10) {
    double ts = std::max(t, 0.0) / 1000.0;
    float d = static_cast<float>(-10.0 + a * ts * ts / 2.0);
    s.push_back({t, d, d, 0, 0});
  }
  double lap_ms = end_s * 1000.0;
  auto lap = CompareLap::grid(s, lap_ms, 100, label());
  ASSERT_TRUE(lap) << lc::describe_source_error(lap.error());
  EXPECT_TRUE(lap->standing);
  EXPECT_NEAR(lap->times.front(), 1800.0, 3.0);
  EXPECT_EQ(lap->times.back(), float(lap_ms));
}

TEST(LapGrid, StandingThresholdAtTheLapClockStart) {
  // Constant 29 km/h is a standing lap, 31 km/h a flying one.
  for (auto [kmh, standing] : {std::pair{29.0, true}, std::pair{31.0, false}}) {
    double v = kmh / 3.6;
    double lap_ms = 100.0 / v * 1000.0;
    auto lap = CompareLap::grid(constant(v, 10, -500, lap_ms + 500), lap_ms, 100, label());
    ASSERT_TRUE(lap) << kmh;
    EXPECT_EQ(lap->standing, standing) << kmh;
    EXPECT_EQ(lap->times.back(), float(lap_ms));
  }
}

TEST(LapGrid, PositionAt) {
  CompareLap lap;
  EXPECT_EQ(lap.position_at(5), std::pair(0.0f, 0.0f));
  lap.times = {100};
  lap.positions = {{3, 4}};
  EXPECT_EQ(lap.position_at(0), std::pair(3.0f, 4.0f));
  lap.times = {100, 200, 400};
  lap.positions = {{0, 0}, {10, 20}, {30, 0}};
  EXPECT_EQ(lap.position_at(0), std::pair(0.0f, 0.0f));      // before the first time
  EXPECT_EQ(lap.position_at(1000), std::pair(30.0f, 0.0f));  // after the last
  EXPECT_EQ(lap.position_at(150), std::pair(5.0f, 10.0f));
  EXPECT_EQ(lap.position_at(300), std::pair(20.0f, 10.0f));
  EXPECT_EQ(lap.position_at(200), std::pair(10.0f, 20.0f));
}

TEST(LapGrid, ErrorTexts) {
  using W = SourceError::Which;
  const std::pair<SourceError, const char*> cases[] = {
      {SourceError::unknown_kind(),
       "not a Kelvrun ghost (.ghl), race replay (.krr) or demo (.QDE)"},
      {SourceError::damaged("recording is truncated"),
       "the file is damaged: recording is truncated"},
      {SourceError::no_complete_lap(), "no complete lap"},
      {SourceError::older_physics(W::BestLap, std::nullopt, 83045),
       "recorded with older car physics: the recorded best lap was none, the replay gives 83.045"},
      {SourceError::older_physics(W::RaceTime, 61002, 7),
       "recorded with older car physics: the recorded race time was 61.002, the replay gives "
       "0.007"},
      {SourceError::cancelled(), "cancelled"},
      {SourceError::not_rebuilt("track file: no AITrackName"),
       "the race could not be rebuilt: track file: no AITrackName"},
  };
  for (const auto& [e, text] : cases) EXPECT_EQ(lc::describe_source_error(e), text);
}
