// Memory over attract races with the renderer: one Game on the sample game
// with an off-screen renderer (llvmpipe) runs the attract demo race after
// race, as the idle timer starts it: the threaded load, the upload in 6-ms
// slices, one lap raced with a frame drawn every DRAW_EVERY frames, and the
// main menu it returns to, where a few menu frames are drawn. The tracks
// take turns. Counters: the resident set after each race and its anonymous
// part (MB, from /proc/self/smaps_rollup), the allocator's bytes in use and
// free in its arenas (mallinfo2), and the growth of the resident set from
// the first race to the last. The run fails when that growth passes
// RSS_SLACK_MB (a race after the first may hold no more than the first), or
// when after a race the anonymous resident set exceeds the allocator's bytes
// in use by more than KEPT_FREE_MB (the pages a race freed are handed back,
// not kept resident for the menus and the next race).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "game_bench_env.hpp"
#include "kelvrun/front/draw.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/jobs.hpp"

namespace {

using kelvrun::Screen;
using kelvrun::front::Game;
using Clock = std::chrono::steady_clock;

constexpr float FRAME = 1.0f / 60.0f;
constexpr int RACES = 4;
constexpr int DRAW_EVERY = 30;
constexpr double RSS_SLACK_MB = 96;
// Besides freed pages: code, driver mappings, thread stacks (about 150 MB).
constexpr double KEPT_FREE_MB = 400;

struct Resident {
  double rss_mb = 0, anon_mb = 0;
};

Resident resident() {
  Resident r;
  std::ifstream in("/proc/self/smaps_rollup");
  std::string key;
  double kb = 0;
  std::string unit;
  while (in >> key) {
    if (key == "Rss:" && in >> kb >> unit)
      r.rss_mb = kb / 1024;
    else if (key == "Anonymous:" && in >> kb >> unit)
      r.anon_mb = kb / 1024;
    else
      in.ignore(1 << 12, '\n');
  }
  return r;
}

void draw_frame(kelv_bench::GameBenchEnv& e) {
  auto capture = e.gpu->capture_bench(640, 400,
                                      [&](gpu::CommandEncoder& enc, const gpu::TextureView& target,
                                          const gpu::TextureView& depth, uint32_t fw, uint32_t fh) {
                                        kelvrun::shell::front_calls::draw(e.game, *e.gpu, enc,
                                                                          target, depth, fw, fh);
                                      });
  if (capture) benchmark::DoNotOptimize(e.gpu->read_capture(std::move(*capture)));
}

// One attract race on `track`, from the idle timer's start to the menu it
// returns to. Whether the race was raced and ended.
bool attract_race(kelv_bench::GameBenchEnv& e, size_t track) {
  Game& g = e.game;
  g.start_attract(true, track);
  g.set_screen(Screen::Loading);
  const auto give_up = Clock::now() + std::chrono::minutes(5);
  int frames = 0, raced = 0;
  while (g.screen != Screen::Main && Clock::now() < give_up) {
    if (g.screen == Screen::Loading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g.update(FRAME, {});
    kelvrun::shell::front_calls::prepare_render(g, *e.gpu);
    if (g.screen == Screen::Race) ++raced;
    if (++frames % DRAW_EVERY == 0) draw_frame(e);
  }
  for (int i = 0; i < 10; ++i) {
    g.update(FRAME, {});
    kelvrun::shell::front_calls::prepare_render(g, *e.gpu);
    draw_frame(e);
  }
  // The menu's jobs done (a handover of freed pages among them).
  while (g.jobs_in_use().running() > 0 && Clock::now() < give_up) {
    g.jobs_in_use().reap();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return g.screen == Screen::Main && raced > 60 * 20;
}

void BM_AttractRacesResident(benchmark::State& state) {
  static kelv_bench::GameBenchEnv* e =
      kelv_bench::open_game_bench_env([](Game& g) { g.prefs->settings.laps = 1; });
  e->gpu->upload_ui_atlas(e->game.ui->atlas.pixels());
  const size_t tracks = std::max<size_t>(e->game.installed->tracks.size(), 1);
  for (auto _ : state) {
    std::vector<Resident> after;
    for (int race = 0; race < RACES; ++race) {
      if (!attract_race(*e, size_t(race) % tracks)) {
        state.SkipWithError(fmt::format("attract race {} did not run to the menu", race).c_str());
        return;
      }
      after.push_back(resident());
      const struct mallinfo2 m = mallinfo2();
      const double in_use = double(m.uordblks + m.hblkhd) / (1 << 20);
      const double free_mb = double(m.fordblks) / (1 << 20);
      state.counters[fmt::format("rss{}_mb", race)] = after.back().rss_mb;
      state.counters[fmt::format("anon{}_mb", race)] = after.back().anon_mb;
      state.counters[fmt::format("inuse{}_mb", race)] = in_use;
      state.counters[fmt::format("free{}_mb", race)] = free_mb;
      // Also on the error's path, where the counters are not shown.
      std::fprintf(stderr,
                   "after attract race %d: resident %.0f MB (anonymous %.0f MB), allocator %.0f MB "
                   "in use, %.0f MB free in its arenas\n",
                   race, after.back().rss_mb, after.back().anon_mb, in_use, free_mb);
      if (after.back().anon_mb - in_use > KEPT_FREE_MB) {
        state.SkipWithError(fmt::format("after attract race {} the resident set holds {:.0f} MB "
                                        "besides the {:.0f} MB in use",
                                        race, after.back().anon_mb - in_use, in_use)
                                .c_str());
        return;
      }
    }
    const double growth = after.back().rss_mb - after.front().rss_mb;
    state.counters["growth_mb"] = growth;
    if (growth > RSS_SLACK_MB) {
      state.SkipWithError(
          fmt::format("the resident set grew by {:.0f} MB from the first attract race to the last",
                      growth)
              .c_str());
      return;
    }
  }
}
BENCHMARK(BM_AttractRacesResident)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
