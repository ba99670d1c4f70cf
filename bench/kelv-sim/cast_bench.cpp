// Segment casts against the sample game's arena (fine cells of 4 m), the kinds
// a race casts most: a wheel's travel (0.6 m, nearly straight down through the
// ground) and a hull point's move in one substep (up to 1 m, mostly level),
// through the world's cast index and, for comparison, through the grid alone.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kelv-sim/world.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelv_sim::vec::Vec3;
using kelv_sim::world::World;

const World& sample_world() {
  static const kelv_test::TempDir dir;
  static const World w = [] {
    if (!kelv_sample::write_sample_game(dir.path())) std::abort();
    auto loaded = World::load(dir.path(), 1);
    if (!loaded) std::abort();
    return std::move(*loaded);
  }();
  return w;
}

struct Seg {
  Vec3 a, b;
};

// 4096 segments of one kind over the arena's ground.
std::vector<Seg> segments(bool wheel) {
  std::mt19937 rng(5);
  auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  std::vector<Seg> out;
  for (int i = 0; i < 4096; ++i) {
    const Vec3 a{u(5, kelv_sample::ARENA_X - 5), wheel ? u(0.45f, 0.6f) : u(0.3f, 1.4f),
                 u(5, kelv_sample::ARENA_Z - 5)};
    const Vec3 d = wheel ? Vec3{u(-0.02f, 0.02f), -0.6f, u(-0.02f, 0.02f)}
                         : Vec3{u(-1, 1), u(-0.5f, 0.1f), u(-1, 1)};
    out.push_back({a, a + d});
  }
  return out;
}

template <typename Cast>
void run(benchmark::State& state, bool wheel, Cast cast) {
  const std::vector<Seg> segs = segments(wheel);
  size_t i = 0;
  for (auto _ : state) {
    const Seg& s = segs[i++ & 4095];
    benchmark::DoNotOptimize(cast(s.a, s.b));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_WheelCast(benchmark::State& state) {
  const World& w = sample_world();
  run(state, true, [&](const Vec3& a, const Vec3& b) { return w.raycast(a, b); });
}
BENCHMARK(BM_WheelCast);

void BM_WheelCastThroughTheGrid(benchmark::State& state) {
  const World& w = sample_world();
  run(state, true, [&](const Vec3& a, const Vec3& b) {
    return w.col.cast({a.x, a.y, a.z}, {b.x, b.y, b.z});
  });
}
BENCHMARK(BM_WheelCastThroughTheGrid);

void BM_HullPointCast(benchmark::State& state) {
  const World& w = sample_world();
  run(state, false, [&](const Vec3& a, const Vec3& b) { return w.raycast(a, b); });
}
BENCHMARK(BM_HullPointCast);

}  // namespace
