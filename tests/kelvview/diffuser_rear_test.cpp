// Hole sealing and the rear diffuser's profile and keel heights.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/procgen/parts/diffuser_rear.hpp"

namespace {

using namespace kelvview::procgen;
using namespace kelvview::procgen::diffuser;

constexpr float Y = 0.1f;

// A down-facing floor quad of the grid cell (i, k), 0.1 m cells from 0.1.
CagePoly cell(int i, int k, Rgb tag = {5, 5, 5}) {
  const float x0 = 0.1f + 0.1f * i, z0 = 0.1f + 0.1f * k;
  CagePoly f;
  f.points = {{x0, Y, z0}, {x0 + 0.1f, Y, z0}, {x0 + 0.1f, Y, z0 + 0.1f}, {x0, Y, z0 + 0.1f}};
  for (size_t c = 0; c < 4; ++c) {
    f.colours.push_back({float(i) / 10, float(k) / 10, float(c) / 10, 1});
    f.uvs.push_back({float(c), float(i + k)});
  }
  f.normal = {0, -1, 0};
  f.tag = tag;
  f.layer = 4;
  f.env = 2;
  return f;
}

// A 5 x 5 floor without the cells in `holes` (i * 5 + k).
std::vector<CagePoly> floor(std::vector<int> holes) {
  std::vector<CagePoly> cage;
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 5; ++k)
      if (std::find(holes.begin(), holes.end(), i * 5 + k) == holes.end())
        cage.push_back(cell(i, k));
  return cage;
}

bodyfile::Diffuser box() {
  bodyfile::Diffuser d;
  d.lo = {0, 0, 0};
  d.hi = {1, 1, 1};
  return d;
}

TEST(DiffuserSeal, HolesClosedOrKept) {
  struct Case {
    const char* name;
    std::vector<int> holes;
    size_t patches;
  };
  const Case cases[] = {
      {"square", {12}, 1},
      {"eight edges", {11, 12, 13}, 1},
      {"two separate", {6, 18}, 2},
      {"touching at a corner", {6, 12}, 0},
      {"ten edges", {11, 12, 13, 14}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cage = floor(c.holes);
    const size_t before = cage.size();
    seal(cage, box());
    ASSERT_EQ(cage.size(), before + c.patches);
    for (size_t p = before; p < cage.size(); ++p) {
      EXPECT_NEAR(cage[p].normal[1], -1, 1e-6f);
      EXPECT_EQ(cage[p].layer, 4);
      EXPECT_EQ(cage[p].tag, (Rgb{5, 5, 5}));
    }
    // A second run adds nothing.
    seal(cage, box());
    EXPECT_EQ(cage.size(), before + c.patches);
  }
}

TEST(DiffuserSeal, PatchLookAndFailedTests) {
  auto cage = floor({12});
  seal(cage, box());
  const CagePoly& patch = cage.back();
  ASSERT_EQ(patch.points.size(), 4u);
  // Each corner takes the colour and uv of one neighbour's corners.
  size_t from_one = 0;
  for (const CagePoly& f : cage) {
    if (&f == &patch) continue;
    size_t hits = 0;
    for (size_t c = 0; c < 4; ++c)
      for (size_t k = 0; k < f.points.size(); ++k)
        if (f.colours[k] == patch.colours[c] && f.uvs[k] == patch.uvs[c]) {
          ++hits;
          break;
        }
    from_one += hits == 4;
  }
  EXPECT_EQ(from_one, 1u);
  // The patch runs each hole edge against its neighbour.
  for (size_t c = 0; c < 4; ++c) {
    const Vec3 &a = patch.points[c], &b = patch.points[(c + 1) % 4];
    bool back = false;
    for (const CagePoly& f : cage)
      for (size_t k = 0; k < f.points.size(); ++k)
        back = back || (f.points[k] == b && f.points[(k + 1) % f.points.size()] == a);
    EXPECT_TRUE(back);
  }

  // Nine edges: a neighbour's edge carries an extra corner.
  auto nine = floor({11, 12, 13});
  bool split = false;
  for (CagePoly& f : nine)
    if (f.colours[0] == Vec4{0.3f, 0.2f, 0, 1}) {  // cell (3, 2), beside the hole
      const Vec3 a = f.points[3], b = f.points[0];
      f.points.push_back({a[0], Y, (a[2] + b[2]) / 2});
      f.colours.push_back(f.colours[3]);
      f.uvs.push_back(f.uvs[3]);
      split = true;
    }
  ASSERT_TRUE(split);
  size_t before = nine.size();
  seal(nine, box());
  EXPECT_EQ(nine.size(), before);

  // Bent: one hole corner 12 mm off (3 mm off the ring's mean plane).
  auto bent = floor({12});
  for (CagePoly& f : bent)
    for (Vec3& p : f.points)
      if (p[0] == 0.3f && p[2] == 0.3f) p[1] = Y + 0.012f;
  before = bent.size();
  seal(bent, box());
  EXPECT_EQ(bent.size(), before);

  // A corner outside the box: its edges are not open edges.
  auto outside = floor({12});
  bodyfile::Diffuser small = box();
  small.hi[2] = 0.35f;
  before = outside.size();
  seal(outside, small);
  EXPECT_EQ(outside.size(), before);

  // A neighbour facing away from the ring: kept open.
  auto away = floor({12});
  for (CagePoly& f : away) f.normal = {0, 1, 0};
  before = away.size();
  seal(away, box());
  EXPECT_EQ(away.size(), before);
}

TEST(DiffuserRear, ProfileAndKeelHeights) {
  const std::vector<Vec2> roof = {{-1.5f, 0.1f}, {-1.8f, 0.2f}, {-2.1f, 0.25f}};
  EXPECT_EQ(profile_height(roof, -1.0f), 0.1f);
  EXPECT_EQ(profile_height(roof, -1.5f), 0.1f);
  EXPECT_NEAR(profile_height(roof, -1.65f), 0.15f, 1e-6f);
  EXPECT_EQ(profile_height(roof, -3.0f), 0.25f);
  EXPECT_EQ(profile_height(std::vector<Vec2>{{-1, 0.3f}}, -2), 0.3f);

  bodyfile::Diffuser d;
  d.keel_bottom = 0.05f;
  d.keel_top = 0.1f;
  d.keel_round = 0.02f;
  const float g = 0.3f, a = 0.1f;
  EXPECT_EQ(keel_surface(d, 0.0f, g, a), a);
  EXPECT_EQ(keel_surface(d, 0.03f, g, a), a);  // r0 = 0.03: the flat bottom ends here
  // Past the rounding: the straight side.
  EXPECT_NEAR(keel_surface(d, 0.09f, g, a), a + 0.04f * (g - a) / 0.05f, 1e-6f);
  // The rounding is continuous with the bottom and the side.
  const float q = std::sqrt(0.2f * 0.2f + 0.05f * 0.05f);
  const float xe = 0.05f + 0.05f / q * 0.02f;
  EXPECT_NEAR(keel_surface(d, 0.0300001f, g, a), a, 1e-5f);
  EXPECT_NEAR(keel_surface(d, xe - 1e-6f, g, a), keel_surface(d, xe + 1e-6f, g, a), 1e-4f);
  float last = a;
  for (int i = 0; i <= 20; ++i) {
    const float x = 0.03f + (xe - 0.03f) * float(i) / 20;
    const float h = keel_surface(d, x, g, a);
    EXPECT_GE(h, last - 1e-6f);
    last = h;
  }
  // A keel of no height follows the roof.
  EXPECT_EQ(keel_surface(d, 0.07f, a, a + 0.0f), keel_surface(d, 0.07f, a, a));
}

// A down-facing floor from x -0.8 to 0.8 and z -2.1 to -1.5 at y = 0.3, in
// 0.2 m cells, with an up-facing deck above it.
std::vector<CagePoly> tail_floor() {
  std::vector<CagePoly> cage;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) {
      const float x0 = -0.8f + 0.2f * i, z0 = -2.1f + 0.2f * k;
      CagePoly f;
      f.points = {{x0, 0.3f, z0},
                  {x0 + 0.2f, 0.3f, z0},
                  {x0 + 0.2f, 0.3f, z0 + 0.2f},
                  {x0, 0.3f, z0 + 0.2f}};
      f.colours.assign(4, {0.1f, 0.1f, 0.1f, 1});
      f.uvs.assign(4, {0, 0});
      f.normal = {0, -1, 0};
      f.tag = {20, 20, 20};
      cage.push_back(f);
    }
  return cage;
}

bodyfile::Diffuser ramp(float keel_bottom, float keel_top, float keel_round, float wall) {
  bodyfile::Diffuser d;
  d.lo = {0, 0.25f, -2.15f};
  d.hi = {0.7f, 0.5f, -1.7f};
  d.width = 0.5f;
  d.wall = wall;
  d.roof = {{-1.7f, 0.3f}, {-2.1f, 0.42f}};
  d.keel = {{-1.8f, 0.3f}, {-2.1f, 0.36f}};
  d.keel_bottom = keel_bottom;
  d.keel_top = keel_top;
  d.keel_round = keel_round;
  d.step = 0.05f;
  return d;
}

TEST(DiffuserRear, CornersReachTheirTargetAndNeverDrop) {
  struct Case {
    const char* name;
    float kb, kt, kr, wall;
  };
  const Case cases[] = {
      {"no keel", 0, 0, 0, 0},
      {"sharp keel", 0.04f, 0.08f, 0, 0.05f},
      {"round keel", 0.04f, 0.08f, 0.02f, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cage = tail_floor();
    const auto before = cage;
    const bodyfile::Diffuser d = ramp(c.kb, c.kt, c.kr, c.wall);
    build(cage, std::vector<bodyfile::Diffuser>{d});
    EXPECT_GT(cage.size(), before.size());
    size_t raised = 0;
    for (const CagePoly& f : cage) {
      for (const Vec3& p : f.points) {
        EXPECT_GE(p[1], 0.3f);  // nothing was lower than the floor
        const float ax = std::fabs(p[0]);
        if (ax > d.width || p[2] < d.lo[2] || p[2] > d.hi[2]) continue;
        const float g = profile_height(d.roof, p[2]);
        const float a = std::min(g, profile_height(d.keel, p[2]));
        const float target = c.kb < c.kt && ax < c.kt ? keel_surface(d, ax, g, a) : g;
        EXPECT_GE(p[1], std::min(target, 0.3f) - 1e-6f);
        EXPECT_GE(p[1], target - 1e-6f) << p[0] << " " << p[2];
        raised += p[1] > 0.3f;
      }
    }
    EXPECT_GT(raised, 0u);
  }
  // An empty roof changes nothing.
  auto cage = tail_floor();
  bodyfile::Diffuser none = ramp(0, 0, 0, 0);
  none.roof.clear();
  build(cage, std::vector<bodyfile::Diffuser>{none});
  EXPECT_EQ(cage.size(), tail_floor().size());
}

}  // namespace
