// The road of a race on the sample game: one frame of an eight-car race at
// 60 Hz through Game::update beside the race view's Session::advance alone on
// an identical race (the front end's share is the difference), each with the
// mean and the 99th percentile of its frame times; and the threaded race
// load on llvmpipe with the worker's time, the upload frames and the longest
// upload slice; and the league share of the finishing tick (the league race
// applied to the league, its file and league.cfg written). One core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "game_bench_env.hpp"
#include "kelv-sim/session.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/shell/front_calls.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"
#include "sample_game.hpp"
#include "support/headless_renderer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvrun;
using front::Game;
using Clock = std::chrono::steady_clock;

constexpr float FRAME = 1.0f / 60.0f;

// A quick race of eight with the player's car, past its countdown.
Game racing() {
  Game g = Game::load(kelv_bench::bench_sample_game().path());
  if (!g.start_race()) std::fprintf(stderr, "sample race\n"), std::abort();
  g.set_screen(Screen::Race);
  const front::HeldKeys up{controls::KeyCode::ArrowUp};
  for (int i = 0; i < 60 * 13; ++i) g.update(FRAME, up);
  return g;
}

// Mean and 99th percentile of the per-frame times, µs.
void frame_counters(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  double sum = 0;
  for (double t : us) sum += t;
  std::sort(us.begin(), us.end());
  state.counters["mean_us"] = sum / double(us.size());
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_RaceFrameGameUpdate(benchmark::State& state) {
  Game g = racing();
  const front::HeldKeys up{controls::KeyCode::ArrowUp};
  std::vector<double> us;
  us.reserve(1 << 16);
  for (auto _ : state) {
    if (g.screen != Screen::Race) {
      state.PauseTiming();
      g = racing();
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    g.update(FRAME, up);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  state.counters["cars"] = double(g.road->race ? g.road->race->session.race.cars.size() : 0);
  frame_counters(state, us);
}
BENCHMARK(BM_RaceFrameGameUpdate)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_RaceFrameSessionAdvance(benchmark::State& state) {
  Game g = racing();
  kelv_sim::car::CarInput input;
  input.throttle = 1;
  std::vector<double> us;
  us.reserve(1 << 16);
  for (auto _ : state) {
    if (g.road->race->session.race.all_done()) {
      state.PauseTiming();
      g = racing();
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    g.road->race->session.advance(FRAME, input, 0, false);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  state.counters["cars"] = double(g.road->race->session.race.cars.size());
  frame_counters(state, us);
}
BENCHMARK(BM_RaceFrameSessionAdvance)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

struct Renderer {
  gpu::Adapter adapter;
  gpu::Device device;
  std::unique_ptr<kelvview::render::Gpu> gpu;
};

Renderer& renderer() {
  static Renderer* r = [] {
    auto* r = new Renderer;
    auto h = kelv_test::open_headless_renderer();
    r->adapter = h.adapter;
    r->device = h.device;
    r->gpu = std::move(h.gpu);
    return r;
  }();
  return *r;
}

// The loading screen's road as the window runs it: the update, then the
// renderer's preparation with its 6-ms upload slices, every frame until the
// race screen.
void BM_SampleRaceLoad(benchmark::State& state) {
  Renderer& r = renderer();
  double worker = 0, longest = 0, frames = 0, runs = 0;
  for (auto _ : state) {
    Game g = Game::load(kelv_bench::bench_sample_game().path());
    g.set_screen(Screen::Loading);
    float seen_worker = 0, seen_longest = 0;
    uint32_t seen_frames = 0;
    const auto give_up = Clock::now() + std::chrono::seconds(300);
    while (g.screen == Screen::Loading && Clock::now() < give_up) {
      g.update(FRAME, {});
      shell::front_calls::prepare_render(g, *r.gpu);
      if (g.road->loader) {
        seen_worker = g.road->loader->worker_ms;
        seen_frames = g.road->loader->upload_frames;
        seen_longest = g.road->loader->upload_longest_ms;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!g.road->race) {
      state.SkipWithError("the race did not load");
      return;
    }
    worker += seen_worker, longest = std::max(longest, double(seen_longest));
    frames += seen_frames, ++runs;
  }
  state.counters["worker_ms"] = worker / runs;
  state.counters["upload_frames"] = frames / runs;
  state.counters["longest_slice_ms"] = longest;
}
BENCHMARK(BM_SampleRaceLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The league share of the race tick at the finish: Game::apply_league_race on
// the sample league with the kept data on (a temporary APPDATA). A save still
// running from the iteration before is finished outside the timing, as the
// results screen would long have done.
void BM_LeagueRaceFinishTick(benchmark::State& state) {
  static const kelv_test::TempDir app;
  setenv("APPDATA", app.path().c_str(), 1);
  Game g = Game::load(kelv_bench::bench_sample_game().path());
  g.prefs->keep_data = true;
  league::Profile you;
  g.league_play->leagues = league::list_leagues(
      kelv_bench::bench_sample_game().path() / "Player" / "League", g.installed->drivers, you);
  if (g.league_play->leagues.empty()) {
    state.SkipWithError("no sample league");
    return;
  }
  g.league_play->league_cursor = 0;
  g.kind = front::GameKind::LeagueRace;
  if (!g.start_race()) std::fprintf(stderr, "sample race\n"), std::abort();
  const league::League first = g.league_play->leagues[0];
  std::vector<double> us;
  for (auto _ : state) {
    state.PauseTiming();
    g.finish_league_save();
    g.league_play->leagues[0] = first;
    state.ResumeTiming();
    const auto t0 = Clock::now();
    g.apply_league_race();
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  g.finish_league_save();
  frame_counters(state, us);
}
BENCHMARK(BM_LeagueRaceFinishTick)->Unit(benchmark::kMicrosecond)->Iterations(200)->UseRealTime();

}  // namespace
