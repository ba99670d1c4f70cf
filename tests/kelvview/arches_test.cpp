// Wheel-arch rounding on a small tunnel of flat faces about one hub.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/procgen/body/arches.hpp"
#include "kelvview/procgen/body/body.hpp"

namespace {

using namespace kelvview::procgen;

constexpr Vec3 HUB = {0.7f, 0.3f, 1.2f};
constexpr float TYRE = 0.3f, RADIUS = 0.35f, X_IN = 0.55f, X_OUT = 0.8f;
constexpr Rgb TUNNEL = {30, 30, 30}, SIDE = {200, 0, 0}, OTHER = {0, 0, 200};
constexpr int N = 6;

Vec3 at(float x, float radius, float theta) {
  return {x, HUB[1] + radius * std::sin(theta), HUB[2] + radius * std::cos(theta)};
}

CagePoly face(std::vector<Vec3> pts, Vec3 normal, Rgb tag) {
  CagePoly f;
  for (size_t i = 0; i < pts.size(); ++i) {
    f.colours.push_back({float(i) / 4, 0.2f, 0.3f, 1});
    f.uvs.push_back({float(i), 1});
  }
  f.points = std::move(pts);
  f.normal = normal;
  f.tag = tag;
  f.layer = 1;
  f.env = 2;
  return f;
}

// Tunnel faces over the wheel from angle 0 to pi, then the body side ring
// around the opening on x = X_OUT. `inner_foot` turns the inner rim's front
// foot by that angle.
std::vector<CagePoly> arch_cage(float inner_foot = 0) {
  std::vector<CagePoly> cage;
  for (int k = 0; k < N; ++k) {
    const float t0 = float(M_PI) * k / N, t1 = float(M_PI) * (k + 1) / N, tm = (t0 + t1) / 2;
    const float ti0 = k == 0 ? t0 - inner_foot : t0;
    cage.push_back(face(
        {at(X_OUT, RADIUS, t0), at(X_OUT, RADIUS, t1), at(X_IN, RADIUS, t1), at(X_IN, RADIUS, ti0)},
        {0, -std::sin(tm), -std::cos(tm)}, TUNNEL));
  }
  for (int k = 0; k < N; ++k) {
    const float t0 = float(M_PI) * k / N, t1 = float(M_PI) * (k + 1) / N;
    cage.push_back(face(
        {at(X_OUT, RADIUS, t1), at(X_OUT, RADIUS, t0), at(X_OUT, 0.5f, t0), at(X_OUT, 0.5f, t1)},
        {1, 0, 0}, SIDE));
  }
  return cage;
}

bodyfile::BodyRecipe recipe(float step_deg, float clearance, float lip) {
  bodyfile::BodyRecipe r;
  r.arch_step_deg = step_deg;
  r.arch_clearance = clearance;
  r.arch_lip = lip;
  return r;
}

size_t count_tag(const std::vector<CagePoly>& cage, Rgb tag) {
  return size_t(
      std::count_if(cage.begin(), cage.end(), [&](const CagePoly& f) { return f.tag == tag; }));
}

TEST(Arches, OffLeavesTheCage) {
  for (const float step : {0.0f, -5.0f}) {
    auto cage = arch_cage();
    const auto before = cage;
    body::round_arches(cage, std::vector<Vec3>{HUB}, TYRE, recipe(step, 0.05f, 0.02f));
    ASSERT_EQ(cage.size(), before.size());
    for (size_t i = 0; i < cage.size(); ++i) EXPECT_EQ(cage[i].points, before[i].points);
  }
}

TEST(Arches, RoundedWithLipAndClearance) {
  for (const float lip : {0.02f, 0.0f}) {
    SCOPED_TRACE(lip);
    auto cage = arch_cage();
    const float drop = 0.02f;
    auto r = recipe(7.5f, 0.05f, lip);
    r.drop = drop;
    body::round_arches(cage, std::vector<Vec3>{HUB}, TYRE, r);
    const float R = TYRE + 0.05f, cy = HUB[1] + drop, cz = HUB[2];
    // The tunnel faces are gone; strips (and lips) took their place.
    const size_t strips = size_t(
        std::count_if(cage.begin(), cage.end(), [](const CagePoly& f) { return f.layer == -1; }));
    const size_t lips = cage.size() - N - strips;
    ASSERT_GT(strips, size_t(N));
    EXPECT_EQ(lips, lip > 0 ? strips : 0u);
    EXPECT_EQ(count_tag(cage, SIDE), N + lips);  // lips take the side's look
    for (size_t i = N; i < cage.size(); ++i) {
      const CagePoly& f = cage[i];
      ASSERT_EQ(f.points.size(), 4u);
      if (f.layer != -1) continue;
      // The strip's inner corners lie on the arch circle.
      for (const size_t c : {2u, 3u}) {
        const float d = std::hypot(f.points[c][1] - cy, f.points[c][2] - cz);
        EXPECT_NEAR(d, R, 1e-4f);
        EXPECT_NEAR(f.points[c][0], X_IN, 1e-5f);
      }
      EXPECT_EQ(f.tag, TUNNEL);
    }
    // The side faces' rim corners moved onto the lip circle, and their rim
    // edge got the angles between its ends.
    for (size_t i = 0; i < N; ++i) {
      const CagePoly& f = cage[i];
      EXPECT_EQ(f.tag, SIDE);
      EXPECT_GT(f.points.size(), 4u);
      for (const Vec3& p : f.points) {
        const float d = std::hypot(p[1] - cy, p[2] - cz);
        if (d < 0.45f) {
          EXPECT_NEAR(d, R + lip, 2e-4f);
        }
      }
    }
  }
}

TEST(Arches, FeetMatchAndSnap) {
  // Inner foot turned 0.025 rad: no change; 0.015 keeps its own angle (the
  // snap is 0.0131 at 7.5 degrees); 0.01 snaps onto the outer foot's.
  struct Case {
    float turn;
    bool rounded;
    bool own_angle;
  };
  const Case cases[] = {{0.025f, false, false}, {0.015f, true, true}, {0.01f, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn);
    auto cage = arch_cage(c.turn);
    const auto before = cage;
    body::round_arches(cage, std::vector<Vec3>{HUB}, TYRE, recipe(7.5f, 0.05f, 0));
    if (!c.rounded) {
      ASSERT_EQ(cage.size(), before.size());
      for (size_t i = 0; i < cage.size(); ++i) EXPECT_EQ(cage[i].points, before[i].points);
      continue;
    }
    float lowest = INFINITY;
    for (const CagePoly& f : cage)
      if (f.layer == -1) lowest = std::min({lowest, f.points[2][1], f.points[3][1]});
    const float own = HUB[1] + (TYRE + 0.05f) * std::sin(-c.turn);
    if (c.own_angle)
      EXPECT_NEAR(lowest, own, 1e-5f);
    else
      EXPECT_NEAR(lowest, HUB[1], 1e-5f);
  }
}

TEST(Arches, AngleCountsAndRimCorners) {
  // Without clearance the circle runs through the outer rim's feet and top.
  auto cage = arch_cage();
  // A body corner 4 mm off the outer rim edge between its second and third
  // points moves with the rim; one 6 mm off stays.
  const float tm = float(M_PI) * 1.5f / N;
  const Vec3 on = at(X_OUT, RADIUS * std::cos(float(M_PI) / (2 * N)) + 0.004f, tm);
  const Vec3 off = at(X_OUT, RADIUS * std::cos(float(M_PI) / (2 * N)) + 0.006f, tm);
  cage.push_back(
      face({on, at(X_OUT, 0.6f, tm + 0.1f), at(X_OUT, 0.6f, tm - 0.1f)}, {1, 0, 0}, OTHER));
  cage.push_back(
      face({off, at(X_OUT, 0.62f, tm + 0.1f), at(X_OUT, 0.62f, tm - 0.1f)}, {1, 0, 0}, OTHER));
  const auto before = cage;
  body::round_arches(cage, std::vector<Vec3>{HUB}, TYRE, recipe(10, 0, 0.02f));
  ASSERT_NE(cage.size(), before.size());
  // N angles give N - 1 strips and N - 1 lips.
  const size_t strips = size_t(
      std::count_if(cage.begin(), cage.end(), [](const CagePoly& f) { return f.layer == -1; }));
  const size_t lips = size_t(std::count_if(cage.begin() + N + 2, cage.end(),
                                           [](const CagePoly& f) { return f.layer != -1; }));
  // The grid at 10 degrees keeps 12 angles clear of the rim angles (every
  // 30 degrees and the moved corner's 45): 20 angles in all.
  EXPECT_EQ(strips, 19u);
  EXPECT_EQ(strips, lips);
  const CagePoly& moved = cage[N];
  const CagePoly& kept = cage[N + 1];
  EXPECT_NE(moved.points[0], on);
  EXPECT_NEAR(std::hypot(moved.points[0][1] - HUB[1], moved.points[0][2] - HUB[2]), RADIUS + 0.02f,
              2e-3f);
  EXPECT_EQ(kept.points[0], off);

  // Three collinear outer feet and top (a flat tunnel): no change.
  std::vector<CagePoly> flat;
  for (int k = 0; k < 3; ++k) {
    const float z0 = 1.0f + 0.1f * k;
    flat.push_back(face(
        {{X_OUT, 0.6f, z0}, {X_OUT, 0.6f, z0 + 0.1f}, {X_IN, 0.6f, z0 + 0.1f}, {X_IN, 0.6f, z0}},
        {0, -1, 0}, TUNNEL));
  }
  const auto flat_before = flat;
  body::round_arches(flat, std::vector<Vec3>{HUB}, TYRE, recipe(10, 0, 0));
  ASSERT_EQ(flat.size(), flat_before.size());
  for (size_t i = 0; i < flat.size(); ++i) EXPECT_EQ(flat[i].points, flat_before[i].points);
}

}  // namespace
