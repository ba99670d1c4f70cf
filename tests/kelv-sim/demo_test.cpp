// Demo recording: the record clock, car records and their way back onto a
// race car, drawing poses, heading distances, and a recorded race whose
// statistics match the race's own results.
#include <gtest/gtest.h>

#include <cmath>

#include "kelv-sim/demo.hpp"
#include "kelv-sim/demo_stats.hpp"
#include "kelv-sim/session.hpp"
#include "sample_game.hpp"
#include "substep_fixture.hpp"
#include "support/temp_dir.hpp"

namespace demo = kelv_sim::demo;
namespace qde = kelv_data::qde;
using kelv_sim::car::Car;
using kelv_sim::session::Race;
using kelv_sim::vec::Mat3;
using kelv_sim::vec::Vec3;

namespace {

qde::Qde header(size_t cars, uint32_t laps = 3) {
  std::array<qde::QdeSlot, qde::SLOT_COUNT> slots{};
  for (size_t i = 0; i < cars; ++i) {
    slots[i].used = true;
    slots[i].driver = "Driver " + std::to_string(i);
  }
  return qde::Qde::create("Oval Park", laps, 1, 0, slots);
}

Mat3 yaw(float a) {
  Mat3 m;
  m.axis[0] = {std::cos(a), 0, -std::sin(a)};
  m.axis[1] = {0, 1, 0};
  m.axis[2] = {std::sin(a), 0, std::cos(a)};
  return m;
}

Car moving_car() {
  Car c;
  c.params.size = 1;
  c.pos = {10, 2, 30};
  c.rot = yaw(0.5f);
  c.wheel_ext = {1.0f, 0.9f, 0.8f, 1.2f};
  c.wheel_spin = {12, -3};
  c.steer_smooth = -0.25f;
  c.rpm = 5000;
  c.slide = 1.5f;
  c.gear = 9;
  c.sliding = true;
  c.locked = true;
  c.over_rev = true;
  c.pedal = 0.3f;
  c.wheel_down = {true, false, true, true};
  c.rear_effects[1] = kelv_sim::car::WheelEffect{13, 0.4f};
  c.hit = kelv_sim::car::CarHit{.material = 7, .corner = 6, .impulse = 9, .scrape = 20};
  c.hit2 = kelv_sim::car::CarHit{.material = 1, .corner = 1, .impulse = 2, .scrape = 50};
  return c;
}

std::vector<kelv_sim::world::Material> objects() {
  std::vector<kelv_sim::world::Material> m(3);
  m[0].sparkanimid = 3;
  m[1].sparkanimid = 2;
  m[2].sparkanimid = 1;
  return m;
}

}  // namespace

TEST(DemoRecorder, OneRecordPerIntervalFromTheRecordsOwnTime) {
  demo::QdeRecorder rec(header(2));
  Car a, b;
  demo::CarBrake cars[] = {{&a, 0}, {&b, 0}};
  rec.record(-50, cars, {});  // before the clock reaches 0
  for (double t = 0; t <= 300; t += 50) rec.record(t, cars, {});
  std::vector<uint32_t> times;
  for (const auto& r : rec.records()) times.push_back(r.time_ms);
  EXPECT_EQ(times, (std::vector<uint32_t>{1, 100, 200, 300}));
  EXPECT_EQ(rec.records()[0].slot_mask, 0b11u);
  EXPECT_EQ(rec.records()[0].cars.size(), 2u);
  // A car missing: nothing is recorded.
  rec.record(1000, std::span(cars, 1), {});
  EXPECT_EQ(rec.records().size(), 4u);
  // Cleared, recording starts again at once.
  rec.clear();
  rec.record(10, cars, {});
  EXPECT_EQ(rec.records().size(), 1u);
  qde::Qde done = std::move(rec).finish();
  EXPECT_EQ(done.records.size(), 1u);
  EXPECT_EQ(done.track, "Oval Park");
}

TEST(DemoRecorder, CarRecord) {
  Car c = moving_car();
  auto r = demo::QdeRecorder::record_car(c, 0.2f, objects());
  EXPECT_EQ(r.wheel_ext, c.wheel_ext);
  EXPECT_EQ(r.effect_strength[0], 0.0f);
  EXPECT_EQ(r.effect_strength[1], 0.4f);
  EXPECT_EQ(r.effect_anim[1], 13 & 7);
  EXPECT_FLOAT_EQ(r.spark_strength[0], 0.6f);
  EXPECT_EQ(r.spark_strength[1], 1.0f);
  EXPECT_EQ(r.corner[0], 6 & 3);
  EXPECT_TRUE(r.spark[0]);   // index 7 is outside the list: the first object, flag 3
  EXPECT_FALSE(r.spark[1]);  // object 1, flag 2
  EXPECT_EQ(r.gear, 7);
  EXPECT_EQ(r.steer, -0.25f);
  EXPECT_EQ(r.rpm, 5000.0f);
  // The model origin sits MODEL_OFFSET x size above the physics origin.
  EXPECT_FLOAT_EQ(r.position[1], 2.0f + c.model_offset());
  EXPECT_EQ(r.position[0], 10.0f);
  EXPECT_NEAR(r.angles[1], 0.5f, 1e-6f);  // heading
  using namespace qde;
  EXPECT_EQ(r.flags, FLAG_BRAKE | FLAG_SLIDING | FLAG_LOCKED | FLAG_GROUND_FL | FLAG_GROUND_BR |
                         FLAG_GROUND_BL | FLAG_OVER_REV | FLAG_THROTTLE);
  auto none = demo::QdeRecorder::record_car(Car{}, 0.15f, {});
  EXPECT_EQ(none.flags & FLAG_BRAKE, 0);
  EXPECT_FALSE(none.spark[0]);
}

TEST(DemoRecorder, RecordBackOntoARaceCar) {
  Car c = moving_car();
  c.pos.y = 0.1f;  // the hubs just above the flat ground at y = 0
  kelv_sim::world::World world = kelv_sim_test::flat_world(40, 3000);
  world.materials.push_back(objects()[2]);  // the first object whose flag word is 1
  auto r = demo::QdeRecorder::record_car(c, 1.0f, objects());
  kelv_sim::session::RaceCar rc;
  rc.car.params = kelv_sim_test::test_params();
  rc.car.pos = c.pos - c.rot.axis[2] * 40.0f;  // where the car was has no say
  rc.car.vel = {3, 0, -90};
  // The recording's own motion: 10 m/s along the heading.
  demo::apply_to_car(rc, r, c.rot.axis[2] * 10.0f, world);
  EXPECT_TRUE(rc.recorded);
  EXPECT_NEAR(rc.car.pos.x, c.pos.x, 1e-4);
  EXPECT_NEAR(rc.car.pos.y, c.pos.y, 1e-4);
  EXPECT_NEAR(rc.car.pos.z, c.pos.z, 1e-4);
  EXPECT_NEAR(rc.car.vel.z, 10.0f, 1e-3);
  EXPECT_NEAR(rc.car.vel.x, 0.0f, 1e-3);
  EXPECT_EQ(rc.car.gear, 7u);
  EXPECT_EQ(rc.last_brake, 1.0f);
  EXPECT_TRUE(rc.car.sliding);
  EXPECT_FALSE(rc.car.wheelspin);
  EXPECT_EQ(rc.car.wheel_down, (std::array<bool, 4>{true, false, true, true}));
  // The ground under the wheels the record has down, for marks and sounds.
  for (size_t w = 0; w < 4; ++w) {
    EXPECT_EQ(rc.car.wheel_ground[w].has_value(), w != 1) << w;
    ASSERT_EQ(rc.car.wheel_contacts[w].has_value(), w != 1) << w;
    if (w != 1) {
      EXPECT_NEAR(rc.car.wheel_contacts[w]->point.y, 0.0f, 1e-4) << w;
    }
  }
  // The step report the HUD reads.
  EXPECT_NEAR(rc.substep_out.speed_kmh, 36.0f, 1e-2);
  EXPECT_EQ(rc.substep_out.gear, 7u);
  EXPECT_EQ(rc.substep_out.wheels_down, 3u);
  EXPECT_TRUE(rc.substep_out.sliding);
  EXPECT_TRUE(rc.car.rear_effects[1]);
  EXPECT_FALSE(rc.car.rear_effects[0]);
  ASSERT_TRUE(rc.car.hit);
  EXPECT_EQ(rc.car.hit->material, 2u);
  EXPECT_NEAR(rc.car.hit->scrape, 20.0f, 0.5f);
  EXPECT_FALSE(rc.car.hit2);
}

TEST(DemoRecorder, MotionOfTheBlendedPath) {
  qde::Qde d = header(1);
  const std::pair<uint32_t, float> recs[] = {{100, 0}, {200, 5}, {300, 25}};
  for (const auto& [t, z] : recs) {
    qde::QdeRecord rec;
    rec.time_ms = t;
    rec.cars.emplace_back().position = {0, 0, z};
    d.records.push_back(rec);
  }
  const struct {
    double t;
    float vz;
  } cases[] = {
      {50, 0},               // before the first record: standing
      {150, 50},             // 5 m in 100 ms
      {200, 200},            // on a record: the stretch that starts there
      {299, 200}, {300, 0},  // from the last record on: standing
  };
  for (const auto& c : cases) EXPECT_EQ(demo::motion(d, 0, c.t), (Vec3{0, 0, c.vz})) << c.t;
  EXPECT_EQ(demo::motion(d, 1, 150), Vec3{});  // no such car
  EXPECT_EQ(demo::motion(header(1), 0, 150), Vec3{});
}

// A car put back on the road 90 m on between two records has jumped: it
// stands still for that stretch, on the HUD too, while the stretches around
// it, as fast as a car drives (330 km/h), keep their speed.
TEST(DemoRecorder, AJumpBetweenRecordsIsNoSpeed) {
  qde::Qde d = header(1);
  const std::pair<uint32_t, float> recs[] = {
      {1000, 0}, {1062, 4}, {1125, 94}, {1187, 99.7f}, {1250, 105.4f}};
  for (const auto& [t, z] : recs) {
    qde::QdeRecord rec;
    rec.time_ms = t;
    rec.cars.emplace_back().position = {0, 0, z};
    d.records.push_back(rec);
  }
  Race race;
  race.cars.resize(1);
  race.cars[0].car.params = kelv_sim_test::test_params();
  const struct {
    double t;
    float kmh;
  } cases[] = {
      {1030, 4 / 0.062f * 3.6f},     // driving
      {1062.3, 0},                   // the jump, from its first tick on
      {1100, 0},                     //
      {1124.9, 0},                   //
      {1150, 5.7f / 0.062f * 3.6f},  // 331 km/h
      {1200, 5.7f / 0.063f * 3.6f},  // 326 km/h
  };
  for (const auto& c : cases) {
    demo::place_race(race, d, c.t);
    EXPECT_NEAR(race.cars[0].substep_out.speed_kmh, c.kmh, 0.05f) << c.t;
    EXPECT_NEAR(demo::motion(d, 0, c.t).z * 3.6f, c.kmh, 0.05f) << c.t;
  }
}

// A car reversing along the records shows its speed on the HUD as a
// positive figure; the car's own forward speed keeps its sign.
TEST(DemoRecorder, AReversingCarShowsItsSpeedOnTheHud) {
  qde::Qde d = header(1);
  for (const auto& [t, z] : {std::pair<uint32_t, float>{1000, 10}, {1062, 9.38f}}) {
    qde::QdeRecord rec;
    rec.time_ms = t;
    rec.cars.emplace_back().position = {0, 0, z};  // heading +z, moving to -z
    d.records.push_back(rec);
  }
  Race race;
  race.cars.resize(1);
  race.cars[0].car.params = kelv_sim_test::test_params();
  demo::place_race(race, d, 1030);
  EXPECT_NEAR(race.cars[0].substep_out.speed_kmh, 0.62f / 0.062f * 3.6f, 0.05f);
  EXPECT_LT(race.cars[0].car.vel.z, 0);
}

TEST(DemoRecorder, DrawingPoseAndHeadingDistances) {
  Car c = moving_car();
  auto r = demo::QdeRecorder::record_car(c, 0, {});
  auto pose = demo::car_view(r, 1234.5, 7.0f, c.model_offset());
  EXPECT_EQ(pose.time, 1234.5);
  EXPECT_EQ(pose.distance, 7.0f);
  EXPECT_NEAR(pose.position.y, 2.0f, 1e-5);
  EXPECT_NEAR(pose.rotation.axis[2].x, std::sin(0.5f), 1e-4);

  qde::Qde d = header(1);
  for (float z : {0.0f, 10.0f, 25.0f, 20.0f}) {
    qde::QdeRecord rec;
    qde::QdeCar car;  // angles 0: heading +z
    car.position = {0, 0, z};
    rec.cars.push_back(car);
    d.records.push_back(rec);
  }
  auto dist = demo::heading_distances(d);
  ASSERT_EQ(dist.size(), 1u);
  EXPECT_EQ(dist[0], (std::vector<float>{0, 10, 25, 20}));  // driving back lowers it
}

TEST(DemoRecorder, DemoClock) {
  Race race;
  race.set_fixed_rate(true, 60);
  race.countdown = 8;
  EXPECT_EQ(demo::clock_ms(race), -2000.0);
  race.countdown = 0;
  race.clock_ms = 0;
  race.acc = -0.004f;
  EXPECT_NEAR(demo::clock_ms(race), 5996.0, 1e-3);
  race.clock_ms = 1000;
  race.acc = 0.0001f;
  EXPECT_EQ(demo::clock_ms(race), 7000.0);
  race.set_fixed_rate(false, 0);
  race.acc = -0.5f;
  EXPECT_EQ(demo::clock_ms(race), 7000.0);
}

TEST(DemoRecorder, RecordedRaceGivesItsOwnResults) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  kelv_sim::session::RaceSetup setup;
  setup.game_dir = dir.path();
  setup.cars = {1, 2, 3};
  setup.laps = 2;
  auto race = Race::create(setup);
  ASSERT_TRUE(race) << race.error();
  race->set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);
  demo::QdeRecorder rec(header(3, 2));
  for (int frame = 0; frame < 60 * 300 && !race->all_done(); ++frame) {
    race->sim_step(frame % 2 ? 1.0f / 30 : 1.0f / 144, {}, false, 0);
    rec.record(demo::clock_ms(*race), *race);
  }
  ASSERT_TRUE(race->all_done());
  qde::Qde recorded = std::move(rec).finish();
  auto path = dir.path() / "Demos" / "race.QDE";
  ASSERT_TRUE(recorded.save(path));
  auto loaded = qde::Qde::load(path);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_GT(loaded->records.size(), 100u);
  for (size_t i = 1; i < loaded->records.size(); ++i)
    EXPECT_GE(loaded->records[i].time_ms - loaded->records[i - 1].time_ms, 62u);
  auto stats = kelv_sim::demo_stats::DemoStats::compute(*loaded, race->track.analyse());
  ASSERT_TRUE(stats);
  for (size_t k = 0; k < 3; ++k) {
    ASSERT_TRUE(stats->cars[k].race_time) << k;
    EXPECT_NEAR(double(*stats->cars[k].race_time), double(*race->cars[k].progress.finished), 250)
        << k;
  }
}
