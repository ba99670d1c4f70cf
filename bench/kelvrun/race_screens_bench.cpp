// Building one frame of the modern loading screen (with its lap turntable,
// at half load) and one CLASSIFICATION frame of the results screen after a
// headless eight-car race on the sample game, on one core. The frames are
// built into batches only; nothing is drawn on a GPU.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/menu_modern/loading.hpp"
#include "kelvrun/screens/results/results.hpp"
#include "kelvrun/screens/results/results_page.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvrun;
using front::Game;

struct Screens {
  kelv_test::TempDir dir;
  Game game;
};

Screens& screens() {
  static Screens* s = [] {
    auto* s = new Screens;
    if (!kelv_sample::write_sample_game(s->dir.path()))
      std::fprintf(stderr, "sample game\n"), std::abort();
    s->game = Game::load(s->dir.path());
    s->game.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
    return s;
  }();
  return *s;
}

const kelvview::ui::Canvas CANVAS = kelvview::ui::Canvas::for_window(1280, 720);

void BM_LoadingFrame(benchmark::State& state) {
  Game& g = screens().game;
  g.set_screen(Screen::Loading);
  g.headless->load_progress_override = 0.5f;
  for (auto _ : state) {
    auto batch = kelvview::ui::Batch::with_opacity(*g.ui, CANVAS, 1);
    menu_modern::loading::draw(g, batch, CANVAS.h / 720);
    benchmark::DoNotOptimize(batch.vertices.data());
    state.counters["vertices"] = double(batch.vertices.size());
  }
}
BENCHMARK(BM_LoadingFrame)->Unit(benchmark::kMillisecond);

void BM_ClassificationFrame(benchmark::State& state) {
  Game& g = screens().game;
  g.headless->load_progress_override.reset();
  g.demo_mode = true;  // eight computer drivers, as the results shot races
  if (auto r = g.start_race(); !r) {
    state.SkipWithError(r.error().c_str());
    return;
  }
  g.set_screen(Screen::Race);
  const front::HeldKeys none;
  for (int i = 0; i < 60 * 60 * 10 && g.screen == Screen::Race; ++i) g.update(1.0f / 60, none);
  if (g.screen != Screen::Results) {
    state.SkipWithError("the race did not finish");
    return;
  }
  g.results_page->results_state[0] = 0;
  for (auto _ : state) {
    auto batch = kelvview::ui::Batch::with_opacity(*g.ui, CANVAS, 1);
    screens::results::draw(g, batch, CANVAS.h / 720);
    benchmark::DoNotOptimize(batch.vertices.data());
    state.counters["vertices"] = double(batch.vertices.size());
  }
}
BENCHMARK(BM_ClassificationFrame)->Unit(benchmark::kMillisecond);

}  // namespace
