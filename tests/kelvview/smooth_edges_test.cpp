// T-junction cutting, edge splitting and the Refine pass.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "kelvview/procgen/body/smooth.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::smooth;
using body::grid_key;

CagePoly poly(std::vector<Vec3> pts, Vec3 normal = {0, 0, 1}) {
  CagePoly f;
  for (size_t i = 0; i < pts.size(); ++i) {
    f.colours.push_back({float(i) / 8, 0.5f, 0.25f, 1});
    f.uvs.push_back({float(i), float(i) * 2});
  }
  f.points = std::move(pts);
  f.normal = normal;
  f.tag = {9, 8, 7};
  f.layer = 3;
  f.env = 1;
  return f;
}

// An axis box as six outward quads.
std::vector<CagePoly> box(const Vec3& lo, const Vec3& hi) {
  const auto P = [&](int x, int y, int z) {
    return Vec3{x ? hi[0] : lo[0], y ? hi[1] : lo[1], z ? hi[2] : lo[2]};
  };
  return {
      poly({P(0, 0, 0), P(0, 1, 0), P(1, 1, 0), P(1, 0, 0)}, {0, 0, -1}),
      poly({P(0, 0, 1), P(1, 0, 1), P(1, 1, 1), P(0, 1, 1)}, {0, 0, 1}),
      poly({P(0, 0, 0), P(0, 0, 1), P(0, 1, 1), P(0, 1, 0)}, {-1, 0, 0}),
      poly({P(1, 0, 0), P(1, 1, 0), P(1, 1, 1), P(1, 0, 1)}, {1, 0, 0}),
      poly({P(0, 0, 0), P(1, 0, 0), P(1, 0, 1), P(0, 0, 1)}, {0, -1, 0}),
      poly({P(0, 1, 0), P(0, 1, 1), P(1, 1, 1), P(1, 1, 0)}, {0, 1, 0}),
  };
}

using Edges = std::map<std::pair<GridKey, GridKey>, int>;
Edges directed_edges(std::span<const CagePoly> cage) {
  Edges e;
  for (const CagePoly& f : cage)
    for (size_t i = 0; i < f.points.size(); ++i)
      ++e[{grid_key(f.points[i]), grid_key(f.points[(i + 1) % f.points.size()])}];
  return e;
}

TEST(SmoothTJunctions, TolerancesAndOpenEdges) {
  // A long bottom edge from (0,0) to (1,0) and a small triangle whose corner
  // lies 1.5 mm above it at x = 0.4.
  const CagePoly base = poly({{0, 0, 0}, {1, 0, 0}, {1, -1, 0}});
  const CagePoly probe = poly({{0.4f, 0.0015f, 0}, {0.45f, 0.1f, 0}, {0.35f, 0.1f, 0}});
  const std::vector<CagePoly> cage = {base, probe};
  EXPECT_EQ(t_junctions(cage, false)[0].points.size(), 4u);
  EXPECT_EQ(t_junctions(cage, true)[0].points.size(), 3u);

  // 0.5 mm off: cut either way, as the corner itself, coloured like the
  // edge's start and with an interpolated uv.
  const CagePoly close = poly({{0.4f, 0.0005f, 0}, {0.45f, 0.1f, 0}, {0.35f, 0.1f, 0}});
  const auto cut = t_junctions(std::vector<CagePoly>{base, close}, true);
  ASSERT_EQ(cut[0].points.size(), 4u);
  EXPECT_EQ(cut[0].points[1], close.points[0]);
  EXPECT_EQ(cut[0].colours[1], base.colours[0]);
  EXPECT_NEAR(cut[0].uvs[1][0], 0.4f, 1e-6f);
  EXPECT_EQ(cut[0].tag, base.tag);
  EXPECT_EQ(cut[0].normal, base.normal);

  // With open_only an edge that another face runs back is never cut.
  const CagePoly back = poly({{1, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 0}});
  EXPECT_EQ(t_junctions(std::vector<CagePoly>{base, back, close}, true)[0].points.size(), 3u);
  EXPECT_EQ(t_junctions(std::vector<CagePoly>{base, back, close}, false)[0].points.size(), 4u);

  // End margins: 1.9 mm from an end is not cut; an edge of 4 mm never is.
  const CagePoly end = poly({{0.0019f, 0.0002f, 0}, {0.05f, 0.1f, 0}, {-0.05f, 0.1f, 0}});
  EXPECT_EQ(t_junctions(std::vector<CagePoly>{base, end}, false)[0].points.size(), 3u);
  const CagePoly tiny = poly({{0, 0, 0}, {0.004f, 0, 0}, {0.002f, -0.01f, 0}});
  const CagePoly mid = poly({{0.002f, 0.0001f, 0}, {0.01f, 0.1f, 0}, {-0.01f, 0.1f, 0}});
  EXPECT_EQ(t_junctions(std::vector<CagePoly>{tiny, mid}, false)[0].points.size(), 3u);
}

TEST(SmoothTJunctions, OrderAndNoJunctionLeft) {
  // Two corners on one edge go in by their distance from its start.
  const CagePoly base = poly({{0, 0, 0}, {1, 0, 0}, {1, -1, 0}});
  const CagePoly far = poly({{0.7f, 0, 0}, {0.8f, 0.1f, 0}, {0.6f, 0.1f, 0}});
  const CagePoly near = poly({{0.2f, 0, 0}, {0.3f, 0.1f, 0}, {0.1f, 0.1f, 0}});
  const auto cut = t_junctions(std::vector<CagePoly>{base, far, near}, false);
  ASSERT_EQ(cut[0].points.size(), 5u);
  EXPECT_EQ(cut[0].points[1][0], 0.2f);
  EXPECT_EQ(cut[0].points[2][0], 0.7f);

  // A grid of quads with a row split in halves: afterwards no input corner
  // lies within the tolerance of another face's edge away from its ends.
  std::vector<CagePoly> cage;
  for (int i = 0; i < 4; ++i)
    cage.push_back(poly({{i * 0.1f, 0, 0},
                         {i * 0.1f + 0.1f, 0, 0},
                         {i * 0.1f + 0.1f, 0.1f, 0},
                         {i * 0.1f, 0.1f, 0}}));
  for (int i = 0; i < 8; ++i)
    cage.push_back(poly({{i * 0.05f, 0.1f, 0},
                         {i * 0.05f + 0.05f, 0.1f, 0},
                         {i * 0.05f + 0.05f, 0.2f, 0},
                         {i * 0.05f, 0.2f, 0}}));
  for (const bool open_only : {false, true}) {
    const auto out = t_junctions(cage, open_only);
    const float tol = open_only ? SEAM_TOL : WELD_T;
    const Edges edges = directed_edges(out);
    for (const CagePoly& f : out)
      for (size_t i = 0; i < f.points.size(); ++i) {
        const Vec3 &a = f.points[i], &b = f.points[(i + 1) % f.points.size()];
        if (open_only && edges.contains({grid_key(b), grid_key(a)})) continue;
        const float len = body::length(body::sub(b, a));
        const Vec3 dir = body::scale(body::sub(b, a), 1 / len);
        for (const CagePoly& g : cage)
          for (const Vec3& q : g.points) {
            const float t = body::dot(body::sub(q, a), dir);
            if (!(t > 0.002f && t < len - 0.002f)) continue;
            EXPECT_GE(body::length(body::sub(body::add(a, body::scale(dir, t)), q)), tol);
          }
      }
  }
}

TEST(SmoothSplit, PieceCounts) {
  struct Case {
    float length;
    size_t corners;  // of the split edge's face: 2 ends + new corners
  };
  const Case cases[] = {{0.07f, 2}, {0.08f, 3}, {0.13f, 4}, {0.0004f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // A segment "face" of two corners; both its edges get the target.
    const CagePoly seg = poly({{0.1f, 0.2f, 0.3f}, {0.1f + c.length, 0.2f, 0.3f}});
    const auto out = split_long_edges(seg, 0.05f);
    ASSERT_TRUE(out);
    // Each of the two edges (there and back) gets the same new corners.
    EXPECT_EQ(out->points.size(), 2 * c.corners - 2);
  }
  // A face with no targets gives nothing; an empty set leaves a zone face whole.
  const CagePoly tri = poly({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_FALSE(split_edges(tri, std::vector<std::optional<float>>(3)));
  CagePoly spaced = tri;
  spaced.step = 0.3f;
  const CagePoly same = split_zone_edges(spaced, {}, 0.05f);
  EXPECT_EQ(same.points, spaced.points);
  EXPECT_EQ(same.step, 0.3f);
  // An edge whose reverse is in the set is cut, and the face gets 2 x step.
  const EdgeSet set = {{grid_key({1, 0, 0}), grid_key({0, 0, 0})}};
  const CagePoly cut = split_zone_edges(tri, set, 0.25f);
  EXPECT_EQ(cut.points.size(), 6u);
  EXPECT_EQ(cut.step, 0.5f);
  EXPECT_EQ(cut.colours[1], tri.colours[0]);
  EXPECT_EQ(cut.uvs[2], (Vec2{0.5f, 1}));
}

TEST(SmoothSplit, SharedEdgesAndRefine) {
  // Two faces sharing a slanted edge give bit-identical new corners.
  const Vec3 a{0.0123f, 0.3456f, -0.2f}, b{0.4567f, 0.0891f, 0.3333f};
  const CagePoly f = poly({a, b, {1, 1, 1}});
  const CagePoly g = poly({b, a, {-1, 1, -1}});
  const auto fs = split_long_edges(f, 0.05f), gs = split_long_edges(g, 0.05f);
  std::vector<Vec3> on_f, on_g;
  for (size_t i = 1; fs->points[i] != b; ++i) on_f.push_back(fs->points[i]);
  for (size_t i = 1; gs->points[i] != a; ++i) on_g.push_back(gs->points[i]);
  ASSERT_FALSE(on_f.empty());
  std::reverse(on_g.begin(), on_g.end());
  EXPECT_EQ(on_f, on_g);

  // Refine of a closed box: stays closed, no edge over 1.5 x step (between
  // weld keys) plus 2 mm, fill spacings 0 -> step, others kept.
  auto cage = box({-0.31f, 0.05f, -0.77f}, {0.42f, 0.33f, 0.61f});
  cage[1].step = 0.03f;
  const float step = 0.05f;
  const auto out = refine(cage, step, true);
  ASSERT_EQ(out.size(), cage.size());
  const Edges edges = directed_edges(out);
  for (const auto& [e, count] : edges) {
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(edges.contains({e.second, e.first}));
    const float len =
        std::sqrt(float(std::pow(e.second.x - e.first.x, 2) + std::pow(e.second.y - e.first.y, 2) +
                        std::pow(e.second.z - e.first.z, 2))) *
        0.001f;
    EXPECT_LE(len, 1.5f * step + 0.002f);
  }
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].step, i == 1 ? 0.03f : step);
  EXPECT_EQ(refine_collect(cage, step).size(), cage.size());
}

TEST(SmoothSplit, RefineSeamsCutsOpenJunctions) {
  // A big quad next to two small ones that split its right edge: with seams
  // the big quad's edge gets the middle corner first, then its pieces.
  const CagePoly big = poly({{0, 0, 0}, {0.2f, 0, 0}, {0.2f, 0.2f, 0}, {0, 0.2f, 0}});
  const CagePoly lo = poly({{0.2f, 0, 0}, {0.4f, 0, 0}, {0.4f, 0.1f, 0}, {0.2f, 0.1f, 0}});
  const CagePoly hi = poly({{0.2f, 0.1f, 0}, {0.4f, 0.1f, 0}, {0.4f, 0.2f, 0}, {0.2f, 0.2f, 0}});
  const std::vector<CagePoly> cage = {big, lo, hi};
  const auto plain = refine(cage, 0.15f, false);
  const auto seams = refine(cage, 0.15f, true);
  EXPECT_EQ(plain[0].points.size(), 4u);
  EXPECT_EQ(seams[0].points.size(), 5u);
  const Edges edges = directed_edges(seams);
  for (const auto& [e, count] : edges)
    if (e.first.x == 200 && e.second.x == 200) {
      EXPECT_TRUE(edges.contains({e.second, e.first}));
    }
}

TEST(SmoothSplit, EdgeSpacings) {
  CagePoly a = poly({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  a.step = 0.05f;
  CagePoly b = poly({{1, 0, 0}, {0, 0, 0}, {0, -1, 0}});
  const auto m = edge_spacings(std::vector<CagePoly>{a, b});
  EXPECT_EQ(m.size(), 3u);
  EXPECT_EQ(m.at({grid_key({0, 0, 0}), grid_key({1, 0, 0})}), 0.05f);
}

}  // namespace
