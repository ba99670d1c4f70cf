// Polygon triangulation and the fog clouds' shader rows of the world fill.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/procgen/fill/file.hpp"
#include "kelvview/procgen/fill/triangulate.hpp"

namespace {

using namespace kelvview::procgen::fill;
using Tri = std::array<size_t, 3>;
using Pts = std::vector<std::array<float, 2>>;

// Twice the signed area of a triangle of the polygon.
float area(const Pts& p, const Tri& t) {
  const auto &a = p[t[0]], &b = p[t[1]], &c = p[t[2]];
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

TEST(FillTriangulate, SquaresAndTriangles) {
  const Pts square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_EQ(triangulate(square), (std::vector<Tri>{{3, 0, 1}, {1, 2, 3}}));
  const Pts cw = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (const Tri& t : triangulate(cw)) EXPECT_LT(area(cw, t), 0.0f);
  for (const Pts& tri : {Pts{{0, 0}, {1, 0}, {0, 1}}, Pts{{0, 0}, {0, 1}, {1, 0}}})
    EXPECT_EQ(triangulate(tri), (std::vector<Tri>{{0, 1, 2}}));
  for (const Pts& few : {Pts{}, Pts{{0, 0}}, Pts{{0, 0}, {1, 1}}})
    EXPECT_TRUE(triangulate(few).empty());
}

TEST(FillTriangulate, AlwaysNMinusTwo) {
  const std::vector<Pts> cases = {
      {{1, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}},                          // a collinear first corner
      {{0, 0}, {2, 2}, {2, 0}, {0, 2}},                                  // a bow tie
      {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}},                          // a reflex corner
      {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}},                          // a repeated point
      {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},  // a U
  };
  for (const Pts& p : cases) {
    const auto tris = triangulate(p);
    ASSERT_EQ(tris.size(), p.size() - 2);
    for (const Tri& t : tris)
      for (size_t i : t) EXPECT_LT(i, p.size());
  }
  // The collinear corner is never clipped between its two collinear
  // neighbours (a flat triangle).
  for (const Tri& t : triangulate(cases[0])) EXPECT_NE(t, (Tri{4, 0, 1}));
  // The U keeps its winding and covers its area exactly (no folds).
  float sum = 0;
  for (const Tri& t : triangulate(cases[4])) {
    EXPECT_GT(area(cases[4], t), 0.0f);
    sum += area(cases[4], t);
  }
  EXPECT_FLOAT_EQ(sum / 2, 7.0f);
}

TEST(FillCloud, PackedRows) {
  using Rows = std::array<std::array<float, 4>, 4>;
  const auto near = [](const Rows& a, const Rows& b) {
    for (size_t r = 0; r < 4; ++r)
      for (size_t c = 0; c < 4; ++c)
        if (std::fabs(a[r][c] - b[r][c]) > 1e-4f) return false;
    return true;
  };
  EXPECT_TRUE(
      near(Cloud{{1, 2, 3}, {2, 4, 8}, 0, 50}.packed(1),
           Rows{{{1, 2, -3, 0.5f}, {0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, -0.125f, 0}}}));
  EXPECT_TRUE(near(Cloud{{0, 0, 0}, {2, 4, 8}, 90, 0}.packed(1),
                   Rows{{{0, 0, 0, 0}, {0, 0, 0.5f, 0}, {0, 0.25f, 0, 0}, {0.125f, 0, 0, 0}}}));
  EXPECT_TRUE(near(
      Cloud{{0, 0, 0}, {2, 4, 8}, 30, 0}.packed(1),
      Rows{{{0, 0, 0, 0}, {0.4330f, 0, 0.25f, 0}, {0, 0.25f, 0, 0}, {0.0625f, 0, -0.1083f, 0}}}));
  const Rows flat = Cloud{{0, 0, 0}, {0, -1, 1}, 0, 20}.packed(2);
  EXPECT_FLOAT_EQ(flat[1][0], 1000.0f);
  EXPECT_FLOAT_EQ(flat[2][1], 1000.0f);
  EXPECT_FLOAT_EQ(flat[0][3], 0.4f);
}

}  // namespace
