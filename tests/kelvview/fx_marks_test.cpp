// The effect rings: bounded storage, skid mark quads in the skid shader's
// conventions, particle quads, light walls.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/fx/effects.hpp"

namespace {

using namespace kelvview::fx;

TEST(FxRing, KeepsTheNewestAndFiltersInOrder) {
  Ring<int> r;
  r.reset(3);
  for (int i = 1; i <= 5; ++i) r.push(i);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], 3);
  EXPECT_EQ(r[2], 5);
  r.retain([](int v) { return v != 4; });
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], 3);
  EXPECT_EQ(r[1], 5);
  r.push(6);
  r.push(7);
  EXPECT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], 5);
  Ring<int> none;
  none.reset(0);
  none.push(1);
  EXPECT_TRUE(none.empty());
}

TEST(FxSkidMarks, QuadFollowsTheSkidShaderConventions) {
  SkidMarks m;
  m.reset(8, 4);
  // Wheel 1 runs 2 m along +z (simulation) at strength 0.5 on kind 3.
  m.wheel(1, Vec3{1, 0, 0}, 0.15f, 0.5f, 3);
  m.wheel(1, Vec3{1, 0, 2}, 0.15f, 0.5f, 3);
  ASSERT_EQ(m.segments().size(), 1u);
  std::vector<Vertex> v;
  m.quads(v);
  ASSERT_EQ(v.size(), 6u);
  const float lift = kelv_tune::tune::load_f32(SKID_LIFT);
  const float shade = 1.0f - kelv_tune::tune::load_f32(SKID_DARK) * 0.5f;
  for (const Vertex& x : v) {
    EXPECT_FLOAT_EQ(x.pos[1], lift);
    EXPECT_EQ(x.env, 3.0f);
    EXPECT_FLOAT_EQ(x.color[0], shade);
    EXPECT_FLOAT_EQ(x.color[3], 0.5f);
    EXPECT_TRUE(x.normal[0] == -1.0f || x.normal[0] == 1.0f);
    // Scene space: the mark lies between z 0 and -2, its edges 0.15 m off x = 1,
    // the right edge (across +1) on the car's right (+x).
    EXPECT_LE(x.pos[2], 0.0f);
    EXPECT_GE(x.pos[2], -2.0f);
    EXPECT_NEAR(x.pos[0], 1.0f + 0.15f * x.normal[0], 1e-6f);
    EXPECT_FLOAT_EQ(x.uv[1], x.normal[0] > 0 ? 1.0f : 0.0f);
  }
  // uv.x runs along the mark in widths: 2 m at 0.3 m a width.
  float umax = 0;
  for (const Vertex& x : v) umax = std::max(umax, x.uv[0]);
  EXPECT_NEAR(umax, 2.0f / 0.3f, 1e-4f);
}

TEST(FxSkidMarks, BreaksAndBounds) {
  struct Case {
    const char* name;
    std::vector<std::optional<Vec3>> feed;
    size_t segments;
  };
  const std::vector<Case> cases = {
      {"a lifted wheel starts a new mark",
       {Vec3{0, 0, 0}, std::nullopt, Vec3{0, 0, 1}, Vec3{0, 0, 2}},
       1},
      {"a jump (respawn) starts a new mark", {Vec3{0, 0, 0}, Vec3{0, 0, 100}, Vec3{0, 0, 101}}, 1},
      {"the ring keeps its newest four",
       {Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, 2}, Vec3{0, 0, 3}, Vec3{0, 0, 4}, Vec3{0, 0, 5},
        Vec3{0, 0, 6}},
       4},
  };
  for (const Case& c : cases) {
    SkidMarks m;
    m.reset(4, 1);
    for (const auto& p : c.feed) m.wheel(0, p, 0.1f, 1, 1);
    EXPECT_EQ(m.segments().size(), c.segments) << c.name;
  }
  SkidMarks m;
  m.reset(4, 1);
  m.wheel(0, Vec3{}, 0.1f, 1, 1);
  m.wheel(5, Vec3{}, 0.1f, 1, 1);  // a slot outside the wheels is ignored
  m.wheel(0, Vec3{0, 0, 1}, 0.1f, 1, 9);
  ASSERT_EQ(m.segments().size(), 1u);
  EXPECT_EQ(m.segments()[0].kind, 4);  // kinds clamp to 1..4
  m.clear();
  m.wheel(0, Vec3{0, 0, 2}, 0.1f, 1, 1);
  EXPECT_EQ(m.segments().size(), 0u);
}

TEST(FxEffects, ParticleQuadsAndLives) {
  Effects e;
  e.reset(16);
  Particle smoke;
  smoke.pos = {0, 1, 5};
  smoke.life = 1;
  smoke.size = 0.5f;
  smoke.ground = 0.25f;
  e.spawn(smoke);
  Particle spark;
  spark.kind = ParticleKind::Spark;
  spark.pos = {0, 1, 5};
  spark.vel = {10, 0, 0};
  spark.life = 0.5f;
  e.spawn(spark);

  const std::vector<uint32_t> frames{7, 8, 9};
  std::vector<Vertex> s, k;
  e.quads({1, 0, 0}, {0, 1, 0}, {frames, {}, {}}, s, k);
  ASSERT_EQ(s.size(), 6u);
  ASSERT_EQ(k.size(), 6u);
  for (const Vertex& v : s) {
    EXPECT_EQ(v.layer, 7.0f);          // first frame at birth
    EXPECT_EQ(v.normal[0], 0.25f);     // ground height for the soft edge
    EXPECT_FLOAT_EQ(v.pos[2], -5.0f);  // camera-facing: the quad lies in the eye's plane
  }
  // The spark streaks along +x: its head (uv.x 1) ahead of its tail.
  for (const Vertex& v : k) {
    if (v.uv[0] == 1.0f)
      EXPECT_FLOAT_EQ(v.pos[0], 0.0f);
    else
      EXPECT_LT(v.pos[0], 0.0f);
  }
  e.step(0.6f);  // the spark dies, the smoke lives on
  ASSERT_EQ(e.particles().size(), 1u);
  s.clear();
  k.clear();
  e.quads({1, 0, 0}, {0, 1, 0}, {frames, {}, {}}, s, k);
  EXPECT_EQ(s[0].layer, 8.0f);  // a later frame as it ages
  e.step(0.5f);
  EXPECT_TRUE(e.particles().empty());
}

TEST(FxLightWalls, GrowBehindEachCarAndFade) {
  LightWalls w;
  w.reset(8, 2);
  w.extend(0, {0, 0, 0});
  w.extend(0, {0, 0, 1});
  w.extend(1, {5, 0, 0});
  w.extend(3, {5, 0, 0});  // no such car
  ASSERT_EQ(w.segments().size(), 1u);
  std::vector<Vertex> v;
  w.quads(v);
  ASSERT_EQ(v.size(), 6u);
  float top = 0;
  for (const Vertex& x : v) top = std::max(top, x.pos[1]);
  EXPECT_FLOAT_EQ(top, kelv_tune::tune::load_f32(LIGHT_WALL_HEIGHT));
  w.step(kelv_tune::tune::load_f32(LIGHT_WALL_LIFE) + 0.1f);
  EXPECT_TRUE(w.segments().empty());
}

}  // namespace
