/*
 * Checks the exhaust builder in two stages: first the 2D outline helpers, then the finished vertex
 * list. The outline tests chain the helpers, passing the fillet centres of a polygon into the
 * rounding step with the same radius. The mesh tests read the output of build as a plain triangle
 * list, three vertices per triangle, and check winding, bounds, symmetry and rejected input. They
 * share one example record, whose numbers reappear as literals in the expected bounds, so the two
 * must change together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "kelvview/procgen/parts/exhaust.hpp"

namespace {

namespace ex = kelvview::procgen::exhaust;
namespace bf = kelvview::procgen::bodyfile;
using kelvview::procgen::Vec2;
using kelvview::procgen::Vec3;
using Vertex = kelvview::mesh::Vertex;

bf::Exhaust example(bool centre) {
  bf::Exhaust e;
  e.x = 0.025f;
  e.y = 0.5f;
  e.z = -2.03f;
  e.width = 0.26f;
  e.height = 0.11f;
  e.chamfer = 0.02f;
  e.slant = 0.05f;
  e.round = 0.012f;
  e.lip = 0.006f;
  e.pipe = 0.08f;
  e.depth = 0.06f;
  e.centre = centre;
  return e;
}

// The cross product is left unnormalised because callers use only its direction. A triangle with
// no area gives a zero vector.
Vec3 face_normal(const Vertex& a, const Vertex& b, const Vertex& c) {
  const Vec3 u = {b.pos[0] - a.pos[0], b.pos[1] - a.pos[1], b.pos[2] - a.pos[2]};
  const Vec3 v = {c.pos[0] - a.pos[0], c.pos[1] - a.pos[1], c.pos[2] - a.pos[2]};
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// Measures to the infinite line through a and b, not to the segment, and ignores which side p is
// on. The two ends must differ, or the division is by zero.
float edge_distance(const Vec2& p, const Vec2& a, const Vec2& b) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  return std::fabs((p[0] - a[0]) * dy - (p[1] - a[1]) * dx) / std::hypot(dx, dy);
}

TEST(Exhaust, FilletCentresLieTheRadiusFromBothEdges) {
  const std::vector<Vec2> poly = {{0, 0}, {0.2f, 0}, {0.2f, 0.1f}, {0.05f, 0.12f}, {0, 0.08f}};
  const float r = 0.01f;
  const auto c = ex::fillet_centres(poly, r);
  ASSERT_EQ(c.size(), poly.size());
  for (size_t i = 0; i < poly.size(); ++i) {
    // Adding the size before subtracting keeps the unsigned index from wrapping: for i = 0 of 5
    // corners it gives 4.
    const Vec2& prev = poly[(i + poly.size() - 1) % poly.size()];
    const Vec2& next = poly[(i + 1) % poly.size()];
    EXPECT_NEAR(edge_distance(c[i], prev, poly[i]), r, 1e-6f) << i;
    EXPECT_NEAR(edge_distance(c[i], poly[i], next), r, 1e-6f) << i;
  }
}

TEST(Exhaust, RoundedOutlineRunsTheRadiusOutsideTheCentres) {
  // A 0.11 x 0.07 rectangle: quarter arcs of six pi/12 segments (seven
  // points with both ends).
  const std::vector<Vec2> poly = {{0, 0}, {0.11f, 0}, {0.11f, 0.07f}, {0, 0.07f}};
  const float r = 0.01f;
  const auto c = ex::fillet_centres(poly, r);
  const auto o = ex::round_outline(c, r);
  ASSERT_FALSE(o.empty());
  // Runs of 0.09 (5 pieces, 4 inner points) and 0.05 (3 pieces, 2 inner).
  EXPECT_EQ(o.size(), 4u * 7u + 4u + 2u + 4u + 2u);
  for (const auto& p : o) {
    EXPECT_NEAR(std::hypot(p.n[0], p.n[1]), 1.0f, 1e-5f);
    // Inside the rectangle, on its border or the fillets.
    EXPECT_GE(p.p[0], -1e-6f);
    EXPECT_LE(p.p[0], 0.11f + 1e-6f);
    EXPECT_GE(p.p[1], -1e-6f);
    EXPECT_LE(p.p[1], 0.07f + 1e-6f);
  }
  // The modulo also checks the step from the last point back to the first, so the outline has to
  // close without a long gap.
  for (size_t i = 0; i < o.size(); ++i) {
    const auto& a = o[i].p;
    const auto& b = o[(i + 1) % o.size()].p;
    EXPECT_LE(std::hypot(b[0] - a[0], b[1] - a[1]), ex::STEP + 1e-6f);
  }
}

TEST(Exhaust, TrianglesAreSoundAndFaceTheirNormals) {
  for (const bool centre : {false, true}) {
    const auto v = ex::build(example(centre));
    ASSERT_FALSE(v.empty());
    ASSERT_EQ(v.size() % 3, 0u);
    size_t steel = 0, soot = 0;
    for (size_t i = 0; i < v.size(); i += 3) {
      const Vec3 f = face_normal(v[i], v[i + 1], v[i + 2]);
      // Sum of the three vertex normals; only the sign of its dot product with f matters, so it is
      // not averaged.
      Vec3 s{};
      for (size_t k = 0; k < 3; ++k) {
        for (size_t d = 0; d < 3; ++d) {
          ASSERT_TRUE(std::isfinite(v[i + k].pos[d]));
          ASSERT_TRUE(std::isfinite(v[i + k].normal[d]));
          s[d] += v[i + k].normal[d];
        }
        EXPECT_EQ(v[i + k].layer, -1.0f);
        // Scene frame: z negated, so everything lies between -z and -(z + max(pipe, depth)).
        EXPECT_GE(v[i + k].pos[2], 2.03f - 0.08f - 1e-5f);
        // With pipe 0.08 and depth 0.06 the larger is 0.08, so z must lie in 1.95 to 2.03.
        EXPECT_LE(v[i + k].pos[2], 2.03f + 1e-5f);
      }
      // Zero is allowed, so a triangle without area passes.
      EXPECT_GE(f[0] * s[0] + f[1] * s[1] + f[2] * s[2], 0.0f) << i;
      (v[i].env == ex::STEEL_ENV ? steel : soot)++;
    }
    EXPECT_GT(steel, 0u);
    EXPECT_GT(soot, 0u);
  }
}

TEST(Exhaust, PairMirrorsAboutTheCentreLineAndCentredIgnoresX) {
  const auto pair = ex::build(example(false));
  // The right opening starts at x and the left is its mirror image.
  float min_x = 1e9f, max_x = -1e9f, min_abs = 1e9f;
  for (const auto& v : pair) {
    min_x = std::min(min_x, v.pos[0]);
    max_x = std::max(max_x, v.pos[0]);
    min_abs = std::min(min_abs, std::fabs(v.pos[0]));
  }
  EXPECT_NEAR(min_x, -max_x, 1e-6f);
  // The outer corners are rounded, so the pipe stays just inside x + width.
  EXPECT_LE(max_x, 0.025f + 0.26f);
  // Together with the check above, this puts the outermost point between 0.273 and 0.285.
  EXPECT_GT(max_x, 0.025f + 0.26f - 0.012f);
  EXPECT_GE(min_abs, 0.025f - 1e-6f);
  for (const auto& v : pair) {
    // Searches the whole list, since the order of mirrored vertices is not assumed. A match has x
    // and the normal's x negated, with y and z unchanged.
    const auto it = std::find_if(pair.begin(), pair.end(), [&](const Vertex& w) {
      return std::fabs(w.pos[0] + v.pos[0]) < 1e-6f && std::fabs(w.pos[1] - v.pos[1]) < 1e-6f &&
             std::fabs(w.pos[2] - v.pos[2]) < 1e-6f && std::fabs(w.normal[0] + v.normal[0]) < 1e-6f;
    });
    ASSERT_NE(it, pair.end());
  }

  auto a = example(true), b = example(true);
  b.x = 5.0f;
  // Compares every vertex exactly, without a tolerance, so x must not enter the arithmetic at all
  // when centre is set.
  EXPECT_EQ(ex::build(a), ex::build(b));
  float cx0 = 1e9f, cx1 = -1e9f;
  for (const auto& v : ex::build(a)) {
    cx0 = std::min(cx0, v.pos[0]);
    cx1 = std::max(cx1, v.pos[0]);
  }
  EXPECT_NEAR(cx0, -cx1, 1e-6f);
  // Half the width of 0.26, as the centred opening straddles x = 0.
  EXPECT_LE(cx1, 0.13f);
  EXPECT_GT(cx1, 0.13f - 0.02f);
}

TEST(Exhaust, BadRecordsBuildNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    // A plain function pointer accepts only lambdas without captures, so NaN and infinity are
    // passed in as arguments.
    void (*edit)(bf::Exhaust&, float, float);
  };
  const Case cases[] = {
      {"nan width", [](bf::Exhaust& e, float n, float) { e.width = n; }},
      {"inf depth", [](bf::Exhaust& e, float, float i) { e.depth = i; }},
      {"huge width", [](bf::Exhaust& e, float, float) { e.width = 1e30f; }},
      {"huge pipe", [](bf::Exhaust& e, float, float) { e.pipe = 1e9f; }},
  };
  for (const auto& c : cases) {
    auto e = example(false);
    c.edit(e, nan, inf);
    const auto v = ex::build(e);
    for (const auto& x : v)
      for (float f : x.pos) ASSERT_TRUE(std::isfinite(f)) << c.name;
    // The huge pipe may build something or nothing, as long as its positions are finite; the other
    // records must give an empty list. The std::string makes this compare text instead of
    // pointers.
    if (std::string(c.name) != "huge pipe") {
      EXPECT_TRUE(v.empty()) << c.name;
    }
  }
  // A lip that is not a number is no lip: the outer and inner outlines meet.
  auto e = example(false);
  e.lip = nan;
  EXPECT_FALSE(ex::build(e).empty());
}

}  // namespace
