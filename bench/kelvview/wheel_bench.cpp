// One generated wheel built from the sample game's rim recipe (car 1: spoke
// groups, windows, lugs, rivets, wire spokes and a caliper), as the car build
// makes four of them per car; and the plain dished wheel without a recipe.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "kelvview/procgen/wheels/rimfile.hpp"
#include "kelvview/procgen/wheels/wheel.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace procgen = kelvview::procgen;

procgen::WheelSpec sample_spec(bool with_recipe) {
  procgen::WheelSpec spec;
  spec.radius = 0.33f;
  spec.half_width = 0.12f;
  spec.alloy = procgen::AlloyMap{{0.7f, 0.7f, 0.72f, 1}, {0.8f, 0.8f, 0.82f, 1}, {}, 0};
  if (!with_recipe) return spec;
  static const auto recipe = [] {
    kelv_test::TempDir dir;
    if (!kelv_sample::write_sample_game(dir.path()))
      std::fprintf(stderr, "sample game\n"), std::abort();
    auto r = procgen::rimfile::load_for_car(dir.path(), 1);
    if (!r) std::fprintf(stderr, "no rim recipe for car 1\n"), std::abort();
    return *r;
  }();
  spec.recipe = recipe;
  spec.look.spokes = recipe.spokes;
  for (auto& ring : spec.look.backing) ring = {0.6f, 0.6f, 0.62f};
  spec.look.shade = {0.2f, 0.2f, 0.22f};
  return spec;
}

void BM_BuildWheel(benchmark::State& state) {
  const procgen::WheelSpec spec = sample_spec(state.range(0) != 0);
  size_t vertices = 0;
  for (auto _ : state) {
    auto v = procgen::build_wheel(spec);
    vertices = v.size();
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_BuildWheel)->ArgName("recipe")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
