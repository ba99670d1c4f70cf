// The modern Graphics screen on its Detail page (40 rows, the info card, the
// hint bar) at 640 x 400: its layers built on the CPU, and the whole frame
// drawn on the GPU (llvmpipe in CI) and read back.

#include <benchmark/benchmark.h>

#include "game_bench_env.hpp"
#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/menu_modern/options_screens.hpp"

namespace {

using kelvrun::Screen;
using kelvrun::front::Game;

kelv_bench::GameBenchEnv& env() {
  static auto* e = kelv_bench::open_game_bench_env([](Game& g) {
    g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
    g.prefs->settings.view.modern_menu = true;
    g.screen = Screen::Graphics;
    g.prefs->display_snapshot = kelvrun::front::snapshot_display_settings(g.prefs->settings);
    g.prefs->display_snapshot->page = 1;  // Detail
    g.cursor = 20;
    g.screen_time = 0.3f;
  });
  return *e;
}

void BM_GraphicsScreenBuild(benchmark::State& state) {
  Game& g = env().game;
  for (auto _ : state) {
    auto layers = kelvrun::menu_modern::draw_graphics_options(g, 640, 400);
    benchmark::DoNotOptimize(layers.data());
  }
}
BENCHMARK(BM_GraphicsScreenBuild)->Unit(benchmark::kMillisecond);

void BM_GraphicsScreenDraw(benchmark::State& state) {
  kelv_bench::draw_game_frames(state, env(), 640, 400);
}
BENCHMARK(BM_GraphicsScreenDraw)->Unit(benchmark::kMillisecond);

}  // namespace
