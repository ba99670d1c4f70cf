// One frame of a re-run replay (the benchmark race of the shot run) on the
// sample game: an eight-car race recorded for 40 s with the throttle held,
// then re-run frame by frame. Game::update (the race tick with its records,
// HUD messages, map zoom, proximity and eggs around the race view) beside the
// race view's Session::advance alone on the same stored frames, so the front
// end's share is the difference. One core, no GPU.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "kelvrun/front/headless.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvrun;
using front::Game;

constexpr float FRAME = 1.0f / 60.0f;

struct Recorded {
  kelv_test::TempDir dir;
  kelv_sim::replay::Replay replay;
};

const Recorded& recorded() {
  static Recorded* r = [] {
    auto* r = new Recorded;
    if (!kelv_sample::write_sample_game(r->dir.path()))
      std::fprintf(stderr, "sample game\n"), std::abort();
    Game g = Game::load(r->dir.path());
    g.headless->record_replays = true;
    g.prefs->settings.record_race = true;
    if (!g.start_race()) std::fprintf(stderr, "sample race\n"), std::abort();
    g.set_screen(Screen::Race);
    const front::HeldKeys up{controls::KeyCode::ArrowUp};
    for (int i = 0; i < 60 * 40 && g.screen == Screen::Race; ++i) g.update(FRAME, up);
    if (!g.road->race || !g.road->race->replay_recorder)
      std::fprintf(stderr, "no replay\n"), std::abort();
    r->replay = *g.road->race->replay_recorder;
    return r;
  }();
  return *r;
}

// A Game re-running the recorded race from its first frame, past the countdown.
Game rerun(const Recorded& rec) {
  Game g = Game::load(rec.dir.path());
  if (!front::bench_scene(g, rec.replay)) std::fprintf(stderr, "bench scene\n"), std::abort();
  g.set_screen(Screen::Race);
  for (int i = 0; i < 60 * 12; ++i) g.update(FRAME, {});
  return g;
}

void BM_RerunGameUpdate(benchmark::State& state) {
  const Recorded& rec = recorded();
  Game g = rerun(rec);
  for (auto _ : state) {
    if (!g.road->race) {
      state.PauseTiming();
      g = rerun(rec);
      state.ResumeTiming();
    }
    g.update(FRAME, {});
  }
  state.counters["cars"] = double(rec.replay.cars.size());
}
BENCHMARK(BM_RerunGameUpdate)->Unit(benchmark::kMicrosecond);

void BM_RerunSessionAdvance(benchmark::State& state) {
  const Recorded& rec = recorded();
  Game g = rerun(rec);
  for (auto _ : state) {
    if (g.road->race->rerun->next >= g.road->race->rerun->replay.frames.size()) {
      state.PauseTiming();
      g = rerun(rec);
      state.ResumeTiming();
    }
    const auto& f = g.road->race->rerun->replay.frames[g.road->race->rerun->next++];
    g.road->race->session.advance(f.dt, f.input, f.input_car.value_or(0), f.input_car.has_value());
  }
  state.counters["cars"] = double(rec.replay.cars.size());
}
BENCHMARK(BM_RerunSessionAdvance)->Unit(benchmark::kMicrosecond);

}  // namespace
