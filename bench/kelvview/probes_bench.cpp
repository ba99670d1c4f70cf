// The light probes of the sample oval: the bake on 1 and 16 workers (goal: 16
// workers 12x faster or more), and a volume from the cache (`load_cached`,
// on the main thread: goal under 50 ms and 20x faster than `bake_and_store`).
// The sample game and the cache folder are written once under the temporary
// folder and removed at exit.
#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "kelv-sim/world.hpp"
#include "kelvview/probes/cache.hpp"
#include "kelvview/scene/scene.hpp"
#include "sample_game.hpp"

namespace {

namespace fs = std::filesystem;
namespace probes = kelvview::probes;

struct Oval {
  fs::path root;
  std::shared_ptr<const probes::ProbeInput> input;
  ~Oval() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

const Oval& oval() {
  static const Oval o = [] {
    Oval out;
    out.root = fs::temp_directory_path() / fmt::format("kelv-bench-probes-{}", ::getpid());
    fs::remove_all(out.root);
    fs::create_directories(out.root / "game");
    if (!kelv_sample::write_sample_game(out.root / "game")) std::abort();
    ::setenv("LOCALAPPDATA", (out.root / "cache").c_str(), 1);
    auto scene = kelvview::scene::Scene::load_with_cars(out.root / "game", 1, {}, {});
    auto world = kelv_sim::world::World::load(out.root / "game", 1);
    if (!scene || !world) std::abort();
    out.input =
        std::make_shared<const probes::ProbeInput>(probes::ProbeInput::gather(*scene, *world));
    return out;
  }();
  return o;
}

constexpr probes::V3 SUN{0.4f, 0.8f, -0.3f};

void BM_ProbeBake(benchmark::State& state) {
  const auto& in = *oval().input;
  const std::atomic<bool> cancel{false};
  uint64_t distinct = 0;
  for (auto _ : state) {
    auto b = probes::bake(in, in.grid, SUN, uint32_t(state.range(0)), cancel);
    if (b) distinct = b->stats.probes;
    benchmark::DoNotOptimize(b);
  }
  state.counters["bricks"] = double(in.grid.bricks.size());
  state.counters["tris"] = double(in.tri_count);
  // The distinct lattice points baked, and the jobs they make for the workers.
  state.counters["probes"] = double(distinct);
  state.counters["jobs"] = double((distinct + probes::CHUNK - 1) / probes::CHUNK);
}
BENCHMARK(BM_ProbeBake)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProbeBakeAndStore(benchmark::State& state) {
  const auto& in = *oval().input;
  const std::atomic<bool> cancel{false};
  for (auto _ : state) {
    auto v = probes::bake_and_store(in, SUN, 16, cancel);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ProbeBakeAndStore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProbeLoadCached(benchmark::State& state) {
  const auto& in = *oval().input;
  const std::atomic<bool> cancel{false};
  if (!probes::load_cached(in, SUN)) (void)probes::bake_and_store(in, SUN, 16, cancel);
  for (auto _ : state) {
    auto v = probes::load_cached(in, SUN);
    if (!v) state.SkipWithError("no cached volume");
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ProbeLoadCached)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
