// Casts against a track-sized collision grid: 64 x 4 x 64 fine cells of 8 m
// (shift 2), a rolling ground of 2048 triangles and 400 wall quads.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "kelv-data/col.hpp"
#include "support/col_writer.hpp"

using kelv_data::Vec3;
using kelv_data::col::Col;

namespace {

// Measures segment casts of several lengths against one generated track, and the parsing of a
// simpler grid. The track is built on first use and shared by the cast benchmarks, which differ
// just in the rays they hand to the common loop. Wall and ray positions come from fixed seeds, so
// runs can be compared.
constexpr float CELL = 8.0f;
constexpr float EXTENT = 512.0f;

// The sine and cosine product lies in -1 to 1, so heights stay between 0 and 6 m, well inside a
// grid that starts at y = -8.
float ground(float x, float z) {
  return 3.0f * std::sin(x / 40.0f) * std::cos(z / 55.0f) + 3.0f;
}

const Col& track() {
  static const Col col = [] {
    kelv_test::ColBuilder b({0, -8, 0}, 1.0f / CELL, {64, 4, 64}, 2);
    // 32 quads of 16 m span the same 512 m as 64 cells of 8 m. Neighbouring quads compute equal
    // corner heights, so the ground has no gaps.
    const float q = 16.0f;  // ground quad size
    for (int i = 0; i < 32; ++i)
      for (int k = 0; k < 32; ++k) {
        const float x0 = i * q, z0 = k * q, x1 = x0 + q, z1 = z0 + q;
        const Vec3 a{x0, ground(x0, z0), z0}, b1{x1, ground(x1, z0), z0};
        const Vec3 c{x1, ground(x1, z1), z1}, d{x0, ground(x0, z1), z1};
        // Both triangles run a, d, c and a, c, b1 so that their normals by the cross product point
        // up; swapping two corners would flip one.
        b.add_polygon(std::array{a, d, c}, 0);
        b.add_polygon(std::array{a, c, b1}, 0);
      }
    std::mt19937 rng(7);
    // The 20 m margin keeps walls inside the grid: a wall reaches 8 m either side of its centre.
    std::uniform_real_distribution<float> pos(20.0f, EXTENT - 20.0f), ang(0.0f, 6.2831853f);
    for (int w = 0; w < 400; ++w) {
      const float x = pos(rng), z = pos(rng), a = ang(rng);
      const float dx = 8.0f * std::cos(a), dz = 8.0f * std::sin(a);
      // The base sits 1 m under the ground at each end and the top 3 m above the base, so 2 m of
      // wall stands clear.
      const Vec3 p0{x - dx, ground(x - dx, z - dz) - 1, z - dz},
          p1{x + dx, ground(x + dx, z + dz) - 1, z + dz};
      b.add_polygon(
          std::array{p0, p1, Vec3{p1[0], p1[1] + 3, p1[2]}, Vec3{p0[0], p0[1] + 3, p0[2]}}, 1);
    }
    auto bytes = b.build().bytes();
    return *Col::parse(bytes);
  }();
  return col;
}

struct Ray {
  Vec3 a, b;
};

std::vector<Ray> rays(float length, bool down) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> pos(4.0f, EXTENT - 4.0f), ang(0.0f, 6.2831853f);
  std::vector<Ray> out;
  for (int i = 0; i < 4096; ++i) {
    // The direction is drawn only for level rays, so the 5 m and 80 m sets share starts and
    // headings, while the downward set has its own starts.
    const float x = pos(rng), z = pos(rng);
    const float y = ground(x, z) + 0.5f;
    if (down) {
      out.push_back({{x, y, z}, {x, y - length, z}});
    } else {
      const float a = ang(rng);
      out.push_back({{x, y, z}, {x + length * std::cos(a), y - 0.2f, z + length * std::sin(a)}});
    }
  }
  return out;
}

void run(benchmark::State& state, const std::vector<Ray>& rs) {
  const Col& col = track();
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    // The mask wraps the index and relies on exactly 4096 rays, a power of two: after ray 4095
    // comes ray 0 again.
    const Ray& r = rs[i++ & 4095];
    auto h = col.cast(r.a, r.b);
    hits += h.has_value();
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_ratio"] = double(hits) / double(state.iterations());
}

// Wheel rays: 1.5 m straight down from half a metre over the ground.
void BM_ColCastWheel(benchmark::State& state) {
  run(state, rays(1.5f, true));
}
// Car-length rays skimming the ground in a random direction.
void BM_ColCastCarLength(benchmark::State& state) {
  run(state, rays(5.0f, false));
}
// Long rays (camera and respawn probes).
void BM_ColCastLong(benchmark::State& state) {
  run(state, rays(80.0f, false));
}

void BM_ColParse(benchmark::State& state) {
  // Static, so the bytes are built once even when the library calls the function again to settle
  // the iteration count. This ground is flat, with one triangle per square, 1024 in all, and no
  // walls.
  static const std::vector<uint8_t> bytes = [] {
    kelv_test::ColBuilder g({0, -8, 0}, 1.0f / CELL, {64, 4, 64}, 2);
    for (int i = 0; i < 32; ++i)
      for (int k = 0; k < 32; ++k) {
        const float x0 = i * 16.0f, z0 = k * 16.0f;
        g.add_polygon(std::array{Vec3{x0, 0, z0}, Vec3{x0, 0, z0 + 16}, Vec3{x0 + 16, 0, z0 + 16}},
                      0);
      }
    return g.build().bytes();
  }();
  // The parsed grid is a temporary, so its destruction is timed along with the parse.
  for (auto _ : state) benchmark::DoNotOptimize(Col::parse(bytes));
}

}  // namespace

BENCHMARK(BM_ColCastWheel);
BENCHMARK(BM_ColCastCarLength);
BENCHMARK(BM_ColCastLong);
BENCHMARK(BM_ColParse);
