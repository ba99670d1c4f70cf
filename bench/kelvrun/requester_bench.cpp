// The text requester over the personal screen at 640 x 400: the on-screen
// keyboard's overlay (43 keys, panel, text field, hints) built on the CPU,
// and the whole frame drawn on the GPU (llvmpipe in CI) and read back.

#include <benchmark/benchmark.h>

#include "game_bench_env.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/menu_modern/text_requester.hpp"

namespace {

using kelvrun::front::Game;

kelv_bench::GameBenchEnv& env() {
  static auto* e = kelv_bench::open_game_bench_env([](Game& g) {
    g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
    g.prefs->settings.view.modern_menu = true;
    g.screen = kelvrun::Screen::Personal;
    g.pad_last = true;
    g.prefs->settings.player_name = "DRIVER";
    g.text_entry = kelvrun::front::TextEntry{0, g.prefs->settings.player_name};
    g.menu->keyboard_focus = 17;
    g.screen_time = 0.3f;
  });
  return *e;
}

void BM_RequesterOverlayBuild(benchmark::State& state) {
  Game& g = env().game;
  size_t vertices = 0;
  for (auto _ : state) {
    auto layer = kelvrun::menu_modern::requester::draw_overlay(g, 640, 400);
    vertices = layer.vertices.size();
    benchmark::DoNotOptimize(layer.vertices.data());
  }
  state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_RequesterOverlayBuild)->Unit(benchmark::kMicrosecond);

void BM_RequesterOverPersonalDraw(benchmark::State& state) {
  kelv_bench::draw_game_frames(state, env(), 640, 400);
}
BENCHMARK(BM_RequesterOverPersonalDraw)->Unit(benchmark::kMillisecond);

}  // namespace
