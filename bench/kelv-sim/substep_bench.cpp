// Substeps per second of one car driving circles on a flat 400 x 400 m walled
// arena: Car::substep alone, and the whole per-substep car work of a race
// (substep, contact passes, resting pass, contact rebuild).

#include <benchmark/benchmark.h>

#include "kelv-sim/substep_fixture.hpp"

namespace {

using namespace kelv_sim_test;

const World& arena() {
  static const World w = flat_world(400, 400);
  return w;
}

// A settled car in the middle of the arena.
const Car& start_car() {
  static const Car c = [] {
    const CarParams p = test_params();
    Car car = Car::create(p, Vec3{200, -p.rest_height(GRAVITY), 150}, 0, 1);
    for (int i = 0; i < 120; ++i) tick(car, CarInput{.hold = 1}, arena());
    return car;
  }();
  return c;
}

const CarInput DRIVE{.throttle = 0.7f, .steer = 0.4f};

// Every lap of 20 s the car starts over, so it never reaches the walls.
constexpr int RESTART = 20 * 60;

void BM_CarSubstep(benchmark::State& state) {
  const World& w = arena();
  Car car = start_car();
  int n = 0;
  for (auto _ : state) {
    if (++n == RESTART) {
      car = start_car();
      n = 0;
    }
    benchmark::DoNotOptimize(car.substep(TICK, DRIVE, w));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CarSubstep);

void BM_CarSubstepWithContacts(benchmark::State& state) {
  const World& w = arena();
  Car car = start_car();
  int n = 0;
  for (auto _ : state) {
    if (++n == RESTART) {
      car = start_car();
      n = 0;
    }
    benchmark::DoNotOptimize(tick(car, DRIVE, w));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CarSubstepWithContacts);

}  // namespace
