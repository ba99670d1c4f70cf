// A race frame of the sample game as the window draws it (Game::draw: the
// race view, its HUD and, in the remaster look, its passes) at 1280 x 720 on
// llvmpipe with the pass profile on, the race running on from the start so
// that the field stands in view ahead of the player: arg 0 the classic look,
// 1 the remaster look at its default settings. Counters as
// draw_game_frames_profiled gives them; "own cpu_host_ms" is our own CPU
// time a frame (the drawing code's, without the driver's work at the
// submits).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "game_bench_env.hpp"
#include "kelvrun/game/prefs.hpp"

namespace {

using kelvrun::Screen;
using kelvrun::front::Game;

kelv_bench::GameBenchEnv& env(bool remaster) {
  const auto open = [](bool r) {
    return kelv_bench::open_game_bench_env([r](Game& g) {
      if (r) g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
      if (!g.start_race()) std::fprintf(stderr, "sample race\n"), std::abort();
      g.set_screen(Screen::Race);
    });
  };
  if (remaster) {
    static auto* e = open(true);
    return *e;
  }
  static auto* e = open(false);
  return *e;
}

void BM_RaceFrameProfile1280x720(benchmark::State& state) {
  auto& e = env(state.range(0) != 0);
  const kelvrun::front::HeldKeys up{kelvrun::controls::KeyCode::ArrowUp};
  kelv_bench::draw_game_frames_profiled(state, e, 1280, 720,
                                        [&](Game& g) { g.update(1.0f / 60.0f, up); });
}
// The race's first frames: the field is still close ahead.
BENCHMARK(BM_RaceFrameProfile1280x720)
    ->ArgName("remaster")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40);

}  // namespace
