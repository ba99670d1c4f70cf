// A car's hull against the track: probe points, the contact pass and its
// events, the contact rebuild and the merge of a frame's events.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "substep_fixture.hpp"

namespace {

using namespace kelv_sim_test;
using kelv_sim::car::CarEvents;
using kelv_sim::car::CarHit;
using kelv_sim::vec::Mat3;

CarHit hit(float impulse, float scrape) {
  return CarHit{.material = 0, .corner = 0, .impulse = impulse, .scrape = scrape};
}

TEST(ContactsProbePoints, FourCornersOrSevenWithTheRoof) {
  const CarParams p = test_params();
  Car car = Car::create(p, {}, 0, 1);
  EXPECT_EQ(car.probe_points.size(), 7u);  // no wheel is down yet
  car.wheel_down = {true, true, true, false};
  car.refresh_probe_points();
  ASSERT_EQ(car.probe_points.size(), 4u);
  EXPECT_EQ(car.probe_points[2], (Vec3{0.9f, 0.3f, -2.0f}));  // back right at the centre's height
  EXPECT_EQ(car.point_contacts.size(), 4u);
  EXPECT_EQ(car.probe_points, car.build_probe_points());

  car.wheel_down = {true, false, true, false};
  car.params = p.scaled(0.2f, 0.6f);
  for (auto& c : car.point_contacts)
    c = kelv_sim::car::PointContact{.normal = {0, 1, 0}, .depth = 1};
  car.refresh_probe_points();
  ASSERT_EQ(car.probe_points.size(), 7u);
  EXPECT_EQ(car.point_contacts, (std::vector<std::optional<kelv_sim::car::PointContact>>(7)));
  // The same size again: the entries are emptied all the same.
  car.point_contacts[6] = kelv_sim::car::PointContact{.normal = {0, 1, 0}, .depth = 2};
  car.refresh_probe_points();
  EXPECT_EQ(car.point_contacts, (std::vector<std::optional<kelv_sim::car::PointContact>>(7)));
  EXPECT_EQ(car.probe_points[4], (Vec3{0, 1.3f * 0.2f, 0.2f}));
  EXPECT_EQ(car.probe_points[5], (Vec3{0.2f, 1.3f * 0.2f, -0.2f}));
  EXPECT_EQ(car.probe_points[6], (Vec3{-0.2f, 1.3f * 0.2f, -0.2f}));
}

TEST(ContactsHitRule, LargerImpulseTakesHitLargerScrapeTakesHit2) {
  struct Case {
    const char* name;
    std::array<CarHit, 2> offered;
    float hit_impulse;
    float hit2_impulse;  // -1: none
  };
  const Case cases[] = {
      {"rising impulses", {hit(5, 1), hit(9, 0)}, 9, 5},
      {"second scrapes harder", {hit(9, 0), hit(5, 3)}, 9, 5},
      {"second neither", {hit(9, 2), hit(5, 0)}, 9, -1},
      {"equal impulse keeps", {hit(5, 0), hit(5, 0)}, 5, -1},
  };
  for (const Case& c : cases) {
    Car car = Car::create(test_params(), {}, 0, 1);
    for (const CarHit& h : c.offered) car.offer_hit(h);
    ASSERT_TRUE(car.hit) << c.name;
    EXPECT_EQ(car.hit->impulse, c.hit_impulse) << c.name;
    if (c.hit2_impulse < 0) {
      EXPECT_FALSE(car.hit2) << c.name;
    } else {
      ASSERT_TRUE(car.hit2) << c.name;
      EXPECT_EQ(car.hit2->impulse, c.hit2_impulse) << c.name;
    }
  }
}

// A world of one large face through the origin with outward normal n, of
// grid material 0 standing for materials[1].
World slope_world(Vec3 n) {
  n = kelv_sim::vec::normalize(n);
  const Vec3 a = std::fabs(n.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  const Vec3 u = kelv_sim::vec::normalize(kelv_sim::vec::cross(a, n));
  const Vec3 v = kelv_sim::vec::cross(n, u);
  const float r = 40;
  auto corner = [&](float su, float sv) {
    return kelv_sim::vec::to_array(u * (su * r) + v * (sv * r));
  };
  kelv_test::ColBuilder b({-64, -64, -64}, 0.25f, {32, 32, 32}, 1);
  b.add_polygon(std::array{corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)}, 0);
  World w = flat_world(8, 8);
  w.col = *kelv_data::col::Col::parse(b.build().bytes());
  w.slots = {1};
  return w;
}

struct Crossing {
  Car car;
  bool crossed;
};

// A car whose nearest probe point starts 0.2 m in front of the face and ends
// 0.2 m behind it, moving against the normal at 5 m/s.
Crossing cross_face(const World& w, Vec3 n) {
  n = kelv_sim::vec::normalize(n);
  Car car = Car::create(test_params(), {}, 0, 1);
  float nearest = std::numeric_limits<float>::max();
  for (const Vec3& p : car.probe_points) nearest = std::min(nearest, kelv_sim::vec::dot(n, p));
  car.pos = n * (0.2f - nearest);
  car.start_pose = kelv_sim::body::Pose{.position = car.pos, .rotation = car.rot};
  car.pos -= n * 0.4f;
  car.vel = car.rot.to_local(n * -5.0f);
  const bool crossed = car.collide_world(w, TICK);
  return {car, crossed};
}

TEST(ContactsCollideWorld, CrossingRecordsTheHitAndItsEvents) {
  struct Case {
    float ny;
    bool on_wall;
  };
  for (const Case& c : {Case{0.7f, true}, Case{0.9f, false}, Case{-0.8f, false}}) {
    const Vec3 n{std::sqrt(1 - c.ny * c.ny), c.ny, 0};
    const World w = slope_world(n);
    auto [car, crossed] = cross_face(w, n);
    ASSERT_TRUE(crossed) << c.ny;
    EXPECT_EQ(car.on_wall, c.on_wall) << c.ny;
    EXPECT_TRUE(car.touched_world);
    EXPECT_EQ(car.touch, 1u);
    ASSERT_TRUE(car.hit);
    EXPECT_EQ(car.hit->material, 1u);
    EXPECT_GT(car.hit->impulse, 0);
    EXPECT_NEAR(car.impact_speed, 5, 1e-3);
    const auto& pc = car.point_contacts[car.hit->corner];
    ASSERT_TRUE(pc);
    EXPECT_NEAR(pc->depth, 0.2f, 0.02f);
    EXPECT_NEAR(pc->normal.y, c.ny, 1e-5);
    // The impulse took away part of the closing speed.
    EXPECT_GT(kelv_sim::vec::dot(car.rot.to_world(car.vel), n), -4.5f);
  }
}

TEST(ContactsCollideWorld, NoCrossingChangesNothing) {
  const World w = flat_world(40, 40);
  Car car = Car::create(test_params(), Vec3{20, 3, 20}, 0, 1);
  car.start_pose.position = car.pos + Vec3{0, 0.1f, 0};
  EXPECT_FALSE(car.collide_world(w, TICK));
  EXPECT_FALSE(car.touch || car.hit || car.touched_world);
  for (const auto& pc : car.point_contacts) EXPECT_FALSE(pc);
}

// Every bit of what the contact passes write, floats by their bits (so NaNs
// and signed zeros compare too).
std::vector<uint32_t> contact_bits(const Car& c) {
  std::vector<uint32_t> out;
  auto f = [&](float v) { out.push_back(std::bit_cast<uint32_t>(v)); };
  auto v3 = [&](Vec3 v) { f(v.x), f(v.y), f(v.z); };
  auto hit = [&](const std::optional<CarHit>& h) {
    out.push_back(h.has_value());
    if (h)
      out.push_back(uint32_t(h->material)), out.push_back(uint32_t(h->corner)), f(h->impulse),
          f(h->scrape);
  };
  v3(c.pos);
  for (const Vec3& a : c.rot.axis) v3(a);
  v3(c.vel);
  v3(c.ang_vel);
  for (const auto& pc : c.point_contacts) {
    out.push_back(pc.has_value());
    if (pc) v3(pc->normal), f(pc->depth);
  }
  for (const auto& pc : c.contacts) v3(pc.normal), f(pc.depth);
  hit(c.hit);
  hit(c.hit2);
  out.push_back(c.touch ? uint32_t(*c.touch) : 0xffffffffu);
  f(c.impact_speed);
  out.push_back(c.touched_world + 2 * c.on_wall + 4 * c.upside_down);
  return out;
}

// The contact passes of one substep as the race runs them: through
// ProbeCasts, with the car moved by `shift` between its passes and the resting
// pass (as a car contact would move it). The ProbeCasts is made in storage
// that holds `fill` in every byte: its segments and answers are not cleared
// when it is made, so each must be written before it is read.
void fast_contacts(Car& car, const World& world, float h, Vec3 shift, unsigned char fill) {
  using kelv_sim::car::ProbeCasts;
  static_assert(std::is_trivially_destructible_v<ProbeCasts>);
  const kelv_sim::world::World::Caster caster = world.caster();
  alignas(ProbeCasts) unsigned char storage[sizeof(ProbeCasts)];
  std::memset(storage, fill, sizeof storage);
  ProbeCasts& casts = *::new (storage) ProbeCasts(caster);
  ASSERT_TRUE(casts.start(car.probe_points, car.start_pose));
  for (int pass = 0; pass < 3; ++pass)
    if (!car.collide_world(casts, h)) break;
  car.pos += shift;
  kelv_sim::body::Pose pose{.position = car.pos, .rotation = car.rot};
  const auto rest = kelv_sim::body::resting_pass(casts.at(car.pos, car.rot), car.vel, pose, h);
  car.pos = pose.position;
  car.rot = pose.rotation;
  if (rest && !car.touch) car.touch = *rest;
  car.finish_contacts();
}

// The same with the plain passes, which cast every segment each time.
void plain_contacts(Car& car, const World& world, float h, Vec3 shift) {
  for (int pass = 0; pass < 3; ++pass)
    if (!car.collide_world(world, h)) break;
  car.pos += shift;
  rest_and_finish(car, world, h);
}

TEST(ContactsProbeCasts, PassesAnswerBitForBitAsThePlainPasses) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Vec3 normal;        // the slope world's face (zero: the flat arena)
    Vec3 start;         // start_pose position (arena) or offset along the normal (slope)
    Vec3 move;          // from start_pose to the pose
    Vec3 shift;         // between the passes and the resting pass
    bool roof = false;  // seven probe points instead of four
    float tip = 0;      // the pose's axes 1 and 2 tipped towards each other by this much
  };
  const Case cases[] = {
      {"wall slope", {0.71f, 0.7f, 0}, {0.2f, 0, 0}, {-0.4f, 0, 0}, {}},
      {"steep slope, roof points", {0.44f, 0.9f, 0}, {0.2f, 0, 0}, {-0.4f, 0, 0}, {}, true},
      {"ceiling", {0.6f, -0.8f, 0}, {0.2f, 0, 0}, {-0.4f, 0, 0}, {}},
      {"two faces cross", {}, {20, 0.1f, 39.9f}, {0, -0.5f, 0.6f}, {}, true},
      {"in the air", {}, {20, 3, 20}, {0.1f, -0.2f, 0.3f}, {}},
      {"not moving", {}, {20, 0.2f, 20}, {}, {}},
      {"not moving, below the floor", {}, {20, -0.1f, 20}, {}, {}},
      {"nudged into the floor after the passes", {}, {20, 0.6f, 20}, {}, {0, -1.2f, 0}, true},
      {"nudged off the floor after the passes", {}, {20, 0.3f, 20}, {0, -0.8f, 0}, {0, 0.6f, 0}},
      {"negative zeros", {}, {-0.0f, 0.3f, -0.0f}, {-0.0f, -0.8f, -0.0f}, {-0.0f, 0, -0.0f}},
      {"negative zeros, not moving", {}, {-0.0f, 0.3f, -0.0f}, {-0.0f, 0, -0.0f}, {}},
      // Other axes, points rounded to where they were: as a car at rest.
      {"tipped by a hair, not moving", {}, {20, 0.2f, 20}, {}, {}, false, 1e-8f},
      {"tipped by a hair, below the floor", {}, {20, -0.1f, 20}, {}, {}, true, 1e-8f},
      {"tipped nose down into the floor", {}, {20, 0.1f, 20}, {}, {}, false, 0.4f},
      {"not a number", {}, {20, nan, 20}, {0, -0.4f, 0}, {}},
      {"not a number after the passes", {}, {20, 0.3f, 20}, {0, -0.4f, 0}, {nan, 0, 0}},
      {"infinite", {}, {inf, 0.3f, 20}, {0, -0.4f, 0}, {}},
      {"infinite, not moving", {}, {inf, 0.3f, 20}, {}, {}},
      {"infinite below the floor, not moving", {}, {20, -0.1f, -inf}, {}, {}, true},
      {"huge", {}, {3e38f, 3e38f, -3e38f}, {1e38f, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    const bool slope = c.normal != Vec3{};
    const World w = slope ? slope_world(c.normal) : flat_world(40, 40);
    Car car = Car::create(test_params(), {}, 0, 1);
    if (!c.roof) {
      car.wheel_down = {true, true, true, true};
      car.refresh_probe_points();
    }
    Vec3 start = c.start;
    if (slope) {
      const Vec3 n = kelv_sim::vec::normalize(c.normal);
      float nearest = std::numeric_limits<float>::max();
      for (const Vec3& p : car.probe_points) nearest = std::min(nearest, kelv_sim::vec::dot(n, p));
      start = n * (c.start.x - nearest);
      car.vel = car.rot.to_local(n * -5.0f);
    } else {
      car.vel = {0.5f, -3, 4};
    }
    car.start_pose = kelv_sim::body::Pose{.position = start, .rotation = car.rot};
    car.pos = start + (slope ? kelv_sim::vec::normalize(c.normal) * c.move.x : c.move);
    car.rot.axis[1].z = c.tip;
    car.rot.axis[2].y = -c.tip;
    car.ang_vel = {0.1f, 0.2f, -0.3f};
    Car plain = car;
    plain_contacts(plain, w, TICK, c.shift);
    // Storage of zeros, of NaNs with every flag set, and of large numbers.
    for (const unsigned char fill : {0x00, 0xFF, 0x4F}) {
      Car fast = car;
      fast_contacts(fast, w, TICK, c.shift, fill);
      EXPECT_EQ(contact_bits(fast), contact_bits(plain)) << c.name << " fill " << int(fill);
    }
  }
}

TEST(ContactsFinish, CollectsContactsSquaresRotationAndFlags) {
  struct Case {
    bool roof_down;
    bool touched;
    bool upside_down;
  };
  for (const Case& c :
       {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    Car car = Car::create(test_params(), {}, 0, 1);
    if (c.roof_down) car.start_pose.rotation.axis[1] = {0, -1, 0};
    if (c.touched) car.touch = 3;
    car.point_contacts[1] = kelv_sim::car::PointContact{.normal = {0, 1, 0}, .depth = 0.1f};
    car.point_contacts[5] = kelv_sim::car::PointContact{.normal = {1, 0, 0}, .depth = 0};
    car.rot.axis[0] = {1.01f, 0.02f, 0};
    car.rot.axis[1] = {0.01f, 0.98f, 0.03f};
    car.finish_contacts();
    EXPECT_EQ(car.upside_down, c.upside_down);
    EXPECT_EQ(car.touch_prev, car.touch);
    ASSERT_EQ(car.contacts.size(), 2u);
    EXPECT_EQ(car.contacts[1].normal, (Vec3{1, 0, 0}));
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(kelv_sim::vec::length(car.rot.axis[i]), 1, 1e-6);
      EXPECT_NEAR(kelv_sim::vec::dot(car.rot.axis[i], car.rot.axis[(i + 1) % 3]), 0, 1e-6);
    }
    EXPECT_EQ(car.rot.axis[2], (Vec3{0, 0, 1}));  // forward leads
  }
}

TEST(ContactsFinish, SquaresTheRotationBitForBitAsTheAxisFormulas) {
  // forward = normalize(axis 2), right = normalize(cross(axis 1, forward)),
  // up = cross(forward, right), with every NaN as one pattern (its sign and
  // payload follow the operand order the compiler picks).
  auto bits = [](const Mat3& m) {
    std::array<uint32_t, 9> out{};
    for (int i = 0; i < 9; ++i) {
      const float v = m.axis[i / 3][i % 3];
      out[i] = std::isnan(v) ? 0x7FC00000u : std::bit_cast<uint32_t>(v);
    }
    return out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float tiny = std::numeric_limits<float>::denorm_min();
  struct Case {
    const char* name;
    Vec3 up, forward;
  };
  const Case cases[] = {
      {"square already", {0, 1, 0}, {0, 0, 1}},
      {"skewed", {0.01f, 0.98f, 0.03f}, {0.02f, -0.1f, 1.03f}},
      {"negative zeros", {-0.0f, 1, -0.0f}, {-0.0f, -0.0f, -1}},
      {"up along forward", {0, 0, 2}, {0, 0, 1}},
      {"zero forward", {0, 1, 0}, {0, 0, 0}},
      {"subnormal forward", {0, 1, 0}, {tiny, 0, tiny}},
      {"huge", {3e38f, 1, 0}, {0, 3e38f, 3e38f}},
      {"infinite", {0, inf, 0}, {0, 0, 1}},
      {"not a number", {0, 1, nan}, {0.3f, 0, 0.9f}},
  };
  for (const Case& c : cases) {
    Car car = Car::create(test_params(), {}, 0, 1);
    car.rot.axis = {Vec3{5, 6, 7}, c.up, c.forward};  // the old right is never read
    const Vec3 forward = kelv_sim::vec::normalize(c.forward);
    const Vec3 right = kelv_sim::vec::normalize(kelv_sim::vec::cross(c.up, forward));
    Mat3 want;
    want.axis = {right, kelv_sim::vec::cross(forward, right), forward};
    car.finish_contacts();
    EXPECT_EQ(bits(car.rot), bits(want)) << c.name;
  }
}

TEST(ContactsMerge, FoldsAnEarlierWorldStepsEvents) {
  Car car = Car::create(test_params(), {}, 0, 1);
  car.impact_speed = 2;
  car.bump = kelv_sim::car::Bump{.strength = 1, .id = 4};
  car.offer_hit(hit(5, 0));
  car.touched_world = true;

  CarEvents e;
  e.hit = hit(9, 0);
  e.hit2 = hit(1, 4);
  e.touch = 6;
  e.bump = kelv_sim::car::Bump{.strength = 2, .id = 0};
  e.impact_speed = 3;
  e.on_wall = true;
  car.merge_events(e);
  EXPECT_EQ(car.impact_speed, 3);
  EXPECT_EQ(car.bump->strength, 2);
  EXPECT_EQ(car.hit->impulse, 9);
  EXPECT_EQ(car.hit2->impulse, 1);  // its scrape 4 beats the displaced hit's 0
  EXPECT_EQ(car.touch, 6u);
  EXPECT_TRUE(car.touched_world && car.on_wall);

  // What the car already holds wins ties and keeps a NaN speed out.
  CarEvents weak;
  weak.impact_speed = std::numeric_limits<float>::quiet_NaN();
  weak.bump = kelv_sim::car::Bump{.strength = 2, .id = 7};
  weak.touch = 1;
  car.merge_events(weak);
  EXPECT_EQ(car.impact_speed, 3);
  EXPECT_EQ(car.bump->id, 0);
  EXPECT_EQ(car.touch, 6u);
}

TEST(ContactsOnTrack, CarDrivenIntoAWallStopsThere) {
  // A 40 x 40 arena: the car drives at the far wall (z = 40) and stays inside.
  const World w = flat_world(40, 40);
  const CarParams p = test_params();
  Car car = Car::create(p, Vec3{20, -p.rest_height(GRAVITY), 20}, 0, 1);
  bool walled = false;
  uint64_t material = 0;
  for (int i = 0; i < 300; ++i) {
    tick(car, CarInput{.throttle = 1}, w);
    if (car.hit) {
      walled = true;
      material = car.hit->material;
    }
  }
  EXPECT_TRUE(walled);
  EXPECT_EQ(material, 1u);  // the wall's material
  for (const Vec3& pt : car.probe_points) EXPECT_LT(car.pos.z + car.rot.to_world(pt).z, 40.1f);
}

}  // namespace
