#include "kelvview/ui/vector/mesh.hpp"
#include "kelvview/ui/vector/mesh_memo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "raster.hpp"

using namespace kelvview::ui::vector;

namespace {

const Colour RED{1, 0, 0, 1};

void expect_valid(const Mesh& m) {
  EXPECT_EQ(m.indices.size() % 3, 0u);
  for (uint32_t i : m.indices) ASSERT_LT(i, m.verts.size());
  EXPECT_EQ(m.glow_indices.size() % 3, 0u);
  for (uint32_t i : m.glow_indices) ASSERT_LT(i, m.glow_verts.size());
}

// Distance from p to the axis-aligned square [lo, hi]^2 (0 inside).
float outside_distance(Point p, float lo, float hi) {
  float dx = std::max({lo - p[0], 0.0f, p[0] - hi});
  float dy = std::max({lo - p[1], 0.0f, p[1] - hi});
  return std::hypot(dx, dy);
}

}  // namespace

TEST(MeshFill, FeatherZeroAddsOnlyTheFill) {
  Mesh m;
  m.fill({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, RED, 0);
  expect_valid(m);
  ASSERT_FALSE(m.indices.empty());
  for (const auto& v : m.verts) EXPECT_EQ(v.colour, RED);
  raster::Image img(20, 20, -5, -5, 1);
  img.mesh(m.verts, m.indices);
  EXPECT_NEAR(img.area(), 100, 1e-6);
}

TEST(MeshFill, FringeLiesOutsideForBothWindings) {
  std::vector<Point> cw{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  std::vector<Point> ccw(cw.rbegin(), cw.rend());
  for (const auto& pts : {cw, ccw}) {
    Mesh m;
    m.fill(pts, RED, 1.5f);
    expect_valid(m);
    int outer = 0;
    for (const auto& v : m.verts) {
      float d = outside_distance(v.pos, 0, 10);
      if (v.colour[3] == 0) {
        ++outer;
        EXPECT_NEAR(d, 1.5f, 1e-4) << v.pos[0] << "," << v.pos[1];
      } else {
        EXPECT_EQ(d, 0.0f);  // opaque vertices stay on or inside the square
        EXPECT_EQ(v.colour, RED);
      }
    }
    EXPECT_GT(outer, 0);
    // Rasterised: solid inside, half way through the fringe about half, zero beyond.
    raster::Image img(160, 160, -3, -3, 10);
    img.mesh(m.verts, m.indices);
    EXPECT_NEAR(img.at(5, 5), 1, 1e-6);
    EXPECT_NEAR(img.at(5, 10.75f), 0.5f, 0.1f);
    EXPECT_NEAR(img.at(-0.75f, 5), 0.5f, 0.1f);
    EXPECT_EQ(img.at(5, 11.6f), 0.0f);
    EXPECT_EQ(img.at(11.2f, 11.2f), 0.0f);  // beyond the rounded corner
    // Area: the square plus a fringe of mean coverage 1/2 along the perimeter
    // (and a quarter disc of it at each corner).
    double expect = 100 + 40 * 1.5 / 2 + std::numbers::pi * 1.5 * 1.5 / 3;
    EXPECT_NEAR(img.area(), expect, 1.0);
  }
}

TEST(MeshFill, ColourOfIsEvaluatedAtPositions) {
  Mesh m;
  m.fill_with(
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      [](Point p) {
        return Colour{p[0] / 10, p[1] / 10, 0, 1};
      },
      1);
  for (const auto& v : m.verts) {
    if (v.colour[3] == 0) continue;
    EXPECT_FLOAT_EQ(v.colour[0], v.pos[0] / 10);
    EXPECT_FLOAT_EQ(v.colour[1], v.pos[1] / 10);
  }
}

TEST(MeshFill, TooFewPointsAddNothing) {
  Mesh m;
  m.fill({{{0, 0}, {10, 0}}}, RED, 1);
  EXPECT_TRUE(m.verts.empty());
  EXPECT_TRUE(m.indices.empty());
}

TEST(MeshFill, ConcaveShapeFringeStaysOutside) {
  // An L shape: the fringe at its inner (reflex) corner must not eat into the fill.
  std::vector<Point> L{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
  Mesh m;
  m.fill(L, RED, 1);
  expect_valid(m);
  raster::Image img(140, 140, -2, -2, 10);
  img.mesh(m.verts, m.indices);
  EXPECT_NEAR(img.at(3.9f, 3.9f), 1, 1e-5);  // just inside the reflex corner
  EXPECT_NEAR(img.at(2, 8), 1, 1e-5);
  EXPECT_EQ(img.at(6, 6), 0.0f);  // well outside
  EXPECT_NEAR(img.at(4.5f, 7), 0.5f, 0.1f);
}

TEST(MeshStroke, TwoPointStrokeIsOneQuadStrip) {
  Mesh m;
  m.stroke({{{0, 0}, {10, 0}}}, false, 4, false, RED, 1);
  ASSERT_EQ(m.verts.size(), 8u);
  ASSERT_EQ(m.indices.size(), 18u);
  expect_valid(m);
  // Solid core 2h - px = 3 wide, fading to zero at h + px = 3 from the centre.
  EXPECT_EQ(m.verts[0].colour[3], 0);
  EXPECT_FLOAT_EQ(std::fabs(m.verts[0].pos[1]), 3);
  EXPECT_FLOAT_EQ(std::fabs(m.verts[1].pos[1]), 1.5f);
  EXPECT_EQ(m.verts[1].colour, RED);
  raster::Image img(160, 100, -3, -5, 10);
  img.mesh(m.verts, m.indices);
  EXPECT_NEAR(img.at(5, 0), 1, 1e-6);
  EXPECT_NEAR(img.at(5, 2.25f), 0.5f, 0.05f);
  EXPECT_EQ(img.at(5, 3.1f), 0.0f);
  EXPECT_EQ(img.at(-0.1f, 0), 0.0f);  // butt end
}

TEST(MeshStroke, RoundTwoPointStrokeReachesBeyondEnds) {
  Mesh m;
  m.stroke({{{0, 0}, {10, 0}}}, false, 4, true, RED, 1);
  float minx = 1e9f, maxx = -1e9f;
  for (const auto& v : m.verts) {
    minx = std::min(minx, v.pos[0]);
    maxx = std::max(maxx, v.pos[0]);
  }
  EXPECT_FLOAT_EQ(minx, -2);
  EXPECT_FLOAT_EQ(maxx, 12);
}

TEST(MeshStroke, ThinTwoPointStrokeUsesWidthFloor) {
  Mesh m;
  m.stroke({{{0, 0}, {10, 0}}}, false, 0.1f, false, RED, 1);
  // h = 0.2 px; the outer vertices sit at h + px = 1.2 from the line.
  EXPECT_FLOAT_EQ(std::fabs(m.verts[0].pos[1]), 1.2f);
}

TEST(MeshStroke, ZeroLengthTwoPointStrokeAddsNothing) {
  Mesh m;
  m.stroke({{{3, 3}, {3, 3}}}, false, 2, true, RED, 1);
  EXPECT_TRUE(m.verts.empty());
}

TEST(MeshStroke, LayeredStrokeAlphaRamp) {
  // Two points with closed set, or three points, go through the six layers.
  for (Colour c : {Colour{1, 1, 1, 1}, Colour{1, 1, 1, 0.5f}, Colour{1, 1, 1, 0}}) {
    Mesh m;
    m.stroke({{{0, 0}, {20, 0}, {40, 0}}}, false, 4, false, c, 1);
    expect_valid(m);
    // Layers are appended widest first; read each layer's alpha from its verts.
    std::vector<float> alphas;
    for (const auto& v : m.verts) {
      if (alphas.empty() || alphas.back() != v.colour[3]) alphas.push_back(v.colour[3]);
    }
    float A = c[3];
    if (A == 0) {
      for (float a : alphas) EXPECT_EQ(a, 0);
      continue;
    }
    ASSERT_EQ(alphas.size(), 6u);
    EXPECT_NEAR(alphas.front(), A / 6, 1e-6);
    if (A == 1) {
      EXPECT_NEAR(alphas.back(), 1, 1e-6);
    }
    // Composited, the centre reaches A and the ramp steps by A / 6 per 0.2 px.
    raster::Image img(100, 100, 15, -5, 10);
    img.mesh(m.verts, m.indices);
    EXPECT_NEAR(img.at(20, 0), A, 1e-5);
    EXPECT_NEAR(img.at(20, 2.69f), A / 6, 1e-5);  // only the widest layer (to 2.75)
    EXPECT_NEAR(img.at(20, 1.6f), A, 1e-5);       // inside width / 2 - 0.25 px
    EXPECT_EQ(img.at(20, 2.8f), 0.0f);
  }
  Mesh closed;
  closed.stroke({{{0, 0}, {10, 0}}}, true, 2, false, RED, 1);
  EXPECT_NE(closed.verts.size(), 8u);
}

TEST(MeshStroke, LayerWidthFloor) {
  Mesh m;
  // Width 0 with px 1: the last layers would be negative; they are 0.2 px wide.
  m.stroke({{{0, 0}, {10, 0}, {20, 0}}}, false, 0, false, RED, 1);
  float min_abs_y = 1e9f;
  for (const auto& v : m.verts) min_abs_y = std::min(min_abs_y, std::fabs(v.pos[1]));
  EXPECT_NEAR(min_abs_y, 0.1f, 1e-6);
}

TEST(MeshStroke, DashedLine) {
  struct Case {
    float gap;
    std::vector<std::pair<float, float>> dashes;
  };
  for (const auto& c : {Case{2, {{0, 4}, {6, 10}}}, Case{3, {{0, 4}, {7, 10}}}}) {
    Mesh m;
    m.dashed_line({0, 0}, {10, 0}, 4, c.gap, 1, RED, 0.5f);
    ASSERT_EQ(m.verts.size(), 8 * c.dashes.size());
    for (size_t d = 0; d < c.dashes.size(); ++d) {
      EXPECT_FLOAT_EQ(m.verts[8 * d].pos[0], c.dashes[d].first);
      EXPECT_FLOAT_EQ(m.verts[8 * d + 4].pos[0], c.dashes[d].second);
    }
  }
  Mesh none;
  none.dashed_line({0, 0}, {10, 0}, 0, 2, 1, RED, 1);
  none.dashed_line({0, 0}, {0.0005f, 0}, 1, 2, 1, RED, 1);
  none.dashed_line({0, 0}, {10, 0}, 1, -5, 1, RED, 1);  // never advances: stops after one dash
  EXPECT_EQ(none.verts.size(), 8u);
}

TEST(MeshStroke, Ticks) {
  Mesh m;
  m.ticks({50, 50}, 10, 4, 5, 1, RED, 0, 1);
  ASSERT_EQ(m.verts.size(), 32u);
  // The first tick runs along +x from radius 10 to 15; the second points down (+y).
  EXPECT_NEAR(m.verts[1].pos[0], 60, 1e-4);
  EXPECT_NEAR(m.verts[5].pos[0], 65, 1e-4);
  EXPECT_NEAR(m.verts[8 + 1].pos[1], 60, 1e-4);
  Mesh none;
  none.ticks({0, 0}, 10, 0, 5, 1, RED, 0, 1);
  EXPECT_TRUE(none.verts.empty());
}

TEST(MeshStroke, AppendsShiftIndices) {
  Mesh m;
  m.fill({{{0, 0}, {10, 0}, {10, 10}}}, RED, 0);
  size_t before = m.verts.size();
  m.stroke({{{0, 0}, {10, 0}, {10, 10}}}, true, 2, true, RED, 1);
  expect_valid(m);
  ASSERT_EQ(m.indices.size() % 3, 0u);
  for (size_t i = 3; i < m.indices.size(); ++i)
    EXPECT_GE(m.indices[i], before);  // fill: one triangle
}

TEST(MeshPaths, SideSignIsAUnitSign) {
  float s = side_sign();
  EXPECT_TRUE(s == 1.0f || s == -1.0f);
}

// A memo builds once per key while the key comes round again, keeps its last
// N keys (the oldest goes first) and never matches a key with a NaN in it.
TEST(MeshMemo, BuildsOncePerKeptKey) {
  MeshMemo<float, 2> memo;
  int builds = 0;
  auto get = [&](float key) -> const Mesh& {
    return memo.get(key, [&] {
      ++builds;
      Mesh m;
      m.verts.push_back({RED, {key, key}});
      return m;
    });
  };
  EXPECT_EQ(get(1).verts[0].pos[0], 1);
  EXPECT_EQ(get(1).verts[0].pos[0], 1);
  EXPECT_EQ(builds, 1);
  get(2);
  get(1);
  EXPECT_EQ(builds, 2);
  get(3);  // in place of 1, the oldest
  get(2);
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(get(1).verts[0].pos[0], 1);
  EXPECT_EQ(builds, 4);
  const float nan = std::nanf("");
  get(nan);
  get(nan);
  EXPECT_EQ(builds, 6);
}
