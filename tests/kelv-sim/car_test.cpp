// Car parameters from synthetic car sheets, the car state's construction and
// queries, and the pedal and steering shaping.
#include "kelv-sim/car.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include <fmt/format.h>

#include "support/tbl_writer.hpp"

namespace car = kelv_sim::car;
namespace tune = kelv_tune::tune;
using car::Car;
using car::CarHit;
using car::CarLevels;
using car::CarParams;
using kelv_data::Sheet;
using kelv_sim::vec::Vec3;

namespace {

// The text goes through the real parser, so these tests also rest on how Sheet splits lines and
// looks up keys.
Sheet sheet(std::string_view text) {
  return Sheet::parse(kelv_test::text_bytes(text));
}

// A complete car sheet; `extra` lines come first (a repeated key's first line wins).
std::string car_text(std::string_view extra = "",
                     std::initializer_list<std::string_view> drop = {}) {
  // Every line, the last one included, must end in a newline. Without it find returns npos, end
  // wraps round to 0 and the loop below starts again from the top without end.
  std::string lines =
      "CarName  Red   Arrow\n"
      "Gears 5\n"
      "PhyGearRatio 40 60 90 120 150 180\n"
      "PhyCornerFL -0.9 0.2 2.1\n"
      "PhyCornerFR 0.9 0.3 2.1\n"
      "PhyCornerBR 0.9 0.2 -1.9\n"
      "PhyCornerBL -0.9 0.25 -1.9\n"
      "PhyWeight 1000\n"
      "PhyMinRPM 900\n"
      "PhyMaxRPM 7000\n"
      "PhyAccForce 6000\n"
      "PhyBrakeForce 9000\n"
      "PhyTurnForce 3000\n"
      "PhyCenterMass 0 0.4 0.1\n"
      "PhyWheelFL -0.8 0 1.4\n"
      "PhyWheelFR 0.8 0 1.4\n"
      "PhyWheelBR 0.8 0 -1.3\n"
      "PhyWheelBL -0.8 0 -1.3\n"
      "PhySpringLength 0.3\n"
      "PhySpringStrength 50000\n";
  // The extra lines are copied before the filter runs, so drop removes only the default lines. A
  // test can therefore drop a key here and still supply its own line for it.
  std::string out(extra);
  size_t at = 0;
  while (at < lines.size()) {
    const size_t end = lines.find('\n', at) + 1;
    const std::string line = lines.substr(at, end - at);
    bool keep = true;
    // A key matches only at the start of a line and with the space after it, so a key that merely
    // begins with the dropped name stays.
    for (std::string_view k : drop) keep = keep && line.rfind(std::string(k) + " ", 0) != 0;
    if (keep) out += line;
    at = end;
  }
  return out;
}

// Only for sheets that must parse, since the result is dereferenced whatever the check says. Tests
// of bad sheets call load themselves and look at error().
CarParams params(std::string_view extra = "") {
  auto p = CarParams::load(sheet(car_text(extra)));
  EXPECT_TRUE(p) << p.error();
  return *p;
}

}  // namespace

// A level is the first word after the key, taken only if it is a whole number and then held to
// 0..10: 12 becomes 10 and -3 becomes 0. A missing word, abc or 7.5 leaves the default 5. The key
// matches in either case, and words after the number are ignored.
TEST(CarLevels, ParseClampsAndDefaults) {
  struct Case {
    const char* text;
    CarLevels want;
  };
  const Case cases[] = {
      {"", {5, 5, 5}},
      {"SpeedLevel 3\nAccLevel 8\nGripLevel 12\n", {3, 8, 10}},
      {"gripLEVEL -3\n", {5, 5, 0}},
      {"GripLevel abc\nSpeedLevel 7.5\nAccLevel\n", {5, 5, 5}},
      {"SpeedLevel +7 ignored\nAccLevel 0\n", {7, 0, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(CarLevels::parse(sheet(c.text)), c.want) << c.text;
}

TEST(CarParams, DefaultLevels) {
  const CarParams p = params();
  EXPECT_EQ(p.name, "Red Arrow");
  ASSERT_EQ(p.gears.size(), 6u);
  EXPECT_EQ(p.gears[0], 40.0f);  // reverse unscaled
  // The sheet names no levels, so speed level 5 applies. Its factor 1.05 lies halfway between the
  // 0.8 and 1.3 that LevelExtremes expects at levels 0 and 10: first gear becomes 60 × 1.05 = 63.
  for (int g = 1; g < 6; ++g)
    EXPECT_EQ(p.gears[g], (std::array{40.f, 60.f, 90.f, 120.f, 150.f, 180.f}[g] * 1.05f));
  EXPECT_EQ(p.acc_force, 6000.0f);
  EXPECT_EQ(p.weight, 1000.0f);
  EXPECT_EQ(p.min_rpm, 900.0f);
  EXPECT_EQ(p.max_rpm, 7000.0f);
  EXPECT_EQ(p.brake_force, 9000.0f);
  EXPECT_EQ(p.turn_force, 3000.0f);
  EXPECT_EQ(p.spring_length, 0.3f);
  EXPECT_EQ(p.spring_strength, 50000.0f);
  EXPECT_EQ(p.center_mass, (Vec3{0, 0.4f, 0.1f}));
  EXPECT_EQ(p.wheels[2], (Vec3{0.8f, 0, -1.3f}));
  EXPECT_EQ(p.corners[3], (Vec3{-0.9f, 0.25f, -1.9f}));
  // The sheet text has no line for the damper, size or feel, so these three are the values a
  // freshly parsed car starts with.
  EXPECT_EQ(p.damper, 65000.0f);
  EXPECT_EQ(p.size, 1.0f);
  EXPECT_EQ(p.feel, 1.0f);
  // Grip halfway between each MIN and MAX.
  EXPECT_FLOAT_EQ(p.grip[0], 1.025f);
  EXPECT_FLOAT_EQ(p.grip[1], 1.025f);
  EXPECT_FLOAT_EQ(p.grip[2], 1.025f);
  EXPECT_FLOAT_EQ(p.grip[3], 1.025f);
  // Hull: x -0.9..0.9, y 0.2..(0.3 + 1), z -1.9..2.1.
  const kelv_sim::vec::Plane want[6] = {{{1, 0, 0}, -0.9f}, {{-1, 0, 0}, -0.9f},
                                        {{0, 1, 0}, -1.3f}, {{0, -1, 0}, 0.2f},
                                        {{0, 0, 1}, -2.1f}, {{0, 0, -1}, -1.9f}};
  // A point p is inside when n·p + d is at most 0 for each plane, so d is minus the extent along
  // the normal. The bottom at y = 0.2 lies above the origin and so has a positive d: -0.2 + 0.2 =
  // 0 on the plane itself.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p.hull_planes[i], want[i]) << i;
}

// Here parse gets the levels from the caller, in the order speed, acceleration, grip, while load
// reads them from the sheet.
TEST(CarParams, LevelExtremes) {
  const auto low = CarParams::parse(sheet(car_text()), {0, 0, 0});
  const auto high = CarParams::parse(sheet(car_text()), {10, 10, 10});
  ASSERT_TRUE(low && high);
  EXPECT_EQ(low->gears[0], 40.0f);
  EXPECT_FLOAT_EQ(low->gears[1], 60.0f * 0.8f);
  EXPECT_FLOAT_EQ(high->gears[5], 180.0f * 1.3f);
  EXPECT_EQ(low->acc_force, 6000.0f - 1250.0f);
  EXPECT_EQ(high->acc_force, 6000.0f + 1250.0f);
  // The first two grip factors grow with the level and the last two shrink, so a change to the
  // interpolation must keep each entry's own direction.
  EXPECT_EQ(low->grip, (std::array{0.75f, 0.75f, 1.3f, 1.1f}));
  EXPECT_FLOAT_EQ(high->grip[0], 1.3f);
  EXPECT_FLOAT_EQ(high->grip[2], 0.75f);
  EXPECT_FLOAT_EQ(high->grip[3], 0.95f);
  // The sheet's own levels are used by load.
  const CarParams fast = params("SpeedLevel 10\n");
  EXPECT_FLOAT_EQ(fast.gears[1], 60.0f * 1.3f);
}

// The list needs Gears + 1 numbers, reverse first. Surplus numbers are cut off and words that are
// not numbers are skipped before counting: 20 abc 60 90 120 150 180 still yields the six that
// Gears 5 needs. The largest 64-bit count must fail like any short list, although adding 1 to it
// would overflow.
TEST(CarParams, GearList) {
  struct Case {
    std::string extra;
    std::vector<float> want;  // empty: the parse fails
  };
  const Case cases[] = {
      {"Gears 4\nPhyGearRatio 10 20 30 40 50 60 70\n", {10, 20, 30, 40, 50}},
      {"Gears 4\nPhyGearRatio 10 20 30 40\n", {}},
      {"Gears 5\nPhyGearRatio 20 abc 60 90 120 150 180\n", {20, 60, 90, 120, 150, 180}},
      {"Gears x\nPhyGearRatio 20 60 90 120 150 180\n", {20, 60, 90, 120, 150, 180}},
      {"Gears 0\nPhyGearRatio 15\n", {15}},
      {"Gears -1\nPhyGearRatio 15\n", {}},
      {"Gears 9223372036854775807\nPhyGearRatio 15\n", {}},
      {"Gears 1\n", {}},  // no ratio line at all
  };
  for (const Case& c : cases) {
    // Both default lines are dropped so that the case's own lines stand alone. Otherwise the case
    // without a ratio line would pick up the default ratios and parse.
    const auto p = CarParams::load(sheet(car_text(c.extra, {"Gears", "PhyGearRatio"})));
    if (c.want.empty()) {
      ASSERT_FALSE(p) << c.extra;
      EXPECT_EQ(p.error(), "car file: PhyGearRatio shorter than Gears+1");
      continue;
    }
    ASSERT_TRUE(p) << c.extra << p.error();
    ASSERT_EQ(p->gears.size(), c.want.size()) << c.extra;
    EXPECT_EQ(p->gears[0], c.want[0]);
    for (size_t g = 1; g < c.want.size(); ++g) EXPECT_EQ(p->gears[g], c.want[g] * 1.05f);
  }
}

TEST(CarParams, MissingKeysInOrder) {
  // Each required key dropped alone fails with its own name.
  const char* keys[] = {"PhyCornerFL",      "PhyCornerFR",  "PhyCornerBR",   "PhyCornerBL",
                        "PhyWeight",        "PhyMinRPM",    "PhyMaxRPM",     "PhyAccForce",
                        "PhyBrakeForce",    "PhyTurnForce", "PhyCenterMass", "PhyWheelFL",
                        "PhyWheelFR",       "PhyWheelBR",   "PhyWheelBL",    "PhySpringLength",
                        "PhySpringStrength"};
  // The loop passes whatever the order of the checks, as only one key is gone at a time; the sheet
  // with two keys missing below is what pins the order.
  for (const char* k : keys) {
    const auto p = CarParams::load(sheet(car_text("", {k})));
    ASSERT_FALSE(p) << k;
    EXPECT_EQ(p.error(), fmt::format("car file: no {}", k));
  }
  // Corners come first: a missing corner is reported even with the weight gone too.
  std::string text = car_text("", {"PhyCornerBR"});
  // The erased length is that of the exact default line, so this must change together with the
  // weight in car_text.
  text.erase(text.find("PhyWeight"), std::string("PhyWeight 1000\n").size());
  EXPECT_EQ(CarParams::load(sheet(text)).error(), "car file: no PhyCornerBR");
  // A scalar that is not a number counts as missing; a vector's bad parts are 0.
  EXPECT_EQ(CarParams::load(sheet(car_text("PhyWeight heavy\n"))).error(),
            "car file: no PhyWeight");
  // The bare key comes before the good default line and hides it: the lookup does not go on to a
  // later line when the first has no usable value.
  EXPECT_EQ(CarParams::load(sheet(car_text("PhySpringLength\n"))).error(),
            "car file: no PhySpringLength");
  // A vector may also be too short: the one number given for the wheel fills x, and y and z become
  // 0.
  const CarParams p = params("PhyWheelFL 0.8\nPhyCenterMass x 0.5 y\n");
  EXPECT_EQ(p.wheels[0], (Vec3{0.8f, 0, 0}));
  EXPECT_EQ(p.center_mass, (Vec3{0, 0.5f, 0}));
  // The name is optional.
  EXPECT_EQ(CarParams::load(sheet(car_text("", {"CarName"})))->name, "");
}

TEST(CarParams, ScaledRadiusAndRestHeight) {
  const CarParams full = params();
  const CarParams small = full.scaled(0.2f, 0.6f);
  EXPECT_EQ(small.size, 0.2f);
  EXPECT_EQ(small.feel, 0.6f);
  EXPECT_EQ(small.wheels[0], full.wheels[0] * 0.2f);
  EXPECT_EQ(small.corners[2], full.corners[2] * 0.2f);
  EXPECT_EQ(small.center_mass, full.center_mass * 0.2f);
  EXPECT_EQ(small.spring_length, full.spring_length * 0.2f);
  // Strength grows by 1 / 0.2 = 5 while length shrinks to a fifth, so strength × length stays
  // 15000 (50000 × 0.3 = 250000 × 0.06). With the weight unchanged, the springs are then
  // compressed by the same share at either size.
  EXPECT_FLOAT_EQ(small.spring_strength, full.spring_strength * 5.0f);
  EXPECT_EQ(small.hull_planes[4].d, full.hull_planes[4].d * 0.2f);
  EXPECT_EQ(small.hull_planes[4].n, full.hull_planes[4].n);
  EXPECT_EQ(small.gears, full.gears);
  EXPECT_EQ(small.weight, full.weight);
  EXPECT_FLOAT_EQ(small.radius(), 0.52f);
  EXPECT_FLOAT_EQ(full.radius(), 2.6f);

  // The size passed to scaled is absolute, not a factor on the present one: going from 0.2 to 1.0
  // multiplies lengths by 5. The round trip can lose the last bits, hence the float comparisons
  // with tolerance.
  const CarParams back = small.scaled(1.0f, 1.0f);
  EXPECT_EQ(back.size, 1.0f);
  EXPECT_EQ(back.feel, 1.0f);
  for (int i = 0; i < 4; ++i)
    for (int a = 0; a < 3; ++a) {
      EXPECT_FLOAT_EQ(back.wheels[i][a], full.wheels[i][a]);
      EXPECT_FLOAT_EQ(back.corners[i][a], full.corners[i][a]);
    }
  EXPECT_FLOAT_EQ(back.spring_length, full.spring_length);
  EXPECT_FLOAT_EQ(back.spring_strength, full.spring_strength);
  EXPECT_FLOAT_EQ(back.hull_planes[2].d, full.hull_planes[2].d);

  // q = 15.81 × 1000 / 4 / (50000 × 0.3); c² + 0.1 c = q.
  const double q = 15.81 * 1000 * 0.25 / (50000 * 0.3);
  // c is the share of the spring length taken up by a quarter of the weight, the positive root of
  // the quadratic. Here q = 0.2635 gives c of about 0.466, so the rest height is about -0.534 ×
  // 0.3 = -0.160.
  const double c = (std::sqrt(4 * q + 0.01) - 0.1) * 0.5;
  EXPECT_NEAR(c * c + 0.1 * c, q, 1e-9);
  EXPECT_NEAR(full.rest_height(15.81f), 0.0 - (1 - c) * 0.3, 1e-6);
  // A weight the springs cannot carry bottoms them out; no weight leaves them long.
  EXPECT_FLOAT_EQ(params("PhyWeight 1e9\n").rest_height(15.81f), 0.0f);
  // With q = 0 the root is (0.1 - 0.1) / 2 = 0, so the full 0.3 remains; at the heavy end c is
  // held at 1 and nothing remains.
  EXPECT_NEAR(params("PhyWeight 0\n").rest_height(15.81f), -0.3f, 1e-6);
}

// The last two arguments are the x and z of the heading and need not be of unit length: (3, 4) is
// divided by 5 and becomes the local z axis. A zero, infinite or NaN heading has no usable
// direction and gives the identity rotation.
TEST(CarState, CreateFacesTheHeading) {
  const CarParams p = params();
  const Car a = Car::create(p, {1, 2, 3}, 0, 0);
  EXPECT_EQ(a.rot, kelv_sim::vec::Mat3{});
  const Car b = Car::create(p, {1, 2, 3}, 3, 4);
  EXPECT_EQ(b.rot.axis[2], (Vec3{0.6f, 0, 0.8f}));
  EXPECT_EQ(b.rot.axis[0], (Vec3{0.8f, 0, -0.6f}));
  EXPECT_EQ(b.rot.axis[1], (Vec3{0, 1, 0}));
  const Car c = Car::create(p, {}, INFINITY, 1);
  EXPECT_EQ(c.rot, kelv_sim::vec::Mat3{});
  const Car d = Car::create(p, {}, NAN, 1);
  EXPECT_EQ(d.rot, kelv_sim::vec::Mat3{});

  EXPECT_EQ(b.pos, (Vec3{1, 2, 3}));
  EXPECT_EQ(b.gear, 1u);
  EXPECT_EQ(b.rpm, 900.0f);
  EXPECT_EQ(b.wheel_ext, (std::array{1.f, 1.f, 1.f, 1.f}));
  EXPECT_EQ(b.wheel_weight, (std::array{1.f, 1.f, 1.f, 1.f}));
  EXPECT_FLOAT_EQ(b.damper_ref, 1.0f / 90.0f);
  EXPECT_EQ(b.start_pose.position, (Vec3{1, 2, 3}));
  // Create leaves the start pose unrotated even though this car is turned, whereas apply_params
  // stores the car's rotation there.
  EXPECT_EQ(b.start_pose.rotation, kelv_sim::vec::Mat3{});
  EXPECT_EQ(b.start_pose.scale, (Vec3{1, 1, 1}));
  EXPECT_FALSE(b.hit || b.hit2 || b.touch || b.bump || b.touched_world || b.manual);
  // No wheel is down yet: four corners and three roof points.
  ASSERT_EQ(b.probe_points.size(), 7u);
  // A corner probe takes x and z from the corner but its height from the centre of mass: 0.4, not
  // the corner's 0.2.
  EXPECT_EQ(b.probe_points[0], (Vec3{-0.9f, 0.4f, 2.1f}));
  EXPECT_EQ(b.probe_points[4], (Vec3{0, 1.3f, 1}));
  EXPECT_EQ(b.point_contacts.size(), 7u);
}

// The three roof points are there only while fewer than three wheels are down. They scale with the
// car: the roof at 1.3 comes to 1.3 × 0.2 = 0.26.
TEST(CarState, ProbePoints) {
  Car car = Car::create(params().scaled(0.2f, 1.0f), {}, 0, 1);
  car.wheel_down = {true, true, true, false};
  EXPECT_EQ(car.build_probe_points().size(), 4u);
  car.wheel_down = {true, false, true, false};
  const auto pts = car.build_probe_points();
  ASSERT_EQ(pts.size(), 7u);
  EXPECT_FLOAT_EQ(pts[4].y, 0.26f);
  EXPECT_FLOAT_EQ(pts[4].z, 0.2f);
  EXPECT_FLOAT_EQ(pts[5].x, 0.2f);
  EXPECT_FLOAT_EQ(pts[6].z, -0.2f);
  EXPECT_FLOAT_EQ(pts[1].y, car.params.center_mass.y);
}

TEST(CarState, ApplyParamsKeepsTheGroundWhereItWas) {
  const float g = 15.81f;
  const CarParams soft = params();
  Car car = Car::create(soft, {0, 5, 0}, 1, 0);
  car.vel = {1, 2, 3};
  car.ang_vel = {0.1f, 0.2f, 0.3f};
  car.gear = 3;
  car.wheel_down = {true, true, true, true};
  CarParams stiff = soft;
  stiff.spring_strength *= 2;
  // Stiffer springs are compressed less, so the wheels rest further below the body: about -0.205
  // against -0.160. The car must be lifted by that difference, about 0.045, or its wheels would
  // end up in the ground.
  const float rise = soft.rest_height(g) - stiff.rest_height(g);
  EXPECT_GT(rise, 0.0f);
  car.apply_params(stiff, g);
  EXPECT_FLOAT_EQ(car.pos.y, 5.0f + rise);
  EXPECT_EQ(car.vel, (Vec3{1, 2, 3}));
  EXPECT_EQ(car.ang_vel, (Vec3{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(car.gear, 3u);
  EXPECT_EQ(car.params, stiff);
  // Create built seven points with no wheel down. All four are down now, so this shows that the
  // points and their contacts are rebuilt together.
  EXPECT_EQ(car.probe_points.size(), 4u);
  EXPECT_EQ(car.point_contacts.size(), 4u);
  EXPECT_EQ(car.start_pose.position, car.pos);
  EXPECT_EQ(car.start_pose.rotation, car.rot);

  // The first two arguments multiply the present length and strength, while the damper value
  // replaces the old one.
  car.set_suspension(2.0f, 0.5f, 1234.0f, g);
  EXPECT_EQ(car.params.spring_length, stiff.spring_length * 2.0f);
  EXPECT_EQ(car.params.spring_strength, stiff.spring_strength * 0.5f);
  EXPECT_EQ(car.params.damper, 1234.0f);
}

TEST(CarState, ModelOffsetAndWorldVelocity) {
  Car car = Car::create(params().scaled(0.5f, 1.0f), {}, 1, 0);  // facing +x
  EXPECT_FLOAT_EQ(car.model_offset(), 0.16f);
  // Velocity is kept in the car's own axes, with local z forward, so 10 forward while facing +x is
  // 10 along world x.
  car.vel = {0, 0, 10};
  const Vec3 w = car.world_velocity();
  EXPECT_EQ(w, (Vec3{10, 0, 0}));
}

// Wheels 2 and 3 are the rear pair. Wheelspin marks only those two, even when the slide alone
// would mark all four. A slide of 8 leaves no marks and 9 does, so the limit itself is not enough
// if it is 8.
TEST(CarState, MarksGround) {
  struct Case {
    float slide;
    bool wheelspin, locked;
    std::array<bool, 4> want;
  };
  const Case cases[] = {
      {9, false, false, {true, true, true, true}},     {0, true, false, {false, false, true, true}},
      {0, false, true, {true, true, true, true}},      {9, true, false, {false, false, true, true}},
      {8, false, false, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    Car car;
    car.slide = c.slide;
    car.wheelspin = c.wheelspin;
    car.locked = c.locked;
    // The local variable car does not get in the way of car:: here, because a name before :: is
    // looked up only among namespaces and types.
    EXPECT_EQ(car::marks_ground(car), c.want) << c.slide << c.wheelspin << c.locked;
  }
}

TEST(CarHit, SparkAnim) {
  std::vector<kelv_sim::world::Material> ms(2);
  ms[0].sparkanimid = 11;
  ms[1].sparkanimid = 22;
  EXPECT_EQ((CarHit{1, 0, 5, 2}).spark_anim(ms), 22u);
  EXPECT_EQ((CarHit{7, 0, 5, 2}).spark_anim(ms), 11u);  // out of range: the first material
  EXPECT_EQ((CarHit{1, 0, 5, 0}).spark_anim(ms), 22u);
  // The last value must be at least 0 for a spark. NaN fails that comparison too, so a test
  // written as "less than 0 gives none" would let it through.
  EXPECT_EQ((CarHit{1, 0, 5, -1}).spark_anim(ms), 0u);
  EXPECT_EQ((CarHit{1, 0, 5, NAN}).spark_anim(ms), 0u);
  // With no materials there is no first one to fall back on, so the empty list has to be caught
  // before indexing.
  EXPECT_EQ((CarHit{0, 0, 5, 2}).spark_anim({}), 0u);
}

// The brake variable is both output and ramp state, so it must persist between calls. The first
// call gives 0.7 whatever the step, then it climbs 0.5 a second: 30 steps of 1/60 add 0.25, giving
// 0.95, and it stops at 1.
TEST(Pedals, BrakeKeyRampsFromItsStart) {
  float brake = 0;
  EXPECT_EQ(car::pedals(brake, 0, 1, true, 1.0f / 60), 0.0f);
  EXPECT_FLOAT_EQ(brake, 0.7f);
  for (int i = 0; i < 30; ++i) car::pedals(brake, 0, 1, true, 1.0f / 60);
  EXPECT_NEAR(brake, 0.95f, 1e-5);
  for (int i = 0; i < 60; ++i) car::pedals(brake, 0, 1, true, 1.0f / 60);
  EXPECT_EQ(brake, 1.0f);

  // Not allowed: 0, and the ramp starts over once it is.
  car::pedals(brake, 0, 1, false, 1.0f / 60);
  EXPECT_EQ(brake, 0.0f);
  car::pedals(brake, 0, 1, true, 1.0f / 60);
  EXPECT_FLOAT_EQ(brake, 0.7f);
}

TEST(Pedals, AnalogGainAndThrottle) {
  struct Case {
    float throttle, brake;
    float want_throttle, want_brake;
  };
  // Both pedals are multiplied by 1.1 and held to 0..1: 0.5 gives 0.55, and 0.95 gives 1.045, cut
  // to 1.
  const Case cases[] = {
      {0.5f, 0.5f, 0.55f, 0.55f}, {0.95f, 0.95f, 1, 1}, {0, 0, 0, 0}, {-1, -1, 0, 0},
      {1, 0.2f, 1, 0.22f},
  };
  for (const Case& c : cases) {
    float brake = 0.9f;  // an analog brake ignores the previous output
    EXPECT_FLOAT_EQ(car::pedals(brake, c.throttle, c.brake, true, 0.1f), c.want_throttle);
    EXPECT_FLOAT_EQ(brake, c.want_brake);
  }
}

TEST(Steering, KeysStartAtHalfLockAndRamp) {
  float s = 0;
  // The first step jumps to 0.5 without using the time step. Later ones add 0.6 a second: 0.5 +
  // 0.6 × 0.5 = 0.8, then 1.1, cut to 1.
  EXPECT_EQ(car::keyboard_steer(s, false, true, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(car::keyboard_steer(s, false, true, 0.5f), 0.8f);
  EXPECT_EQ(car::keyboard_steer(s, false, true, 0.5f), 1.0f);  // 1.1 capped
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(car::keyboard_steer(s, true, true, 0.5f), 1.0f);  // both: right wins
  // Letting go of both keys centres the steering at once, so the next press starts at half lock
  // again.
  EXPECT_EQ(car::keyboard_steer(s, false, false, 0.5f), 0.0f);
  EXPECT_EQ(car::keyboard_steer(s, true, false, 0.1f), -0.5f);
  EXPECT_FLOAT_EQ(car::keyboard_steer(s, true, false, 1.0f), -1.0f);
  s = -0.8f;  // coming out of a left turn
  // Changing sides does not ramp up from -0.8: the old value has the wrong sign, so the new side
  // starts at half lock straight away.
  EXPECT_EQ(car::keyboard_steer(s, false, true, 0.1f), 0.5f);
  s = 0.3f;  // an analog value below the hold threshold restarts the ramp
  EXPECT_EQ(car::keyboard_steer(s, false, true, 0.1f), 0.5f);
}
