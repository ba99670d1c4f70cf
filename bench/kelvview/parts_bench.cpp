// Generated car parts: the lamps part of sample car 1 on its edited cage
// (the time per halo that builds a lamp is the figure to watch) and its
// vents part.
#include <benchmark/benchmark.h>

#include "body_bench_env.hpp"
#include "kelvview/procgen/parts/lamps.hpp"
#include "kelvview/procgen/parts/vents.hpp"
#include "kelvview/scene/generate_body.hpp"

namespace {

// Car 1's job after a body generation: its cage edited by the passes, lenses
// and vent floors set in.
const kelvview::scene::BodyJob& edited_car1() {
  static const kelvview::scene::BodyJob job = [] {
    kelvview::scene::BodyJob j = kelv_bench::sample_body_job(1);
    kelvview::scene::generate_body(j);
    return j;
  }();
  return job;
}

void BM_LampsSampleCar1(benchmark::State& state) {
  const kelvview::scene::BodyJob& job = edited_car1();
  size_t tris = 0;
  for (auto _ : state) {
    auto built = kelvview::procgen::lamps::build(job.cage, job.halos, job.recipe.lamps);
    tris = built.vertices.size() / 3;
    benchmark::DoNotOptimize(built);
  }
  state.counters["tris"] = double(tris);
  // Seconds per halo of the car (every halo of car 1 picks a Lamp line).
  state.counters["per_halo"] =
      benchmark::Counter(double(job.halos.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_LampsSampleCar1)->Unit(benchmark::kMillisecond);

void BM_VentsSampleCar1(benchmark::State& state) {
  const kelvview::scene::BodyJob& job = edited_car1();
  std::vector<uint8_t> flags(job.recipe.vents.size(), 1);
  size_t tris = 0;
  for (auto _ : state) {
    auto built = kelvview::procgen::vents::build(job.cage, job.recipe.vents, flags);
    tris = built.vertices.size() / 3;
    benchmark::DoNotOptimize(built);
  }
  state.counters["tris"] = double(tris);
}
BENCHMARK(BM_VentsSampleCar1)->Unit(benchmark::kMillisecond);

}  // namespace
