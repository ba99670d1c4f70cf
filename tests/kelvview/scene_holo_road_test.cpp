// The hologram road: road triangles found under the world mesh, cut down to
// the cell length, drawn as their edges less the cut diagonals.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "kelv-sim/world.hpp"
#include "kelvview/scene/holo_road.hpp"
#include "support/col_writer.hpp"

namespace {

using kelvview::mesh::Vertex;
using kelvview::scene::build_holo_road;
namespace tune = kelv_tune::tune;
using P = std::array<float, 3>;

// Flat ground at y = 0 over 40 x 40 m (file coordinates), material 0 named
// as given, walls of material 1.
kelv_sim::world::World arena(const char* ground, float side = 40) {
  kelv_sim::world::World w;
  w.col = *kelv_data::col::Col::parse(kelv_test::arena_col(side, side, 4, 4).bytes());
  auto road = kelv_sim::world::Material::default_material();
  road.name = ground;
  auto wall = road;
  wall.name = "wall";
  w.materials = {road, wall};
  w.slots = {0, 1};
  return w;
}

// Scene triangles from file-coordinate corners.
std::vector<Vertex> tris(std::initializer_list<P> file_points) {
  std::vector<Vertex> out;
  for (const P& p : file_points) {
    Vertex v;
    v.pos = {p[0], p[1], -p[2]};
    out.push_back(v);
  }
  return out;
}

float len(const Vertex& a, const Vertex& b) {
  return std::hypot(a.pos[0] - b.pos[0], a.pos[1] - b.pos[1], a.pos[2] - b.pos[2]);
}

TEST(HoloRoad, SixMetreQuadIsCutToCellsWithoutItsDiagonals) {
  const auto world = arena("ASPHALT");
  const auto lines = build_holo_road(
      tris({{10, 0, 10}, {16, 0, 10}, {16, 0, 16}, {10, 0, 10}, {16, 0, 16}, {10, 0, 16}}), world);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.size() % 2, 0u);
  std::map<std::array<int, 4>, int> seen;
  float perimeter = 0;
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_LE(len(lines[i], lines[i + 1]), 3.0f + 1e-4f);
    EXPECT_EQ(lines[i].color, (std::array<float, 4>{1, 1, 1, 0.35f}));
    EXPECT_EQ(lines[i].layer, -1);
    const auto& a = lines[i].pos;
    const auto& b = lines[i + 1].pos;
    std::array<int, 4> k = {int(std::lround(a[0] * 100)), int(std::lround(a[2] * 100)),
                            int(std::lround(b[0] * 100)), int(std::lround(b[2] * 100))};
    if (std::array<int, 2>{k[2], k[3]} < std::array<int, 2>{k[0], k[1]})
      k = {k[2], k[3], k[0], k[1]};
    EXPECT_EQ(++seen[k], 1);
    const bool border = (a[0] == b[0] && (a[0] == 10 || a[0] == 16)) ||
                        (a[2] == b[2] && (a[2] == -10 || a[2] == -16));
    if (border) perimeter += len(lines[i], lines[i + 1]);
    // The last cuts leave right triangles with 3 m hypotenuses along the
    // axes; inside the quad two coplanar halves share each one: not drawn.
    else
      EXPECT_NEAR(len(lines[i], lines[i + 1]), 3 / std::sqrt(2.0f), 1e-4f);
  }
  EXPECT_NEAR(perimeter, 24.0f, 1e-3f);
}

TEST(HoloRoad, KeepsOnlyRoadTrianglesOnTheSurface) {
  struct Case {
    const char* what;
    const char* ground;
    std::vector<Vertex> tris;
    size_t lines;  // vertices out
  } cases[] = {
      {"small flat road triangle, emitted whole", "asphalt",
       tris({{1, 0, 1}, {3, 0, 1}, {1, 0, 3}}), 6},
      {"not asphalt", "tarmac", tris({{1, 0, 1}, {3, 0, 1}, {1, 0, 3}}), 0},
      {"centroid 0.4 m above the surface", "asphalt",
       tris({{1, 0.4f, 1}, {3, 0.4f, 1}, {1, 0.4f, 3}}), 0},
      {"centroid 0.2 m above the surface", "asphalt",
       tris({{1, 0.2f, 1}, {3, 0.2f, 1}, {1, 0.2f, 3}}), 6},
      // Normal y = 0.69: rises 1.0486 m over 1 m of z.
      {"steep ramp", "asphalt", tris({{1, 0, 1}, {2, 0, 1}, {1, 1.04855f, 2}}), 0},
      {"degenerate", "asphalt", tris({{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}), 0},
      {"a trailing vertex is ignored", "asphalt",
       [] {
         auto t =
             tris({{1, 0, 1}, {3, 0, 1}, {1, 0, 3}, {5, 0, 5}, {7, 0, 5}, {5, 0, 7}, {9, 0, 9}});
         return t;
       }(),
       12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(build_holo_road(c.tris, arena(c.ground)).size(), c.lines) << c.what;
}

TEST(HoloRoad, FoldsKeepTheirSharedLongestEdge) {
  const auto world = arena("asphalt");
  // Two triangles over the shared 2.5 m edge (5,0,5)-(7.5,0,5), the longest
  // edge of both: drawn at a fold, dropped when flat.
  for (const float rise : {0.2f, 0.0f}) {
    const auto lines = build_holo_road(tris({{5, 0, 5},
                                             {7.5f, 0, 5},
                                             {6.25f, rise, 5.8f},
                                             {7.5f, 0, 5},
                                             {5, 0, 5},
                                             {6.25f, rise, 4.2f}}),
                                       world);
    EXPECT_EQ(lines.size(), rise > 0 ? 10u : 8u) << rise;
  }
}

TEST(HoloRoad, StopsCuttingAtDepthFourteen) {
  const auto world = arena("asphalt", 200);
  const float cell = tune::load_f32(kelvview::scene::HOLO_ROAD_CELL);
  tune::store_f32(kelvview::scene::HOLO_ROAD_CELL, 0.5f);
  const auto lines = build_holo_road(tris({{1, 0, 1}, {151, 0, 1}, {1, 0, 151}}), world);
  tune::store_f32(kelvview::scene::HOLO_ROAD_CELL, cell);
  float longest = 0;
  for (size_t i = 0; i < lines.size(); i += 2)
    longest = std::max(longest, len(lines[i], lines[i + 1]));
  // 14 cuts leave hypotenuses of 212 / 128 m on the border.
  EXPECT_NEAR(longest, std::hypot(150.0f, 150.0f) / 128, 1e-3f);
}

}  // namespace
