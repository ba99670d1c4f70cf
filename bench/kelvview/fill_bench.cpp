// The world fill build: the sample oval's fill (a skirt round a 740-triangle
// world, blocks, walls, a hill, patches) and a synthetic 100,000-triangle
// world with 500 pieces (ground, blocks, walls, hills, patches, one skirt).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "kelvview/procgen/fill/builder.hpp"
#include "kelvview/scene/hooks.hpp"
#include "kelvview/scene/scene.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::procgen::fill;

// The library may call this function several times while it settles on an iteration count. The
// static folder is shared by those calls, but the game is written and the scene loaded again each
// time. All of that happens before the loop, so only build_for_scene is timed.
void BM_FillSampleOval(benchmark::State& state) {
  static const kelv_test::TempDir dir;
  if (!kelv_sample::write_sample_game(dir.path())) std::abort();
  auto scene = kelvview::scene::Scene::load_with_cars(dir.path(), 1, {}, {});
  if (!scene) std::abort();
  const FillFile fill = load_for_track(dir.path(), 1);
  size_t tris = 0;
  for (auto _ : state) {
    const auto v = kelvview::scene::build_for_scene(fill, *scene);
    // Three vertices make a triangle. The value is overwritten, not summed, so the counter
    // describes one build.
    tris = v.size() / 3;
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["pieces"] = double(fill.pieces.size());
  state.counters["fill_tris"] = double(tris);
}
BENCHMARK(BM_FillSampleOval)->Unit(benchmark::kMillisecond);

// A rolling 1 km square of 100,000 triangles (224 x 224 quads at 4.5 m).
std::vector<Vertex> rolling_world() {
  std::vector<Vertex> w;
  constexpr int N = 224;
  constexpr float STEP = 4.5f;
  const auto at = [](int i, int j) {
    Vertex v;
    const float x = float(i) * STEP, z = float(j) * STEP;
    v.pos = {x, 3 * std::sin(x * 0.02f) * std::cos(z * 0.03f), z};
    v.normal = {0, 1, 0};
    v.color = {0.4f, 0.6f, 0.3f, 1};
    // Integer division gives square patches of 16 cells (72 m) that cycle through layers 0 to 3: i
    // = 20, j = 40 gives 1 + 2 = 3.
    v.layer = float((i / 16 + j / 16) % 4);
    return v;
  };
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      // Both triangles run a, b, c and a, c, d, which makes them face up, in line with the fixed
      // normal.
      const Vertex a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
      w.insert(w.end(), {a, b, c, a, c, d});
    }
  // 224 x 224 x 2 is 100,352 triangles, or 301,056 vertices. The cut drops the last 352 triangles,
  // all from the final strip in x, and leaves exactly 100,000.
  w.resize(300000);
  return w;
}

// One skirt and 499 pieces in five kinds by turns. BM_FillSynthetic aborts unless the parsed count
// is 500, so change both together.
std::string synthetic_fill() {
  std::string text = "# Kelvrun world fill v1\nPiece skirt Texture t0 Radius 1500 Drop 30\n";
  for (int k = 0; k < 499; ++k) {
    // 25 columns 40 m apart, with rows 50 m apart towards negative z. For k = 27 that is column 2,
    // row 1: x = 90, z = -60, and 27 % 5 = 2 makes it a wall. As 25 is a multiple of 5, each
    // column holds a single kind.
    const float x = float(k % 25) * 40 + 10, z = -float(k / 25) * 50 - 10;
    switch (k % 5) {
      case 0:
        text +=
            fmt::format("Piece ground Texture t1 Point {} {} Point {} {} Point {} {} Point {} {}\n",
                        x, z, x + 12, z, x + 14, z - 10, x, z - 12);
        break;
      case 1:
        text += fmt::format("Piece block Texture t2 Roof t3 Centre {} 0 {} Size 8 6 10 Yaw {}\n", x,
                            z, k);
        break;
      case 2:
        text += fmt::format("Piece wall Texture t0 From {} 0 {} To {} 0 {} Height 3\n", x, z,
                            x + 20, z);
        break;
      case 3:
        text += fmt::format(
            "Piece hill Texture t1 Point {} {} Point {} {} Point {} {} Height 6 Width 12\n", x, z,
            x + 10, z - 8, x + 20, z);
        break;
      default:
        text += fmt::format("Piece patch Texture t2 Vertex {} 1 {} Vertex {} 1 {} Vertex {} 1 {}\n",
                            x, z, x + 5, z, x + 5, z - 5);
    }
  }
  return text;
}

void BM_FillSynthetic(benchmark::State& state) {
  const std::vector<Vertex> world = rolling_world();
  // One texture index per triangle, not per vertex, all pointing at the first name.
  const std::vector<uint32_t> tex(world.size() / 3, 0);
  // Covers each texture name that synthetic_fill writes, t0 to t3.
  const std::vector<std::string> names = {"t0.png", "t1.png", "t2.png", "t3.png"};
  const SceneView view{world, tex, names, {{0.3f, 0.3f, 0.3f}, {0.7f, 0.7f, 0.6f}, {0, 1, 0}}, {}};
  const auto [fill, problems] = FillFile::parse(synthetic_fill());
  // A rejected line would leave a smaller fill and a misleadingly short time, so a partial parse
  // ends the run.
  if (!problems.empty() || fill.pieces.size() != 500) std::abort();
  size_t tris = 0;
  for (auto _ : state) {
    const auto v = build(fill, view);
    tris = v.size() / 3;
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["world_tris"] = double(world.size() / 3);
  state.counters["fill_tris"] = double(tris);
}
BENCHMARK(BM_FillSynthetic)->Unit(benchmark::kMillisecond);

}  // namespace
