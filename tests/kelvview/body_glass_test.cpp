/*
 * Checks how frame_pane turns the faces of a cage that carry a pane's tag into rubber framing plus
 * glass set back behind it. The function edits the cage in place and returns whether it did, so
 * the tests read both the result and the rewritten face list. Small hand-made cages pin exact
 * points, face counts and refusals, and the last test passes a framed box on to build to see that
 * the mesh still closes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/procgen/body/body_mesh.hpp"
#include "kelvview/procgen/body/glass.hpp"
#include "support/cage_fixture.hpp"
#include "support/mesh_checks.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::body;

// The tag that links a face to a pane: pane() carries the same three values, and a cage without a
// face so tagged is refused.
constexpr Rgb GLASS = {40, 60, 80};

bodyfile::Pane pane(float frame = 0.02f, float inset = 0.015f, float tint = 0.6f) {
  return {{GLASS[0], GLASS[1], GLASS[2]}, frame, inset, tint};
}

void expect_near3(const Vec3& a, const Vec3& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[size_t(i)], b[size_t(i)], 1e-6f) << i;
}

TEST(GlassPanes, SquarePaneGetsEightRubberQuadsAndSetInGlass) {
  std::vector<CagePoly> cage{
      kelv_test::cage_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, GLASS)};
  // Each of the 4 border edges gives a strip and a wall, so 8 rubber quads plus the glass make 9
  // faces.
  ASSERT_TRUE(frame_pane(cage, pane(), {}));
  ASSERT_EQ(cage.size(), 9u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(cage[i].tag, RUBBER_RGB);
    EXPECT_EQ(cage[i].layer, -1);
  }
  const CagePoly& strip = cage[0];
  expect_near3(strip.points[0], {0, 0, 0});
  expect_near3(strip.points[1], {1, 0, 0});
  expect_near3(strip.points[2], {0.98f, 0.02f, 0});
  expect_near3(strip.points[3], {0.02f, 0.02f, 0});
  expect_near3(strip.normal, {0, 0, 1});
  // The wall drops from the strip's inner edge by the 0.015 inset, against the face normal, and
  // faces the middle of the opening.
  const CagePoly& wall = cage[1];
  expect_near3(wall.points[0], {0.02f, 0.02f, 0});
  expect_near3(wall.points[2], {0.98f, 0.02f, -0.015f});
  expect_near3(wall.normal, {0, 1, 0});
  const CagePoly& glass = cage[8];
  EXPECT_EQ(glass.tag, GLASS);
  const Vec3 want[] = {{0.02f, 0.02f, -0.015f},
                       {0.98f, 0.02f, -0.015f},
                       {0.98f, 0.98f, -0.015f},
                       {0.02f, 0.98f, -0.015f}};
  for (size_t c = 0; c < 4; ++c) expect_near3(glass.points[c], want[c]);
  // Tint scales the colour, here blue 80 / 255 * 0.6 = 0.188, but leaves alpha at 1.
  EXPECT_NEAR(glass.colours[0][2], 80 / 255.0f * 0.6f, 1e-6f);
  EXPECT_EQ(glass.colours[0][3], 1);
}

TEST(GlassPanes, SharedEdgesAndRefusals) {
  // Two triangles sharing an edge: four border edges, eight quads, two
  // set-in faces.
  std::vector<CagePoly> two{
      kelv_test::cage_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 0, 1}, GLASS),
      kelv_test::cage_face({{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, GLASS)};
  ASSERT_TRUE(frame_pane(two, pane(), {}));
  EXPECT_EQ(two.size(), 10u);
  // No tagged face, or a tagged sliver: nothing changes.
  std::vector<CagePoly> none = kelv_test::box_cage({0, 0, 0}, {1, 1, 1});
  EXPECT_FALSE(frame_pane(none, pane(), {}));
  EXPECT_EQ(none.size(), 6u);
  std::vector<CagePoly> sliver{
      kelv_test::cage_face({{0, 0, 0}, {0.0001f, 0, 0}, {1, 1, 0}}, {0, 0, 1}, GLASS)};
  EXPECT_FALSE(frame_pane(sliver, pane(), {}));
  EXPECT_EQ(sliver[0].points.size(), 3u);
  // Two panes touching in one point: refused.
  std::vector<CagePoly> touching{
      kelv_test::cage_face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}, GLASS),
      kelv_test::cage_face({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}}, {0, 0, 1}, GLASS)};
  // At (1, 1, 0) four border edges meet, so the outline has no single way on from that corner.
  EXPECT_FALSE(frame_pane(touching, pane(), {}));
  EXPECT_EQ(touching.size(), 2u);
}

TEST(GlassPanes, FlatGlassBoxFlattensAPane) {
  // A bent pane of two quads whose mean lies at x = -0.6: flattened by a box
  // over |x| 0.45..0.95 into one polygon `inset` behind its outline's plane.
  std::vector<CagePoly> cage{
      kelv_test::cage_face({{-1, 0, 0}, {-0.6f, 0, 0.05f}, {-0.6f, 1, 0.05f}, {-1, 1, 0}},
                           {-0.124f, 0, 0.992f}, GLASS),
      kelv_test::cage_face({{-0.6f, 0, 0.05f}, {-0.2f, 0, 0}, {-0.2f, 1, 0}, {-0.6f, 1, 0.05f}},
                           {0.124f, 0, 0.992f}, GLASS)};
  const bodyfile::FlatGlass box{{0.45f, -1, -1}, {0.95f, 2, 1}};
  ASSERT_TRUE(frame_pane(cage, pane(), {box}));
  ASSERT_FALSE(cage.empty());
  // The flat polygon comes first, with the template's tag; rubber follows.
  EXPECT_EQ(cage[0].tag, GLASS);
  // The quads have 8 corners, two of them shared, which leaves 6 on the joint outline.
  EXPECT_EQ(cage[0].points.size(), 6u);
  size_t glass = 0;
  for (const CagePoly& f : cage) glass += f.tag == GLASS;
  EXPECT_EQ(glass, 1u);
  const Vec3 n = unit(cage[0].normal).value();
  const float d0 = dot(cage[0].points[0], n);
  // Equal distances along the normal prove the polygon flat; the original middle points, 0.05 out
  // in z, would fail this.
  for (const Vec3& p : cage[0].points) EXPECT_NEAR(dot(p, n), d0, 1e-5f);
}

TEST(GlassPanes, FramedBoxGlassBuildsAClosedBody) {
  // A box whose top is glass: after framing, the body build is still closed.
  auto cage = kelv_test::box_cage({-0.5f, 0, -1}, {0.5f, 1, 1});
  // Face 2 of the fixture's box is the +y side.
  cage[2].tag = GLASS;
  ASSERT_TRUE(frame_pane(cage, pane(0.03f, 0.01f, 0.5f), {}));
  bodyfile::BodyRecipe r;
  r.bevel = 0.01f;
  r.segments = 3;
  r.bevel_tol = 0.001f;
  r.smooth_deg = 30;
  const BodyMesh m = build(cage, r);
  EXPECT_FALSE(m.vertices.empty());
  EXPECT_TRUE(kelv_test::closed_mesh(m.vertices, false));
}

}  // namespace
