// Front-end work of a frame and of a screen change: the rankings table over
// every track (with kelv.exe small and large: only 560 bytes of it are read)
// and the Detail page's row views with the help lines under them, and one
// menu key on that page through on_key.

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/option_rows.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvview/ui/batch.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvrun::front;

// A game of eight tracks whose kelv.exe has the given size (sparse).
Game eight_tracks(const kelv_test::TempDir& dir, uintmax_t exe_bytes) {
  { std::ofstream(dir.path() / "kelv.exe"); }
  std::filesystem::resize_file(dir.path() / "kelv.exe", exe_bytes);
  Game g;
  g.installed->game_dir = dir.path();
  for (uint32_t i = 0; i < 8; ++i)
    g.installed->tracks.push_back(
        {i + 1, "Track " + std::to_string(i + 1), 100 + 100 * (i / 2), 3, 0});
  return g;
}

void BM_LoadRankings(benchmark::State& state) {
  kelv_test::TempDir dir;
  Game g = eight_tracks(dir, uintmax_t(state.range(0)));
  for (auto _ : state) {
    for (size_t t = 0; t < g.installed->tracks.size(); ++t) {
      g.rankings->rank_view.track = t;
      g.load_rankings();
    }
    benchmark::DoNotOptimize(g.rankings->rank_table->entries.data());
  }
  state.SetLabel("8 tracks");
}
BENCHMARK(BM_LoadRankings)->Arg(716736)->Arg(70000000)->Unit(benchmark::kMicrosecond);

// The sample game in the remaster look; none (the benchmark skipped) when it
// cannot be written.
std::optional<Game> remaster_sample(benchmark::State& state, const kelv_test::TempDir& dir) {
  if (!kelv_sample::write_sample_game(dir.path())) {
    state.SkipWithError("sample game not written");
    return std::nullopt;
  }
  Game g = Game::load(dir.path());
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  return g;
}

// The Detail page: 40 rows' views (modern and classic) and the help lines of
// the row under the cursor, as one frame builds them.
void BM_DetailPageRows(benchmark::State& state) {
  kelv_test::TempDir dir;
  auto loaded = remaster_sample(state, dir);
  if (!loaded) return;
  Game& g = *loaded;
  std::vector<GfxRow> rows;
  for (size_t r = 10; r < 50; ++r) rows.push_back(GfxRow(r));
  auto batch = kelvview::ui::Batch::for_hud(*g.ui, kelvview::ui::Canvas{640, 400, false}, false);
  size_t cursor = 0;
  for (auto _ : state) {
    for (GfxRow r : rows) {
      auto v = option_value_name(g, r, g.prefs->settings);
      auto c = classic_option_lines(g, r, g.prefs->settings);
      benchmark::DoNotOptimize(v.caption.data());
      benchmark::DoNotOptimize(c.caption.data());
    }
    auto help = option_help(true, 1 + cursor, batch, 0, 2, rows, false);
    benchmark::DoNotOptimize(help.data());
    cursor = (cursor + 1) % rows.size();
  }
}
BENCHMARK(BM_DetailPageRows)->Unit(benchmark::kMicrosecond);

// One menu key on the modern Graphics screen's Detail page through on_key:
// the menu snapshot before and after, the settings text before and after
// (the game keeps no data, so nothing is written), the cursor moving down
// the page and round.
void BM_OnKeyDetailPage(benchmark::State& state) {
  kelv_test::TempDir dir;
  auto loaded = remaster_sample(state, dir);
  if (!loaded) return;
  Game& g = *loaded;
  g.prefs->settings.view.modern_menu = true;
  g.set_screen(kelvrun::Screen::Graphics);
  if (!g.prefs->display_snapshot) {
    state.SkipWithError("no graphics working copy");
    return;
  }
  g.prefs->display_snapshot->page = 1;  // Detail
  for (auto _ : state) {
    g.on_key(kelvrun::controls::KeyCode::ArrowDown);
    g.menu_sounds.clear();
    benchmark::DoNotOptimize(g.cursor);
  }
  state.SetLabel("ArrowDown");
}
BENCHMARK(BM_OnKeyDetailPage)->Unit(benchmark::kMicrosecond);

}  // namespace
