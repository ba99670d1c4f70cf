#include <gtest/gtest.h>

#include "cage_fixtures.hpp"
#include "kelvview/procgen/body/diffuser.hpp"

namespace {

using namespace cage_test;
namespace dif = kelvview::procgen::diffuser;
using kelvview::procgen::body::grid_key;

TEST(PlaneSlicer, SplitConcave) {
  // A flat L-shaped hexagon: four triangles, each facing the stored normal.
  const CagePoly l =
      face({{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 2}, {0, 0, 2}}, {0, 1, 0});
  const auto tris = dif::split_concave(l);
  ASSERT_EQ(tris.size(), 4u);
  double a = 0;
  for (const CagePoly& t : tris) {
    EXPECT_EQ(t.points.size(), 3u);
    EXPECT_EQ(t.colours.size(), 3u);
    EXPECT_GT(t.normal[1], 0.99f);
    a += area({t});
  }
  EXPECT_NEAR(a, 3, 1e-6);
  // Wound against its stored normal: the triangles still agree with it.
  CagePoly flipped = l;
  flipped.normal = {0, -1, 0};
  for (const CagePoly& t : dif::split_concave(flipped)) EXPECT_LT(t.normal[1], -0.99f);
  // A convex quad that is not flat stays whole.
  const CagePoly bent = face({{0, 0, 0}, {1, 0.2f, 0}, {1, 0, 1}, {0, 0.2f, 1}}, {0, 1, 0});
  EXPECT_EQ(dif::split_concave(bent).size(), 1u);
}

TEST(PlaneSlicer, SliceFace) {
  std::vector<Vec3> cuts;
  // Every corner within ON of the plane: nothing.
  const CagePoly flat = face({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {0, 1, 0});
  EXPECT_FALSE(dif::slice_face(flat, 1, 0, cuts));
  EXPECT_TRUE(cuts.empty());
  // A triangle with one corner on the plane: two triangles, one crossing.
  const CagePoly tri = face({{0, 0, 0}, {1, 0, -1}, {1, 0, 1}}, {0, 1, 0});
  auto s = dif::slice_face(tri, 2, 0, cuts);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->first.points.size(), 3u);
  EXPECT_EQ(s->second.points.size(), 3u);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0], (Vec3{1, 0, 0}));
  // A quad through two opposite edges: two quads, crossings in edge order.
  cuts.clear();
  const CagePoly quad = face({{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}}, {0, 1, 0});
  s = dif::slice_face(quad, 0, 0.5f, cuts);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->first.points.size(), 4u);
  EXPECT_EQ(s->second.points.size(), 4u);
  EXPECT_NEAR(area({s->first}), 0.5, 1e-6);
  ASSERT_EQ(cuts.size(), 2u);
  for (const Vec3& c : cuts) EXPECT_EQ(c[0], 0.5f);
  // The two faces sharing an edge walk it both ways and get the same point.
  const CagePoly a = face({{0.1f, 0.3f, 0.7f}, {1.3f, 0.9f, 0.2f}, {0.2f, 1.1f, 0.4f}}, {0, 0, 1});
  CagePoly b = a;
  std::reverse(b.points.begin(), b.points.end());
  b.normal = {-a.normal[0], -a.normal[1], -a.normal[2]};
  std::vector<Vec3> ca, cb;
  dif::slice_face(a, 0, 0.77f, ca);
  dif::slice_face(b, 0, 0.77f, cb);
  dif::sort_cuts(ca);
  dif::sort_cuts(cb);
  EXPECT_EQ(ca, cb);
  // A NaN corner belongs to neither side: no pieces, but the crossing stays.
  std::vector<Vec3> cn;
  const CagePoly nan = face({{0, 0, 0}, {2, 0, 0}, {NAN, 0, 1}}, {0, 1, 0});
  EXPECT_FALSE(dif::slice_face(nan, 0, 1, cn));
  EXPECT_EQ(cn.size(), 1u);
}

TEST(PlaneSlicer, InsertPoints) {
  const CagePoly edge = face({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, -1, 0});
  std::vector<Vec3> cuts = {
      {0.5f, 0, 0},         // inserted
      {0.50003f, 0, 0},     // same weld cell, further along: dropped
      {0.00009f, 0, 0},     // within 1e-4 of the start
      {0.9996f, 0, 0},      // in the end's weld cell
      {0.25f, 0.0003f, 0},  // 0.3 mm off the edge
      {1, 0, 0.3f},         // on the next edge
  };
  dif::sort_cuts(cuts);
  dif::dedup_cuts(cuts);
  const CagePoly out = dif::insert_points(edge, cuts);
  ASSERT_EQ(out.points.size(), 6u);
  EXPECT_EQ(out.points[1], (Vec3{0.5f, 0, 0}));
  EXPECT_EQ(out.points[3], (Vec3{1, 0, 0.3f}));
  EXPECT_EQ(out.colours.size(), 6u);
  EXPECT_EQ(out.uvs.size(), 6u);
  // Edges shorter than 1e-6 take nothing.
  const CagePoly tiny = face({{0, 0, 0}, {5e-7f, 0, 0}, {0, 0, 1}}, {0, 1, 0});
  EXPECT_EQ(dif::insert_points(tiny, std::vector<Vec3>{{2.5e-7f, 0, 0}}).points.size(), 3u);
  // Sorting uses the total order: -0 before +0.
  std::vector<Vec3> z = {{0, 1, 0}, {-0.0f, 2, 0}};
  dif::sort_cuts(z);
  EXPECT_TRUE(std::signbit(z[0][0]));
  dif::dedup_cuts(z);
  EXPECT_EQ(z.size(), 2u);
  EXPECT_EQ(grid_key(z[0]).y, 2000);
}

}  // namespace
