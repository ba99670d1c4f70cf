// A whole race of eight computer cars on the sample game, simulated headless
// at the game's 60 Hz tick on one core: the "sim_s_per_wall_s" counter is the
// simulated race time per second of wall time (countdown included).

#include <benchmark/benchmark.h>

#include "kelv-sim/session.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelv_sim::session::Race;

const kelv_test::TempDir& game() {
  // Written once per process and removed when it exits.
  static const kelv_test::TempDir dir;
  static const bool written = kelv_sample::write_sample_game(dir.path()).has_value();
  if (!written) std::abort();
  return dir;
}

Race build() {
  kelv_sim::session::RaceSetup setup;
  setup.game_dir = game().path();
  setup.cars = {1, 2, 3, 1, 2, 3, 1, 2};
  auto race = Race::create(setup);
  if (!race) std::abort();
  race->set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);
  return std::move(*race);
}

void BM_WholeRaceEightCars(benchmark::State& state) {
  constexpr float TICK = 1.0f / 60.0f;
  double simulated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Race race = build();
    state.ResumeTiming();
    int frames = 0;
    while (!race.all_done() && frames < 60 * 900) {
      race.sim_step(TICK, {}, false, 0);
      ++frames;
    }
    simulated += frames * double(TICK);
    benchmark::DoNotOptimize(race.clock_ms);
  }
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
  state.counters["race_s"] = simulated / double(state.iterations());
}
BENCHMARK(BM_WholeRaceEightCars)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One 60 Hz tick of the eight-car race once it runs.
void BM_OneTick(benchmark::State& state) {
  Race race = build();
  for (int f = 0; f < 60 * 14; ++f) race.sim_step(1.0f / 60, {}, false, 0);  // past GO
  const kelv_sim::session::RaceSnapshot start = race.snapshot();
  int n = 0;
  for (auto _ : state) {
    race.sim_step(1.0f / 60, {}, false, 0);
    if (++n == 600) {  // keep to the first ten seconds of racing
      state.PauseTiming();
      race.restore_snapshot(start);
      n = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_OneTick)->Unit(benchmark::kMicrosecond);

}  // namespace
