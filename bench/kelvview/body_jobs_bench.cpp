// The parallel body build: eight body jobs (sample cars 1-3 repeated)
// through scene::build_cars on one worker (parallelism 2) and on sixteen
// (parallelism 17). Wall time per build; ms per car = time / 8.
#include <benchmark/benchmark.h>

#include "body_bench_env.hpp"
#include "kelvview/loading/threads.hpp"
#include "kelvview/scene/cars.hpp"
#include "kelvview/scene/generate_body.hpp"

namespace {

// The eight jobs, built once.
const std::vector<kelvview::scene::BodyJob>& eight_jobs() {
  static const std::vector<kelvview::scene::BodyJob> jobs = [] {
    std::vector<kelvview::scene::BodyJob> out;
    for (uint32_t i = 0; i < 8; ++i) out.push_back(kelv_bench::sample_body_job(1 + i % 3));
    return out;
  }();
  return jobs;
}

void BM_BuildCarsEightJobs(benchmark::State& state) {
  const auto& jobs = eight_jobs();
  const unsigned parallelism = unsigned(state.range(0));
  size_t tris = 0;
  for (auto _ : state) {
    auto out = kelvview::scene::build_cars(jobs, kelvview::scene::run_body_job, parallelism);
    tris = 0;
    for (const auto& [job, body] : out) tris += body.vertices.size() / 3;
    benchmark::DoNotOptimize(out);
  }
  state.counters["workers"] = double(kelvview::scene::body_worker_count(parallelism, jobs.size()));
  state.counters["tris"] = double(tris);
}
BENCHMARK(BM_BuildCarsEightJobs)
    ->Arg(2)
    ->Arg(17)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// A race's field: sample car 1's body job in eight paints (other corner
// colours and finishes), built with every job run on its own (arg 0) or with
// the shape generated once and painted per car (arg 1), on the machine's
// threads. Wall time of the body build.
const std::vector<kelvview::scene::BodyJob>& field_jobs() {
  static const std::vector<kelvview::scene::BodyJob> jobs = [] {
    std::vector<kelvview::scene::BodyJob> out;
    for (uint32_t i = 0; i < 8; ++i) {
      kelvview::scene::CarPaint p;
      p.finish = {uint8_t(i % 3), 0, 0};
      p.colour[0] = {uint8_t(30 * i), uint8_t(200 - 20 * i), 90};
      out.push_back(kelv_bench::sample_body_job(1, p));
    }
    return out;
  }();
  return jobs;
}

void BM_BuildRaceFieldBodies(benchmark::State& state) {
  const auto& jobs = field_jobs();
  const unsigned parallelism = kelvview::loading::loader_threads();
  const std::vector<uint32_t> models(jobs.size(), 1);
  for (auto _ : state) {
    auto out = state.range(0) == 0
                   ? kelvview::scene::build_cars(jobs, kelvview::scene::run_body_job, parallelism)
                   : kelvview::scene::build_model_bodies(jobs, models, parallelism);
    benchmark::DoNotOptimize(out);
  }
  state.counters["threads"] = double(parallelism);
}
BENCHMARK(BM_BuildRaceFieldBodies)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
