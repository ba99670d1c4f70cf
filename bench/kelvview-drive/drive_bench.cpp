// One 60 Hz frame of an eight-car race on the sample game: the race view's
// Session::advance with every effect on (skid marks, smoke, grass, sparks,
// light walls, footprints, keyframes, the chase camera) against
// Race::sim_step alone on the same race. Both run on from GO without
// restarting, so keyframes, effects and their rings are in the steady state.
// "allocs_per_frame" counts the global allocations of the timed frames,
// "allocs_per_plain_frame" those of the frames that took no keyframe (a
// keyframe copies the race once a second).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "kelvview/drive/session.hpp"
#include "kelvview/scene/scene.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace drive_bench {
long allocation_count();
}

namespace {

using kelvview::drive::Session;

const kelv_test::TempDir& game() {
  // Written once per process and removed when it exits.
  static const kelv_test::TempDir dir;
  static const bool written = kelv_sample::write_sample_game(dir.path()).has_value();
  if (!written) std::abort();
  return dir;
}

// Eight computer cars, three laps (the cars drive on once finished), the neon-grid cheat for the
// light walls, every car with meshes; run 20 s (past GO and the first keyframes).
Session build() {
  const std::vector<uint32_t> cars{1, 2, 3, 1, 2, 3, 1, 2};
  auto s = Session::load(game().path(), 1, cars, std::nullopt, std::nullopt,
                         kelv_sim::race::Difficulty::Medium, 3, true, std::nullopt);
  if (!s) std::abort();
  s->race.set_name_cheat(kelv_sim::cheats::NameCheat::Tron);
  kelvview::scene::Scene scene;
  for (size_t c = 0; c < cars.size() * kelvview::scene::CAR_MESHES; ++c)
    scene.car_meshes.push_back(kelvview::scene::Mesh(3));
  scene.wheel_hubs.assign(cars.size(), {});
  kelvview::drive::scene_marks(*s, scene);
  for (int f = 0; f < 60 * 20; ++f) s->tick(1.0f / 60);
  return std::move(*s);
}

void BM_RaceSimStep(benchmark::State& state) {
  Session s = build();
  const long before = drive_bench::allocation_count();
  for (auto _ : state) {
    s.race.sim_step(1.0f / 60, {}, false, 0);
    benchmark::DoNotOptimize(s.race.clock_ms);
  }
  state.counters["allocs_per_frame"] =
      double(drive_bench::allocation_count() - before) / double(state.iterations());
}
BENCHMARK(BM_RaceSimStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_SessionAdvance(benchmark::State& state) {
  Session s = build();
  const long before = drive_bench::allocation_count();
  long plain_allocs = 0, plain_frames = 0;
  for (auto _ : state) {
    const uint64_t keys = s.timeline.taken();
    const long a = drive_bench::allocation_count();
    s.advance(1.0f / 60, {}, 0, false);
    if (s.timeline.taken() == keys) {
      plain_allocs += drive_bench::allocation_count() - a;
      ++plain_frames;
    }
    benchmark::DoNotOptimize(s.camera);
  }
  state.counters["allocs_per_frame"] =
      double(drive_bench::allocation_count() - before) / double(state.iterations());
  // The frames without a keyframe (59 of 60).
  state.counters["allocs_per_plain_frame"] = double(plain_allocs) / double(plain_frames);
  state.counters["particles"] = double(s.effects.particles().size());
  state.counters["skids"] = double(s.skids.segments().size());
  state.counters["walls"] = double(s.walls.segments().size());
}
BENCHMARK(BM_SessionAdvance)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Both in one loop, frame by frame in turn, so a loaded machine slows both
// alike: "ratio" is the time of advance over the time of sim_step.
void BM_AdvanceOverSimStep(benchmark::State& state) {
  Session plain = build(), view = build();
  using clock = std::chrono::steady_clock;
  clock::duration step{}, advance{};
  for (auto _ : state) {
    const auto t0 = clock::now();
    plain.race.sim_step(1.0f / 60, {}, false, 0);
    const auto t1 = clock::now();
    view.advance(1.0f / 60, {}, 0, false);
    advance += clock::now() - t1;
    step += t1 - t0;
  }
  state.counters["ratio"] = double(advance.count()) / double(step.count());
  state.counters["step_us"] =
      std::chrono::duration<double, std::micro>(step).count() / double(state.iterations());
  state.counters["advance_us"] =
      std::chrono::duration<double, std::micro>(advance).count() / double(state.iterations());
}
BENCHMARK(BM_AdvanceOverSimStep)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The frame's view record, built into a reused record (not part of advance).
void BM_ViewInto(benchmark::State& state) {
  Session s = build();
  kelvview::drive::RaceView view;
  for (auto _ : state) {
    s.view_into(view, s.race_view_pose(), true, true);
    benchmark::DoNotOptimize(view.cars.data());
  }
}
BENCHMARK(BM_ViewInto)->Unit(benchmark::kMicrosecond);

}  // namespace
