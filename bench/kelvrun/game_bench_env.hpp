#pragma once
// A Game on the sample game with an off-screen renderer (llvmpipe in CI), for
// benchmarks that build a screen on the CPU and draw whole frames on the GPU.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "kelvrun/game/game.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "sample_game.hpp"
#include "support/headless_renderer.hpp"
#include "support/temp_dir.hpp"

namespace kelv_bench {

// The sample game, written once per process on first use and kept until it
// exits. Aborts when it cannot be written.
inline const kelv_test::TempDir& bench_sample_game() {
  static kelv_test::TempDir* dir = [] {
    auto* d = new kelv_test::TempDir;
    if (!kelv_sample::write_sample_game(d->path()))
      std::fprintf(stderr, "sample game\n"), std::abort();
    return d;
  }();
  return *dir;
}

struct GameBenchEnv {
  kelv_test::TempDir dir;
  gpu::Adapter adapter;
  gpu::Device device;
  std::unique_ptr<kelvview::render::Gpu> gpu;
  kelvrun::front::Game game;
};

// Writes the sample game, opens the renderer, loads the Game, uploads its UI
// atlas, lets `setup` put it on the screen to measure and prepares the
// renderer for it. Aborts
// when the sample game cannot be written.
inline GameBenchEnv* open_game_bench_env(const std::function<void(kelvrun::front::Game&)>& setup) {
  auto* e = new GameBenchEnv;
  if (!kelv_sample::write_sample_game(e->dir.path()))
    std::fprintf(stderr, "sample game\n"), std::abort();
  auto r = kelv_test::open_headless_renderer();
  e->adapter = r.adapter;
  e->device = r.device;
  e->gpu = std::move(r.gpu);
  e->game = kelvrun::front::Game::load(e->dir.path());
  // As the game's renderer has it: the 2D layer draws from the atlas.
  if (e->game.ui) e->gpu->upload_ui_atlas(e->game.ui->atlas.pixels());
  setup(e->game);
  kelvrun::shell::front_calls::prepare_render(e->game, *e->gpu);
  return e;
}

// The benchmark loop of a whole frame: the Game drawn at w x h and read back.
inline void draw_game_frames(benchmark::State& state, GameBenchEnv& e, uint32_t w, uint32_t h) {
  for (auto _ : state) {
    auto capture = e.gpu->capture_bench(
        w, h,
        [&](gpu::CommandEncoder& enc, const gpu::TextureView& target, const gpu::TextureView& depth,
            uint32_t fw, uint32_t fh) {
          kelvrun::shell::front_calls::draw(e.game, *e.gpu, enc, target, depth, fw, fh);
        });
    if (!capture) {
      state.SkipWithError(capture.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(e.gpu->read_capture(std::move(*capture)));
  }
}

// The same loop with the renderer's pass profile on: counters give the
// whole frame's milliseconds, our own CPU milliseconds (the main thread's
// time in the Game's drawing code less the driver's share of it, as the
// window's frame times it: "own cpu_host_ms") and, per pass, the mean GPU and host milliseconds of the
// profile's table ("<pass>_gpu_ms", "<pass>_host_ms"), after three frames
// that build the pipelines and targets. With `step`, the Game is updated by
// it before each frame (a race that runs on).
inline void draw_game_frames_profiled(benchmark::State& state, GameBenchEnv& e, uint32_t w,
                                      uint32_t h,
                                      const std::function<void(kelvrun::front::Game&)>& step = {}) {
  kelvview::render::Gpu& g = *e.gpu;
  // The first frames build the pipelines and targets: not profiled.
  for (int i = 0; i < 3; ++i) {
    if (step) step(e.game);
    kelvrun::shell::front_calls::prepare_render(e.game, g);
    auto warm =
        g.capture_bench(w, h,
                        [&](gpu::CommandEncoder& enc, const gpu::TextureView& target,
                            const gpu::TextureView& depth, uint32_t fw, uint32_t fh) {
                          kelvrun::shell::front_calls::draw(e.game, g, enc, target, depth, fw, fh);
                        });
    if (warm) (void)g.read_capture(std::move(*warm));
  }
  g.profile.emplace(g.device);
  double total = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (step) {
      state.PauseTiming();
      step(e.game);
      kelvrun::shell::front_calls::prepare_render(e.game, g);
      state.ResumeTiming();
    }
    const auto t0 = std::chrono::steady_clock::now();
    auto capture = g.capture_bench(
        w, h,
        [&](gpu::CommandEncoder& enc, const gpu::TextureView& target, const gpu::TextureView& depth,
            uint32_t fw, uint32_t fh) {
          const auto r0 = std::chrono::steady_clock::now();
          const uint64_t driver = g.device.driver_ns();
          kelvrun::shell::front_calls::draw(e.game, g, enc, target, depth, fw, fh);
          g.profile_own_cpu(
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r0)
                  .count() -
              double(g.device.driver_ns() - driver) / 1e6);
        });
    if (!capture) {
      state.SkipWithError(capture.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(g.read_capture(std::move(*capture)));
    total +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
  }
  state.counters["frame_ms"] = total / double(std::max<int64_t>(frames, 1));
  for (const auto& [name, ms] : kelvview::render::profile_counters(g.finish_profile()))
    state.counters[name] = ms;
}

}  // namespace kelv_bench
