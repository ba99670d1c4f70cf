// The race load as the game runs it, in both looks (argument 0 classic, 1
// remaster): a Game on the sample game asked for the loading screen, then
// the loading screen's road frame by frame as the program's --threaded-load
// runs it (Game::update, then the renderer's preparation with its upload
// slices, 2 ms apart) until the race screen shows. Each iteration has a new
// renderer, so what a first race of the program builds on the GPU side is
// in the figure (the driver's own shader cache stays as the machine has it).
//
// BM_RaceLoad counters: race_screen_ms (from the loading request to the race
// screen), worker_ms (the loader job), the stage table (stage_*_ms, each
// logged stage until the next began, GRID until the race screen; in the
// remaster look READY's beat is ready_ms), the upload frames and the longest
// upload slice, and the loaders' thread count (KELV_LOADER_THREADS).
// Goals: race_screen_ms <= 1000 at 16 threads, <= 1800 at 4.
//
// BM_RaceFirstFrames: after such a load, the first RACE_FRAMES race frames
// drawn at 1280 x 800 and read back, the race stepped a 60 Hz tick before
// each. Counters: first_ms, median_ms, worst_ms, first_ratio (the first
// frame over the median) and worst_ratio (the longest frame over the
// median). Goal: worst_ratio <= 3.
//
// BM_RaceFirstFramePasses: the same road in the remaster look with the
// renderer's passes timed one by one (each submitted and waited for), so
// what the first race frame does that later ones do not shows pass by
// pass: first_<pass>_ms for the first frame, <pass>_ms the median of the
// next PASS_FRAMES - 1.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game_bench_env.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_load.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvview/loading/progress.hpp"
#include "kelvview/loading/threads.hpp"
#include "kelvview/render/gpu.hpp"
#include "sample_game.hpp"
#include "support/headless_renderer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvrun;
using front::Game;
using Clock = std::chrono::steady_clock;
using kelvview::loading::ALL_STAGES;

constexpr float FRAME = 1.0f / 60.0f;
constexpr uint32_t WIDTH = 1280, HEIGHT = 800;
constexpr size_t RACE_FRAMES = 12;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct LoadFigures {
  double race_screen_ms = 0, worker_ms = 0, upload_frames = 0, longest_slice_ms = 0, ready_ms = 0;
  std::array<double, ALL_STAGES.size()> stage_ms{};
};

// The threaded load of the sample race on `gpu`, as --threaded-load runs it;
// false when no race came of it.
bool threaded_load(Game& g, kelvview::render::Gpu& gpu, LoadFigures& f) {
  g.change_screen(Screen::Loading);
  const auto began = Clock::now();
  for (int guard = 0; guard < 100000 && (g.screen != Screen::Loading || g.pending_screen); ++guard)
    g.update(FRAME, {});
  std::shared_ptr<kelvview::loading::LoadProgress> progress;
  std::optional<Clock::time_point> ready;
  const auto give_up = began + std::chrono::seconds(300);
  while (g.screen == Screen::Loading && Clock::now() < give_up) {
    g.update(FRAME, {});
    shell::front_calls::prepare_render(g, gpu);
    if (g.road->loader) {
      const front::RaceLoad& ld = *g.road->loader;
      progress = ld.progress;
      f.worker_ms = ld.worker_ms;
      f.upload_frames = ld.upload_frames;
      f.longest_slice_ms = ld.upload_longest_ms;
      if (ld.ready) ready = ld.ready->began;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto end = Clock::now();
  if (!g.road->race || !progress) return false;
  f.race_screen_ms = ms_between(began, end);
  // READY's beat is left out of GRID, which it follows.
  const auto grid_end = ready.value_or(end);
  if (ready) f.ready_ms = ms_between(*ready, end);
  const auto log = progress->log();
  for (size_t i = 0; i < log.size(); ++i)
    f.stage_ms[size_t(log[i].stage)] +=
        ms_between(log[i].began, i + 1 < log.size() ? log[i + 1].began : grid_end);
  return true;
}

Game sample_game(bool remaster) {
  Game g = Game::load(kelv_bench::bench_sample_game().path());
  if (remaster) g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  return g;
}

void BM_RaceLoad(benchmark::State& state) {
  const bool remaster = state.range(0) == 1;
  LoadFigures sum;
  double runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto r = kelv_test::open_headless_renderer();
    Game g = sample_game(remaster);
    state.ResumeTiming();
    LoadFigures f;
    if (!threaded_load(g, *r.gpu, f)) {
      state.SkipWithError("the race did not load");
      return;
    }
    state.PauseTiming();
    sum.race_screen_ms += f.race_screen_ms, sum.worker_ms += f.worker_ms;
    sum.upload_frames += f.upload_frames, sum.ready_ms += f.ready_ms;
    sum.longest_slice_ms = std::max(sum.longest_slice_ms, f.longest_slice_ms);
    for (size_t i = 0; i < f.stage_ms.size(); ++i) sum.stage_ms[i] += f.stage_ms[i];
    ++runs;
    {
      Game gone = std::move(g);  // the race goes before its renderer
    }
    r.gpu.reset();
    state.ResumeTiming();
  }
  state.counters["race_screen_ms"] = sum.race_screen_ms / runs;
  state.counters["worker_ms"] = sum.worker_ms / runs;
  for (const auto stage : ALL_STAGES) {
    std::string name = "stage_";
    for (const char c : kelvview::loading::stage_name(stage))
      name += c == ' ' ? '_' : char(c - 'A' + 'a');
    state.counters[name + "_ms"] = sum.stage_ms[size_t(stage)] / runs;
  }
  if (remaster) state.counters["ready_ms"] = sum.ready_ms / runs;
  state.counters["upload_frames"] = sum.upload_frames / runs;
  state.counters["longest_slice_ms"] = sum.longest_slice_ms;
  state.counters["threads"] = double(kelvview::loading::loader_threads());
}
BENCHMARK(BM_RaceLoad)
    ->ArgName("remaster")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_RaceFirstFrames(benchmark::State& state) {
  const bool remaster = state.range(0) == 1;
  double first = 0, median = 0, worst = 0, ratio = 0, first_ratio = 0, runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto r = kelv_test::open_headless_renderer();
    Game g = sample_game(remaster);
    LoadFigures f;
    if (!threaded_load(g, *r.gpu, f)) {
      state.SkipWithError("the race did not load");
      return;
    }
    shell::front_calls::prepare_render(g, *r.gpu);
    state.ResumeTiming();
    std::vector<double> ms;
    for (size_t i = 0; i < RACE_FRAMES; ++i) {
      g.update(FRAME, {});
      const auto t0 = Clock::now();
      shell::front_calls::prepare_render(g, *r.gpu);
      auto capture =
          r.gpu->capture_bench(WIDTH, HEIGHT,
                               [&](gpu::CommandEncoder& enc, const gpu::TextureView& target,
                                   const gpu::TextureView& depth, uint32_t w, uint32_t h) {
                                 shell::front_calls::draw(g, *r.gpu, enc, target, depth, w, h);
                               });
      if (!capture) {
        state.SkipWithError(capture.error().c_str());
        return;
      }
      benchmark::DoNotOptimize(r.gpu->read_capture(std::move(*capture)));
      ms.push_back(ms_between(t0, Clock::now()));
    }
    state.PauseTiming();
    first += ms.front();
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double mid = sorted[sorted.size() / 2];
    median += mid, worst += sorted.back(), ratio += sorted.back() / mid;
    first_ratio += ms.front() / mid;
    ++runs;
    { Game gone = std::move(g); }
    r.gpu.reset();
    state.ResumeTiming();
  }
  state.counters["first_ms"] = first / runs;
  state.counters["median_ms"] = median / runs;
  state.counters["worst_ms"] = worst / runs;
  state.counters["worst_ratio"] = ratio / runs;
  state.counters["first_ratio"] = first_ratio / runs;
}
BENCHMARK(BM_RaceFirstFrames)
    ->ArgName("remaster")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

constexpr size_t PASS_FRAMES = 4;

void BM_RaceFirstFramePasses(benchmark::State& state) {
  std::vector<std::vector<std::pair<std::string, double>>> frames;
  for (auto _ : state) {
    state.PauseTiming();
    auto r = kelv_test::open_headless_renderer();
    Game g = sample_game(true);
    LoadFigures f;
    if (!threaded_load(g, *r.gpu, f)) {
      state.SkipWithError("the race did not load");
      return;
    }
    shell::front_calls::prepare_render(g, *r.gpu);
    state.ResumeTiming();
    frames.clear();
    for (size_t i = 0; i < PASS_FRAMES; ++i) {
      g.update(FRAME, {});
      shell::front_calls::prepare_render(g, *r.gpu);
      r.gpu->pass_times.emplace();
      auto capture =
          r.gpu->capture_bench(WIDTH, HEIGHT,
                               [&](gpu::CommandEncoder& enc, const gpu::TextureView& target,
                                   const gpu::TextureView& depth, uint32_t w, uint32_t h) {
                                 shell::front_calls::draw(g, *r.gpu, enc, target, depth, w, h);
                               });
      if (!capture) {
        state.SkipWithError(capture.error().c_str());
        return;
      }
      benchmark::DoNotOptimize(r.gpu->read_capture(std::move(*capture)));
      frames.push_back(std::move(*r.gpu->pass_times));
      r.gpu->pass_times.reset();
    }
    state.PauseTiming();
    { Game gone = std::move(g); }
    r.gpu.reset();
    state.ResumeTiming();
  }
  // Each pass's milliseconds summed per frame (a pass may run more than once).
  std::vector<std::vector<std::pair<std::string, double>>> summed;
  for (const auto& times : frames) {
    std::vector<std::pair<std::string, double>> per;
    for (const auto& [pass, ms] : times) {
      auto at =
          std::find_if(per.begin(), per.end(), [&](const auto& p) { return p.first == pass; });
      if (at == per.end())
        per.emplace_back(pass, ms);
      else
        at->second += ms;
    }
    summed.push_back(std::move(per));
  }
  if (summed.empty()) return;
  for (const auto& [pass, ms] : summed.front()) {
    std::string name = pass;
    std::replace(name.begin(), name.end(), ' ', '_');
    state.counters["first_" + name + "_ms"] = ms;
    std::vector<double> later;
    for (size_t i = 1; i < summed.size(); ++i)
      for (const auto& [p, m] : summed[i])
        if (p == pass) later.push_back(m);
    std::sort(later.begin(), later.end());
    if (!later.empty()) state.counters[name + "_ms"] = later[later.size() / 2];
  }
}
BENCHMARK(BM_RaceFirstFramePasses)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
