// Rigid bodies: box shapes, free motion, the sweep and its impulse, the world
// passes of a prop body and the resting pass of a car hull, against a scripted
// cast operation (a flat floor at y = 0 unless a test says otherwise).
#include "kelv-sim/body.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <vector>

#include "kelv-data/col.hpp"
#include "kelv-tune/tune.hpp"
#include "support/col_writer.hpp"

namespace body = kelv_sim::body;
namespace tune = kelv_tune::tune;
using body::Body;
using body::Pose;
using body::PropShape;
using kelv_sim::vec::Vec3;
using kelv_sim::world::WorldHit;

namespace {

// Sets a tunable for the length of a test.
class ScopedF32 {
 public:
  ScopedF32(tune::F32Cell& c, float v) : c_(c), old_(tune::load_f32(c)) { tune::store_f32(c, v); }
  ~ScopedF32() { tune::store_f32(c_, old_); }

 private:
  tune::F32Cell& c_;
  float old_;
};

// The plane y = floor, crossed from above; material 3.
struct Floor {
  float y = 0;
  int casts = 0;
  std::optional<WorldHit> operator()(Vec3 a, Vec3 b) {
    ++casts;
    if (!(a.y >= y && b.y < y)) return std::nullopt;
    const float t = (a.y - y) / (a.y - b.y);
    return WorldHit{.material = 3, .t = t, .point = a + (b - a) * t, .plane = {{0, 1, 0}, -y}};
  }
};

std::optional<WorldHit> no_hit(Vec3, Vec3) {
  return std::nullopt;
}

Pose at(Vec3 p) {
  Pose pose;
  pose.position = p;
  return pose;
}

body::SweepShape point_shape(std::span<const Vec3> pts, float mass, bool is_car = false) {
  body::SweepShape s;
  s.points = pts;
  s.mass = mass;
  s.inertia = {1, 1, 1};
  s.is_car = is_car;
  return s;
}

Body awake_body() {
  Body b;
  b.awake = true;
  return b;
}

}  // namespace

TEST(BoxShape, InertiaCornersAndPlanes) {
  const PropShape s = PropShape::create(12.0f, {0, 0, 0}, {1, 2, 3}, 2.0f);
  EXPECT_EQ(s.inertia, (Vec3{13, 10, 5}));
  EXPECT_EQ(s.centre, (Vec3{0.5f, 1, 1.5f}));
  EXPECT_EQ(s.corners[0], (Vec3{0, 0, 0}));
  EXPECT_EQ(s.corners[1], (Vec3{1, 0, 0}));
  EXPECT_EQ(s.corners[2], (Vec3{0, 2, 0}));
  EXPECT_EQ(s.corners[5], (Vec3{1, 0, 3}));
  EXPECT_EQ(s.corners[7], (Vec3{1, 2, 3}));
  EXPECT_EQ(s.impact_id, 0);

  const auto p = body::box_planes({-1, -2, -3}, {4, 5, 6});
  const kelv_sim::vec::Plane want[6] = {{{1, 0, 0}, -4},  {{-1, 0, 0}, -1}, {{0, 1, 0}, -5},
                                        {{0, -1, 0}, -2}, {{0, 0, 1}, -6},  {{0, 0, -1}, -3}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], want[i]) << i;
  // Every corner of the box lies inside (or on) every plane.
  const PropShape box = PropShape::create(1.0f, {-1, -2, -3}, {4, 5, 6}, 1.0f);
  for (const Vec3& c : box.corners)
    for (const auto& pl : p) EXPECT_LE(pl.distance(c), 0.0f);
}

TEST(Integrate, FallingBodyAfterOneStep) {
  Body b = awake_body();
  Pose pose = at({0, 10, 0});
  b.integrate(pose, 1.0f / 60.0f, 15.81f);
  const double want = -15.81 * 0.87 / 60.0 * std::pow(0.9, 1.0 / 60.0);
  EXPECT_NEAR(b.velocity.y, want, 1e-6);
  EXPECT_NEAR(b.velocity.y, -0.2288, 1e-4);
  EXPECT_FLOAT_EQ(pose.position.y, 10.0f + b.velocity.y / 60.0f);
  EXPECT_EQ(pose.rotation, kelv_sim::vec::Mat3{});  // no spin: rotation untouched
  EXPECT_FLOAT_EQ(b.awake_time, 1.0f / 60.0f);
}

TEST(Integrate, GravityActsInLocalAxesOfATiltedBody) {
  // A body lying on its side (local x pointing up): gravity lands on local x,
  // and the world velocity still points straight down.
  Body b = awake_body();
  Pose pose;
  pose.rotation.axis = {Vec3{0, 1, 0}, Vec3{-1, 0, 0}, Vec3{0, 0, 1}};
  b.integrate(pose, 0.1f, 10.0f);
  EXPECT_LT(b.velocity.x, 0.0f);
  EXPECT_EQ(b.velocity.y, 0.0f);
  const Vec3 w = pose.rotation.to_world(b.velocity);
  EXPECT_NEAR(w.x, 0.0f, 1e-7);
  EXPECT_LT(w.y, 0.0f);
}

TEST(Integrate, SpinTurnsTheBodyAndKeepsItsWorldVelocity) {
  Body b = awake_body();
  b.spin = {0, 3.14159265f, 0};  // half a turn a second about local y
  b.velocity = {0, 0, 5};
  Pose pose = at({0, 10, 0});
  const float dt = 0.5f;
  b.integrate(pose, dt, 0.0f);
  // The spin is damped first (0.9 of it left after a second in the air), then
  // turns the body right-handedly about y: local x towards world -z.
  const double theta = 3.14159265 * std::pow(0.9, 0.5) * dt;
  EXPECT_NEAR(pose.rotation.axis[0].x, std::cos(theta), 1e-6);
  EXPECT_NEAR(pose.rotation.axis[0].z, -std::sin(theta), 1e-6);
  EXPECT_NEAR(pose.rotation.axis[2].x, std::sin(theta), 1e-6);
  EXPECT_EQ(pose.rotation.axis[1], (Vec3{0, 1, 0}));
  const Vec3 w = pose.rotation.to_world(b.velocity);
  const float lin = std::pow(0.9f, dt);
  EXPECT_NEAR(w.z, 5.0f * lin, 1e-5);
  EXPECT_NEAR(w.x, 0.0f, 1e-5);
}

TEST(Integrate, SleepAndFloor) {
  {  // asleep: nothing changes
    Body b;
    b.velocity = {1, 2, 3};
    Pose pose;
    b.integrate(pose, 0.1f, 10.0f);
    EXPECT_EQ(pose.position, (Vec3{0, 0, 0}));
    EXPECT_EQ(b.velocity, (Vec3{1, 2, 3}));
  }
  {  // exactly at the floor keeps moving; 1 mm below freezes
    Body b = awake_body();
    b.awake_time = 2;
    Pose pose = at({0, -100, 0});
    b.integrate(pose, 0.1f, 10.0f);
    EXPECT_TRUE(b.awake);
    EXPECT_LT(pose.position.y, -100.0f);
    Body c = awake_body();
    c.awake_time = 2;
    c.velocity = {0, -5, 0};
    Pose below = at({0, -100.001f, 0});
    c.integrate(below, 0.1f, 10.0f);
    EXPECT_FALSE(c.awake);
    EXPECT_EQ(c.awake_time, 0.0f);
    EXPECT_EQ(below.position.y, -100.001f);
    EXPECT_EQ(c.velocity.y, -5.0f);
  }
  {  // touching past SLEEP_AFTER: this step still moves, then asleep
    Body b = awake_body();
    b.contacts[2] = Vec3{0, 1, 0};
    b.awake_time = 5.95f;
    b.velocity = {0, 0, 1};
    Pose pose;
    b.integrate(pose, 0.1f, 10.0f);
    EXPECT_FALSE(b.awake);
    EXPECT_EQ(b.awake_time, 0.0f);
    EXPECT_GT(pose.position.z, 0.0f);
    // Ground damping: 0.02 of the speed left after a second.
    EXPECT_NEAR(b.velocity.z, std::pow(0.02f, 0.1f), 1e-6);
    const Pose before = pose;
    b.integrate(pose, 0.1f, 10.0f);
    EXPECT_EQ(pose, before);
  }
}

TEST(Sweep, NoPointsOrNoHitGiveNothing) {
  Vec3 v{0, -1, 0}, w{};
  Pose pose, prev;
  auto ignore = [](uint64_t, const WorldHit&, Vec3) {};
  EXPECT_FALSE(body::sweep({}, v, w, pose, prev, 0.1f, no_hit, ignore));
  const Vec3 pts[] = {{0, 0, 0}};
  EXPECT_FALSE(body::sweep(point_shape(pts, 1), v, w, pose, prev, 0.1f, no_hit, ignore));
  EXPECT_EQ(v, (Vec3{0, -1, 0}));
  EXPECT_EQ(pose, prev);
}

TEST(Sweep, EarliestCrossingWinsAndTiesKeepTheFirstPoint) {
  // Point 1 crosses earlier than point 0; points 1 and 2 cross at the same t.
  const Vec3 pts[] = {{0, 0, 0}, {1, -0.5f, 0}, {2, -0.5f, 0}};
  Pose prev = at({0, 1, 0});
  Pose pose = at({0, -0.25f, 0});
  Vec3 v{0, -10, 0}, w{};
  std::vector<uint64_t> hits;
  auto record = [&](uint64_t i, const WorldHit&, Vec3 d) {
    hits.push_back(i);
    EXPECT_EQ(d, (Vec3{0, -1.25f, 0}));
  };
  Floor floor;
  const auto h = body::sweep(point_shape(pts, 1), v, w, pose, prev, 0.1f, floor, record);
  ASSERT_TRUE(h);
  EXPECT_EQ(hits, (std::vector<uint64_t>{0, 1, 2}));
  EXPECT_EQ(h->corner, 1u);
  EXPECT_EQ(h->material, 3u);
  EXPECT_FLOAT_EQ(h->t, 0.4f);
}

TEST(Sweep, PropImpulseAndPushOut) {
  // A point at the centre of mass falling onto the floor: it is pushed back to
  // just above the floor and its downward speed is reversed (j = -vn m).
  const Vec3 pts[] = {{0, 0, 0}};
  Pose prev = at({0, 0.5f, 0});
  Pose pose = at({0, -0.5f, 0});
  Vec3 v{0, -10, 0}, w{};
  Floor floor;
  const auto h = body::sweep(point_shape(pts, 2), v, w, pose, prev, 0.05f, floor,
                             [](uint64_t, const WorldHit&, Vec3) {});
  ASSERT_TRUE(h);
  EXPECT_FLOAT_EQ(h->normal_speed, -10.0f);
  EXPECT_FLOAT_EQ(h->impulse, 20.0f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);  // j / m = 10 cancels the closing speed
  EXPECT_EQ(w, (Vec3{0, 0, 0}));
  // Push-out: -0.5 + 1.03 × 0.5 = 0.015, then Δv × dt = 10 × 0.05.
  EXPECT_NEAR(pose.position.y, 0.015f + 0.5f, 1e-6);
}

TEST(Sweep, PropMovingAwayGetsPushedButNoImpulse) {
  const Vec3 pts[] = {{0, 0, 0}};
  Pose prev = at({0, 0.5f, 0});
  Pose pose = at({0, -0.5f, 0});
  Vec3 v{0, 3, 0}, w{};
  Floor floor;
  const auto h = body::sweep(point_shape(pts, 2), v, w, pose, prev, 0.05f, floor,
                             [](uint64_t, const WorldHit&, Vec3) {});
  ASSERT_TRUE(h);
  EXPECT_FLOAT_EQ(h->normal_speed, 3.0f);
  EXPECT_FLOAT_EQ(h->impulse, -6.0f);  // reported although not applied
  EXPECT_EQ(v, (Vec3{0, 3, 0}));
  EXPECT_NEAR(pose.position.y, 0.015f, 1e-6);

  // A car gets the impulse either way.
  Vec3 cv{0, 3, 0}, cw{};
  Pose cpose = at({0, -0.5f, 0});
  const auto c = body::sweep(point_shape(pts, 2, true), cv, cw, cpose, prev, 0.05f, floor,
                             [](uint64_t, const WorldHit&, Vec3) {});
  ASSERT_TRUE(c);
  EXPECT_FLOAT_EQ(cv.y, 0.0f);
}

TEST(Sweep, OffCentreHitSpinsTheShapeAndReportsScrape) {
  // A point ahead of the centre sliding forward as it lands on a 45° slope
  // facing back: the knock spins the shape and the scrape is |n_l.x| × v.z.
  const Vec3 pts[] = {{0.5f, 0, 1}};
  Pose prev = at({0, 0.5f, 0});
  Pose pose = at({0, -0.5f, 0});
  Vec3 v{0, -10, 4}, w{};
  Floor floor;
  const auto h = body::sweep(point_shape(pts, 1), v, w, pose, prev, 0.01f, floor,
                             [](uint64_t, const WorldHit&, Vec3) {});
  ASSERT_TRUE(h);
  EXPECT_NE(w, (Vec3{0, 0, 0}));
  EXPECT_GT(h->impulse, 0.0f);
  EXPECT_EQ(h->scrape, 0.0f);  // the floor normal has no local x
  EXPECT_NE(pose.rotation, kelv_sim::vec::Mat3{});
}

TEST(CollideWorld, PassesContactsAndTouched) {
  const PropShape shape = PropShape::create(10.0f, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 1.0f);
  {  // a box sinking into the floor: all four bottom corners touch
    Body b = awake_body();
    b.velocity = {0, -5, 0};
    Pose prev = at({0, 0.1f, 0});
    Pose pose = at({0, -0.1f, 0});
    Floor floor;
    body::collide_world(shape, b, pose, prev, 1.0f / 60.0f, floor);
    EXPECT_TRUE(b.touched);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.contacts[i].has_value(), (i & 2) == 0) << i;
    EXPECT_EQ(*b.contacts[0], (Vec3{0, 1, 0}));
    EXPECT_GE(pose.position.y, -0.1f);
    EXPECT_GT(b.velocity.y, -5.0f);
  }
  {  // no hit: one pass only (8 casts), contacts emptied, touched kept
    Body b = awake_body();
    b.touched = true;
    b.contacts[0] = Vec3{0, 1, 0};
    Pose prev = at({0, 2, 0});
    Pose pose = at({0, 1.9f, 0});
    Floor floor;
    body::collide_world(shape, b, pose, prev, 1.0f / 60.0f, floor);
    EXPECT_FALSE(b.touches());
    EXPECT_TRUE(b.touched);
    EXPECT_EQ(floor.casts, 16);  // one sweep pass, then the touched pass
  }
  {  // a sleeping body is left alone
    Body b;
    Pose prev = at({0, 0.1f, 0});
    Pose pose = at({0, -0.1f, 0});
    Floor floor;
    body::collide_world(shape, b, pose, prev, 1.0f / 60.0f, floor);
    EXPECT_EQ(floor.casts, 0);
    EXPECT_FALSE(b.touched);
  }
}

TEST(CollideWorld, OnePassWhenCollidePassesIsOne) {
  const PropShape shape = PropShape::create(10.0f, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 1.0f);
  auto run = [&](uint64_t passes) {
    const uint64_t old = tune::load_usize(body::COLLIDE_PASSES);
    tune::store_usize(body::COLLIDE_PASSES, passes);
    Body b = awake_body();
    b.velocity = {0, -5, 0};
    Pose prev = at({0, 1.0f, 0});
    Pose pose = at({0, -1.0f, 0});
    // Pushed out by only 1.03 × (t - 1) × d each pass, the box keeps crossing.
    Floor floor;
    body::collide_world(shape, b, pose, prev, 1.0f / 60.0f, floor);
    tune::store_usize(body::COLLIDE_PASSES, old);
    return floor.casts;
  };
  EXPECT_EQ(run(1), 8 + 8);
  EXPECT_GT(run(3), run(1));
}

TEST(RestingPass, RemovesNormalVelocityAndPushesUp) {
  const Vec3 pts[] = {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
  Pose prev = at({0, 0.05f, 0});
  Pose pose = at({0, -0.05f, 0});
  Vec3 v{0, -2, 7};
  Floor floor;
  const auto m = body::resting_pass(pts, v, pose, prev, 0.01f, floor);
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, 3u);
  EXPECT_EQ(v, (Vec3{0, 0, 7}));
  // Each point: f = 0.5 × 50; push.y = 4 × f × 1 × 1 × 0.2 = 20; × dt.
  EXPECT_NEAR(pose.position.y, -0.05f + 0.2f, 1e-6);

  Pose high = at({0, 3, 0});
  Vec3 v2{0, -2, 7};
  EXPECT_FALSE(body::resting_pass(pts, v2, high, high, 0.01f, floor));
  EXPECT_EQ(v2, (Vec3{0, -2, 7}));
}

// A prop dropped into a synthetic arena world falls, lands, comes to rest on
// the ground and falls asleep; running it again gives the same bits.
TEST(PropInArena, FallsLandsAndSleeps) {
  kelv_sim::world::World w;
  const auto bytes = kelv_test::arena_col(20, 20, 3, 1).bytes();
  w.col = *kelv_data::col::Col::parse(bytes);
  w.materials.resize(2);
  w.gravity = 15.81f;
  auto cast = [&w](Vec3 a, Vec3 b) { return w.raycast(a, b); };
  const PropShape shape = PropShape::create(20, {-0.3f, 0, -0.3f}, {0.3f, 0.9f, 0.3f}, 0.6f);

  auto run = [&](int steps, Body& b) {
    Pose pose = at({10, 2, 10});
    b = awake_body();
    b.velocity = {1, 0, 0.5f};
    b.spin = {0.5f, 1, 0};
    for (int i = 0; i < steps; ++i) {
      const Pose prev = pose;
      b.integrate(pose, 1.0f / 60, w.gravity);
      body::collide_world(shape, b, pose, prev, 1.0f / 60, cast);
    }
    return pose;
  };
  Body b;
  const Pose landed = run(120, b);
  EXPECT_TRUE(b.touched);
  EXPECT_TRUE(b.awake);
  EXPECT_TRUE(b.touches());
  for (const Vec3& c : shape.corners) EXPECT_GT(landed.apply(c).y, -0.15f);
  EXPECT_LT(landed.position.y, 1.0f);
  EXPECT_LT(kelv_sim::vec::length(b.velocity), 1.0f);

  Body later;
  const Pose rest = run(60 * 10, later);
  EXPECT_FALSE(later.awake);
  Body again;
  EXPECT_EQ(run(60 * 10, again), rest);
}
