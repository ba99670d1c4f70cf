// The shared triangle tools: boundary edges matched to the centimetre, the
// edge distance grid, long-edge splitting and the wireframe form.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/procgen/fill/mesh_tools.hpp"

namespace {

using namespace kelvview::procgen::fill;
using kelvview::mesh::Vertex;

// Takes the longest side in 3D. The modulo pairs the last corner with the first, so the closing
// side is measured too.
float longest(const Tri& t) {
  float m = 0;
  for (size_t i = 0; i < 3; ++i) {
    const P3 &a = t[i], &b = t[(i + 1) % 3];
    m = std::max(m, std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
  }
  return m;
}

TEST(MeshTools, BoundaryMatchesCornersToTheCentimetre) {
  // Two triangles sharing the edge (1,0,0)-(0,0,1), one copy 3 mm off.
  const std::vector<Tri> tris = {{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}},
                                 {{{1.003f, 0, 0}, {1, 0, 1}, {0, 0, 1.002f}}}};
  const auto edges = boundary_edges(tris);
  // Two triangles have six edges. The shared one appears twice and drops out in both copies,
  // leaving four: 1.003 rounds to 100 cm like 1, and 0.002 to 0.
  ASSERT_EQ(edges.size(), 4u);
  // First-insertion order, each edge in its triangle's direction.
  EXPECT_EQ(edges[0], (Edge{{{0, 0, 0}, {1, 0, 0}}}));
  EXPECT_EQ(edges[1], (Edge{{{0, 0, 1}, {0, 0, 0}}}));
  // Rounding serves the matching alone. The returned edge keeps its corner at 1.003.
  EXPECT_EQ(edges[2], (Edge{{{1.003f, 0, 0}, {1, 0, 1}}}));
  const std::vector<Tri> one = {{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}};
  EXPECT_EQ(boundary_edges(one).size(), 3u);
}

TEST(MeshTools, EdgeGridDistanceIsCappedAtTheCell) {
  const std::vector<Edge> edge = {{{{0, 0, 0}, {0, 0, 10}}}};
  struct Case {
    std::vector<Edge> edges;
    float cell;
    P3 p;
    float want;
  };
  // The point (10, 0, 5) lies 10 m from the edge: with a cell of 4 the answer is capped at 4, with
  // a cell of 20 it is the true 10. Without edges the cell size itself comes back. The zero-length
  // edge must act as a point, not divide by its length.
  const std::vector<Case> cases = {
      {edge, 4, {10, 0, 5}, 4},
      {edge, 20, {10, 0, 5}, 10},
      {edge, 4, {0, 0, 3}, 0},
      {edge, 4, {0, 3, 12}, std::hypot(3.0f, 2.0f)},                 // 3D, past the end
      {{{{{2, 0, 2}, {2, 0, 2}}}}, 8, {2, 0, 5}, 3},                 // degenerate edge
      {{{{{-1e5f, 0, 1}, {1e5f, 0, 1}}}}, 1, {500, 0, 1.5f}, 0.5f},  // a wide edge
      {{}, 4, {0, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    const EdgeGrid g(c.edges, c.cell);
    EXPECT_NEAR(g.distance(c.p), c.want, 1e-5f) << c.p[0] << " " << c.p[2];
  }
}

TEST(MeshTools, SplitsLongEdges) {
  const float h = 10 * std::sqrt(3.0f) / 2;
  struct Case {
    Tri t;
    size_t pieces;
  };
  // Halving all three sides gives four pieces, so side 10 goes to 5 and then 2.5, making 4 x 4 =
  // 16. With one long side the triangle is cut in two.
  const std::vector<Case> cases = {
      {{{{0, 0, 0}, {10, 0, 0}, {5, 0, h}}}, 16},
      {{{{0, 0, 0}, {5, 0, 0}, {2.5f, 0, std::sqrt(2.75f)}}}, 2},  // sides 5, 3, 3
      {{{{0, 0, 0}, {4, 0, 0}, {0, 0, 4}}}, 2},                    // only the 5.66 m edge is long
      {{{{0, 0, 0}, {2, 0, 0}, {0, 0, 2}}}, 1},
  };
  for (const Case& c : cases) {
    std::vector<Tri> out;
    EXPECT_TRUE(split_surface_triangle(c.t, 0, out));
    EXPECT_EQ(out.size(), c.pieces);
    double area = 0;
    for (const Tri& t : out) {
      EXPECT_LE(longest(t), OCEAN_EDGE);
      // Twice the signed area on the ground plane. For the first case it is 0 x 5 - 10 x 8.66, so
      // about -43.3 after halving. A piece with flipped winding would count with the other sign
      // and spoil the sum.
      const float ux = t[1][0] - t[0][0], uz = t[1][2] - t[0][2], vx = t[2][0] - t[0][0],
                  vz = t[2][2] - t[0][2];
      area += (uz * vx - ux * vz) / 2;  // signed: the winding is kept
    }
    const Tri& t = c.t;
    const float ux = t[1][0] - t[0][0], uz = t[1][2] - t[0][2], vx = t[2][0] - t[0][0],
                vz = t[2][2] - t[0][2];
    EXPECT_NEAR(area, (uz * vx - ux * vz) / 2, 1e-3);
  }
}

TEST(MeshTools, SplittingStopsPastTheDepthCapAndAtTheLimit) {
  const Tri big = {{{0, 0, 0}, {1e5f, 0, 0}, {5e4f, 0, 8e4f}}};
  std::vector<Tri> out;
  // The depth cap is inclusive: at SPLIT_DEPTH a triangle is still split once, and one level
  // deeper it is written out as it is. Neither counts as a failure.
  EXPECT_TRUE(split_surface_triangle(big, SPLIT_DEPTH, out));
  ASSERT_EQ(out.size(), 4u);  // one last split; the pieces stay long
  for (const Tri& t : out) EXPECT_GT(longest(t), OCEAN_EDGE);
  out.clear();
  EXPECT_TRUE(split_surface_triangle(big, SPLIT_DEPTH + 1, out));
  EXPECT_EQ(out.size(), 1u);
  out.clear();
  // False means the triangle limit was reached. The output may run slightly past 1000, so the
  // checks allow a margin.
  EXPECT_FALSE(split_surface_triangle(big, 0, out, 1000));
  EXPECT_LT(out.size(), 1100u);
  EXPECT_GE(out.size(), 1000u);
}

TEST(MeshTools, BedSplitAveragesAttributesAndKeepsFirstCornerCodes) {
  std::array<Vertex, 3> t;
  // The sides are 6, 3.16 and 3.16 m, so just the first is split, at (3, 0, 0).
  t[0].pos = {0, 0, 0}, t[1].pos = {6, 0, 0}, t[2].pos = {3, 0, 1};
  t[0].uv = {0, 0}, t[1].uv = {1, 0};
  t[0].color = {1, 0, 0, 1}, t[1].color = {0, 1, 0, 1};
  t[0].layer = 3, t[1].layer = 5, t[2].layer = 7;
  t[0].env = 16, t[1].env = 17;
  std::vector<Vertex> out;
  split_bed_triangle(t, 0, out);
  ASSERT_EQ(out.size(), 6u);  // (a, m, c), (m, b, c)
  const Vertex& m = out[1];
  EXPECT_EQ(m.pos, (P3{3, 0, 0}));
  EXPECT_EQ(m.uv, (std::array<float, 2>{0.5f, 0}));
  EXPECT_EQ(m.color, (std::array<float, 4>{0.5f, 0.5f, 0, 1}));
  // Layer and env are codes, not amounts. Averaging 3 and 5 would give layer 4, which neither
  // corner has.
  EXPECT_EQ(m.layer, 3);
  EXPECT_EQ(m.env, 16);
  // Both halves use the same midpoint, so no gap opens between them.
  EXPECT_EQ(out[3].pos, m.pos);
}

TEST(MeshTools, WireLinesOfWholeTriangles) {
  // Seven vertices make two whole triangles, and the one left over is ignored. Each triangle gives
  // three lines of two ends, hence 12.
  std::vector<Vertex> v(7);
  for (size_t i = 0; i < v.size(); ++i) v[i].pos = {float(i), 0, 0}, v[i].layer = 2, v[i].env = 8;
  const auto lines = wire_lines(v, {1, 0, 0, 1});
  ASSERT_EQ(lines.size(), 12u);
  const std::vector<float> order = {0, 1, 1, 2, 2, 0, 3, 4, 4, 5, 5, 3};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].pos[0], order[i]);
    // The source's layer 2 and env 8 must not carry over to the lines.
    EXPECT_EQ(lines[i].layer, -1);
    EXPECT_EQ(lines[i].env, 0);
    EXPECT_EQ(lines[i].color[0], 1);
  }
  EXPECT_TRUE(wire_lines(std::span(v).first(2), {1, 1, 1, 1}).empty());
}

}  // namespace
