#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "kelvview/probes/bake.hpp"

namespace {

namespace probes = kelvview::probes;
using probes::Brick;
using probes::Bvh;
using probes::ProbeGrid;
using probes::V3;

// A square of half size `h` at height y, facing up (+y) or down.
std::vector<Bvh::Tri> floor_at(float y, float h, bool up) {
  const V3 a{-h, y, -h}, b{-h, y, h}, c{h, y, h}, d{h, y, -h};
  auto t = [](V3 p, V3 q, V3 r) {
    return Bvh::Tri{p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2]};
  };
  if (up) return {t(a, b, c), t(a, c, d)};
  return {t(a, c, b), t(a, d, c)};
}

probes::ProbeInput input_of(std::vector<Bvh::Tri> tris, std::vector<Brick> bricks, float y_normal,
                            V3 albedo = {1, 1, 1}) {
  std::vector<V3> normals(tris.size(), V3{0, y_normal, 0});
  std::vector<Bvh::Tri> alb(tris.size());
  for (auto& a : alb)
    for (int k = 0; k < 9; ++k) a[k] = albedo[k % 3];
  ProbeGrid g;
  g.bricks = std::move(bricks);
  return probes::ProbeInput::from_parts(Bvh(std::move(tris), std::move(alb), std::move(normals)),
                                        std::move(g));
}

probes::Baked bake(const probes::ProbeInput& in, V3 sun, uint32_t threads = 2) {
  std::atomic<bool> cancel{false};
  auto b = probes::bake(in, in.grid, sun, threads, cancel);
  EXPECT_TRUE(b);
  return b ? *b : probes::Baked{};
}

TEST(ProbeBake, OpenSpace) {
  const auto in = input_of({}, {{0, 0, 0}, {1, 0, 0}}, 1);
  const auto b = bake(in, {0.3f, 0.8f, 0.2f});
  ASSERT_EQ(b.probes.size(), 250u);
  EXPECT_EQ(b.stats.probes, 225u);  // the shared face is baked once
  for (const auto& p : b.probes) {
    EXPECT_EQ(p.vis[0], 1.0f);
    for (int k = 1; k < 4; ++k) EXPECT_LT(std::abs(p.vis[k]), 0.1f);
    for (const auto& c : p.bounce) EXPECT_EQ(c, (std::array<float, 4>{}));
    EXPECT_EQ(p.back, 0.0f);
    EXPECT_EQ(p.sun, 1.0f);
  }
  // The border probe (4, y, z) of brick 0 is probe (0, y, z) of brick 1.
  EXPECT_EQ(b.probes[4], b.probes[125]);
}

TEST(ProbeBake, SunRays) {
  const float nan = std::nanf("");
  for (V3 s : {V3{0, -1, 0}, V3{1, 0, 0}, V3{0, 0, 0}, V3{nan, 1, 0}, V3{0, INFINITY, 0}})
    EXPECT_TRUE(probes::sun_rays(s).empty()) << s[0] << " " << s[1] << " " << s[2];
  for (V3 s : {V3{0, 2, 0}, V3{0.3f, 0.5f, -0.0f}, V3{-0.5f, 0.2f, 0.7f}}) {
    const auto r = probes::sun_rays(s);
    ASSERT_EQ(r.size(), 16u);
    const float l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (const V3& d : r) {
      EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-5f);
      const float cosang = (d[0] * s[0] + d[1] * s[1] + d[2] * s[2]) / l;
      EXPECT_GT(cosang, std::cos(0.051f));  // inside SUN_CONE
    }
  }
}

TEST(ProbeBake, RoofShadesTheSunAndBouncesItsColour) {
  // A red roof facing down at y = 12 over the brick (probes y 0..8).
  const auto in = input_of(floor_at(12, 100, false), {{0, 0, 0}}, -1, {0.8f, 0.1f, 0.1f});
  const auto high = bake(in, {0, 1, 0});
  const auto low = bake(in, {0, -1, 0});
  EXPECT_EQ(high.stats.shade, 125u);
  for (size_t i = 0; i < 125; ++i) {
    EXPECT_EQ(high.probes[i].sun, 0.0f);
    EXPECT_EQ(low.probes[i].sun, 1.0f);  // sun below the horizon: no sun rays
    EXPECT_EQ(high.probes[i].back, 0.0f);
    // Half the sphere sees the roof: the sky's constant term is near a half,
    // its up term negative; the bounce is red and comes from above.
    EXPECT_NEAR(high.probes[i].vis[0], 0.5f, 0.1f);
    EXPECT_LT(high.probes[i].vis[1], 0.0f);
    EXPECT_GT(high.probes[i].bounce[0][0], 5 * high.probes[i].bounce[1][0]);
    EXPECT_GT(high.probes[i].bounce[0][1], 0.0f);
  }
}

TEST(ProbeBake, ThreadCountDoesNotChangeTheResult) {
  auto tris = floor_at(5, 30, true);
  auto roof = floor_at(9, 6, false);
  tris.insert(tris.end(), roof.begin(), roof.end());
  std::vector<Brick> bricks;
  for (int32_t x = -2; x < 2; ++x)
    for (int32_t z = -2; z < 2; ++z) bricks.push_back({x, 0, z});
  const auto in = input_of(tris, bricks, 1);
  const auto one = bake(in, {0.2f, 0.9f, 0.1f}, 1);
  const auto many = bake(in, {0.2f, 0.9f, 0.1f}, 16);
  ASSERT_EQ(one.probes.size(), many.probes.size());
  EXPECT_EQ(0, std::memcmp(one.probes.data(), many.probes.data(),
                           one.probes.size() * sizeof(probes::Probe)));
  EXPECT_EQ(one.stats.invalid, many.stats.invalid);
  EXPECT_GT(one.stats.invalid, 0u);
}

// Every brick corner gets the probe baked at its own lattice point, however
// the bricks lie: out of order, sharing faces, edges and corners, below zero,
// and spread so wide that the points' box does not fit one word.
TEST(ProbeBake, EveryBrickCornerHoldsTheProbeOfItsPoint) {
  constexpr int32_t FAR = 1 << 27;
  const std::vector<std::vector<Brick>> cases = {
      {{1, 0, 0}, {-1, 0, -1}, {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 1, -1}},
      {{FAR, FAR, FAR}, {-FAR, -FAR, -FAR}, {0, 0, 0}, {0, 0, 1}, {-FAR, 0, FAR}},
  };
  const V3 sun{0.3f, 0.8f, -0.2f};
  for (const auto& bricks : cases) {
    const auto in = input_of(floor_at(-1, 60, true), bricks, 1);
    const auto b = bake(in, sun, 3);
    ASSERT_EQ(b.probes.size(), bricks.size() * 125);
    EXPECT_EQ(b.stats.invalid, 0u);
    const auto rays = probes::ray_set();
    const auto sr = probes::sun_rays(sun);
    std::set<Brick> distinct;
    for (size_t k = 0; k < bricks.size(); ++k)
      for (int32_t l = 0; l < 125; ++l) {
        const Brick c{4 * bricks[k][0] + l % 5, 4 * bricks[k][1] + (l / 5) % 5,
                      4 * bricks[k][2] + l / 25};
        distinct.insert(c);
        const V3 pos{probes::STEP * float(c[0]), probes::STEP * float(c[1]),
                     probes::STEP * float(c[2])};
        ASSERT_EQ(b.probes[k * 125 + size_t(l)], probes::bake_probe(in.bvh, pos, rays, sr))
            << "brick " << k << " corner " << l;
      }
    EXPECT_EQ(b.stats.probes, distinct.size());
  }
}

TEST(ProbeBake, CancelGivesNothing) {
  const auto in = input_of({}, {{0, 0, 0}}, 1);
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(probes::bake(in, in.grid, {0, 1, 0}, 4, cancel));
}

TEST(ProbeBake, InsideProbesAreFilledFromTheirNeighbours) {
  // A floor facing up at y = 5: the probes at y 0, 2 and 4 see its back
  // above them and are invalid; those at y 6 and 8 are valid.
  const auto in = input_of(floor_at(5, 100, true), {{0, 0, 0}}, 1);
  const auto b = bake(in, {0.1f, 1, 0});
  EXPECT_EQ(b.stats.invalid, 75u);
  EXPECT_EQ(b.stats.unfilled, 0u);
  auto at = [&](int x, int y, int z) { return b.probes[size_t(x + 5 * y + 25 * z)]; };
  // Corner probe (0, 2, 0) has one valid neighbour, (0, 3, 0): a copy but for back.
  const auto p = at(0, 2, 0), q = at(0, 3, 0);
  EXPECT_EQ(p.vis, q.vis);
  EXPECT_EQ(p.bounce, q.bounce);
  EXPECT_EQ(p.sun, q.sun);
  EXPECT_GT(p.back, 0.75f);
  EXPECT_LE(q.back, 0.75f);
  // Deeper probes are filled in later passes: everything looks like open ground.
  for (int y = 0; y < 3; ++y) EXPECT_GT(at(2, y, 2).vis[0], 0.3f) << y;
}

TEST(ProbeBake, ProbesWithNoValidNeighbourStayOpen) {
  const auto in = input_of(floor_at(20, 100, true), {{0, 0, 0}}, 1);
  const auto b = bake(in, {0, 1, 0});
  EXPECT_EQ(b.stats.invalid, 125u);
  EXPECT_EQ(b.stats.unfilled, 125u);
  for (const auto& p : b.probes) {
    EXPECT_EQ(p.vis, (std::array<float, 4>{1, 0, 0, 0}));
    EXPECT_EQ(p.sun, 1.0f);
    EXPECT_GT(p.back, 0.75f);
  }
}

TEST(ProbeBake, StatsText) {
  probes::BakeStats s{.tris = 12,
                      .probes = 200,
                      .invalid = 3,
                      .unfilled = 1,
                      .shade = 50,
                      .bvh_ms = 2.4f,
                      .bake_ms = 1234.4f};
  EXPECT_EQ(s.text(),
            "12 tris (BVH 2 ms), 200 probes, 3 invalid (1.5 %, 1 unfilled), 25.0 % in the shade, "
            "bake 1234 ms");
  EXPECT_EQ(probes::BakeStats{}.text(),
            "0 tris (BVH 0 ms), 0 probes, 0 invalid (0.0 %, 0 unfilled), 0.0 % in the shade, bake "
            "0 ms");
}

}  // namespace
