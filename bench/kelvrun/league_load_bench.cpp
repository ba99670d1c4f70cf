// One frame of the League Load screen with twelve saved leagues on the
// sample game (the statuses of the eight visible ones are worked out every
// frame), on one core. The frame is built into batches only; nothing is
// drawn on a GPU.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvrun;
using front::Game;

struct Screen12 {
  kelv_test::TempDir dir;
  Game game;
};

Screen12& screen() {
  static Screen12* s = [] {
    auto* s = new Screen12;
    if (!kelv_sample::write_sample_game(s->dir.path()))
      std::fprintf(stderr, "sample game\n"), std::abort();
    s->game = Game::load(s->dir.path());
    s->game.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
    uint32_t rng = 6552;
    for (int i = 0; i < 12; ++i) {
      league::League lg =
          league::League::create("League " + std::to_string(i), s->game.installed->drivers,
                                 league::Profile::defaults(), rng, 20260101);
      lg.race_number = uint32_t(i % 3);
      s->game.league_play->leagues.push_back(std::move(lg));
    }
    s->game.league_play->league_cursor = 9;
    s->game.cursor = 9;
    s->game.screen = kelvrun::Screen::LeagueLoad;
    return s;
  }();
  return *s;
}

void BM_LeagueLoadFrame(benchmark::State& state) {
  const Game& g = screen().game;
  size_t layer_count = 0, vertices = 0, indices = 0;
  for (auto _ : state) {
    auto layers = menu_modern::league_load::draw_screen(g, 1280, 720);
    benchmark::DoNotOptimize(layers.data());
    layer_count = layers.size();
    vertices = indices = 0;
    for (const auto& layer : layers)
      if (const auto* ui = std::get_if<kelvview::ui::UiLayer>(&layer)) {
        vertices += ui->vertices.size() + ui->glow.size();
        indices += ui->indices.size() + ui->glow_indices.size();
      }
  }
  state.counters["layers"] = double(layer_count);
  state.counters["vertices"] = double(vertices);
  state.counters["indices"] = double(indices);
}
BENCHMARK(BM_LeagueLoadFrame)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The body alone (slot cards, scroll bar and panel), without the frame.
void BM_LeagueLoadBody(benchmark::State& state) {
  const Game& g = screen().game;
  const auto canvas = kelvview::ui::Canvas::for_window(1280, 720);
  const auto l = menu_modern::MenuLayout::for_canvas(canvas.w, canvas.h, 1280, 720);
  for (auto _ : state) {
    auto batch = kelvview::ui::Batch::with_opacity(*g.ui, canvas, 1);
    menu_modern::league_load::draw(g, batch, l, 0.5f);
    benchmark::DoNotOptimize(batch.vertices.data());
    state.counters["vertices"] = double(batch.vertices.size());
    state.counters["indices"] = double(batch.indices.size());
    state.counters["glow"] = double(batch.glow.size());
  }
}
BENCHMARK(BM_LeagueLoadBody)->Unit(benchmark::kMillisecond);

}  // namespace
