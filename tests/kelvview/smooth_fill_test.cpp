// Constrained Delaunay fill, facing triangulation, lattice and mean value
// weights.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "kelvview/procgen/body/smooth.hpp"
#include "kelvview/procgen/body/smooth_detail.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::smooth;

// Twice the signed area of triangle abc, positive when it runs counter-clockwise. Converting to
// double before subtracting keeps thin triangles from losing their sign to float rounding.
double cross2(const Vec2& a, const Vec2& b, const Vec2& c) {
  return (double(b[0]) - a[0]) * (double(c[1]) - a[1]) -
         (double(b[1]) - a[1]) * (double(c[0]) - a[0]);
}

// Shoelace sum over the closed ring, where the modulo joins the last point to the first. The
// result is signed, so it matches the summed triangle areas only for a counter-clockwise outline.
// An empty span gives 0.
double polygon_area(std::span<const Vec2> p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec2 &a = p[i], &b = p[(i + 1) % p.size()];
    s += double(a[0]) * b[1] - double(b[0]) * a[1];
  }
  return s / 2;
}

// Circle test as a determinant taken relative to d. For counter-clockwise a, b, c it is positive
// when d lies inside their circle, zero on it and negative outside. With a = (1,0), b = (0,1), c =
// (-1,0) and d at the origin it gives 1 - 0 + 1 = 2. Clockwise input flips the sign.
double in_circle(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d) {
  const double ix = double(a[0]) - d[0], iy = double(a[1]) - d[1];
  const double jx = double(b[0]) - d[0], jy = double(b[1]) - d[1];
  const double hx = double(c[0]) - d[0], hy = double(c[1]) - d[1];
  return (ix * ix + iy * iy) * (jx * hy - jy * hx) - (jx * jx + jy * jy) * (ix * hy - iy * hx) +
         (hx * hx + hy * hy) * (ix * jy - iy * jx);
}

// Checks what every fill must give: counter-clockwise triangles covering the
// outline's area, every outline edge present, and (when `delaunay`) empty
// circles across every inner edge.
void check_fill(std::span<const Vec2> pts, size_t n, const std::vector<Tri>& tris, bool delaunay) {
  double area = 0;
  // Maps each directed edge to its triangle and to the slot k where the edge starts. Direction
  // matters: two neighbours hold their common edge in opposite directions.
  std::map<std::pair<uint32_t, uint32_t>, std::pair<size_t, int>> edges;
  for (size_t t = 0; t < tris.size(); ++t) {
    const double a = cross2(pts[tris[t][0]], pts[tris[t][1]], pts[tris[t][2]]);
    EXPECT_GT(a, 0) << "triangle " << t;
    area += a / 2;
    for (int k = 0; k < 3; ++k) {
      // With consistent winding a directed edge belongs to one triangle at most, so a second
      // insert means overlapping or wrongly joined triangles.
      const bool fresh = edges.insert({{tris[t][k], tris[t][(k + 1) % 3]}, {t, k}}).second;
      EXPECT_TRUE(fresh) << "edge used twice";
    }
  }
  // Since each triangle's area must be positive, gaps and overlaps cannot cancel through negative
  // areas. Only the first n points form the outline; the rest are candidates for the inside.
  EXPECT_NEAR(area, polygon_area(pts.first(n)), 1e-9);
  for (uint32_t i = 0; i < n; ++i)
    EXPECT_TRUE(edges.contains({i, uint32_t((i + 1) % n)})) << "outline edge " << i;
  if (!delaunay) return;
  for (const auto& [e, at] : edges) {
    // The reversed edge leads to the triangle on the other side. Outline edges have no reverse and
    // are skipped.
    const auto rev = edges.find({e.second, e.first});
    if (rev == edges.end()) continue;
    const Tri& t = tris[at.first];
    // An edge starting in slot k ends in slot k + 1, so the corner opposite it is slot k + 2,
    // modulo 3.
    const uint32_t c = t[(at.second + 2) % 3];
    const Tri& u = tris[rev->second.first];
    const uint32_t d = u[(rev->second.second + 2) % 3];
    // The small allowance lets four points on a common circle pass, where the exact result is 0
    // and either diagonal is valid.
    EXPECT_LE(in_circle(pts[e.first], pts[e.second], pts[c], pts[d]), 1e-14);
  }
}

// A small deterministic generator for the point clouds.
struct Lcg {
  uint32_t s;
  float next() {
    // Unsigned overflow wraps modulo 2^32, which the generator relies on; a signed state would
    // make it undefined.
    s = s * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, so the result stays in [0, 1) and never rounds up to
    // 1.
    return float(s >> 8) / float(1 << 24);
  }
};

TEST(SmoothDelaunay, OutlinesWithInnerPoints) {
  struct Case {
    const char* name;
    std::vector<Vec2> outline;
  };
  const std::vector<Case> cases = {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {"l-shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}},
      {"comb",
       {{0, 0},
        {3, 0},
        {3, 2},
        {2.5f, 2},
        {2.5f, 0.5f},
        {1.5f, 0.5f},
        {1.5f, 2},
        {1, 2},
        {1, 0.5f},
        {0.5f, 0.5f},
        {0.5f, 2},
        {0, 2}}},
      {"thin", {{0, 0}, {1, 0}, {1, 0.02f}, {0, 0.02f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vec2> pts = c.outline;
    float hi_x = 0, hi_y = 0;
    // The outlines start at 0 on both axes, so the maxima alone give the bounding box. In the
    // l-shape and the comb, some samples can land in the notches, outside the outline.
    for (const Vec2& p : pts) hi_x = std::max(hi_x, p[0]), hi_y = std::max(hi_y, p[1]);
    Lcg rng{7};
    // Braced initialisers are evaluated left to right, so x is drawn before y and the cloud is the
    // same on each run.
    for (int i = 0; i < 300; ++i) pts.push_back({rng.next() * hi_x, rng.next() * hi_y});
    const auto tris = delaunay_fill(pts, c.outline.size());
    check_fill(pts, c.outline.size(), tris, true);
  }
}

TEST(SmoothDelaunay, QuadDiagonalsAndSpecialPoints) {
  // A kite whose ear clipping may pick the long diagonal: the fill must pick
  // the one that passes the circle test.
  const std::vector<Vec2> kite = {{0, 0}, {1, -0.2f}, {2, 0}, {1, 0.2f}};
  const auto kt = delaunay_fill(kite, 4);
  ASSERT_EQ(kt.size(), 2u);
  check_fill(kite, 4, kt, true);
  std::set<uint32_t> shared;
  for (const Tri& t : kt)
    for (uint32_t v : t) shared.insert(v);
  const auto has = [&](uint32_t a, uint32_t b) {
    for (const Tri& t : kt)
      for (int k = 0; k < 3; ++k)
        if (t[k] == a && t[(k + 1) % 3] == b) return true;
    return false;
  };
  // The circle through corners 0, 1 and 2 has its centre at (1, 2.4) and radius 2.6. Corner 3 is
  // only 2.2 from that centre, so the long diagonal 0-2 fails and 1-3 must be used.
  EXPECT_TRUE(has(1, 3) || has(3, 1));

  // A rectangle's corners lie on one circle: the ear clipping's diagonal stays.
  const std::vector<Vec2> rect = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  const auto ears = body::triangulate(rect);
  // The circle test gives a tie here, and a tie must not cause a flip. Comparing whole lists also
  // holds the order of triangles and corners.
  EXPECT_EQ(delaunay_fill(rect, 4), ears);

  // A point on the ear clipping's diagonal splits both triangles; one on an
  // outline edge, and one outside, stay out.
  std::vector<Vec2> pts = rect;
  const Tri& first = ears[0];
  uint32_t da = 0, db = 0;
  for (int k = 0; k < 3; ++k) {
    const uint32_t a = first[k], b = first[(k + 1) % 3];
    // The diagonal is the edge whose ends are not neighbours on the ring of four. In triangle 0,
    // 1, 2 that is edge 2-0: 2 + 1 is 3, not 0, and 0 + 1 is 1, not 2.
    if ((a + 1) % 4 != b && (b + 1) % 4 != a) da = a, db = b;
  }
  // Either diagonal has its midpoint at (1, 0.5). This point gets index 4, and the two that must
  // be left out get 5 and 6, hence the check for indices below 5.
  pts.push_back({(rect[da][0] + rect[db][0]) / 2, (rect[da][1] + rect[db][1]) / 2});
  pts.push_back({1, 0});
  pts.push_back({3, 0.5f});
  const auto tris = delaunay_fill(pts, 4);
  EXPECT_EQ(tris.size(), 4u);
  for (const Tri& t : tris)
    for (uint32_t v : t) EXPECT_LT(v, 5u);
  check_fill(pts, 4, tris, true);

  // Fewer than three outline points: nothing.
  EXPECT_TRUE(delaunay_fill(std::vector<Vec2>{{0, 0}, {1, 0}, {0.5f, 0.1f}}, 2).empty());
}

TEST(SmoothDelaunay, InsertionOrderDoesNotMatter) {
  std::vector<Vec2> a = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Lcg rng{11};
  for (int i = 0; i < 40; ++i) a.push_back({0.05f + 0.9f * rng.next(), 0.05f + 0.9f * rng.next()});
  std::vector<Vec2> b(a.begin(), a.begin() + 4);
  // Reverses only the inner points. The outline must stay in front and in order, because the fill
  // reads its first four points as the ring.
  for (size_t i = a.size(); i-- > 4;) b.push_back(a[i]);
  // Makes two fills comparable although their indices differ: triangles become coordinate triples,
  // and the set drops their order.
  const auto canon = [](const std::vector<Vec2>& pts, const std::vector<Tri>& tris) {
    std::set<std::array<std::pair<float, float>, 3>> out;
    for (const Tri& t : tris) {
      std::array<std::pair<float, float>, 3> c;
      for (int k = 0; k < 3; ++k) c[k] = {pts[t[k]][0], pts[t[k]][1]};
      // Rotating the smallest corner to the front removes the choice of starting corner but keeps
      // the winding, which sorting would lose.
      std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
      out.insert(c);
    }
    return out;
  };
  EXPECT_EQ(canon(a, delaunay_fill(a, 4)), canon(b, delaunay_fill(b, 4)));
}

TEST(SmoothDelaunay, SpentBudgetLeavesValidMesh) {
  // A convex 24-gon near a circle: its ear clipping is far from Delaunay.
  std::vector<Vec2> ring;
  for (int i = 0; i < 24; ++i) {
    const double a = 2 * M_PI * i / 24;
    // The radius runs through 1, 1.1, 1.2, 1.05 and 1.15 and then repeats, so the points do not
    // share one circle and the circle test has real work to do.
    const double r = 1 + 0.05 * ((i * 7) % 5);
    ring.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
  }
  // Budget 0 and the small ones may stop the work early, so only the largest is held to the empty
  // circle rule. The other checks apply to each budget.
  for (const uint64_t budget : {uint64_t(0), uint64_t(1), uint64_t(3), uint64_t(100000)}) {
    SCOPED_TRACE(budget);
    Triangulation t = ear_triangulation(ring, ring.size());
    std::vector<uint32_t> all(t.tris.size());
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    legalize_with_budget(t, all, budget);
    check_fill(ring, ring.size(), t.tris, budget == 100000);
    // Neighbours stay mutual.
    for (uint32_t tr = 0; tr < t.tris.size(); ++tr)
      for (int k = 0; k < 3; ++k) {
        // adj[tr][k] is the triangle across the edge from corner k to corner k + 1, or NONE on the
        // outline. The neighbour must hold that edge reversed and point back from the same slot; a
        // flip that updates one side only fails here.
        const uint32_t u = t.adj[tr][k];
        if (u == NONE) continue;
        const uint32_t a = t.tris[tr][k], b = t.tris[tr][(k + 1) % 3];
        bool back = false;
        for (int j = 0; j < 3; ++j)
          back = back || (t.tris[u][j] == b && t.tris[u][(j + 1) % 3] == a && t.adj[u][j] == tr);
        EXPECT_TRUE(back);
      }
  }
}

// ---- facing ---------------------------------------------------------------------

std::vector<Vec3> square(float side, const Vec3& origin) {
  return {origin,
          {origin[0] + side, origin[1], origin[2]},
          {origin[0] + side, origin[1] + side, origin[2]},
          {origin[0], origin[1] + side, origin[2]}};
}

// Distance from p to the segment, not to its infinite line: clamping t makes points beyond an end
// measure to that end. The ends a and b must differ, as t divides by the squared length.
float seg_dist(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 d = body::sub(b, a);
  float t = body::dot(body::sub(p, a), d) / body::dot(d, d);
  t = std::clamp(t, 0.0f, 1.0f);
  return body::length(body::sub(p, body::add(a, body::scale(d, t))));
}

TEST(SmoothFacing, SquareWithLattice) {
  for (const bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    std::vector<Vec3> corners = square(0.1f, {0.3f, 0.2f, 0.5f});
    Vec3 facing{0, 0, 1};
    if (flip) facing = {0, 0, -1};
    const Facing f = triangulate_facing(corners, facing, 0.02f);
    ASSERT_GE(f.vertices.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      // Stops the test before the next lines dereference an empty corner.
      ASSERT_TRUE(f.vertices[i].corner);
      EXPECT_EQ(f.vertices[i].pos, corners[*f.vertices[i].corner]);
      // Corners are wound to suit the facing, so with the facing reversed vertex 0 is corner 3,
      // vertex 1 is corner 2, and so on.
      EXPECT_EQ(*f.vertices[i].corner, flip ? 3 - i : i);
    }
    size_t lattice = 0;
    std::set<float> rows;
    for (size_t i = 4; i < f.vertices.size(); ++i) {
      EXPECT_FALSE(f.vertices[i].corner);
      ++lattice;
      // The set merges only equal floats, so points of one row must share x to the last bit; a
      // stray difference would count as a further row and break the spacing check below.
      rows.insert(f.vertices[i].pos[0]);  // A runs along y here, rows step in x
      for (size_t k = 0; k < 4; ++k)
        EXPECT_GT(seg_dist(f.vertices[i].pos, corners[k], corners[(k + 1) % 4]), 0.011f);
    }
    EXPECT_GT(lattice, 10u);
    // Rows about 0.0173 m apart.
    for (auto it = std::next(rows.begin()); it != rows.end(); ++it)
      EXPECT_NEAR(*it - *std::prev(it), 0.02f * std::sqrt(3.0f) / 2, 1e-5f);
    double area = 0;
    for (const Tri& t : f.tris) {
      const Vec3 n = body::cross(body::sub(f.vertices[t[1]].pos, f.vertices[t[0]].pos),
                                 body::sub(f.vertices[t[2]].pos, f.vertices[t[0]].pos));
      EXPECT_GT(body::dot(n, facing), 0);
      area += body::length(n) / 2;
      for (int k = 0; k < 3; ++k) {
        const uint32_t a = t[k], b = t[(k + 1) % 3];
        // Indices below 4 are outline corners, whose edges to the lattice have no fixed length.
        if (a < 4 || b < 4) continue;
        // Between two lattice points: one spacing inside (the lattice is
        // equilateral), up to two row pitches along the lattice's border.
        const float len = body::length(body::sub(f.vertices[a].pos, f.vertices[b].pos));
        EXPECT_GT(len, 0.02f - 1e-4f);
        EXPECT_LT(len, 0.02f * std::sqrt(3.0f) + 1e-4f);
      }
    }
    EXPECT_NEAR(area, 0.01, 1e-6);
  }
}

TEST(SmoothFacing, SmallFaceAndDegenerateFrame) {
  // Smaller than the clearance: only the outline's triangles.
  const auto small = square(0.015f, {0, 0, 0});
  const Facing f = triangulate_facing(small, {0, 0, 1}, 0.02f);
  EXPECT_EQ(f.vertices.size(), 4u);
  EXPECT_EQ(f.tris.size(), 2u);
  // A zero-length first edge still gives a frame.
  const std::vector<Vec3> dup = {{0, 0, 0}, {0, 0, 0}, {0.1f, 0, 0}, {0.1f, 0.1f, 0}, {0, 0.1f, 0}};
  const Facing g = triangulate_facing(dup, {0, 0, 1}, 0.02f);
  EXPECT_FALSE(g.tris.empty());
  for (const Tri& t : g.tris) {
    const Vec3 n = body::cross(body::sub(g.vertices[t[1]].pos, g.vertices[t[0]].pos),
                               body::sub(g.vertices[t[2]].pos, g.vertices[t[0]].pos));
    // Zero is allowed because the repeated corner can give a triangle without area; a negative
    // value would mean a flipped one.
    EXPECT_GE(n[2], 0);
  }
}

TEST(SmoothFacing, LatticeMirrorsAndCentreRows) {
  // A right-side face and its mirror image (x negated, ring reversed).
  const std::vector<Vec3> right = {
      {0.2f, 0, 0}, {0.5f, 0, 0.05f}, {0.5f, 0.3f, 0.05f}, {0.2f, 0.3f, 0}};
  std::vector<Vec3> left;
  // Negating x alone would turn the winding round; walking the ring backwards restores it to match
  // the mirrored normal.
  for (size_t i = right.size(); i-- > 0;) left.push_back({-right[i][0], right[i][1], right[i][2]});
  const Vec3 nr =
      body::unit_or_zero(body::cross(body::sub(right[1], right[0]), body::sub(right[2], right[0])));
  const Vec3 nl = {-nr[0], nr[1], nr[2]};
  const auto lr = lattice_points(right, nr, right, 0.03f);
  const auto ll = lattice_points(left, nl, left, 0.03f);
  ASSERT_EQ(lr.size(), ll.size());
  ASSERT_FALSE(lr.empty());
  for (size_t i = 0; i < lr.size(); ++i) {
    // Compared exactly and index by index: the mirrored face must give the same points in the same
    // order, with no rounding difference between the sides.
    EXPECT_EQ(ll[i][0], -lr[i][0]);
    EXPECT_EQ(ll[i][1], lr[i][1]);
    EXPECT_EQ(ll[i][2], lr[i][2]);
  }

  // A roof face across the centre line gets a row on x = 0 (rows run along
  // z there, so the row coordinate is x); one from x = 0 outwards does not.
  const double L = 0.02 * 1.7320508075688772 / 2;
  const std::vector<Vec3> across = {
      {-0.2f, 1, -0.2f}, {-0.2f, 1, 0.2f}, {0.2f, 1, 0.2f}, {0.2f, 1, -0.2f}};
  const std::vector<Vec3> outward = {
      {0, 1, -0.2f}, {0, 1, 0.2f}, {0.3f, 1, 0.2f}, {0.3f, 1, -0.2f}};
  for (const auto& [face, spans] : {std::pair{across, true}, std::pair{outward, false}}) {
    const auto pts = lattice_points(face, {0, 1, 0}, face, 0.02f);
    ASSERT_FALSE(pts.empty());
    bool on_centre = false;
    for (const Vec3& p : pts) {
      // Distance from the centre line counted in row pitches. A face across the centre has whole
      // numbers here, accepted just below as well as just above because of rounding; the outward
      // face has rows half a pitch off, such as 1.5 pitches or about 0.026.
      const double row = std::fabs(double(p[0])) / L;
      const double frac = row - std::floor(row);
      if (spans)
        EXPECT_TRUE(frac < 1e-3 || frac > 1 - 1e-3) << p[0];
      else
        EXPECT_NEAR(frac, 0.5, 1e-3) << p[0];
      on_centre = on_centre || p[0] == 0;
    }
    EXPECT_EQ(on_centre, spans);
  }
}

TEST(SmoothFacing, MeanValueWeights) {
  std::vector<Vec2> hex;
  for (int i = 0; i < 6; ++i)
    hex.push_back({float(std::cos(i * M_PI / 3)), float(std::sin(i * M_PI / 3))});
  for (float w : mean_value_weights(hex, {0, 0})) EXPECT_NEAR(w, 1.0f / 6, 1e-6f);
  // Close to corner 0 at (1, 0) the weight must gather on that corner without the short distance
  // upsetting the result.
  const auto near = mean_value_weights(hex, {0.999f, 0.0001f});
  EXPECT_GT(near[0], 0.99f);

  const std::vector<Vec2> sq = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  struct Case {
    Vec2 q;
    std::array<float, 4> want;
  };
  const Case cases[] = {
      {{0, 0}, {1, 0, 0, 0}},           // on a corner
      {{0.5f, 0}, {0.5f, 0.5f, 0, 0}},  // on an edge: only its two ends
      {{0.25f, 0}, {0.75f, 0.25f, 0, 0}},
      {{0.5f, 0.5f}, {0.25f, 0.25f, 0.25f, 0.25f}},
  };
  for (const Case& c : cases) {
    const auto w = mean_value_weights(sq, c.q);
    ASSERT_EQ(w.size(), 4u);
    float sum = 0;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(w[i], c.want[i], 1e-5f) << c.q[0] << "," << c.q[1] << " corner " << i;
      sum += w[i];
    }
    EXPECT_NEAR(sum, 1, 1e-6f);
  }
  EXPECT_TRUE(mean_value_weights({}, {0, 0}).empty());
  // All corners on one point: the weights cannot be formed, 1/n each.
  const std::vector<Vec2> same = {{1, 1}, {1, 1}, {1, 1}};
  // Seen from the origin the three corners span no angle, so the mean value terms are all zero and
  // scaling them to sum to 1 would divide by zero.
  for (float w : mean_value_weights(same, {0, 0})) EXPECT_NEAR(w, 1.0f / 3, 1e-7f);
}

}  // namespace
