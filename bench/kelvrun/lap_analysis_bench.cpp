// The lap analysis: the re-simulation of the sample's 3-lap, 8-car race
// replay on its worker (wall time) with the main thread's work of each frame
// meanwhile (the poll and the progress read), and the gathering of the
// candidate laps over 50 ghosts, first call (every ghost read and cut) and
// later calls (listings only).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/hiscore.hpp"
#include "sample_game.hpp"
#include "sample_recordings.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace ad = kelvrun::menu_modern::analysis_data;
using kelvrun::front::Game;
using Clock = std::chrono::steady_clock;

struct Sample {
  kelv_test::TempDir dir, app;
  fs::path replay, ghost;
};

Sample& sample() {
  static Sample* s = [] {
    auto* s = new Sample;
    if (!kelv_sample::write_sample_game(s->dir.path()) ||
        !kelv_sample::write_sample_recordings(s->dir.path()))
      std::fprintf(stderr, "sample game\n"), std::abort();
    for (const auto& e : fs::recursive_directory_iterator(s->dir.path() / "Player")) {
      if (e.path().extension() == ".krr") s->replay = e.path();
      if (e.path().extension() == ".ghl") s->ghost = e.path();
    }
    ::setenv("APPDATA", s->app.path().c_str(), 1);
    return s;
  }();
  return *s;
}

void BM_ResimulateReplayOnWorker(benchmark::State& state) {
  Sample& s = sample();
  double frame_max_us = 0, frame_sum_us = 0, frames = 0;
  for (auto _ : state) {
    Game g = Game::load(s.dir.path());
    g.screen = kelvrun::Screen::Analysis;
    ad::choose_track(g, 0);
    const auto t0 = Clock::now();
    ad::open_recording(g, 0, s.replay, ad::LapChoice::named(std::nullopt, std::nullopt));
    if (!g.analysis->job) state.SkipWithError("no job started");
    float seen = 0;
    while (g.analysis->job) {
      // One frame's work of the main thread while the worker runs.
      const auto f0 = Clock::now();
      seen = g.analysis->job->progress->load(std::memory_order_relaxed);
      ad::poll_job(g);
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - f0).count();
      frame_max_us = std::max(frame_max_us, us);
      frame_sum_us += us;
      frames += 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(wall);
    benchmark::DoNotOptimize(seen);
    // The outcome (a lap on the side, or the notice of a replay that no
    // longer drives the same race) does not change the work timed.
    benchmark::DoNotOptimize(g.analysis->sides[0].has_value());
  }
  state.counters["frame_max_us"] = frame_max_us;
  state.counters["frame_mean_us"] = frames > 0 ? frame_sum_us / frames : 0;
}
BENCHMARK(BM_ResimulateReplayOnWorker)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// 50 ghosts of the oval in the player's Ghosts folder.
void fill_ghosts(const Sample& s) {
  const auto dir = kelvrun::hiscore::ghosts_dir(true);
  if (!dir) std::abort();
  fs::create_directories(*dir);
  for (int i = 0; i < 50; ++i)
    fs::copy_file(s.ghost, *dir / ("ghost" + std::to_string(i) + ".ghl"),
                  fs::copy_options::overwrite_existing);
}

void BM_GatherLapsFirstCall(benchmark::State& state) {
  Sample& s = sample();
  fill_ghosts(s);
  for (auto _ : state) {
    state.PauseTiming();
    Game g = Game::load(s.dir.path());
    g.prefs->keep_data = true;
    g.analysis->track = 0;
    state.ResumeTiming();
    ad::gather_laps(g);
    benchmark::DoNotOptimize(g.analysis->rows.data());
    if (g.analysis->rows.size() < 50) state.SkipWithError("ghosts not listed");
  }
}
BENCHMARK(BM_GatherLapsFirstCall)->Unit(benchmark::kMillisecond);

void BM_GatherLapsLaterCalls(benchmark::State& state) {
  Sample& s = sample();
  fill_ghosts(s);
  Game g = Game::load(s.dir.path());
  g.prefs->keep_data = true;
  g.analysis->track = 0;
  ad::gather_laps(g);
  for (auto _ : state) {
    ad::gather_laps(g);
    benchmark::DoNotOptimize(g.analysis->rows.data());
  }
}
BENCHMARK(BM_GatherLapsLaterCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
