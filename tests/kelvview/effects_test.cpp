/*
 * Builds meshes for shadows, soft fills, glows and gradients from small shapes, then checks them
 * in two ways: by counts, positions and colours of the vertices, and by drawing triangles into a
 * raster::Image and reading points of it. Vertices are picked by their place in the buffer, so the
 * tests fix the vertex order as well as the look. Shadows and soft fills run ring after ring, hue
 * rings and polygon bands column after column with four vertices in each. A change of that order
 * breaks these tests even if the picture stays the same.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kelvview/ui/vector/mesh.hpp"
#include "raster.hpp"

using namespace kelvview::ui::vector;

namespace {

const Colour BLUE{0, 0, 1, 0.8f};
const std::vector<Point> SQUARE{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// Checks that both layers hold whole triangles and that each index points at a vertex of its own
// layer. A failing ASSERT_LT returns from this helper only, so the calling test still runs on.
void expect_valid(const Mesh& m) {
  EXPECT_EQ(m.indices.size() % 3, 0u);
  for (uint32_t i : m.indices) ASSERT_LT(i, m.verts.size());
  EXPECT_EQ(m.glow_indices.size() % 3, 0u);
  for (uint32_t i : m.glow_indices) ASSERT_LT(i, m.glow_verts.size());
}

float dist(Point a, Point b) {
  return std::hypot(a[0] - b[0], a[1] - b[1]);
}

}  // namespace

TEST(Shadow, SquareRingsAndCounts) {
  Mesh m;
  m.shadow(SQUARE, 5, BLUE);
  expect_valid(m);
  // Rings 0 to 20 of four points make 21 x 4 = 84 vertices. The 20 bands between them have four
  // quads of six indices each: 20 x 4 x 6 = 480.
  ASSERT_EQ(m.verts.size(), 84u);
  ASSERT_EQ(m.indices.size(), 480u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.verts[i].pos, SQUARE[i]);  // ring 0 on the outline at full alpha
    EXPECT_FLOAT_EQ(m.verts[i].colour[3], 0.8f);
    EXPECT_EQ(m.verts[80 + i].colour[3], 0);  // ring 20 transparent, blur units out
    // A corner moves 5 in all along its diagonal, not 5 from each side, so the shadow is rounder
    // than a mitred outline.
    EXPECT_NEAR(dist(m.verts[80 + i].pos, SQUARE[i]), 5, 1e-5);
  }
  // The band is outside the square: nothing covers its inside.
  raster::Image img(40, 40, -15, -15, 1);
  img.mesh(m.verts, m.indices);
  EXPECT_EQ(img.at(5, 5), 0.0f);
  EXPECT_GT(img.at(-1, 5), 0.3f);
  Mesh none;
  // No blur, and an outline of two points, must each add nothing. Both go into one mesh, so a
  // single check covers them.
  none.shadow(SQUARE, 0, BLUE);
  none.shadow({{{0, 0}, {1, 1}}}, 4, BLUE);
  EXPECT_TRUE(none.verts.empty());
}

TEST(Shadow, OffsetLengthensOneSide) {
  auto rr = rounded_rect(0, 0, 100, 40, 8);
  Mesh m;
  m.shadow_offset(rr, 0, 4, 6, BLUE);
  // The mesh leaves out repeated points, so ring offsets such as 20 * n are right only if n is
  // counted on the same reduced outline.
  auto kept = dedup_points(rr);
  size_t n = kept.size();
  ASSERT_EQ(m.verts.size(), 21 * n);
  int checked = 0;
  for (size_t i = 0; i < n; ++i) {
    Point p = kept[i];
    Point outer = m.verts[20 * n + i].pos;
    // The points that end the straight top and bottom edges.
    bool flat_bottom = std::fabs(p[1] - 40) < 1e-4f && p[0] > 7.99f && p[0] < 92.01f;
    bool flat_top = std::fabs(p[1]) < 1e-4f && p[0] > 7.99f && p[0] < 92.01f;
    checked += flat_bottom + flat_top;
    if (flat_bottom) {
      // The reach is the blur plus the share of the offset along the outward normal. With y
      // growing downwards that is 6 + 4 = 10 at the bottom and 6 - 4 = 2 at the top.
      EXPECT_NEAR(outer[1] - p[1], 10, 1e-4);
    }
    if (flat_top) {
      EXPECT_NEAR(p[1] - outer[1], 2, 1e-4);
    }
  }
  // Two ends on each of two edges. Without this count the loop could match no point at all and
  // still pass.
  EXPECT_EQ(checked, 4);
  // A reach that would fall below 0.2 is 0.2.
  Mesh small;
  // At (10, 10) the normal is about (0.71, 0.71), so the reach would be 1 - 7.07 = -6.07 and the
  // ring would fold inwards without the lower limit.
  small.shadow_offset(SQUARE, 0, -10, 1, BLUE);
  Point bottom_right_far =
      small.verts[20 * 4 + 2].pos;  // corner (10, 10); normal points down-right
  EXPECT_NEAR(dist(bottom_right_far, {10, 10}), 0.2f, 1e-5);
}

TEST(Shadow, RepeatedClosingPointMakesNoDifference) {
  auto closed = SQUARE;
  closed.push_back(SQUARE[0]);
  Mesh a, b;
  a.shadow(SQUARE, 3, BLUE);
  b.shadow(closed, 3, BLUE);
  // If the repeated point were kept, each ring would have five points and the shadow 105 vertices
  // instead of 84.
  ASSERT_EQ(a.verts.size(), b.verts.size());
  for (size_t i = 0; i < a.verts.size(); ++i) EXPECT_EQ(a.verts[i].pos, b.verts[i].pos);
  EXPECT_EQ(a.indices, b.indices);
}

TEST(SoftFill, CountsAndAlphaRamp) {
  Mesh m;
  m.soft_fill(SQUARE, 6, BLUE);
  expect_valid(m);
  // One centre vertex and 25 rings of four: 1 + 25 x 4 = 101. The indices are a fan of four
  // triangles round the centre, then 24 bands of four quads.
  ASSERT_EQ(m.verts.size(), 101u);
  ASSERT_EQ(m.indices.size(), 3u * 4 + 24 * 4 * 6);
  EXPECT_EQ(m.verts[0].pos, (Point{5, 5}));
  for (int l = 0; l <= 24; ++l) {
    // Ring l starts at 1 + 4 * l, after the centre. Rings 0 to 8, the first third of the 24 steps,
    // keep the full alpha and the fade starts at ring 9.
    float a = m.verts[1 + 4 * l].colour[3];
    if (l <= 8) {
      EXPECT_FLOAT_EQ(a, 0.8f) << l;
    } else {
      EXPECT_LT(a, 0.8f) << l;
    }
  }
  EXPECT_EQ(m.verts[1 + 4 * 24].colour[3], 0);
  raster::Image img(40, 40, -15, -15, 1);
  img.mesh(m.verts, m.indices);
  EXPECT_NEAR(img.at(5, 5), 0.8f, 1e-5);
  // This point is 7.5 past the square's edge, more than the blur of 6.
  EXPECT_EQ(img.at(5, 17.5f), 0.0f);
}

TEST(Glow, StrokeGoesToGlowLayerOnly) {
  Mesh m;
  m.fill(SQUARE, BLUE, 1);
  // Copies of the main layer, taken before any glow is added, to show that the strokes leave it
  // alone.
  auto verts = m.verts;
  auto indices = m.indices;
  m.glow_stroke(SQUARE, true, 2, 3, BLUE);
  size_t first = m.glow_verts.size();
  ASSERT_GT(first, 0u);
  m.glow_stroke({{{0, 0}, {5, 5}, {10, 0}}}, false, 1, 1, BLUE);
  expect_valid(m);
  ASSERT_EQ(m.verts.size(), verts.size());
  EXPECT_EQ(m.indices, indices);
  for (size_t i = 0; i < verts.size(); ++i) EXPECT_EQ(m.verts[i].pos, verts[i].pos);
  // The second stroke's indices refer to its own vertices, after the first's.
  size_t second_idx = 0;
  // Counts the indices that point past the first stroke's vertices. Had the second stroke numbered
  // its vertices from 0 again, the count would be 0, though expect_valid would still pass.
  for (uint32_t i : m.glow_indices) second_idx += i >= first;
  EXPECT_GT(second_idx, 0u);
  for (const auto& v : m.glow_verts) EXPECT_FLOAT_EQ(v.colour[3], 1.0f);  // 0.8 x 1.4 capped
}

TEST(Glow, FillBoostsOutlineDoesNot) {
  Mesh f, o;
  f.glow_fill(SQUARE, 2, BLUE);
  o.glow_outline(SQUARE, 2, 1, BLUE);
  ASSERT_FALSE(f.glow_verts.empty());
  ASSERT_FALSE(o.glow_verts.empty());
  EXPECT_TRUE(f.verts.empty());
  EXPECT_TRUE(o.verts.empty());
  for (const auto& v : f.glow_verts) EXPECT_EQ(v.colour[3], 1.0f);
  for (const auto& v : o.glow_verts) EXPECT_FLOAT_EQ(v.colour[3], 0.8f);
  // The fill source covers the square and half the outline width around it.
  raster::Image img(30, 30, -10, -10, 1);
  img.mesh(f.glow_verts, f.glow_indices);
  EXPECT_EQ(img.at(5, 5), 1.0f);
  // An outline width of 2 adds 1 on each side, so the source ends at y = 11: 10.5 is covered, 11.5
  // is not.
  EXPECT_EQ(img.at(5, 10.5f), 1.0f);
  EXPECT_EQ(img.at(5, 11.5f), 0.0f);
}

TEST(Gradients, DiscEllipseRing) {
  Mesh m;
  m.disc_gradient({50, 50}, 20, {50, 42}, {1, 1, 1, 1}, {0, 0, 0, 1}, 96);
  expect_valid(m);
  // One inner vertex and 97 on the rim, as the first rim position is stored twice; 96 triangles
  // give 288 indices. The inner vertex lies at the focus (50, 42), not at the disc's centre.
  EXPECT_EQ(m.verts.size(), 98u);
  EXPECT_EQ(m.indices.size(), 288u);
  EXPECT_EQ(m.verts[0].pos, (Point{50, 42}));
  EXPECT_NEAR(m.verts[1].pos[0], 70, 1e-4);
  EXPECT_NEAR(m.verts[97].pos[0], 70, 1e-3);  // the seam repeats the first rim vertex
  raster::Image img(100, 100, 0, 0, 1);
  img.mesh(m.verts, m.indices);
  // A polygon of 96 sides has about 0.9 less area than the true circle of 1256.6; the rest of the
  // tolerance is for the raster.
  EXPECT_NEAR(img.area(), std::numbers::pi * 400, 8);

  Mesh e;
  e.circle_gradient({0, 0}, 5, {1, 0, 0, 1}, {0, 1, 0, 1}, 8);
  EXPECT_EQ(e.verts.size(), 10u);
  EXPECT_EQ(e.verts[0].colour, (Colour{1, 0, 0, 1}));
  Mesh r;
  r.ring_gradient({0, 0}, 5, 10, {1, 0, 0, 1}, {0, 1, 0, 1}, 16);
  expect_valid(r);
  // Two circles of 16 + 1 vertices make 34, and 16 quads make 96 indices.
  EXPECT_EQ(r.verts.size(), 34u);
  EXPECT_EQ(r.indices.size(), 96u);
  raster::Image ring(80, 80, -20, -20, 2);
  ring.mesh(r.verts, r.indices);
  EXPECT_EQ(ring.at(0, 0), 0.0f);
  EXPECT_EQ(ring.at(7.5f, 0.3f), 1.0f);
}

TEST(Gradients, HueRingAndDisc) {
  Mesh m;
  m.hue_ring(
      {0, 0}, 10, 20, 12,
      [](float a) {
        return Colour{a, 0, 0, 1};
      },
      15);
  expect_valid(m);
  // 13 columns of four vertices, and 12 x 3 quads. The radii in a column are the inner fringe, 10,
  // 20 and the outer fringe: 10 - 15 is raised to 0 and 20 + 15 gives 35.
  EXPECT_EQ(m.verts.size(), 52u);
  EXPECT_EQ(m.indices.size(), 216u);
  EXPECT_EQ(m.verts[0].pos, (Point{0, 0}));  // inner fringe clamped to radius 0
  EXPECT_EQ(m.verts[0].colour[3], 0);
  EXPECT_EQ(m.verts[1].colour[3], 1);
  EXPECT_NEAR(m.verts[3].pos[0], 35, 1e-4);
  // The colour function gets the angle in radians: column 3 of 12 is a quarter turn, about 1.571.
  EXPECT_NEAR(m.verts[4 * 3 + 1].colour[0], 3 * 2 * std::numbers::pi / 12, 1e-5);

  Mesh d;
  d.hue_disc({0, 0}, 10, 0, 8, [](Point) { return Colour{1, 1, 1, 1}; });
  // With no rings only the centre is left, and no triangle may refer to a missing ring.
  EXPECT_EQ(d.verts.size(), 1u);
  EXPECT_TRUE(d.indices.empty());
  Mesh d2;
  d2.hue_disc({0, 0}, 10, 3, 8, [](Point p) { return Colour{p[0], p[1], 0, 1}; });
  expect_valid(d2);
  EXPECT_EQ(d2.verts.size(), 1u + 24);
  EXPECT_EQ(d2.indices.size(), 3u * 8 + 2 * 6 * 8);
  // Ring 3 starts after the centre and two rings of eight, at 1 + 16, and lies at the full radius
  // of 10.
  EXPECT_FLOAT_EQ(d2.verts[1 + 16].colour[0], 10);  // ring 3, angle 0
}

TEST(Gradients, ColourGridAndRect) {
  Mesh g;
  g.colour_grid(0, 0, 30, 20, 3, 2, [](Point p) { return Colour{p[0], p[1], 0, 1}; });
  expect_valid(g);
  // 3 x 2 cells need 4 x 3 corners. They are stored row by row, so vertex 5 is row 1, column 1.
  EXPECT_EQ(g.verts.size(), 12u);
  EXPECT_EQ(g.indices.size(), 36u);
  EXPECT_EQ(g.verts[5].pos, (Point{10, 10}));
  raster::Image img(40, 30, -5, -5, 1);
  img.mesh(g.verts, g.indices);
  EXPECT_NEAR(img.area(), 600, 1e-3);
  // One hit at most means that neighbouring cells share edges without covering a point twice.
  EXPECT_EQ(img.max_hits(), 1);
  Mesh flat;
  flat.colour_grid(0, 0, 30, 20, 0, 2, [](Point) { return Colour{1, 1, 1, 1}; });
  // Zero columns leave one line of 2 + 1 vertices. The finite positions show that the width is not
  // divided by zero.
  EXPECT_EQ(flat.verts.size(), 3u);
  EXPECT_TRUE(flat.indices.empty());
  for (const auto& v : flat.verts) EXPECT_TRUE(std::isfinite(v.pos[0]));

  Mesh r;
  r.gradient_rect(1, 2, 3, 4,
                  {Colour{1, 0, 0, 1}, Colour{0, 1, 0, 1}, Colour{0, 0, 1, 1}, Colour{1, 1, 1, 1}});
  EXPECT_EQ(r.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(r.verts[2].pos, (Point{4, 6}));
  EXPECT_EQ(r.verts[2].colour, (Colour{0, 0, 1, 1}));
}

TEST(Gradients, PolygonBand) {
  Mesh m;
  auto c = [](Point) { return Colour{1, 1, 1, 1}; };
  m.polygon_band(SQUARE, {5, 5}, 0, 4, c, c, 1);
  expect_valid(m);
  // Five columns of four vertices, and 4 x 3 quads. Here the distance counts from the sides: 4
  // plus a fringe of 1 is 5 from both, so a corner moves 5 x 1.414 = 7.07.
  ASSERT_EQ(m.verts.size(), 20u);
  ASSERT_EQ(m.indices.size(), 72u);
  for (int v = 0; v < 4; ++v) {
    Point p = SQUARE[v];
    Point far = m.verts[4 * v + 3].pos;
    EXPECT_NEAR(dist(far, p), std::sqrt(2.0f) * 5, 1e-4);
    EXPECT_NEAR(std::fabs(far[0] - p[0]), 5, 1e-4);  // 5 outside both sides
    EXPECT_NEAR(std::fabs(far[1] - p[1]), 5, 1e-4);
    EXPECT_EQ(m.verts[4 * v + 0].colour[3], 0);  // the fringes are transparent
    EXPECT_EQ(m.verts[4 * v + 1].colour[3], 1);
    EXPECT_EQ(m.verts[4 * v + 2].colour[3], 1);
    EXPECT_EQ(m.verts[4 * v + 3].colour[3], 0);
  }
  EXPECT_EQ(m.verts[16].pos, m.verts[0].pos);  // column n closes the band
  Mesh inverted;
  // The band starts at 4 and ends at 2, which is inside out. Its vertices may exist but must all
  // be transparent.
  inverted.polygon_band(SQUARE, {5, 5}, 4, 2, c, c, 0);
  for (const auto& v : inverted.verts) EXPECT_EQ(v.colour[3], 0);
  Mesh none;
  none.polygon_band({{{0, 0}, {1, 1}}}, {0, 0}, 0, 1, c, c, 1);
  EXPECT_TRUE(none.verts.empty());
}
