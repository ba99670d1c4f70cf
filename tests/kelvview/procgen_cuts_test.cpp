#include <gtest/gtest.h>

#include <cmath>

#include "cage_fixtures.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/cuts.hpp"

namespace {

using namespace cage_test;
namespace cuts = kelvview::procgen::cuts;
namespace bf = kelvview::procgen::bodyfile;
using kelvview::procgen::Vec2;

TEST(CutsProfile, Cases) {
  struct Case {
    std::vector<Vec2> pts;
    float x, want;
  };
  const std::vector<Case> cases = {
      {{}, 0.3f, 1.0f},
      {{{0, 0}, {1, 1}}, 0.5f, 0.5f},
      {{{0, 0}, {1, 1}}, 0.25f, 0.15625f},  // smoothstep: flat at both points
      {{{0, 0}, {1, 1}}, -3, 0},
      {{{0, 0}, {1, 1}}, 7, 1},
      {{{0, 0}, {1, 1}, {2, 0}}, 1, 1},
      {{{0.5f, 3}}, -2, 3},
      {{{0.5f, 3}}, 9, 3},
      {{{0, 2}, {0, 5}}, 0, 2},
      {{{0, 2}, {0, 5}}, 1e-3f, 5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(cuts::profile_at(c.pts, c.x), c.want, 1e-6f) << "x " << c.x;
  // A turning point is a flat maximum.
  const std::vector<Vec2> hill = {{0, 0}, {1, 1}, {2, 0}};
  EXPECT_LT(cuts::profile_at(hill, 0.99f), 1.0f);
  EXPECT_NEAR(cuts::profile_at(hill, 0.99f), 1.0f, 1e-3f);
}

TEST(CutsProfile, NeverLeavesTheRangeOfItsPoints) {
  const std::vector<std::vector<Vec2>> profiles = {
      {{0, 0}, {0.1f, 1}, {0.12f, 0.2f}, {1, 0.9f}, {3, -2}},
      {{-2, 1}, {-1.9f, 0}, {0, 0}, {0.001f, 1}, {5, 1}},
      {{0, 0}, {1e-7f, 1}, {2e-7f, 0}},
  };
  for (const auto& p : profiles) {
    float lo = p[0][1], hi = p[0][1];
    for (const Vec2& q : p) lo = std::min(lo, q[1]), hi = std::max(hi, q[1]);
    for (int i = -100; i <= 700; ++i) {
      const float v =
          cuts::profile_at(p, p.front()[0] + float(i) * (p.back()[0] - p.front()[0]) / 600);
      ASSERT_FALSE(std::isnan(v));
      EXPECT_GE(v, lo - 1e-6f);
      EXPECT_LE(v, hi + 1e-6f);
    }
  }
}

TEST(CutsHeights, BoxAndEdges) {
  const Cage b = car_box();
  // On the centre line (the shared edge of the split top and bottom): one each.
  const auto h = cuts::heights_at(b, 0, 0.5f);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_FLOAT_EQ(h[0], 1.3f);
  EXPECT_FLOAT_EQ(h[1], 0.3f);
  EXPECT_EQ(cuts::heights_at(b, 0.5f, -1).size(), 2u);
  EXPECT_TRUE(cuts::heights_at(b, 1.5f, 0).empty());
  // Two surfaces 0.5 mm apart give the upper one.
  Cage two = {
      face({{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {0, 1, 0}),
      face({{-1, 1.0005f, -1}, {1, 1.0005f, -1}, {1, 1.0005f, 1}, {-1, 1.0005f, 1}}, {0, 1, 0})};
  const auto h2 = cuts::heights_at(two, 0.2f, 0.2f);
  ASSERT_EQ(h2.size(), 1u);
  EXPECT_FLOAT_EQ(h2[0], 1.0005f);
  const auto g =
      cuts::measure_sections({Vec3{0, 2, 0}, {0, 1.305f, 0}, {0, 1.3f, 0}, {3, 2, 0}}, b);
  EXPECT_TRUE(g[0].found);
  EXPECT_FLOAT_EQ(g[0].point[1], 1.3f - cuts::LEG_BURY);
  EXPECT_FLOAT_EQ(g[1].point[1], 1.3f - cuts::LEG_BURY);  // more than 1 mm above
  EXPECT_FLOAT_EQ(g[2].point[1], 0.3f - cuts::LEG_BURY);  // on the top: the floor
  EXPECT_FALSE(g[3].found);
  EXPECT_TRUE(std::isnan(g[3].point[1]));
}

TEST(CutsFaces, PolyLikeAndRefresh) {
  const CagePoly look = face({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {0, 1, 0}, TRIM);
  // Wound against the facing: reversed, normal on the facing side.
  const CagePoly f = cuts::poly_like(look, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}}, {0, -1, 0});
  EXPECT_EQ(f.points[0], (Vec3{1, 1, 1}));
  EXPECT_NEAR(f.normal[1], -1, 1e-6f);
  EXPECT_EQ(f.tag, TRIM);
  EXPECT_EQ(f.colours.size(), 3u);
  const CagePoly line = cuts::poly_like(look, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, 5});
  EXPECT_EQ(line.normal, (Vec3{0, 0, 5}));
  // A fold inside out keeps the normal on the old side.
  CagePoly g = face({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 0});
  std::swap(g.points[1], g.points[3]);
  cuts::refresh_normal(g);
  EXPECT_NEAR(g.normal[1], 1, 1e-6f);
}

TEST(CutsBoxes, CentreUsesAbsoluteX) {
  const CagePoly r = face({{0.45f, 0, 0}, {0.55f, 0, 0}, {0.5f, 0, 0.1f}}, {0, 1, 0});
  const CagePoly l = face({{-0.45f, 0, 0}, {-0.55f, 0, 0}, {-0.5f, 0, 0.1f}}, {0, 1, 0});
  EXPECT_TRUE(cuts::centre_in_box(r, {0.4f, -1, -1}, {0.6f, 1, 1}));
  EXPECT_TRUE(cuts::centre_in_box(l, {0.4f, -1, -1}, {0.6f, 1, 1}));
  EXPECT_TRUE(cuts::corners_in_box(r, {0.4f, -1, -1}, {0.6f, 1, 1}));
  EXPECT_FALSE(cuts::corners_in_box(l, {0.4f, -1, -1}, {0.6f, 1, 1}));
  CagePoly nan = r;
  nan.points[0][1] = NAN;
  EXPECT_FALSE(cuts::corners_in_box(nan, {0.4f, -1, -1}, {0.6f, 1, 1}));
  EXPECT_TRUE(cuts::weld_match({0, 0, 0}, {0.00049f, -0.00049f, 0}));
  EXPECT_FALSE(cuts::weld_match({0, 0, 0}, {0.0005f, 0, 0}));
}

TEST(CutsMirrors, OneSidedPartBecomesSymmetric) {
  Cage cage = car_box();
  const Cage part = box({-0.94f, 0.9f, 0.4f}, {-0.62f, 1.0f, 0.6f}, TRIM);
  cage.insert(cage.end(), part.begin(), part.end());
  ASSERT_FALSE(mirror_symmetric(cage));
  Cage copy = cage;
  const bf::MirrorBox m{{-0.95f, 0.85f, 0.35f}, {-0.6f, 1.05f, 0.65f}};
  cuts::apply_mirrors(cage, std::span(&m, 1));
  EXPECT_EQ(cage.size(), copy.size() + part.size());
  EXPECT_TRUE(mirror_symmetric(cage));
  EXPECT_TRUE(closed(cage));
  expect_well_formed(cage);
  for (size_t i = copy.size(); i < cage.size(); ++i) {  // copies face outwards
    Vec3 c{0, 0, 0};
    for (const Vec3& p : cage[i].points) c = {c[0] + p[0] / 4, c[1] + p[1] / 4, c[2] + p[2] / 4};
    const Vec3 d = {c[0] - 0.78f, c[1] - 0.95f, c[2] - 0.5f};
    EXPECT_GT(d[0] * cage[i].normal[0] + d[1] * cage[i].normal[1] + d[2] * cage[i].normal[2], 0);
  }
  // A second line over the copies copies them back onto the source.
  const bf::MirrorBox back{{0.6f, 0.85f, 0.35f}, {0.95f, 1.05f, 0.65f}};
  cuts::apply_mirrors(cage, std::span(&back, 1));
  EXPECT_EQ(cage.size(), copy.size() + 2 * part.size());
  // One corner outside: not copied.
  const auto none = cuts::mirrored_in_box(part, {-0.94f, 0.9f, 0.4f}, {-0.62f, 1.0f, 0.59f});
  EXPECT_EQ(none.size(), 2u);  // only the back face's two halves lie wholly inside
}

TEST(CutsPushes, MirrorBoxMovesTheLeftSide) {
  Cage cage = car_box();
  const bf::Push p{{0.9f, 0.2f, 1.5f}, {1.1f, 1.4f, 2.1f}, {0.02f, 0.01f, 0}};
  cuts::apply_pushes(cage, std::span(&p, 1));
  expect_well_formed(cage);
  EXPECT_TRUE(mirror_symmetric(cage));
  EXPECT_TRUE(closed(cage));
  bool right = false, left = false;
  for (const CagePoly& f : cage)
    for (const Vec3& q : f.points) {
      right = right || (q[0] == 1.02f && q[2] == 2);
      left = left || (q[0] == -1.02f && q[2] == 2);
    }
  EXPECT_TRUE(right && left);
  for (const CagePoly& f : cage)
    EXPECT_NEAR(std::hypot(f.normal[0], f.normal[1], f.normal[2]), 1, 1e-5f);
}

TEST(CutsWarps, WeightsAndMirroredX) {
  Cage cage = car_box();
  bf::Warp all;
  all.by = {0.1f, 0.2f, 0.3f};
  Cage moved = cage;
  cuts::apply_warps(moved, std::span(&all, 1));
  for (size_t i = 0; i < cage.size(); ++i)
    for (size_t k = 0; k < cage[i].points.size(); ++k) {
      const Vec3 a = cage[i].points[k], b = moved[i].points[k];
      EXPECT_FLOAT_EQ(b[0], a[0] + (a[0] < 0 ? -0.1f : 0.1f));
      EXPECT_FLOAT_EQ(b[1], a[1] + 0.2f);
      EXPECT_FLOAT_EQ(b[2], a[2] + 0.3f);
    }
  // A profile that is 0 beyond 0.5 in |x| leaves the sides alone.
  bf::Warp lift;
  lift.by = {0, 0.05f, 0};
  lift.x = {{0, 1}, {0.5f, 0}};
  lift.z = {{-1, 0}, {0, 1}, {1, 0}};
  EXPECT_EQ(cuts::warp_weight(lift, {0.6f, 1, 0}), 0);
  EXPECT_EQ(cuts::warp_weight(lift, {0, 1, 1.5f}), 0);
  EXPECT_EQ(cuts::warp_weight(lift, {-0.5f, 1, 0}), 0);
  EXPECT_FLOAT_EQ(cuts::warp_weight(lift, {0, 1, 0}), 1);
  Cage hex = hex_prism();
  // Centre-line corners move by +by.x: keep them still to stay symmetric.
  bf::Warp flare = all;
  flare.x = {{0, 0}, {0.3f, 1}};
  const std::vector<bf::Warp> ws = {lift, flare};
  Cage warped = hex;
  cuts::apply_warps(warped, ws);
  EXPECT_TRUE(mirror_symmetric(warped));
  expect_well_formed(warped);
  for (size_t i = 0; i < hex.size(); ++i)
    for (size_t k = 0; k < hex[i].points.size(); ++k)
      EXPECT_EQ(warped[i].points[k], cuts::warp_point(ws, hex[i].points[k]));
}

TEST(CutsPaints, TemplateAndMissingLike) {
  Cage cage = car_box();
  cage[0].tag = TRIM;
  cage[0].colours.assign(4, {0.1f, 0.2f, 0.3f, 1});
  cage[0].layer = 7;
  cage[0].env = 2;
  Cage before = cage;
  const bf::Paint missing{PAINT, {0, 0, -3}, {2, 2, 3}, {9, 9, 9}};
  cuts::apply_paints(cage, std::span(&missing, 1));
  EXPECT_EQ(cage.size(), before.size());
  EXPECT_EQ(cage[1].tag, PAINT);
  const bf::Paint p{PAINT, {0, 0, -3}, {2, 2, 3}, TRIM};
  cuts::apply_paints(cage, std::span(&p, 1));
  for (const CagePoly& f : cage) {
    EXPECT_EQ(f.tag, TRIM);
    EXPECT_EQ(f.colours[0], (Vec4{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(f.layer, 7);
    EXPECT_EQ(f.env, 2);
  }
}

TEST(CutsCarbon, PlanarUvByNormal) {
  Cage cage = car_box();
  const bf::Carbon c{PAINT, {0, 0, -3}, {2, 2, 3}};
  cuts::apply_carbon(cage, std::span(&c, 1), 11);
  for (const CagePoly& f : cage) {
    EXPECT_EQ(f.layer, 11);
    EXPECT_EQ(f.env, kelvview::mesh::CARBON_ENV);
    EXPECT_EQ(f.tag, PAINT);
    EXPECT_EQ(f.colours[0], kelvview::procgen::CARBON_TINT);
    const Vec3 p = f.points[0];
    Vec2 want;
    if (std::fabs(f.normal[1]) > 0.5f)
      want = {p[0] / 0.04f, p[2] / 0.04f};
    else if (std::fabs(f.normal[2]) > 0.5f)
      want = {p[0] / 0.04f, -p[1] / 0.04f};
    else
      want = {p[2] / 0.04f, -p[1] / 0.04f};
    EXPECT_EQ(f.uvs[0], want);
  }
  // Ties go to z, then x.
  EXPECT_EQ(kelvview::procgen::carbon_uv({1, 2, 3}, {1, 0, 1}), (Vec2{25, -50}));
  EXPECT_EQ(kelvview::procgen::carbon_uv({1, 2, 3}, {1, 1, 0}), (Vec2{75, -50}));
}

// Slices, panels and chamfers keep a closed symmetric cage closed and
// symmetric and keep its summed area.
TEST(CutsShapes, KeepClosedSymmetricAndArea) {
  const std::vector<bf::Slice> slices = {
      {{0.3f, 0, -3}, {1.2f, 2, 3}, bf::SliceAxis::X, 0.45f},
      {{0, 0.2f, -3}, {1.2f, 2, 3}, bf::SliceAxis::Z, 0.35f},
      {{0, 0.2f, -3}, {1.2f, 2, 3}, bf::SliceAxis::Y, 0.7f},
  };
  const std::vector<bf::Panel> panels = {
      {PAINT, {0, 0.5f, 1.9f}, {0.6f, 1.2f, 2.1f}, 0.02f, {3, 3, 3}}};
  const std::vector<bf::Chamfer> chamfers = {{PAINT, {1, 0.3f, 2}, 0.09f, 0.12f}};
  for (const Cage& start : {car_box(), hex_prism()}) {
    Cage cage = start;
    const double a0 = area(cage);
    cuts::apply_slices(cage, slices);
    expect_well_formed(cage);
    EXPECT_TRUE(closed(cage));
    EXPECT_TRUE(mirror_symmetric(cage));
    EXPECT_NEAR(area(cage), a0, 1e-4);
    EXPECT_GT(cage.size(), start.size());
    cuts::apply_chamfers(cage, chamfers);
    expect_well_formed(cage);
    EXPECT_TRUE(closed(cage));
    EXPECT_TRUE(mirror_symmetric(cage));
    EXPECT_NEAR(area(cage), a0, 1e-4);
    cuts::apply_panels(cage, panels);
    expect_well_formed(cage);
    EXPECT_TRUE(closed(cage));
    EXPECT_TRUE(mirror_symmetric(cage));
    EXPECT_NEAR(area(cage), a0, 1e-4);
  }
}

TEST(CutsSlices, SelectionAndNeighbours) {
  Cage cage = car_box();
  // Touching the box only along its boundary (max y equals lo.y) selects nothing.
  const bf::Slice touch{{0, 1.3f, -3}, {2, 2, 3}, bf::SliceAxis::Z, 0};
  Cage same = cage;
  cuts::apply_slices(same, std::span(&touch, 1));
  EXPECT_EQ(same.size(), cage.size());
  // Centre-spanning face: |x| range 0..0.5 meets a box from 0.4.
  const CagePoly span = face({{-0.3f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 1}, {-0.3f, 0, 1}}, {0, 1, 0});
  EXPECT_TRUE(cuts::reaches_box(span, {0.4f, -1, -1}, {1, 1, 2}));
  EXPECT_FALSE(cuts::reaches_box(span, {0.5f, -1, -1}, {1, 1, 2}));
  // at = 0 on x: the second plane finds nothing more.
  const bf::Slice mid{{0, 0, -3}, {2, 2, 3}, bf::SliceAxis::X, 0};
  Cage c0 = hex_prism();
  cuts::apply_slices(c0, std::span(&mid, 1));
  EXPECT_TRUE(closed(c0));
  EXPECT_EQ(c0.size(), 6u + 4u);  // both caps cut in two
}

TEST(CutsPanels, SquareFrame) {
  Cage cage = {face({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 0})};
  cage[0].layer = 4;
  cage[0].env = 1;
  const bf::Panel p{PAINT, {0, -1, -1}, {2, 1, 2}, 0.025f, {3, 4, 5}};
  cuts::apply_panels(cage, std::span(&p, 1));
  ASSERT_EQ(cage.size(), 5u);
  const CagePoly& inner = cage[4];
  EXPECT_EQ(inner.tag, (Rgb{3, 4, 5}));
  EXPECT_EQ(inner.layer, -1);
  EXPECT_EQ(inner.env, 0);
  EXPECT_EQ(inner.colours[0], cuts::OPENING);
  for (const Vec3& q : inner.points) {
    EXPECT_NEAR(std::min(q[0], 1 - q[0]), 0.025f, 1e-6f);
    EXPECT_NEAR(std::min(q[2], 1 - q[2]), 0.025f, 1e-6f);
  }
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cage[i].tag, PAINT);
    EXPECT_EQ(cage[i].layer, 4);
  }
  // A repeated corner gives one band per distinct edge; a 20 degree corner is capped.
  Cage rep = {face({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 1, 0})};
  cuts::apply_panels(rep, std::span(&p, 1));
  EXPECT_EQ(rep.size(), 5u);
  const float t = std::tan(20.0f * std::numbers::pi_v<float> / 180);
  const std::vector<Vec3> tri = {{0, 0, 0}, {1, 0, 0}, {1, 0, t}};
  const std::vector<size_t> o = {0, 1, 2};
  const auto in = cuts::inset_outline(tri, o, {0, -1, 0}, 0.01f);
  EXPECT_NEAR(std::hypot(in[0][0], in[0][2]), 0.04f, 1e-5f);
}

TEST(CutsChamfers, QuadCornerAndMirror) {
  // A front face across the car, its lower outer corners cut.
  Cage cage = {face({{-1, 0.3f, 2}, {1, 0.3f, 2}, {1, 1.3f, 2}, {-1, 1.3f, 2}}, {0, 0, 1}),
               face({{1, 0.3f, 2}, {1, 0.3f, 1}, {1, 1.3f, 1}, {1, 1.3f, 2}}, {1, 0, 0}, TRIM)};
  const bf::Chamfer c{PAINT, {1, 0.3f, 2}, 0.09f, 0.12f};
  cuts::apply_chamfers(cage, std::span(&c, 1));
  expect_well_formed(cage);
  EXPECT_EQ(cage[0].points.size(), 6u);  // both corners: each gains one
  bool across = false, along = false;
  for (const Vec3& p : cage[0].points) {
    across = across || (std::fabs(p[0] - 0.91f) < 1e-6f && p[1] == 0.3f);
    along = along || (p[0] == 1 && std::fabs(p[1] - 0.42f) < 1e-6f);
  }
  EXPECT_TRUE(across && along);
  EXPECT_EQ(cage[1].points.size(), 5u);  // the side gained the new corner
  ASSERT_EQ(cage.size(), 4u);
  EXPECT_EQ(cage[2].tag, TRIM);  // across the along edge: the side face's look
  EXPECT_EQ(cage[2].layer, -1);
  EXPECT_EQ(cage[3].tag, PAINT);  // the left corner has no face there
  // On the centre line: cut once; a big cut is held to 0.45 of the edge.
  Cage small = {face({{0, 0, 0}, {0.1f, 0, 0}, {0.1f, 0.1f, 0}, {0, 0.1f, 0}}, {0, 0, 1})};
  const bf::Chamfer centre{PAINT, {0, 0, 0}, 0.5f, 0.02f};
  cuts::apply_chamfers(small, std::span(&centre, 1));
  ASSERT_EQ(small.size(), 2u);
  EXPECT_EQ(small[0].points.size(), 5u);
  bool held = false;
  for (const Vec3& p : small[0].points) held = held || std::fabs(p[0] - 0.045f) < 1e-6f;
  EXPECT_TRUE(held);
}

TEST(CutsThicken, FlatPlateIsClosed) {
  Cage cage;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const float x = float(i) - 1, z = float(j) - 1;
      cage.push_back(face({{x, 1, z}, {x + 1, 1, z}, {x + 1, 1, z + 1}, {x, 1, z + 1}}, {0, 1, 0}));
    }
  bf::Thicken t;
  t.lo = {-2, 0.9f, -2};
  t.hi = {2, 1.1f, 2};
  t.thickness = 0.02f;
  EXPECT_EQ(cuts::apply_thicken(cage, std::span(&t, 1)), 0u);
  ASSERT_EQ(cage.size(), 4u + 4u + 8u);
  for (size_t i = 4; i < 16; i += 3) {
    EXPECT_LT(cage[i].normal[1], -0.99f);
    for (const Vec3& p : cage[i].points) EXPECT_FLOAT_EQ(p[1], 0.98f);
  }
  EXPECT_TRUE(closed(cage));
  EXPECT_TRUE(mirror_symmetric(cage));
  expect_well_formed(cage);
}

TEST(CutsThicken, FoldDepthAndCap) {
  // 45 degrees: thickness / cos 45; just under 60 (the steepest plate face):
  // nearly twice the thickness, the cap.
  for (const float deg : {45.0f, 59.99f}) {
    const float s = std::sin(deg * std::numbers::pi_v<float> / 180);
    const float c = std::cos(deg * std::numbers::pi_v<float> / 180);
    // Two faces meeting at a ridge along z, each `deg` from level.
    Cage cage = {face({{-c, -s, 0}, {0, 0, 0}, {0, 0, 1}, {-c, -s, 1}}, {-s, c, 0}),
                 face({{0, 0, 0}, {c, -s, 0}, {c, -s, 1}, {0, 0, 1}}, {s, c, 0})};
    bf::Thicken t;
    t.lo = {-2, -2, -2};
    t.hi = {2, 2, 2};
    t.thickness = 0.02f;
    cuts::apply_thicken(cage, std::span(&t, 1));
    // The ridge's bottom corner: thickness / cos(deg), at most twice the thickness.
    float lowest = 1;
    for (size_t i = 2; i < cage.size(); ++i)
      for (const Vec3& p : cage[i].points)
        if (p[0] == 0 && p[1] < 0) lowest = std::min(lowest, p[1]);
    EXPECT_NEAR(lowest, -std::min(0.02f / c, 0.04f), 1e-5f) << deg;
    EXPECT_TRUE(closed(cage));
  }
}

TEST(CutsThicken, WingPlateWithLegsAndSplit) {
  Cage cage = box_with_wing();
  const size_t box_faces = car_box().size();
  bf::Thicken t;
  t.lo = {-0.85f, 1.45f, -1.95f};
  t.hi = {0.85f, 1.55f, -1.55f};
  t.thickness = 0.01f;
  t.legs = true;
  t.splits = {{{0.8f, 1.5f, -1.6f}, {0.8f, 1.5f, -1.9f}, {0.82f, 1.5f, -1.75f}}};
  cuts::apply_thicken(cage, std::span(&t, 1));
  expect_well_formed(cage);
  EXPECT_TRUE(mirror_symmetric(cage));
  // The underside is gone: two tops (the outer ones with the split corner).
  size_t tops = 0, split = 0, feet = 0;
  for (size_t i = box_faces; i < cage.size(); ++i) {
    const CagePoly& f = cage[i];
    if (f.normal[1] > 0.99f && f.points[0][1] == 1.5f) ++tops;
    for (const Vec3& p : f.points) {
      split += std::fabs(std::fabs(p[0]) - 0.82f) < 1e-6f && p[1] == 1.5f;
      feet += p[1] == 1.3f - cuts::LEG_BURY;
    }
  }
  EXPECT_EQ(tops, 2u);
  EXPECT_EQ(split, 6u);  // each side: its top and the two walls beside the new corner
  EXPECT_GT(feet, 0u);   // the inner edges (at x = 0) stand on the deck
  // Over nothing the same plate gets plain walls and is closed.
  Cage lone = box_with_wing();
  lone.erase(lone.begin(), lone.begin() + ptrdiff_t(box_faces));
  cuts::apply_thicken(lone, std::span(&t, 1));
  EXPECT_TRUE(closed(lone));
  for (const CagePoly& f : lone)
    for (const Vec3& p : f.points) EXPECT_GE(p[1], 1.48f);
}

}  // namespace

namespace {

// Every pass and part over degenerate faces: no corners, one or two corners,
// points on a line, NaN and huge coordinates, zero normals. Nothing may stop
// the program, and the faces keep lists of equal length.
TEST(CutsDegenerate, EveryPassCopes) {
  Cage cage = box_with_wing();
  CagePoly empty;
  empty.tag = PAINT;
  cage.push_back(empty);
  cage.push_back(face({{0.2f, 1, 0}}, {0, 1, 0}));
  cage.push_back(face({{0.2f, 1, 0}, {0.3f, 1, 0}}, {0, 1, 0}));
  CagePoly line = face({{0, 1, 0}, {0.5f, 1, 0}, {1, 1, 0}}, {0, 1, 0});
  line.normal = {0, 0, 0};
  cage.push_back(line);
  cage.push_back(face({{NAN, 1, 0}, {0.5f, 1, 0}, {0.5f, 1, 1}, {0, 1, 1}}, {0, 1, 0}));
  cage.push_back(face({{1e30f, 1, 0}, {-1e30f, 1, 0}, {0, 1, 1e30f}}, {0, 1, 0}));
  cage.push_back(face({{0, 1.5f, -1.9f}, {0, 1.5f, -1.9f}, {0, 1.5f, -1.9f}}, {0, 1, 0}, WING));
  const Vec3 all_lo = {-1e31f, -1e31f, -1e31f}, all_hi = {1e31f, 1e31f, 1e31f};
  const std::vector<bf::MirrorBox> mirrors = {{all_lo, all_hi}};
  const std::vector<bf::Slice> slices = {{all_lo, all_hi, bf::SliceAxis::X, 0.25f},
                                         {all_lo, all_hi, bf::SliceAxis::Y, 1}};
  const std::vector<bf::Push> pushes = {{all_lo, all_hi, {0.01f, 0, 0}}};
  bf::Warp warp;
  warp.by = {0, NAN, 0};
  const std::vector<bf::Paint> paints = {{PAINT, all_lo, all_hi, WING}};
  const std::vector<bf::Carbon> carbon = {{WING, all_lo, all_hi}};
  const std::vector<bf::Panel> panels = {{WING, all_lo, all_hi, 0.01f, TRIM}};
  const std::vector<bf::Chamfer> chamfers = {{TRIM, {0, 1, 0}, 0.05f, -1},
                                             {WING, {NAN, 1, 0}, 0.05f, 0.05f}};
  bf::Thicken t;
  t.lo = all_lo;
  t.hi = all_hi;
  t.thickness = 0.01f;
  t.legs = true;
  t.splits = {{{0, 1, 0}, {0, 1, 0}, {NAN, 0, 0}}};
  Cage c = cage;
  cuts::apply_mirrors(c, mirrors);
  cuts::apply_slices(c, slices);
  cuts::apply_pushes(c, pushes);
  cuts::apply_chamfers(c, chamfers);
  cuts::apply_panels(c, panels);
  cuts::apply_paints(c, paints);
  cuts::apply_carbon(c, carbon, 2);
  cuts::apply_thicken(c, std::span(&t, 1));
  cuts::apply_warps(c, std::span(&warp, 1));
  for (const CagePoly& f : c) {
    EXPECT_EQ(f.colours.size(), f.points.size());
    EXPECT_EQ(f.uvs.size(), f.points.size());
  }
}

}  // namespace
