// Per-tick race work on a 64-key centreline about 3 km round: one car's
// progress update (the hinted nearest-sample search), distance lookups, the
// whole-track analysis the menus run once per track, and one AI driver's
// substep among seven other cars.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kelv-sim/ai.hpp"
#include "kelv-sim/progress.hpp"
#include "kelv-sim/track.hpp"
#include "kelv-sim/track_fixture.hpp"

namespace {

using kelv_sim::race::Progress;
using kelv_sim::race::Track;

// Each benchmark here drives the same kind of circular course: three of them share this one track,
// built on first use and kept, so its construction costs only the first caller. The AI benchmark
// instead makes its own racing line on a circle of the same 480 radius, 2π·480 or about 3016 m
// round.
const Track& track() {
  static const Track t = *Track::build_samples(kelv_sim_test::circle_motion(64, 480));
  return t;
}

void BM_ProgressUpdate(benchmark::State& state) {
  const Track& t = track();
  Progress p(t, 1000, t.point_at(t.length - 10).point);
  // Starts 10 m short of the lap's end: at 50/60 = 0.83 m a tick, the distance passes the track
  // length after about 12 ticks, and it is not wrapped here.
  float d = t.length - 10;
  uint32_t now = 0;
  for (auto _ : state) {
    d += 50.0f / 60;  // 50 m/s at 60 ticks a second
    now += 16;
    p.update(t, t.point_at(d).point, now, 16.6667f);
    benchmark::DoNotOptimize(p.distance);
  }
}
BENCHMARK(BM_ProgressUpdate);

void BM_PointAt(benchmark::State& state) {
  const Track& t = track();
  float d = 0;
  for (auto _ : state) {
    // About 413 steps of 7.3 m go round once, so successive lookups fall on different stretches.
    d += 7.3f;
    benchmark::DoNotOptimize(t.point_at(d));
  }
}
BENCHMARK(BM_PointAt);

void BM_Analyse(benchmark::State& state) {
  const Track& t = track();
  for (auto _ : state) benchmark::DoNotOptimize(t.analyse());
}
BENCHMARK(BM_Analyse)->Unit(benchmark::kMillisecond);

void BM_AiDriveWithTraffic(benchmark::State& state) {
  kelv_data::ai_line::AiLineFile line;
  const int n = 1500;
  for (int i = 0; i < n; ++i) {
    // The direction is the derivative of the position by the angle, already of unit length: i = 0
    // gives (0, 480) heading +x, i = 375 gives (480, 0) heading -z.
    double a = 2 * M_PI * i / n;
    line.points.push_back({.x = float(480 * std::sin(a)),
                           .z = float(480 * std::cos(a)),
                           .left = 6,
                           .right = 6,
                           .dir_x = float(std::cos(a)),
                           .dir_y = 0,
                           .dir_z = float(-std::sin(a)),
                           .radius = 480,
                           .section = 0});
  }
  line.sections = {{480}};
  kelv_sim::ai::AiDriver d =
      kelv_sim::ai::prepare_line(line, kelv_sim::race::AiLevels{}, 1200, 0.5f, 0.5f, 0, 2.1f, 4.4f);
  std::vector<kelv_sim::ai::TrafficBox> others;
  // Points 3 to 21 at about 2 m each put the seven cars 6 to 42 m along the line, with offsets
  // cycling 0, 1, -1.
  for (uint64_t k = 1; k < 8; ++k)
    others.push_back({.car_index = k,
                      .point = size_t(k * 3),
                      .offset = float(k % 3) - 1,
                      .offset_target = 0,
                      .speed = 40,
                      .width = 2.1f,
                      .length = 4.4f,
                      .alignment = 1});
  // Matches the line's point 0 in place and heading, so the traffic lies ahead.
  kelv_sim::ai::CarView car{{0, 0, 480}, {1, 0, 0}, 45};
  for (auto _ : state) benchmark::DoNotOptimize(d.drive(car, 1.0f / 60, others));
}
BENCHMARK(BM_AiDriveWithTraffic);

}  // namespace
