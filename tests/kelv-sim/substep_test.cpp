// The car substep on a flat synthetic track: resting, driving, shifting,
// braking, steering, and the rules of the gearbox and of a car in the air.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "kelv-tune/registry.hpp"
#include "substep_fixture.hpp"

namespace kelv_sim_test {
// Allocations of the test program so far (substep_alloc.cpp).
long allocation_count();
}  // namespace kelv_sim_test

namespace {

using namespace kelv_sim_test;
using kelv_sim::car::SubstepReport;

// A car on the ground of a 40 m wide, 3 km long straight, facing +z.
struct Substep : ::testing::Test {
  World world = flat_world(40, 3000);
  CarParams params = test_params();
  Car car = Car::create(params, Vec3{20, -params.rest_height(GRAVITY), 20}, 0, 1);

  void run(const CarInput& in, float seconds) {
    for (int i = 0; i < int(std::lround(seconds / TICK)); ++i) tick(car, in, world);
  }
  // Settles the car on its springs.
  void settle() { run(CarInput{.hold = 1}, 2); }
};

TEST_F(Substep, DroppedCarSettlesAtRestHeightAndStaysStill) {
  car.pos.y += 0.4f;  // dropped from 40 cm above its resting place
  run(CarInput{}, 6);
  const float rest_y = -params.rest_height(GRAVITY);
  EXPECT_NEAR(car.pos.y, rest_y, 0.005f);
  EXPECT_NEAR(car.rot.axis[1].y, 1, 1e-4);
  for (bool down : car.wheel_down) EXPECT_TRUE(down);
  EXPECT_FALSE(car.touch);  // the hull never reaches the ground

  const Vec3 at = car.pos;
  for (int i = 0; i < 120; ++i) {
    const SubstepReport r = tick(car, CarInput{}, world);
    EXPECT_EQ(r.wheels_down, 4u);
    EXPECT_LT(std::fabs(car.vel.z), 0.05f);
  }
  EXPECT_LT(kelv_sim::vec::length(car.pos - at), 0.01f);  // two seconds later
}

TEST_F(Substep, FullThrottleAcceleratesThroughTheGears) {
  settle();
  std::vector<uint64_t> gears;
  float speed = 0;
  for (int i = 0; i < 60 * 30; ++i) {
    const SubstepReport r = tick(car, CarInput{.throttle = 1}, world);
    if (gears.empty() || gears.back() != r.gear) gears.push_back(r.gear);
    if (i % 60 == 59) {
      if (i < 60 * 10) {
        EXPECT_GT(r.speed_kmh, speed) << "second " << i / 60;
      }
      speed = r.speed_kmh;
    }
  }
  EXPECT_EQ(gears, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_GT(speed, 150);
  EXPECT_NEAR(car.pos.x, 20, 0.5f);  // straight ahead
  EXPECT_NEAR(car.rot.axis[2].z, 1, 1e-3);
}

TEST_F(Substep, BrakingStopsTheCar) {
  settle();
  run(CarInput{.throttle = 1}, 8);
  float v = car.vel.z;
  ASSERT_GT(v, 25);
  int ticks = 0;
  while (car.vel.z > 0 && ticks < 600) {
    const SubstepReport r = tick(car, CarInput{.brake = 1}, world);
    EXPECT_LE(car.vel.z, v);
    EXPECT_TRUE(car.locked);
    v = car.vel.z;
    (void)r;
    ++ticks;
  }
  EXPECT_LT(ticks, 8 * 60);
  run(CarInput{.brake = 1}, 1);
  EXPECT_EQ(car.vel.z, 0);
  EXPECT_EQ(car.gear, 1u);  // a hard brake in a forward gear does not select reverse
}

TEST_F(Substep, SteeringTurnsTheCar) {
  settle();
  run(CarInput{.throttle = 1}, 3);
  for (float steer : {1.0f, -1.0f}) {
    Car c = car;
    for (int i = 0; i < 60; ++i) tick(c, CarInput{.throttle = 0.3f, .steer = steer}, world);
    // Positive steering turns right: the forward axis swings towards +x.
    EXPECT_GT(c.rot.axis[2].x * steer, 0.1f) << steer;
    EXPECT_GT(c.ang_vel.y * steer, 0) << steer;
    EXPECT_GT(c.steer_smooth * steer, 0.99f);
  }
}

TEST_F(Substep, HoldStopsTheCarWithinOneSubstep) {
  settle();
  car.vel = {1, 0, 5};
  tick(car, CarInput{.throttle = 1, .hold = 1}, world);
  EXPECT_EQ(car.vel.x, 0);
  EXPECT_EQ(car.vel.z, 0);
}

TEST_F(Substep, AutomaticGearbox) {
  settle();
  struct Case {
    const char* name;
    uint64_t gear;
    float vz;
    CarInput in;
    uint64_t want;
  };
  const Case cases[] = {
      {"reverse rolling forward", 0, 2.5f, {}, 1},
      {"standing, light brake", 1, 0, {.brake = 0.5f}, 0},
      {"standing, hard brake keeps the gear", 1, 0, {.brake = 1}, 1},
      {"standing in reverse, throttle", 0, 0, {.throttle = 0.5f}, 1},
      {"rolling back, brake", 1, -3, {.brake = 0.2f}, 0},
  };
  for (const Case& c : cases) {
    Car k = car;
    k.gear = c.gear;
    k.vel = {0, 0, c.vz};
    k.substep(TICK, c.in, world);
    EXPECT_EQ(k.gear, c.want) << c.name;
  }
}

TEST_F(Substep, ReverseDrivesBackwardsOnTheBrakePedal) {
  settle();
  run(CarInput{.brake = 0.5f}, 3);
  EXPECT_EQ(car.gear, 0u);
  EXPECT_LT(car.vel.z, -2);
}

TEST_F(Substep, ManualShiftDownToReverseOnlyWhenSlow) {
  settle();
  car.manual = true;
  for (float vz : {3.0f, 6.0f}) {
    Car k = car;
    k.gear = 1;
    k.vel.z = vz;
    k.substep(TICK, CarInput{.gear_down = 1}, world);
    EXPECT_EQ(k.gear, 1u);  // pressed: nothing yet
    EXPECT_TRUE(k.shift_down_held);
    k.vel.z = vz;
    k.substep(TICK, CarInput{}, world);  // released
    EXPECT_EQ(k.gear, vz < 5 ? 0u : 1u) << vz;
    EXPECT_FALSE(k.shift_down_held);
  }
  Car k = car;
  k.gear = 4;
  k.substep(TICK, CarInput{.gear_up = 1}, world);
  EXPECT_TRUE(k.free_rev);
  k.substep(TICK, CarInput{}, world);
  EXPECT_EQ(k.gear, 5u);
  k.substep(TICK, CarInput{.gear_up = 1}, world);
  k.substep(TICK, CarInput{}, world);
  EXPECT_EQ(k.gear, 5u);  // no gear above the last
}

TEST_F(Substep, HandbrakeSlides) {
  settle();
  const SubstepReport r = car.substep(TICK, CarInput{.handbrake = 1}, world);
  EXPECT_TRUE(r.sliding);
  EXPECT_EQ(car.slide, 0);
}

TEST_F(Substep, WheelWithGroundAboveItsHubIsNotDown) {
  car.pos.y = -0.1f;  // hubs 10 cm below the ground
  car.start_pose.position = car.pos;
  car.substep(TICK, CarInput{.hold = 1}, world);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(car.wheel_down[i]);
    EXPECT_EQ(car.wheel_ext[i], 0.5f);
  }
  EXPECT_EQ(car.probe_points.size(), 7u);  // roof points while the wheels are up
}

// A wheel's ground and contact point come from the last inner step of the
// substep that pressed it on the ground or found none under it; a step whose
// ray meets the ground above the hub decides nothing.
TEST_F(Substep, WheelContactComesFromTheLastStepThatDecidedIt) {
  const kelv_sim::car::WheelContact before{.point = Vec3{1, 2, 3}, .normal_y = 0.5f};
  struct Case {
    const char* what;
    float hub_y;  // the hubs' height over the ground at the start
    Vec3 vel;     // car frame (here the world's axes)
    bool contact_from_first_step;
  };
  const Case cases[] = {
      // Pressed in the first step (hubs 5 cm up), then sunk below the hubs by
      // 17 cm a step while moving 17 cm forward a step.
      {"pressed, then sunk past the hubs", 0.05f, Vec3{0, -30, 30}, true},
      // The ground above the hubs in every step: the contacts stay as they were.
      {"never pressed nor lost", -0.1f, Vec3{0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    Car k = car;
    k.pos.y = c.hub_y;
    k.start_pose.position = k.pos;
    k.vel = k.prev_vel = c.vel;
    k.wheel_contacts.fill(before);
    k.wheel_ground.fill(1);
    const Vec3 start = k.pos;
    k.substep(TICK, CarInput{.hold = 1}, world);
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(std::string(c.what) + ", wheel " + std::to_string(i));
      EXPECT_FALSE(k.wheel_down[i]);
      ASSERT_TRUE(k.wheel_contacts[i].has_value());
      ASSERT_TRUE(k.wheel_ground[i].has_value());
      if (!c.contact_from_first_step) {
        EXPECT_EQ(*k.wheel_contacts[i], before);
        EXPECT_EQ(*k.wheel_ground[i], 1u);
        continue;
      }
      const Vec3 hub = start + params.wheels[i];
      EXPECT_EQ(*k.wheel_ground[i], 0u);  // the road
      EXPECT_NEAR(k.wheel_contacts[i]->point.x, hub.x, 1e-4);
      EXPECT_NEAR(k.wheel_contacts[i]->point.y, 0, 1e-4);
      EXPECT_NEAR(k.wheel_contacts[i]->point.z, hub.z, 1e-4);  // not a later step's 17 cm on
      EXPECT_EQ(k.wheel_contacts[i]->normal_y, 1);
    }
  }
}

TEST_F(Substep, EngineForceThatIsNotANumberIsZero) {
  car.params.gears[1] = 0;  // a gear without speed: 0/0 in the engine curve
  const auto [f, rpm] = car.curve(false, 0, 1, 1, car.params.acc_force, TICK);
  EXPECT_EQ(f, 0);
  (void)rpm;
}

// The frame of Rx(a.x) Ry(a.y) Rz(a.z) applied to `from`'s axes: new axis i
// is column i of the product, in from's axes.
kelv_sim::vec::Mat3 turned_xyz(const kelv_sim::vec::Mat3& from, Vec3 a) {
  using M = std::array<std::array<double, 3>, 3>;
  auto mul = [](const M& p, const M& q) {
    M r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r[i][j] += p[i][k] * q[k][j];
    return r;
  };
  const double sx = std::sin(a.x), cx = std::cos(a.x), sy = std::sin(a.y), cy = std::cos(a.y),
               sz = std::sin(a.z), cz = std::cos(a.z);
  const M rx{{{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}}};
  const M ry{{{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}}};
  const M rz{{{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}}};
  const M t = mul(mul(rx, ry), rz);
  kelv_sim::vec::Mat3 out;
  for (int i = 0; i < 3; ++i)
    out.axis[i] = from.to_world(Vec3{float(t[0][i]), float(t[1][i]), float(t[2][i])});
  return out;
}

// advance_pose turns the car about its own x, then y, then z axis and moves
// it along its turned axes; the fields stored next to the pose keep their
// bits, and a move without turn keeps the axes exactly.
TEST_F(Substep, AdvancePoseTurnsThenMovesOnlyThePose) {
  struct Case {
    const char* what;
    Vec3 angles, d;
  };
  const Case cases[] = {
      {"no turn", {0, 0, 0}, {0.5f, -0.25f, 2}},
      {"yaw only", {0, 0.3f, 0}, {0, 0, 1.5f}},
      {"every angle tiny", {1e-5f, -2e-5f, 3e-5f}, {0.1f, 0.2f, 0.3f}},
      {"level: tiny pitch and roll", {1e-5f, -0.02f, -2e-5f}, {0.1f, 0, 0.3f}},
      {"tiny pitch, large roll", {1e-5f, 0.01f, 0.4f}, {1, 2, 3}},
      {"every angle large", {0.3f, -0.2f, 0.5f}, {-1, 0.5f, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Car k = car;
    k.rot = turned_xyz(kelv_sim::vec::Mat3{}, Vec3{0.2f, 0.7f, -0.1f});  // tilted and yawed
    k.vel = Vec3{1.5f, -2.5f, 30};
    k.ang_vel = Vec3{0.25f, -0.5f, 0.75f};
    k.wheel_down = {true, false, true, false};
    const Car before = k;
    const kelv_sim::vec::Mat3 want = turned_xyz(k.rot, c.angles);
    k.advance_pose(_mm_setr_ps(c.angles.x, c.angles.y, c.angles.z, 0),
                   _mm_setr_ps(c.d.x, c.d.y, c.d.z, 0));
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(k.rot.axis[i].x, want.axis[i].x, 1e-6);
      EXPECT_NEAR(k.rot.axis[i].y, want.axis[i].y, 1e-6);
      EXPECT_NEAR(k.rot.axis[i].z, want.axis[i].z, 1e-6);
    }
    if (c.angles == Vec3{0, 0, 0}) {
      EXPECT_EQ(k.rot, before.rot);
    }
    const Vec3 at = before.pos + k.rot.to_world(c.d);
    EXPECT_NEAR(k.pos.x, at.x, 1e-5);
    EXPECT_NEAR(k.pos.y, at.y, 1e-5);
    EXPECT_NEAR(k.pos.z, at.z, 1e-5);
    EXPECT_EQ(k.vel, before.vel);
    EXPECT_EQ(k.ang_vel, before.ang_vel);
    EXPECT_EQ(k.wheel_down, before.wheel_down);
  }
}

// A car high above the track, rolled by `deg` about its forward axis.
Car airborne(const CarParams& p, float deg) {
  Car c = Car::create(p, Vec3{20, 8, 20}, 0, 1);
  const float a = deg * std::numbers::pi_v<float> / 180;
  c.rot.axis[0] = {std::cos(a), std::sin(a), 0};
  c.rot.axis[1] = {-std::sin(a), std::cos(a), 0};
  c.start_pose.rotation = c.rot;
  return c;
}

// An airborne car after `steps` substeps, with the levelling on or off.
Car fly(const CarParams& p, const World& world, float deg, int steps, bool level) {
  namespace tune = kelv_tune::tune;
  using kelv_sim::car::AIR_LEVEL;
  using kelv_sim::car::AIR_TILT_DAMP;
  const float keep_level = tune::load_f32(AIR_LEVEL), keep_damp = tune::load_f32(AIR_TILT_DAMP);
  if (!level) {
    tune::store_f32(AIR_LEVEL, 0);
    tune::store_f32(AIR_TILT_DAMP, 1);
  }
  Car c = airborne(p, deg);
  for (int i = 0; i < steps; ++i) c.substep(TICK, CarInput{}, world);
  tune::store_f32(AIR_LEVEL, keep_level);
  tune::store_f32(AIR_TILT_DAMP, keep_damp);
  return c;
}

TEST_F(Substep, AirborneCarLevelsOnlyWhenTiltedFar) {
  // 20° is within AIR_LEVEL_FROM: the levelling changes nothing.
  EXPECT_EQ(fly(params, world, 20, 1, true).ang_vel, fly(params, world, 20, 1, false).ang_vel);
  // 50°, rolled with its up axis towards -x: the levelling rolls it back.
  const Car levelled = fly(params, world, 50, 1, true);
  const Car free = fly(params, world, 50, 1, false);
  EXPECT_LT(levelled.ang_vel.z, free.ang_vel.z);
  EXPECT_GT(fly(params, world, 50, 10, true).rot.axis[1].y,
            fly(params, world, 50, 10, false).rot.axis[1].y);
}

TEST_F(Substep, DrivingAllocatesNothingAndRepeatsExactly) {
  settle();
  Car a = car, b = car;
  for (int i = 0; i < 300; ++i) {
    const CarInput in{.throttle = 1, .steer = std::sin(float(i) * 0.05f)};
    tick(a, in, world);
    tick(b, in, world);
  }
  EXPECT_EQ(a.pos, b.pos);
  EXPECT_EQ(a.rot, b.rot);
  EXPECT_EQ(a.vel, b.vel);
  // A warmed-up car (it has held seven probe points and its contacts) drives,
  // lifts wheels and lands without one allocation.
  Car up = airborne(params, 60);
  up.contacts.reserve(8);
  const long before = allocation_count();
  for (int i = 0; i < 120; ++i) tick(a, CarInput{.throttle = 1, .steer = 1}, world);
  for (int i = 0; i < 60; ++i) tick(up, CarInput{}, world);
  EXPECT_EQ(allocation_count(), before);
}

}  // namespace

namespace {

// The tunables of the substep, the car contacts and the props are registered
// under their module keys with their defaults and documented ranges.
TEST(SubstepTunables, RegisteredWithDefaults) {
  namespace tune = kelv_tune::tune;
  const std::pair<const char*, double> want[] = {
      {"kelv_sim::car::FULL_STEER_SPEED", 4},          {"kelv_sim::car::PITCH_MAX", 8000},
      {"kelv_sim::car::BUMP_WRAP", double(804.2477f)}, {"kelv_sim::car::DOWNFORCE", double(-0.05f)},
      {"kelv_sim::car::AIR_LEVEL_FROM", 30},           {"kelv_sim::car::SPIN_T3", 330},
      {"kelv_sim::car::SPIN_CURVE_CAP", 20},           {"kelv_sim::body::SEPARATION", double(1.2f)},
      {"kelv_sim::body::BUMP_RESTITUTION", 2},         {"kelv_sim::body::BUMP_SPIN", double(0.1f)},
      {"kelv_sim::props::MASS_PER_POLYGON_SIZE", 100},
  };
  for (const auto& [key, value] : want) {
    const tune::Tunable* found = nullptr;
    for (const tune::Tunable& t : kelv_tune::TUNABLES)
      if (std::string(t.info().module_path) + "::" + std::string(t.info().name) == key) found = &t;
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found->default_value(), value) << key;
    EXPECT_TRUE(tune::doc_range(found->info().doc)) << key;
  }
}

}  // namespace
