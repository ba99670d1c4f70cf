// Car bodies on the scene loader's thread: parsing each built-in body recipe,
// and the car build (classic meshes, wheels and the body job with its cage)
// of each sample game car. The sample folder is written once and removed at
// exit.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "body_bench_env.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/scene/cars.hpp"

namespace {

void BM_BodyRecipeParse(benchmark::State& state) {
  const auto text = kelvview::procgen::bodyfile::builtin_text(uint32_t(state.range(0)));
  if (!text) std::abort();
  for (auto _ : state) {
    auto r = kelvview::procgen::bodyfile::parse(*text);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BodyRecipeParse)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

void BM_BuildCarSample(benchmark::State& state) {
  using namespace kelvview::scene;
  const std::filesystem::path& root = kelv_bench::sample_game_root();
  // Car 1's recipe and fix files are reported on every build: keep the lines
  // out of the benchmark's output.
  const kelv_bench::QuietStderr quiet;
  for (auto _ : state) {
    SceneTextures textures;
    std::vector<Halo> halos;
    auto b = build_car(root, uint32_t(state.range(0)), textures, {}, {1, 1, 1}, CarPaint{}, false,
                       halos);
    if (!b || !b->job) std::abort();
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_BuildCarSample)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

}  // namespace
