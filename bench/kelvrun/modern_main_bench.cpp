// The modern main screen (grid backdrop, frame, dial hub with its labels and
// needle, hint bar) at 640 x 400: its layers built on the CPU, and the whole
// frame drawn on the GPU (llvmpipe in CI) and read back, without and with the
// 3D backdrop behind it (the sample game's garage hologram car, frosted
// behind the dial face).

#include <benchmark/benchmark.h>

#include "game_bench_env.hpp"
#include "kelvrun/front/dial_hub.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/prefs.hpp"

namespace {

using kelvrun::Screen;
using kelvrun::front::Game;

void modern_main(Game& g) {
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.prefs->settings.view.modern_menu = true;
  g.screen = Screen::Main;
  g.screen_time = 1.0f;
}

// The first frames draw while the backdrop's scene is built on a worker.
kelv_bench::GameBenchEnv& env() {
  static auto* e = kelv_bench::open_game_bench_env(modern_main);
  return *e;
}

kelv_bench::GameBenchEnv& env_with_backdrop() {
  static auto* e = kelv_bench::open_game_bench_env([](Game& g) {
    modern_main(g);
    g.headless->backdrop_wait = true;
  });
  return *e;
}

void BM_ModernMainBuild(benchmark::State& state) {
  Game& g = env().game;
  for (auto _ : state) {
    auto layers = kelvrun::front::draw_dial_hub(g, 640, 400);
    benchmark::DoNotOptimize(layers.data());
  }
}
BENCHMARK(BM_ModernMainBuild)->Unit(benchmark::kMillisecond);

void BM_ModernMainDraw(benchmark::State& state) {
  kelv_bench::draw_game_frames(state, env(), 640, 400);
}
BENCHMARK(BM_ModernMainDraw)->Unit(benchmark::kMillisecond);

void BM_ModernMainDrawWithBackdrop(benchmark::State& state) {
  kelv_bench::draw_game_frames(state, env_with_backdrop(), 640, 400);
}
BENCHMARK(BM_ModernMainDrawWithBackdrop)->Unit(benchmark::kMillisecond);

// The main menu at 1280 x 720 with the pass profile on, so the two looks'
// frames and passes stand side by side in one run: arg 0 the classic look,
// 1 the modern menu with its backdrop.
kelv_bench::GameBenchEnv& env_classic_main() {
  static auto* e = kelv_bench::open_game_bench_env([](Game& g) {
    g.screen = Screen::Main;
    g.screen_time = 1.0f;
  });
  return *e;
}

void BM_MainMenuPassProfile1280x720(benchmark::State& state) {
  kelv_bench::draw_game_frames_profiled(
      state, state.range(0) != 0 ? env_with_backdrop() : env_classic_main(), 1280, 720);
}
BENCHMARK(BM_MainMenuPassProfile1280x720)
    ->ArgName("modern")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace
