// Car-to-car and car-to-prop contacts: the overlap test, the two-body
// impulse, and what a pair of cars or a car and a prop do when they meet.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kelv-sim/contact.hpp"
#include "substep_fixture.hpp"

namespace {

using namespace kelv_sim_test;
using kelv_sim::body::Body;
using kelv_sim::body::BumpSide;
using kelv_sim::body::ConvexSide;
using kelv_sim::body::Overlap;
using kelv_sim::body::Pose;
using kelv_sim::body::PropShape;
using kelv_sim::vec::Mat3;
using kelv_sim::vec::Plane;

Vec3 momentum(const Car& a, const Car& b) {
  return a.rot.to_world(a.vel) * a.params.weight + b.rot.to_world(b.vel) * b.params.weight;
}

// The test car with its hull corners moved out to z = ±3.
CarParams long_params() {
  std::string text(CAR_SHEET);
  for (size_t at = text.find("2.0\n"); at != std::string::npos; at = text.find("2.0\n", at))
    text.replace(at, 4, "3.0\n");
  return *CarParams::load(sheet_of(text));
}

TEST(CarcarOverlap, ExitDistancesAlongTheDirection) {
  const auto box = kelv_sim::body::box_planes({-1, -1, -1}, {1, 1, 1});
  const Vec3 origin{};
  const ConvexSide point{.planes = {}, .points = {&origin, 1}, .rotation = Mat3{}};
  const ConvexSide cube{.planes = box, .points = {}, .rotation = Mat3{}};
  struct Case {
    Vec3 offset, dir;
    Overlap want;
  };
  const Case cases[] = {
      {{0.5f, 0, 0}, {1, 0, 0}, {0.5f, {0.5f, 0, 0}, {1, 0, 0}}},
      {{0.5f, 0, 0}, {0, 1, 0}, {1, {0.5f, 0, 0}, {0, 1, 0}}},
      // A plane barely facing the direction counts with its facing raised to 0.01.
      {{0, 0.995f, 0}, {1, 0.001f, 0}, {0.5f, {0, 0.995f, 0}, {0, 1, 0}}},
  };
  for (const Case& c : cases) {
    const auto got =
        kelv_sim::body::overlap(point, cube, c.offset, kelv_sim::vec::normalize(c.dir));
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->depth, c.want.depth, 1e-3);
    EXPECT_EQ(got->point, c.want.point);
    EXPECT_EQ(got->normal, c.want.normal);
  }
  EXPECT_FALSE(kelv_sim::body::overlap(point, cube, {1.5f, 0, 0}, {1, 0, 0}));

  // B's point inside A: measured against -dir in A's frame, normal flipped into B's.
  const auto got = kelv_sim::body::overlap(cube, point, {-0.5f, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(got);
  EXPECT_EQ(got->depth, 1.5f);  // to A's -x face
  EXPECT_EQ(got->point, origin);
  EXPECT_EQ(got->normal, (Vec3{1, 0, 0}));
}

// overlap written point by point: each point carried into the other side's
// frame and tested against every plane on its own.
std::optional<Overlap> overlap_point_by_point(const ConvexSide& a, const ConvexSide& b, Vec3 offset,
                                              Vec3 dir) {
  auto exit_along = [](std::span<const Plane> planes, Vec3 q,
                       Vec3 d) -> std::optional<std::pair<float, Vec3>> {
    for (const Plane& p : planes)
      if (p.distance(q) > 0) return std::nullopt;
    std::optional<std::pair<float, Vec3>> best;
    for (const Plane& p : planes) {
      const float s = kelv_sim::vec::dot(p.n, d);
      if (!(s > 0)) continue;
      const float dist = -p.distance(q) / std::max(s, 0.01f);
      if (!best || dist < best->first) best = std::pair{dist, p.n};
    }
    return best;
  };
  std::optional<Overlap> best;
  for (const Vec3& p : a.points) {
    const Vec3 q = b.rotation.to_local(a.rotation.to_world(p) + offset);
    const auto e = exit_along(b.planes, q, dir);
    if (e && (!best || e->first > best->depth))
      best = Overlap{.depth = e->first, .point = q, .normal = e->second};
  }
  const Vec3 dir_a = -a.rotation.to_local(b.rotation.to_world(dir));
  for (const Vec3& p : b.points) {
    const Vec3 q = a.rotation.to_local(b.rotation.to_world(p) - offset);
    const auto e = exit_along(a.planes, q, dir_a);
    if (e && (!best || e->first > best->depth))
      best = Overlap{.depth = e->first,
                     .point = p,
                     .normal = b.rotation.to_local(a.rotation.to_world(-e->second))};
  }
  return best;
}

// The answer's bits, every NaN as one pattern: the compiler may swap the
// operands of a sum or product, and the processor then passes on the other
// operand's NaN, so a NaN's sign and payload differ between optimisation
// levels of the same code. Every other value must match bit for bit.
std::vector<uint32_t> overlap_bits(const std::optional<Overlap>& o) {
  if (!o) return {};
  const std::array<float, 7> f{o->depth,    o->point.x,  o->point.y, o->point.z,
                               o->normal.x, o->normal.y, o->normal.z};
  std::vector<uint32_t> out;
  for (float v : f) out.push_back(std::isnan(v) ? 0x7FC00000u : std::bit_cast<uint32_t>(v));
  return out;
}

TEST(CarcarOverlap, AnswersBitForBitAsPointByPoint) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Hull planes: a box, the box with a slanted seventh face, and none.
  const auto box6 = kelv_sim::body::box_planes({-1, -0.5f, -2}, {1, 0.8f, 2});
  std::vector<Plane> box7(box6.begin(), box6.end());
  box7.push_back({kelv_sim::vec::normalize({0.3f, 0.9f, 0.3f}), -0.7f});
  const std::vector<Plane> planes[] = {{box6.begin(), box6.end()}, box7, {}};
  // Point sets of 1, 4, 7, 8 and 9 points (one and two groups of four, with
  // and without a remainder), with -0 and a NaN in some.
  std::vector<Vec3> points;
  for (int i = 0; i < 9; ++i)
    points.push_back({(i & 1) ? 0.9f : -0.9f, 0.1f * float(i) - 0.3f, (i & 2) ? 1.9f : -1.9f});
  std::vector<Vec3> odd = points;
  odd[1] = {-0.0f, 0.2f, -0.0f};
  odd[5] = {0.5f, nan, 0.1f};
  const std::span<const Vec3> sets[] = {
      {points.data(), 1}, {points.data(), 4}, {odd.data(), 7}, {points.data(), 8}, {odd.data(), 9}};
  Mat3 turned;
  turned.axis = {kelv_sim::vec::normalize({0.9f, 0.1f, -0.4f}), Vec3{},
                 kelv_sim::vec::normalize({0.4f, 0.2f, 0.9f})};
  turned.axis[1] = kelv_sim::vec::cross(turned.axis[2], turned.axis[0]);
  Mat3 zeros;
  zeros.axis = {Vec3{-1, -0.0f, 0}, Vec3{-0.0f, 1, -0.0f}, Vec3{0, 0, -1}};
  Mat3 broken;
  broken.axis[1] = {inf, 0, nan};
  const Mat3 rotations[] = {Mat3{}, turned, zeros, broken};
  const Vec3 offsets[] = {{0.4f, 0.1f, 1.5f}, {1.2f, 0, 0}, {-0.0f, 0, -0.0f},     {6, 0, 0},
                          {nan, 0, 0},        {inf, 0, 0},  {3e38f, -3e38f, 1e30f}};
  const Vec3 dirs[] = {{0, 0, 1}, kelv_sim::vec::normalize({0.6f, -0.2f, 0.7f}), {nan, 0, 0}};
  int answered = 0;
  for (const auto& pa : planes)
    for (const auto& pb : planes)
      for (const auto& sa : sets)
        for (const auto& sb : sets)
          for (const Mat3& ra : rotations)
            for (const Mat3& rb : {Mat3{}, turned})
              for (const Vec3& offset : offsets)
                for (const Vec3& dir : dirs) {
                  const ConvexSide a{.planes = pa, .points = sa, .rotation = ra};
                  const ConvexSide b{.planes = pb, .points = sb, .rotation = rb};
                  const auto want = overlap_point_by_point(a, b, offset, dir);
                  answered += want.has_value();
                  ASSERT_EQ(overlap_bits(kelv_sim::body::overlap(a, b, offset, dir)),
                            overlap_bits(want))
                      << sa.size() << " " << sb.size() << " offset " << offset.x;
                  // The same answer whichever plane of each side is tested first.
                  for (size_t fa : {size_t{1}, size_t{4}, pa.size() - 1})
                    for (size_t fb : {size_t{0}, size_t{5}, pb.size() - 1}) {
                      if (fa >= pa.size() || fb >= pb.size()) continue;
                      ASSERT_EQ(overlap_bits(kelv_sim::body::overlap(a, b, offset, dir, fa, fb)),
                                overlap_bits(want))
                          << sa.size() << " " << sb.size() << " offset " << offset.x << " first "
                          << fa << " " << fb;
                    }
                }
  EXPECT_GT(answered, 1000);  // the table reaches the overlapping cases too
}

TEST(CarcarBump, InverseMassesWhenTheSpinTermsCancelTheMass) {
  Vec3 va{1, 0, 0}, wa{}, vb{}, wb{};
  const Mat3 r;
  const float m = 1e12f;
  const float vrel =
      kelv_sim::body::bump(BumpSide{va, wa, r, {-1, -1, -1}, m},
                           BumpSide{vb, wb, r, {-1, -1, -1}, m}, {}, {0, 1, 0}, {1, 0, 0});
  EXPECT_EQ(vrel, 1);
  EXPECT_EQ(va.x, 0);  // J = -2 × 1 / (2 / m): the whole closing speed and more is taken
  EXPECT_EQ(vb.x, 1);
}

struct CarcarPair : ::testing::Test {
  CarParams params = long_params();
  Car b = Car::create(params, Vec3{0, 0, 0}, 0, 1);
};

TEST_F(CarcarPair, ReachIsTheirRadiiTogether) {
  for (float gap : {5.2f, 5.21f}) {
    Car a = Car::create(params, Vec3{0, 0, gap}, 0, 1);  // its back corners reach 2.2 m into b
    Car bb = b;
    EXPECT_EQ(a.collide_car(bb), gap == 5.2f) << gap;
  }
}

// NearCars against collide_cars' own distance test for every ordered pair of
// a table of cars: on the reach exactly, a hair past it, signed zeros, NaN,
// infinite and huge positions, odd sizes; 13 cars fill three registers and a
// part of a fourth.
TEST_F(CarcarPair, NearCarsAreThosePastTheDistanceTest) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Placed {
    Vec3 pos;
    float size;
  };
  const Placed table[] = {
      {{0, 0, 0}, 1},
      {{0, 0, 5.2f}, 1},  // exactly the reach of two full-size cars from the first
      {{0, 0, std::nextafter(5.2f, 6.0f)}, 1},
      {{-0.0f, -0.0f, -0.0f}, 1},
      {{3.0f, 4.0f, 0}, 0.5f},
      {{nan, 0, 0}, 1},
      {{0, 0, 1}, nan},
      {{inf, 0, 0}, 1},
      {{-inf, 0, 0}, inf},
      {{3e38f, -3e38f, 3e38f}, 1},
      {{1e-39f, 0, -1e-39f}, 1e-30f},
      {{2.6f, 0, 0}, 0},
      {{-1.3f, 2.2f, -4.1f}, 2.5f},
  };
  constexpr size_t count = std::size(table);
  static_assert(count <= kelv_sim::car::NearCars::CAPACITY);
  std::vector<Car> cars;
  kelv_sim::car::NearCars near;
  for (size_t i = 0; i < count; ++i) {
    cars.push_back(b);
    cars[i].pos = table[i].pos;
    cars[i].params.size = table[i].size;
    near.place(i, cars[i]);
  }
  int within = 0;
  for (const Car& a : cars) {
    const uint32_t got = near.near(a, count);
    for (size_t j = 0; j < count; ++j) {
      const float reach = kelv_tune::tune::load_f32(kelv_sim::body::CAR_RADIUS) *
                          (a.params.size + cars[j].params.size);
      const bool want = !(kelv_sim::vec::length(a.pos - cars[j].pos) > reach);
      within += want;
      EXPECT_EQ((got >> j) & 1, uint32_t(want)) << a.pos.x << " " << a.pos.z << " to " << j;
      // A near pair's contact without the distance test is the whole one.
      if (!want || &a == &cars[j]) continue;
      Car a1 = a, b1 = cars[j], a2 = a, b2 = cars[j];
      EXPECT_EQ(kelv_sim::car::collide_near_cars(a1, b1), kelv_sim::car::collide_cars(a2, b2));
      for (const auto& [p, q] : {std::pair{&a1, &a2}, std::pair{&b1, &b2}}) {
        const std::array<Vec3, 3> got_state{p->pos, p->vel, p->ang_vel};
        const std::array<Vec3, 3> want_state{q->pos, q->vel, q->ang_vel};
        EXPECT_EQ(std::memcmp(&got_state, &want_state, sizeof got_state), 0) << j;
      }
    }
    EXPECT_EQ(got >> count, 0u);
    EXPECT_EQ(near.near(a, 5), got & 31);
  }
  EXPECT_GT(within, 40);
  EXPECT_LT(within, int(count * count) - 40);
}

TEST_F(CarcarPair, HeadOnBumpIsEqualAndOpposite) {
  Car a = Car::create(params, Vec3{0.3f, 0, 5}, 0.1f, -1);  // facing b, noses overlapping
  a.vel = {0, 0, 5};
  b.vel = {0, 0, 3};
  b.ang_vel = {0, 0.2f, 0};
  const Vec3 a0 = a.pos, b0 = b.pos;
  const Vec3 p0 = momentum(a, b);
  ASSERT_TRUE(a.collide_car(b));
  // The push is shared equally.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR((a.pos - a0)[i], -(b.pos - b0)[i], 1e-6);
  EXPECT_GT(kelv_sim::vec::length(a.pos - a0), 0.1f);
  EXPECT_GT(kelv_sim::vec::length(a.pos - b.pos), kelv_sim::vec::length(a0 - b0));
  // The impulse changes each car's momentum by opposite amounts.
  const Vec3 p1 = momentum(a, b);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p1[i], p0[i], 1e-2f * 1200);
  ASSERT_TRUE(a.bump && b.bump);
  EXPECT_GT(a.bump->strength, 0);
  EXPECT_EQ(a.bump->strength, b.bump->strength);
  EXPECT_EQ(a.bump->id, 0);
}

TEST_F(CarcarPair, PairMovingApartKeepsItsEarlierKnock) {
  Car a = Car::create(params, Vec3{0, 0, 5}, 0, 1);  // behind-to-front overlap, a ahead
  a.vel = {0, 0, 4};                                 // a pulls away
  b.vel = {0, 0, 1};
  b.bump = kelv_sim::car::Bump{.strength = 3, .id = 9};
  ASSERT_TRUE(a.collide_car(b));
  ASSERT_TRUE(a.bump);
  EXPECT_EQ(a.bump->strength, 0);  // s < 0: an absent knock becomes strength 0
  EXPECT_EQ(b.bump->strength, 3);
  EXPECT_EQ(b.bump->id, 0);
}

TEST_F(CarcarPair, OnlyTheSecondCarsGroundLimitsThePush) {
  Car a =
      Car::create(params, Vec3{0, 0.5f, 5}, 0, 1);  // above and ahead: the push points down at b
  b.contacts = {kelv_sim::car::PointContact{.normal = {0, 1, 0}, .depth = 0}};
  const Vec3 a0 = a.pos, b0 = b.pos;
  ASSERT_TRUE(a.collide_car(b));
  EXPECT_EQ(a.pos.y, a0.y);
  EXPECT_EQ(b.pos.y, b0.y);
  EXPECT_NE(a.pos.z, a0.z);
}

struct CarcarProp : ::testing::Test {
  CarParams params = test_params();
  PropShape shape = PropShape::create(50, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 0.9f);
  Body body;
  Pose pose{.position = {0, 0, 2.3f}, .rotation = {}};
};

TEST_F(CarcarProp, CarOnTheBodysOriginMakesNoContact) {
  Car car = Car::create(params, pose.position, 0, 1);
  EXPECT_FALSE(kelv_sim::body::collide_car(shape, body, pose, car));
  EXPECT_FALSE(body.awake);
}

// NearBodies against collide_car's own distance test for a table of bodies
// (odd centres and radii, NaN, infinite, huge, signed-zero and exactly
// reaching positions) and cars of several sizes; 9 bodies fill two registers
// and a part of a third.
TEST_F(CarcarProp, NearBodiesAreThosePastTheDistanceTest) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Placed {
    Vec3 position, centre;
    float radius;
  };
  // shape's centre is (0, 0.5, 0) and its radius 0.9: 3.5 m between the car
  // and the body's origin is exactly a full-size car's reach.
  const Placed table[] = {
      {{0, 0, 3.5f}, {0, 0.5f, 0}, 0.9f},
      {{0, 0, std::nextafter(3.5f, 4.0f)}, {0, 0.5f, 0}, 0.9f},
      {{-0.0f, -0.0f, -0.0f}, {-0.0f, 0, -0.0f}, 0},
      {{nan, 0, 0}, {0, 0.5f, 0}, 0.9f},
      {{0, 0, 2}, {nan, 0, 0}, 0.9f},
      {{inf, 0, 0}, {0, 0, 0}, 1},
      {{0, 0, 50}, {0, 0, 0}, inf},
      {{3e38f, -3e38f, 0}, {1e38f, 0, 0}, 1},
      {{4.0f, 1.5f, -2.0f}, {0.3f, 0.2f, -0.1f}, 0.4f},
  };
  constexpr size_t count = std::size(table);
  std::vector<PropShape> shapes;
  kelv_sim::body::NearBodies near;
  for (size_t i = 0; i < count; ++i) {
    shapes.push_back(shape);
    shapes[i].centre = table[i].centre;
    shapes[i].radius = table[i].radius;
    near.place(i, shapes[i], Pose{.position = table[i].position, .rotation = {}});
  }
  int within = 0, tested = 0;
  for (const Vec3& at : {Vec3{0, 0, 0}, Vec3{-0.0f, 0, -0.0f}, Vec3{1, 0.5f, 3}, Vec3{nan, 0, 0},
                         Vec3{-inf, 0, 0}, Vec3{3e38f, -3e38f, 0}})
    for (float size : {1.0f, 0.5f, 0.0f, 2.0f}) {
      Car car = Car::create(params, at, 0, 1);
      car.params.size = size;
      const uint64_t got = near.near(car, count);
      for (size_t i = 0; i < count; ++i) {
        const float car_radius =
            kelv_tune::tune::load_f32(kelv_sim::body::CAR_RADIUS) * car.params.size;
        const bool want = !(kelv_sim::vec::length(car.pos - table[i].position) - car_radius >
                            kelv_sim::vec::length(shapes[i].centre) + shapes[i].radius);
        within += want;
        ++tested;
        EXPECT_EQ((got >> i) & 1, uint64_t(want)) << at.x << " size " << size << " body " << i;
      }
      EXPECT_EQ(got >> count, 0u);
    }
  EXPECT_GT(within, 40);
  EXPECT_LT(within, tested - 40);
  // A pushed body is tested where it went.
  near.move(0, Pose{.position = {0, 0, 40}, .rotation = {}});
  EXPECT_EQ(near.near(Car::create(params, {}, 0, 1), count) & 1, 0u);
}

TEST_F(CarcarProp, SleepingBodyWakesAndIsPushedAway) {
  shape.impact_id = 12;
  Car car = Car::create(params, Vec3{0, 0, 0}, 0, 1);  // its nose 0.2 m into the body
  car.vel = {0, 0, 0.5f};
  ASSERT_TRUE(kelv_sim::body::collide_car(shape, body, pose, car));
  EXPECT_TRUE(body.awake);
  EXPECT_GT(pose.position.z, 2.3f);
  EXPECT_GT(body.velocity.z, 0);
  ASSERT_TRUE(car.bump);
  EXPECT_EQ(car.bump->id, 12);
  EXPECT_GT(car.bump->strength, 0);
}

TEST_F(CarcarProp, RestingBodyIsNotPushedIntoItsGround) {
  for (auto& slot : body.contacts) slot = Vec3{0, 1, 0};
  Car car = Car::create(params, Vec3{0, 0.5f, 0}, 0, 1);  // higher: the push points down
  ASSERT_TRUE(kelv_sim::body::collide_car(shape, body, pose, car));
  EXPECT_EQ(pose.position.y, 0);
  EXPECT_NE(pose.position.z, 2.3f);
}

TEST_F(CarcarProp, FarBodyIsSkipped) {
  Car car = Car::create(params, Vec3{0, 0, -20}, 0, 1);
  EXPECT_FALSE(kelv_sim::body::collide_car(shape, body, pose, car));
}

// Two cars on the arena driven head-on into each other, substep by substep
// with the contact passes a race runs.
TEST(CarcarOnTrack, CarsDrivenIntoEachOtherSeparate) {
  const World w = flat_world(40, 200);
  const CarParams p = test_params();
  const float y = -p.rest_height(GRAVITY);
  Car a = Car::create(p, Vec3{20.3f, y, 60}, 0, 1);
  Car b = Car::create(p, Vec3{19.7f, y, 100}, 0, -1);
  float closest = 1e9f;
  bool bumped = false;
  for (int i = 0; i < 4 * 60; ++i) {
    const CarInput in{.throttle = i < 150 ? 1.0f : 0.0f, .brake = i < 150 ? 0.0f : 1.0f};
    for (Car* c : {&a, &b}) clear_events(*c);
    a.substep(TICK, in, w);
    b.substep(TICK, in, w);
    contacts(a, {&b}, w, TICK);
    contacts(b, {&a}, w, TICK);
    bumped = bumped || a.bump || b.bump;
    closest = std::min(closest, kelv_sim::vec::length(a.pos - b.pos));
  }
  EXPECT_TRUE(bumped);
  EXPECT_GT(closest, 3.0f);     // hulls 4 m long meet nose to nose, they do not pass through
  EXPECT_LT(a.pos.z, b.pos.z);  // still on their own sides
  EXPECT_GT(b.pos.z - a.pos.z, 4.0f);
}

// A car driven into a loose prop, then backed away: the prop wakes, is knocked
// away, comes to rest on the ground and falls asleep again.
TEST(CarcarOnTrack, CarKnocksAPropAwayWhichThenSleeps) {
  const World w = flat_world(40, 200);
  const CarParams p = test_params();
  Car car = Car::create(p, Vec3{20, -p.rest_height(GRAVITY), 20}, 0, 1);
  const PropShape shape = PropShape::create(20, {-0.3f, 0, -0.3f}, {0.3f, 0.8f, 0.3f}, 0.6f);
  Body body;
  Pose pose{.position = {20, 0.01f, 35}, .rotation = {}};
  auto cast = [&w](Vec3 a, Vec3 b) { return w.raycast(a, b); };
  bool hit = false;
  for (int i = 0; i < 20 * 60; ++i) {
    const CarInput in{.throttle = i < 90 ? 1.0f : 0.0f, .brake = i < 90 ? 0.0f : 0.6f};
    const Pose prev = pose;
    body.integrate(pose, TICK, w.gravity);
    clear_events(car);
    car.substep(TICK, in, w);
    contacts(car, {}, w, TICK);
    hit = kelv_sim::body::collide_car(shape, body, pose, car) || hit;
    kelv_sim::body::collide_world(shape, body, pose, prev, TICK, cast);
  }
  EXPECT_TRUE(hit);
  EXPECT_TRUE(body.touched);
  EXPECT_FALSE(body.awake);        // asleep again on the ground
  EXPECT_GT(pose.position.z, 40);  // knocked along the car's way
  EXPECT_NEAR(pose.position.y, 0, 0.2f);
  EXPECT_LT(car.pos.z, 20);  // the brake pedal at a standstill backs the car away
}

}  // namespace
