// A race of the sample oval as the menus start it (eight cars of one model,
// the computer drivers in their own paints): the loader's work
// (front::load_race: session, scene with the generated bodies, probe input,
// sounds, upload plan) and then the upload of its scene on the renderer, one
// step a call, each timed with the GPU work it queued. Counters: worker_ms
// and upload_ms per race, the worker's time in each load stage (stage_*_ms,
// from the load's stage log), the longest upload step and its kind (as
// BM_SampleOvalUploadSteps counts them: 4 buffer, 5 final, 6 grass map), the
// longest final step and the loaders' thread count (KELV_LOADER_THREADS). Goal: the two
// together within 1.0 s (classic look) and 1.5 s (remaster look); the look
// changes only what is drawn, not what is loaded.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "game_bench_env.hpp"
#include "kelvrun/game/race_load.hpp"
#include "kelvview/loading/progress.hpp"
#include "kelvview/loading/threads.hpp"
#include "kelvview/render/scene_upload.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void BM_RaceLoadSampleOval(benchmark::State& state) {
  static kelv_bench::GameBenchEnv* env =
      kelv_bench::open_game_bench_env([](kelvrun::front::Game&) {});
  auto& g = env->game;
  double worker = 0, upload = 0, longest = 0, longest_kind = 0, final_ms = 0;
  std::array<double, kelvview::loading::ALL_STAGES.size()> stage_ms{};
  for (auto _ : state) {
    auto prepared = g.race_setup();
    if (!prepared) {
      state.SkipWithError(prepared.error().c_str());
      break;
    }
    auto progress = std::make_shared<kelvview::loading::LoadProgress>();
    const auto t0 = Clock::now();
    auto loaded = kelvrun::front::load_race(std::move(prepared->setup), progress);
    if (!loaded) {
      state.SkipWithError(loaded.error().c_str());
      break;
    }
    worker += ms_since(t0);
    const auto t1 = Clock::now();
    // Each logged stage lasts until the next one begins, the last until the worker ended.
    const auto log = progress->log();
    for (size_t i = 0; i < log.size(); ++i) {
      const auto end = i + 1 < log.size() ? log[i + 1].began : t1;
      stage_ms[size_t(log[i].stage)] +=
          std::chrono::duration<double, std::milli>(end - log[i].began).count();
    }
    auto up = env->gpu->start_scene_upload(*loaded->scene, std::move(*loaded->upload_plan));
    env->device.poll(true);
    upload += ms_since(t1);
    for (bool done = false; !done;) {
      const auto kind = up.steps[std::min(up.cursor, up.steps.size() - 1)].kind;
      const auto t2 = Clock::now();
      done = env->gpu->upload_scene(up, *loaded->scene, std::chrono::nanoseconds(0));
      env->device.poll(true);
      const double ms = ms_since(t2);
      upload += ms;
      if (ms > longest) longest = ms, longest_kind = double(kind);
      if (kind == kelvview::render::UploadStep::Kind::Final) final_ms = std::max(final_ms, ms);
    }
    benchmark::DoNotOptimize(loaded->scene->car_generated.data());
  }
  const auto avg = [](double ms) {
    return benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
  };
  state.counters["worker_ms"] = avg(worker);
  state.counters["upload_ms"] = avg(upload);
  for (const auto stage : kelvview::loading::ALL_STAGES) {
    std::string name = "stage_";
    for (const char c : kelvview::loading::stage_name(stage))
      name += c == ' ' ? '_' : char(c - 'A' + 'a');
    state.counters[name + "_ms"] = avg(stage_ms[size_t(stage)]);
  }
  state.counters["longest_step_ms"] = longest;
  state.counters["longest_kind"] = longest_kind;
  state.counters["final_step_ms"] = final_ms;
  state.counters["threads"] = double(kelvview::loading::loader_threads());
}
BENCHMARK(BM_RaceLoadSampleOval)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
