#include "kelvview/ui/vector/tessellator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "raster.hpp"

using namespace kelvview::ui::vector;
using namespace kelvview::ui::vector::tess;

namespace {

float cross3(Point a, Point b, Point c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Sum of |area| of the triangles; checks indices, orientation and degeneracy.
template <typename PosOf>
double check_triangles(const std::vector<uint32_t>& idx, size_t nverts, PosOf pos) {
  EXPECT_EQ(idx.size() % 3, 0u);
  double total = 0;
  int sign = 0;
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    for (int k = 0; k < 3; ++k) EXPECT_LT(idx[t + k], nverts);
    float a = cross3(pos(idx[t]), pos(idx[t + 1]), pos(idx[t + 2]));
    EXPECT_GT(std::fabs(a), 1e-7f) << "degenerate triangle " << t / 3;
    int s = a > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    EXPECT_EQ(s, sign) << "triangle " << t / 3 << " has the other orientation";
    total += std::fabs(a) / 2;
  }
  return total;
}

double fill_area(const FillGeometry& g) {
  return check_triangles(g.indices, g.verts.size(), [&](uint32_t i) { return g.verts[i]; });
}
double stroke_area(const StrokeGeometry& g) {
  return check_triangles(g.indices, g.verts.size(),
                         [&](uint32_t i) { return g.verts[i].position(); });
}

std::vector<Point> star(Point c, float r_out, float r_in, int spikes) {
  std::vector<Point> pts;
  for (int i = 0; i < 2 * spikes; ++i) {
    float a = float(i) * std::numbers::pi_v<float> / float(spikes);
    float r = i % 2 ? r_in : r_out;
    pts.push_back({c[0] + r * std::cos(a), c[1] + r * std::sin(a)});
  }
  return pts;
}

float distance_to_path(Point q, const std::vector<Point>& pts, bool closed) {
  float best = INFINITY;
  size_t n = pts.size();
  for (size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
    Point a = pts[i], b = pts[(i + 1) % n];
    float dx = b[0] - a[0], dy = b[1] - a[1];
    float l2 = dx * dx + dy * dy;
    float t = l2 > 0 ? std::clamp(((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / l2, 0.0f, 1.0f) : 0;
    best = std::min(best, std::hypot(q[0] - a[0] - t * dx, q[1] - a[1] - t * dy));
  }
  return best;
}

StrokeOptions opts(float width, Cap cap, Join join) {
  StrokeOptions o;
  o.width = width;
  o.start_cap = o.end_cap = cap;
  o.join = join;
  return o;
}

}  // namespace

TEST(TessFill, CoversPolygonsExactly) {
  struct Case {
    const char* name;
    std::vector<Point> pts;
    double area;
  };
  std::vector<Case> cases = {
      {"square cw", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100},
      {"square ccw", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 100},
      {"concave L", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, 64},
      {"star", star({50, 50}, 40, 15, 7), std::fabs(signed_area2(star({50, 50}, 40, 15, 7))) / 2},
      // Even-odd: the pentagram's centre pentagon is a hole.
      {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 50},
      // Convex with repeated, in-line and closing points: no degenerate triangle.
      {"square with repeats",
       {{0, 0}, {0, 0}, {5, 0}, {10, 0}, {10, 10}, {10, 10}, {5, 10}, {0, 10}, {0, 5}, {0, 0}},
       100},
      {"rounded rect", rounded_rect(0, 0, 30, 20, 6),
       std::fabs(signed_area2(rounded_rect(0, 0, 30, 20, 6))) / 2},
      {"sharp rounded rect", rounded_rect(0, 0, 30, 20, 0), 600},
      // Every turn the same way but wound twice: even-odd leaves nothing.
      {"square wound twice",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}},
       0},
      // A straight-on point that goes back the way it came is no convex corner.
      {"square with a spike", {{0, 0}, {10, 0}, {10, 10}, {10, 15}, {10, 10}, {0, 10}}, 100},
  };
  for (const auto& c : cases) {
    FillGeometry g;
    ASSERT_TRUE(fill(build_path(c.pts, true), g)) << c.name;
    EXPECT_NEAR(fill_area(g), c.area, 1e-3) << c.name;
  }
}

TEST(TessFill, ConvexAndOtherOutlinesShareOneOrientation) {
  const std::vector<std::vector<Point>> shapes = {
      {{0, 0}, {10, 0}, {10, 10}, {0, 10}},                  // convex, clockwise on screen
      {{0, 0}, {0, 10}, {10, 10}, {10, 0}},                  // convex, the other way
      {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}},  // concave
  };
  int sign = 0;
  for (const auto& pts : shapes) {
    FillGeometry g;
    ASSERT_TRUE(fill(build_path(pts, true), g));
    ASSERT_GE(g.indices.size(), 3u);
    const int s =
        cross3(g.verts[g.indices[0]], g.verts[g.indices[1]], g.verts[g.indices[2]]) > 0 ? 1 : -1;
    if (sign == 0) sign = s;
    EXPECT_EQ(s, sign);
  }
}

// The edges of a closed outline cut into pieces of at most step, as the glass
// cards cut theirs to vary the colour along them: the cut points stand off
// the straight edges by rounding.
std::vector<Point> cut_edges(const std::vector<Point>& path, float step) {
  std::vector<Point> out;
  for (size_t i = 0; i < path.size(); ++i) {
    const Point a = path[i], b = path[(i + 1) % path.size()];
    const int n = std::max(int(std::ceil(std::hypot(b[0] - a[0], b[1] - a[1]) / step)), 1);
    for (int k = 0; k < n; ++k) {
      const float t = float(k) / float(n);
      out.push_back({a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t});
    }
  }
  return out;
}

TEST(TessFill, ConvexOutlinesWithCutEdgesAreFannedAndNearlyStraightDentsAreNot) {
  // A card far from the origin with its rounded edges cut into short pieces:
  // convex but for rounding, it is fanned from its first point (every
  // triangle has that corner) and covers its area.
  const auto card = cut_edges(rounded_rect(700.3f, 503.7f, 131.9f, 18.1f, 9), 1.2f);
  FillGeometry g;
  ASSERT_TRUE(fill(build_path(card, true), g));
  const double card_area = std::fabs(signed_area2(card)) / 2;
  EXPECT_NEAR(fill_area(g), card_area, 1e-3 * card_area);
  for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
    const bool corner = g.verts[g.indices[t]] == card[0] || g.verts[g.indices[t + 1]] == card[0] ||
                        g.verts[g.indices[t + 2]] == card[0];
    ASSERT_TRUE(corner) << "triangle " << t / 3;
  }
  // A right triangle whose long side is a finely sampled inward arc: every
  // turn along the arc is within a thousandth of a radian of straight on,
  // but together they make a quarter turn the wrong way. Fanned from the
  // arc's end the fill would cover the dent; it must cover only the shape.
  std::vector<Point> dent;
  const int steps = 2000;
  for (int i = 0; i <= steps; ++i) {
    const float a = std::numbers::pi_v<float> * (1.5f - 0.5f * float(i) / float(steps));
    dent.push_back({100 + 100 * std::cos(a), 100 + 100 * std::sin(a)});
  }
  dent.push_back({0, 0});
  FillGeometry d;
  ASSERT_TRUE(fill(build_path(dent, true), d));
  EXPECT_NEAR(fill_area(d), 10000 * (1 - std::numbers::pi / 4), 0.5);
}

TEST(TessFill, PentagramCentreIsAHoleUnderEvenOdd) {
  std::vector<Point> pent;
  for (int i = 0; i < 5; ++i) {
    float a = -std::numbers::pi_v<float> / 2 + float(i * 2) * 2 * std::numbers::pi_v<float> / 5;
    pent.push_back({50 + 40 * std::cos(a), 50 + 40 * std::sin(a)});
  }
  FillGeometry g;
  ASSERT_TRUE(fill(build_path(pent, true), g));
  raster::Image img(100, 100, 0, 0, 1);
  std::vector<MeshVertex> mv;
  for (Point p : g.verts) mv.push_back({{1, 1, 1, 1}, p});
  img.mesh(mv, g.indices);
  EXPECT_EQ(img.at(50, 50), 0.0f);  // centre: crossed twice
  EXPECT_EQ(img.at(50, 15), 1.0f);  // inside the top spike
  EXPECT_EQ(img.max_hits(), 1);     // no overlapping triangles
}

TEST(TessFill, NonFiniteInputFailsAndLeavesNothing) {
  FillGeometry g;
  g.verts.push_back({1, 1});
  EXPECT_FALSE(fill(build_path(std::vector<Point>{{0, 0}, {NAN, 0}, {1, 1}}, true), g));
  EXPECT_TRUE(g.verts.empty());
  EXPECT_TRUE(g.indices.empty());
}

TEST(TessStroke, StraightLineCoversWidthTimesLength) {
  StrokeGeometry g;
  ASSERT_TRUE(stroke(build_path(std::vector<Point>{{0, 0}, {10, 0}, {20, 0}}, false),
                     opts(2, Cap::Butt, Join::Miter), g));
  EXPECT_NEAR(stroke_area(g), 40, 1e-4);
  for (const auto& v : g.verts) EXPECT_NEAR(std::fabs(v.position()[1]), 1, 1e-6);
}

TEST(TessStroke, VertexPositionIsPointPlusScaledNormal) {
  StrokeGeometry g;
  ASSERT_TRUE(stroke(build_path(star({0, 0}, 20, 8, 5), true), opts(3, Cap::Butt, Join::Round), g));
  ASSERT_FALSE(g.verts.empty());
  for (const auto& v : g.verts) {
    EXPECT_EQ(v.half_width, 1.5f);
    float len = std::hypot(v.normal[0], v.normal[1]);
    EXPECT_LE(len, 4.0f);  // miter vectors are longer than 1, never unbounded
  }
}

TEST(TessStroke, ClosedSquareRingAreaForEachJoin) {
  std::vector<Point> sq{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Outer square 12 x 12 minus inner 8 x 8 with miters; bevels cut four corner
  // triangles of 0.5; round corners cut 4 x (1 - pi / 4).
  struct Case {
    Join join;
    double area;
  };
  for (auto [join, area] :
       {Case{Join::Miter, 80.0}, Case{Join::Round, 80 - 4 * (1 - std::numbers::pi / 4)}}) {
    StrokeGeometry g;
    ASSERT_TRUE(stroke(build_path(sq, true), opts(2, Cap::Butt, join), g));
    // Flattening within tolerance 0.05 loses at most 0.05 x the arc length.
    EXPECT_NEAR(stroke_area(g), area, 0.05 * 2 * std::numbers::pi);
    EXPECT_LE(stroke_area(g), area + 1e-4);
  }
}

TEST(TessStroke, MiterLimitBevelsSharpCorners) {
  // A 20-degree spike: miter ratio 1 / sin(10 deg) = 5.76 > 4, so it is bevelled.
  float a = 20 * std::numbers::pi_v<float> / 180;
  std::vector<Point> spike{{-20, 0}, {0, 0}, {-20 * std::cos(a), -20 * std::sin(a)}};
  StrokeGeometry g;
  ASSERT_TRUE(stroke(build_path(spike, false), opts(2, Cap::Butt, Join::Miter), g));
  for (const auto& v : g.verts) EXPECT_LE(v.position()[0], 1.0f + 1e-5f);
  // A right angle keeps its miter tip at distance hw * sqrt(2) from the corner.
  std::vector<Point> corner{{0, 0}, {10, 0}, {10, 10}};
  ASSERT_TRUE(stroke(build_path(corner, false), opts(2, Cap::Butt, Join::Miter), g));
  bool tip = false;
  for (const auto& v : g.verts) {
    auto p = v.position();
    if (std::fabs(p[0] - 11) < 1e-5f && std::fabs(p[1] + 1) < 1e-5f) tip = true;
  }
  EXPECT_TRUE(tip);
}

TEST(TessStroke, RoundCapsAddHalfDiscs) {
  StrokeGeometry g;
  ASSERT_TRUE(stroke(build_path(std::vector<Point>{{0, 0}, {10, 0}}, false),
                     opts(4, Cap::Round, Join::Round), g));
  // Two half discs of radius 2, flattened within 0.05 (at most 0.05 x the arc).
  EXPECT_NEAR(stroke_area(g), 40 + std::numbers::pi * 4, 0.05 * 4 * std::numbers::pi);
  EXPECT_LE(stroke_area(g), 40 + std::numbers::pi * 4);
  float minx = 0, maxx = 0;
  for (const auto& v : g.verts) {
    minx = std::min(minx, v.position()[0]);
    maxx = std::max(maxx, v.position()[0]);
  }
  EXPECT_NEAR(minx, -2, 1e-5);
  EXPECT_NEAR(maxx, 12, 1e-5);
}

TEST(TessStroke, JoinsDoNotOverlap) {
  // Each pixel of a stroked zigzag and a stroked rounded outline is covered by
  // at most one triangle, so translucent strokes blend evenly.
  std::vector<std::vector<Point>> paths = {
      {{5, 5}, {30, 25}, {55, 5}, {80, 25}, {95, 10}},
      dedup_points(rounded_rect(10, 10, 80, 40, 8)),
  };
  for (Join join : {Join::Miter, Join::Round}) {
    for (size_t k = 0; k < paths.size(); ++k) {
      StrokeGeometry g;
      ASSERT_TRUE(stroke(build_path(paths[k], k == 1), opts(3, Cap::Butt, join), g));
      raster::Image img(100, 60, 0, 0, 4);
      std::vector<MeshVertex> mv;
      for (const auto& v : g.verts) mv.push_back({{1, 1, 1, 1}, v.position()});
      img.mesh(mv, g.indices);
      EXPECT_EQ(img.max_hits(), 1) << "path " << k;
      stroke_area(g);
    }
  }
}

TEST(TessStroke, DegenerateInputs) {
  StrokeGeometry g;
  EXPECT_TRUE(stroke(build_path(std::vector<Point>{{1, 1}, {1, 1}}, false),
                     opts(2, Cap::Round, Join::Round), g));
  EXPECT_TRUE(g.indices.empty());
  EXPECT_FALSE(stroke(build_path(std::vector<Point>{{0, 0}, {INFINITY, 1}}, false),
                      opts(2, Cap::Butt, Join::Miter), g));
  EXPECT_TRUE(g.verts.empty());
  // A point a denormal away from the previous one counts as a repeat.
  ASSERT_TRUE(stroke(build_path(std::vector<Point>{{0, 0}, {1e-45f, 0}, {10, 0}}, false),
                     opts(2, Cap::Butt, Join::Miter), g));
  EXPECT_NEAR(stroke_area(g), 20, 1e-4);
  // A closed path of two points doubles back on itself at both ends.
  ASSERT_TRUE(stroke(build_path(std::vector<Point>{{0, 0}, {10, 0}}, true),
                     opts(2, Cap::Butt, Join::Round), g));
  EXPECT_FALSE(g.indices.empty());
  for (uint32_t i : g.indices) EXPECT_LT(i, g.verts.size());
}

TEST(Tess, RandomPathsGiveValidOutput) {
  // Random polygons with crossings, repeated and collinear points: every call
  // succeeds with whole triangles inside the path's bounding box.
  uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  for (int iter = 0; iter < 300; ++iter) {
    std::vector<Point> pts;
    int n = 2 + int(rnd() * 30);
    for (int i = 0; i < n; ++i) {
      if (i > 0 && rnd() < 0.1f) {
        pts.push_back(pts.back());  // repeats
      } else {
        pts.push_back(
            {std::round(rnd() * 40) / 4, std::round(rnd() * 40) / 4});  // on a grid: collinear runs
      }
    }
    FillGeometry f;
    ASSERT_TRUE(fill(build_path(pts, true), f)) << iter;
    ASSERT_EQ(f.indices.size() % 3, 0u);
    for (uint32_t i : f.indices) ASSERT_LT(i, f.verts.size());
    for (Point p : f.verts) {
      EXPECT_GE(p[0], -1e-4f);
      EXPECT_LE(p[0], 10 + 1e-4f);
    }
    for (Join join : {Join::Miter, Join::Round}) {
      StrokeGeometry s;
      bool closed = rnd() < 0.5f;
      ASSERT_TRUE(stroke(build_path(pts, closed), opts(0.5f + rnd() * 3, Cap::Round, join), s))
          << iter;
      ASSERT_EQ(s.indices.size() % 3, 0u);
      for (uint32_t i : s.indices) ASSERT_LT(i, s.verts.size());
      for (const auto& v : s.verts) {
        Point q = v.position();
        ASSERT_TRUE(std::isfinite(q[0]) && std::isfinite(q[1]));
        // Nothing lies further from the path than a miter at the limit reaches.
        EXPECT_LE(distance_to_path(q, pts, closed), 4 * v.half_width * 1.0001f + 1e-5f);
      }
    }
  }
}
