// Memory over attract races in the window: the program's own start
// (start_interactive) on the sample game opens its shell in an SDL window
// (SDL_VIDEODRIVER=offscreen in CI), stands idle on the classic main menu
// until the idle timer starts the attract demo, and the shell's frames run
// the one-lap demo race to its end and back to the menu, three times.
// Counters (MB): the resident set on the menu before the first race
// (menu_rss_mb), after each race back on the menu (raceN_rss_mb), and the
// allocator's bytes in use (mallinfo2) at the same points (..._inuse_mb),
// which tell the live heap from the pages the allocator holds.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/main/interactive.hpp"
#include "kelvrun/shell/shell.hpp"
#include "sample_game.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelvrun::Screen;
using Clock = std::chrono::steady_clock;

double resident_mb() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string key, unit;
  double kb = 0;
  while (in >> key) {
    if (key == "Rss:" && in >> kb >> unit) return kb / 1024;
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

void count(benchmark::State& state, const std::string& name) {
  const struct mallinfo2 m = mallinfo2();
  const double rss = resident_mb(), in_use = double(m.uordblks + m.hblkhd) / (1 << 20);
  state.counters[name + "_rss_mb"] = rss;
  state.counters[name + "_inuse_mb"] = in_use;
  std::fprintf(stderr, "%s: resident %.0f MB, allocator %.0f MB in use, %.0f MB free\n",
               name.c_str(), rss, in_use, double(m.fordblks) / (1 << 20));
}

// A few menu frames, then the jobs the menu started (the handover of freed
// pages among them) done.
void settle(kelvrun::shell::Shell& shell) {
  for (int i = 0; i < 30; ++i) shell.frame();
  shell.finish_jobs();
}

void BM_WindowAttractRacesResident(benchmark::State& state) {
  kelv_test::TempDir dir;
  if (!kelv_sample::write_sample_game(dir.path() / "game")) {
    state.SkipWithError("sample game");
    return;
  }
  std::filesystem::create_directories(dir.path() / "appdata" / "Kelvrun");
  kelv_test::ScopedEnv appdata("APPDATA", (dir.path() / "appdata").c_str());
  if (!kelvrun::main::build_event_loop()) {
    state.SkipWithError("no video driver");
    return;
  }
  kelvrun::main::Options o;
  o.game_dir = dir.path() / "game";
  o.no_intro = true;
  auto shell = kelvrun::main::start_interactive(o);
  shell->game.prefs->settings.resolution = {640, 400};
  shell->game.prefs->settings.laps = 1;
  shell->resumed();
  auto& g = shell->game;
  for (auto _ : state) {
    settle(*shell);
    count(state, "menu");
    for (int race = 0; race < 3; ++race) {
      // The idle timer runs out on the next frame.
      g.attract_demo->idle_time = g.attract_demo->idle_limit;
      const auto give_up = Clock::now() + std::chrono::minutes(30);
      int raced = 0;
      shell->frame();
      while ((g.attract_demo->attract || g.pending_screen || g.screen != Screen::Main) &&
             Clock::now() < give_up) {
        shell->frame();
        raced += g.screen == Screen::Race;
      }
      if (g.screen != Screen::Main || raced == 0) {
        state.SkipWithError(fmt::format("attract race {} did not run to the menu", race).c_str());
        return;
      }
      settle(*shell);
      count(state, fmt::format("race{}", race));
    }
  }
}
BENCHMARK(BM_WindowAttractRacesResident)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
