/*
 * Checks rim plate geometry mostly by measuring it: triangle areas must add up to the area of the
 * outlines, inner edges stay under a length bound, and seed points keep their distance from the
 * outlines. The helpers at the top build test outlines and do the measuring, and cases() pairs
 * outlines with a height profile for the tessellation test. The later tests take seed points, the
 * contour fill, window outlines and loops by themselves, then window_plates, which turns a window
 * record into vertices.
 */
#include "kelvview/procgen/wheels/rimplate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "kelvview/ui/vector/tessellator.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::rimplate;
constexpr float PI = std::numbers::pi_v<float>;

// Sine goes to x and cosine to y, so the points start at the top and run clockwise with y up. The
// first point is not repeated at the end.
std::vector<Vec2> circle(float r, int n, float x = 0, float y = 0) {
  std::vector<Vec2> out;
  for (int k = 0; k < n; ++k) {
    const float a = 2 * PI * float(k) / float(n);
    out.push_back({x + r * std::sin(a), y + r * std::cos(a)});
  }
  return out;
}

// Shoelace formula: the unit square sums to 2 and gives 1. The absolute value makes the winding
// irrelevant, but the result is the enclosed area only for a loop that does not cross itself, so
// the crossing squares are worked out by hand.
double area(const std::vector<Vec2>& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % p.size()];
    s += double(a[0]) * b[1] - double(b[0]) * a[1];
  }
  return std::fabs(s) / 2;
}

// Half the cross product of two sides, made positive. Because flipped triangles do not cancel,
// overlapping ones push the sum above the expected area and get noticed.
double tri_area(const PlateMesh& m, const std::array<uint32_t, 3>& t) {
  const Vec2 a = m.verts[t[0]], b = m.verts[t[1]], c = m.verts[t[2]];
  return std::fabs((double(b[0]) - a[0]) * (double(c[1]) - a[1]) -
                   (double(b[1]) - a[1]) * (double(c[0]) - a[0])) /
         2;
}

float dist_to_segment(Vec2 p, Vec2 a, Vec2 b) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  // Clamping t to 0..1 measures to the nearer end when the foot of the perpendicular falls outside
  // the segment. The tiny floor on the divisor avoids 0 / 0 for a segment of no length, which then
  // acts as the point a.
  const float t = std::clamp(
      ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / std::max(dx * dx + dy * dy, 1e-12f), 0.0f, 1.0f);
  return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// A closed outline with every edge cut into pieces of at most 0.02 m.
std::vector<Vec2> fine(const std::vector<Vec2>& pts) {
  std::vector<Vec2> out;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    const int n = int(std::ceil(std::hypot(b[0] - a[0], b[1] - a[1]) / 0.02f));
    // The start of an edge is added and its end left to the next edge, so corners are not doubled.
    // An edge of 0.05 m gives ceil(2.5) = 3 pieces.
    for (int k = 0; k < n; ++k)
      out.push_back(
          {a[0] + (b[0] - a[0]) * float(k) / float(n), a[1] + (b[1] - a[1]) * float(k) / float(n)});
  }
  return out;
}

// Plates whose outline edges are short (as the plate builder's are), so the
// refinement ends before its six passes.
struct Case {
  // More than a label for messages: the test compares it with "crossing squares" to choose how the
  // expected area is worked out, so rename both together.
  const char* what;
  // The first loop is the outer one and the others are holes inside it, except in the crossing
  // case, where the two overlap.
  std::vector<std::vector<Vec2>> loops;
  Profile profile;
  // Edges with both ends inside this radius may be longer than MAX_EDGE. Zero exempts none, since
  // no distance is below it.
  float clear;
};

std::vector<Case> cases() {
  const Profile flat = [](float) { return 0.02f; };
  // The height falls from 0.05 at the centre to 0.05 - 0.4 * 0.04 = 0.034 at radius 0.2.
  const Profile dished = [](float r) { return 0.05f - 0.4f * r * r; };
  // The farthest corner is about 0.141 from the centre, well inside the 0.2 disc, so the whole
  // square counts as a hole.
  const std::vector<Vec2> square = {{0.05f, 0.05f}, {0.1f, 0.05f}, {0.1f, 0.1f}, {0.05f, 0.1f}};
  return {
      {"flat disc", {circle(0.2f, 32)}, flat, 0},
      {"dished annulus", {circle(0.2f, 32), circle(0.05f, 16)}, dished, 0.04f},
      {"window", {circle(0.2f, 40), square}, dished, 0},
      {"crossing squares",
       {fine({{-0.1f, -0.1f}, {0.1f, -0.1f}, {0.1f, 0.1f}, {-0.1f, 0.1f}}),
        fine({{0, 0}, {0.2f, 0}, {0.2f, 0.2f}, {0, 0.2f}})},
       flat,
       0},
  };
}

TEST(RimPlate, TessellationKeepsOutlinesAndArea) {
  for (const Case& c : cases()) {
    const auto mesh = tessellate_top(c.loops, c.profile, c.clear);
    ASSERT_TRUE(mesh) << c.what;
    // Outline points come back bit for bit.
    for (const auto& loop : c.loops)
      for (const Vec2& p : loop)
        EXPECT_NE(std::find(mesh->verts.begin(), mesh->verts.end(), p), mesh->verts.end())
            << c.what;
    for (const Vec2& v : mesh->verts) ASSERT_TRUE(std::isfinite(v[0]) && std::isfinite(v[1]));
    double sum = 0;
    for (const auto& t : mesh->tris) sum += tri_area(*mesh, t);
    double expected = 0;
    if (std::string(c.what) == "crossing squares") {
      // Each square covers 0.04 and they share 0.1 x 0.1 = 0.01, which is taken off once for each
      // of them, leaving 0.06.
      expected = 0.04 + 0.04 - 2 * 0.01;  // even-odd: the overlap is left out
    } else {
      // The area of the polygon, not of the circle: for 32 points at radius 0.2 the two differ by
      // about 0.0008, far more than the tolerance.
      expected = area(c.loops[0]);
      for (size_t i = 1; i < c.loops.size(); ++i) expected -= area(c.loops[i]);
    }
    EXPECT_NEAR(sum, expected, 1e-6) << c.what;
    // Inner edges: at most MAX_EDGE unless both ends lie inside the clear radius.
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    // minmax orders the two indices, so neighbouring triangles that run along an edge in opposite
    // directions count it under one key.
    for (const auto& t : mesh->tris)
      for (int k = 0; k < 3; ++k) ++uses[std::minmax(t[k], t[(k + 1) % 3])];
    for (const auto& [e, n] : uses) {
      // An edge used once belongs to the boundary, where the input outline sets the length, so the
      // bound is not asked of it.
      if (n < 2) continue;
      const Vec2 a = mesh->verts[e.first], b = mesh->verts[e.second];
      if (c.clear > std::max(std::hypot(a[0], a[1]), std::hypot(b[0], b[1]))) continue;
      EXPECT_LE(std::hypot(b[0] - a[0], b[1] - a[1]), MAX_EDGE + 1e-6f) << c.what;
    }
    // Built twice, the same mesh.
    const auto again = tessellate_top(c.loops, c.profile, c.clear);
    EXPECT_EQ(again->verts, mesh->verts);
    EXPECT_EQ(again->tris, mesh->tris);
  }
}

TEST(RimPlate, SeedsKeepTheirClearance) {
  // The hole spans x from -0.01 to 0.11, so the 0.03 circle round the origin sticks out of it on
  // the left. There the minimum radius has to be kept by itself; the hole does not do it.
  const std::vector<std::vector<Vec2>> loops = {circle(0.2f, 32), circle(0.06f, 16, 0.05f, 0)};
  const auto seeds = seed_points(loops, 0.03f);
  // Without a minimum number of seeds the checks in the loop would pass on an empty list.
  ASSERT_GT(seeds.size(), 10u);
  for (const Vec2& s : seeds) {
    EXPECT_GE(std::hypot(s[0], s[1]), 0.03f);
    for (const auto& l : loops)
      for (size_t i = 0; i < l.size(); ++i)
        EXPECT_GE(dist_to_segment(s, l[i], l[(i + 1) % l.size()]), SEED_CLEAR);
    // Inside the annulus, not in the hole.
    EXPECT_LT(std::hypot(s[0], s[1]), 0.2f);
    EXPECT_GT(std::hypot(s[0] - 0.05f, s[1]), 0.06f);
  }
  EXPECT_TRUE(seed_points({}, 0).empty());
}

TEST(RimPlate, ContourFillReportsItsSources) {
  // A square, a two-point contour that encloses nothing, and a triangle that cuts through the
  // square's sides and so forces new vertices at the crossings.
  const std::vector<std::vector<kelvview::ui::vector::Point>> paths = {
      {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, 1}, {2, 1}}, {{-5, 5}, {15, 5}, {5, 12}}};
  kelvview::ui::vector::tess::ContourFill fill;
  ASSERT_TRUE(kelvview::ui::vector::tess::fill_contours(paths, fill));
  ASSERT_EQ(fill.sources.size(), fill.verts.size());
  // Sources number the points across all contours, including the one left out, so the triangle
  // keeps 6 to 8 rather than moving down to 4 to 6.
  const std::vector<kelvview::ui::vector::Point> flat = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {1, 1},
                                                         {2, 1}, {-5, 5}, {15, 5},  {5, 12}};
  size_t crossings = 0;
  for (size_t i = 0; i < fill.verts.size(); ++i) {
    // A vertex made where two edges cross matches no input point, so there is nothing to compare
    // it with.
    if (fill.sources[i] == kelvview::ui::vector::tess::NO_SOURCE) {
      ++crossings;
      continue;
    }
    ASSERT_LT(fill.sources[i], flat.size());
    EXPECT_NE(fill.sources[i], 4u);  // the two-point contour is left out
    EXPECT_EQ(fill.verts[i], flat[fill.sources[i]]);
  }
  EXPECT_GT(crossings, 0u);
  // A NaN coordinate must make the fill report failure.
  EXPECT_FALSE(kelvview::ui::vector::tess::fill_contours({{{0, 0}, {NAN, 1}, {1, 1}}}, fill));
}

TEST(RimPlate, WindowOutlines) {
  // Points are a fraction of the radius and an angle in radians. With radius 0.2 the first corner
  // lies 0.06 from the centre.
  const std::vector<std::array<float, 2>> quad = {
      {0.3f, -0.3f}, {0.6f, -0.3f}, {0.6f, 0.3f}, {0.3f, 0.3f}};
  // Sharp: the corners and the arc points of the two curved edges (0.6 rad
  // each: 4 pieces, 3 inner points).
  const auto sharp = window_outline(quad, 0, 0.2f, 0);
  // The two sides at constant angle are straight and add no points.
  EXPECT_EQ(sharp.size(), 4u + 3 + 3);
  // x takes the sine, so angles are measured from the y axis, as in circle().
  EXPECT_NEAR(sharp[0][0], 0.3f * 0.2f * std::sin(-0.3f), 1e-7f);
  // A quarter-turn edge is cut in 8 pieces.
  const std::vector<std::array<float, 2>> wide = {{0.3f, 0}, {0.3f, PI / 2}, {0.6f, PI / 4}};
  // Three corners, 7 inner points on the quarter turn, and 3 on each of the two edges that turn by
  // PI / 4.
  EXPECT_EQ(window_outline(wide, 0, 0.2f, 0).size(), 3u + 7 + 3 + 3);
  // Rounded corners: more points, none farther out than the sharp outline.
  const auto round = window_outline(quad, 0, 0.2f, 0.05f);
  EXPECT_GT(round.size(), sharp.size());
  for (const Vec2& p : round) EXPECT_LE(std::hypot(p[0], p[1]), 0.6f * 0.2f + 1e-6f);
  // Loops: an outer loop's normals point away from it, a hole's into the hole.
  const auto outer = make_loop(circle(0.2f, 8), false, 0.01f, false);
  const auto hole = make_loop(circle(0.1f, 8), true, 0.01f, true);
  // Both circles are centred on the origin, so the sign of position times normal tells outward
  // (positive) from inward (negative).
  for (size_t i = 0; i < 8; ++i) {
    const Vec2 p = outer.points[i], n = outer.corner_normals[i];
    EXPECT_GT(p[0] * n[0] + p[1] * n[1], 0);
    const Vec2 q = hole.points[i], m = hole.corner_normals[i];
    EXPECT_LT(q[0] * m[0] + q[1] * m[1], 0);
  }
  // Sharp corners (a square) get two wall entries each.
  EXPECT_EQ(make_loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false, 0, false).wall_normals.size(), 8u);
  // A flat profile adds no split points.
  std::vector<Vec2> out;
  split_edge(
      out, {0, 0}, {1, 0}, [](float) { return 0.0f; }, 4);
  // Also makes sure that the count after the next call starts from zero, as out is not cleared in
  // between.
  EXPECT_TRUE(out.empty());
  split_edge(
      out, {0, 0}, {1, 0}, [](float r) { return r * r; }, 4);
  // Four rounds of halving add 1 + 2 + 4 + 8 = 15 points; the two ends are not among them.
  EXPECT_EQ(out.size(), 15u);
}

TEST(RimPlate, PlatesOfWindowRecords) {
  const Profile face = [](float r) { return 0.08f - 0.3f * r; };
  RimWindow disc;
  // Radii are fractions of the 0.2 argument, so the plate ends at 0.5 * 0.2 = 0.1, the bound
  // checked in the last loop.
  disc.outer = 0.5f;
  disc.rim_wall = 0.05f;
  std::vector<Vertex> plain;
  window_plates(plain, 1, 0.2f, 0.1f, face, 0, disc, 0.002f, 0, {1, 1, 1, 1});
  EXPECT_FALSE(plain.empty());
  RimWindow empty = disc;
  empty.count = 3;
  // Two points enclose no area. The result must be no vertices at all, not the plain disc that a
  // record without outlines gives.
  empty.outlines = {{{0.2f, 0}, {0.3f, 0}}};
  std::vector<Vertex> none;
  window_plates(none, 1, 0.2f, 0.1f, face, 0, empty, 0.002f, 0, {1, 1, 1, 1});
  EXPECT_TRUE(none.empty());
  RimWindow pocket = disc;
  pocket.count = 3;
  pocket.pocket = 0.1f;
  pocket.outlines = {{{0.2f, -0.2f}, {0.4f, -0.2f}, {0.4f, 0.2f}, {0.2f, 0.2f}}};
  std::vector<Vertex> with;
  window_plates(with, -1, 0.2f, 0.1f, face, 0, pocket, 0.002f, 0, {1, 1, 1, 1});
  // The floors lie W x pocket under the top, and nothing is past the outer edge.
  float low = 1;
  // low starts above the heights expected here, so if no vertices came out it would stay 1 and the
  // final check would fail.
  for (const Vertex& v : with) {
    ASSERT_TRUE(std::isfinite(v.pos[0]));
    // This plate was built for side -1, which flips x, so x is negated before the face height at
    // the same radius is taken off.
    low = std::min(low, -v.pos[0] - face(std::hypot(v.pos[1], v.pos[2])));
    EXPECT_LE(std::hypot(v.pos[1], v.pos[2]), 0.1f + 1e-5f);
  }
  EXPECT_NEAR(low, -0.001f - 0.01f, 1e-4f);
}

}  // namespace
