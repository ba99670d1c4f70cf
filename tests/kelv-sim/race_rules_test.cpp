// The race rules: order, knockout decisions, catch-up, respawns and placing a
// car, gaps and final times; name cheats and car size on a race.
#include <gtest/gtest.h>

#include <cmath>

#include "session_fixture.hpp"
#include "support/col_writer.hpp"

namespace {

using kelv_sim::cheats::NameCheat;
using kelv_sim::session::Race;
using kelv_sim_test::SampleGame;
namespace tune = kelv_tune::tune;

TEST(RaceRules, OrderFinishedRunningKnockedOut) {
  SampleGame g;
  Race r = g.race({1, 2, 3, 1, 2});
  // On the grid, nearer the start line is further ahead.
  EXPECT_EQ(r.order(), (std::vector<size_t>{0, 1, 2, 3, 4}));
  EXPECT_LT(r.order_key(1), r.order_key(0));

  r.cars[3].progress.finished = 90000;
  r.cars[4].progress.finished = 90000;  // same millisecond: index order
  r.cars[1].progress.finished = 95000;
  r.cars[0].progress.knocked_out = 40000;
  r.cars[2].progress.knocked_out = 60000;  // the later knock-out first
  EXPECT_EQ(r.order(), (std::vector<size_t>{3, 4, 1, 2, 0}));
  EXPECT_TRUE(r.all_done());
}

TEST(RaceRules, OrderKeyOfARunningCar) {
  SampleGame g;
  Race r = g.race({1, 2});
  auto& p = r.cars[0].progress;
  const double k = double(p.visited.size());
  p.visited_count = 5;
  p.lap = 2;
  p.hint = 16 * 4 + 8;
  EXPECT_EQ(r.order_key(0), 5 + 2 * k * 2 + 0.5);
  // A car on the grid sits behind every car that has passed a key of the same lap.
  r.cars[1].progress.lap = 2;
  EXPECT_LT(r.order_key(1), 2 * k * 2);
  EXPECT_EQ(r.order().front(), 0u);
}

TEST(RaceRules, KnockoutLapsAndDecisions) {
  SampleGame g;
  Race two = g.race({1, 2});
  two.set_rules(true);
  EXPECT_EQ(two.laps, 1u);
  two.knock_out_step();  // out + 1 < 1 never holds
  EXPECT_FALSE(two.cars[0].progress.knocked_out || two.cars[1].progress.knocked_out);
  two.clock_ms = 61234.7;
  two.cars[1].progress.finished = 61234;
  two.knock_out_step();  // the first to finish knocks out the other
  EXPECT_EQ(two.cars[0].progress.knocked_out, 61234u);

  Race r = g.race({1, 2, 3, 1});
  r.set_rules(true);
  EXPECT_EQ(r.laps, 3u);
  EXPECT_EQ(r.cars[0].progress.laps, 3u);  // the grid was placed again
  r.clock_ms = 30000;
  r.cars[0].progress.lap = 2;
  r.cars[1].progress.lap = 2;
  r.knock_out_step();  // two cars still on lap 1: nobody yet
  EXPECT_FALSE(r.cars[2].progress.knocked_out || r.cars[3].progress.knocked_out);
  r.cars[3].progress.lap = 2;
  r.knock_out_step();
  EXPECT_EQ(r.cars[2].progress.knocked_out, 30000u);
  r.set_rules(false);
  EXPECT_FALSE(r.knockout);
  EXPECT_FALSE(r.cars[2].progress.knocked_out);  // progress rebuilt on the grid
}

TEST(RaceRules, CatchUp) {
  SampleGame g;
  Race r = g.race({1, 2, 3}, 0);
  const float base = r.cars[1].base_acc_force;
  r.apply_catch_up();  // strength 0: f = 1
  EXPECT_EQ(r.cars[1].car.params.acc_force, base);

  r.levels.catch_up = 10;
  // The human car leads by far: everyone behind gets f >= 1.
  r.cars[0].ai.point = 100;
  r.cars[1].ai.point = 40;
  r.cars[2].ai.point = 10;
  r.cars[0].progress.lap = 2;
  r.apply_catch_up();
  // Spread 590 points: s = 1; the human's place is -1, the last car's +1.
  EXPECT_FLOAT_EQ(r.cars[2].car.params.acc_force, r.cars[2].base_acc_force * 1.2f);
  EXPECT_GE(r.cars[1].car.params.acc_force, r.cars[1].base_acc_force);
  EXPECT_FLOAT_EQ(r.cars[2].car.params.gears[3], r.cars[2].base_gears[3] * 1.2f);
  EXPECT_EQ(r.cars[0].car.params.acc_force, r.cars[0].base_acc_force);  // never the human

  // The world step stops calling it at strength 0, leaving the last values.
  r.levels.catch_up = 0;
  r.set_fixed_rate(true, 60);
  r.sim_step(1.0f / 60, {}, false, 0);
  EXPECT_FLOAT_EQ(r.cars[2].car.params.acc_force, r.cars[2].base_acc_force * 1.2f);
}

TEST(RaceRules, CatchUpDistance) {
  SampleGame g;
  Race r = g.race({1});
  auto& p = r.cars[0].progress;
  p.lap = 2;
  EXPECT_EQ(kelv_sim::race::catch_up_distance(p, 10, 100), 11 + 100);
  // Near the end of the line without lap 2's first checkpoint: a lap less.
  EXPECT_EQ(kelv_sim::race::catch_up_distance(p, 80, 100), 81);
  p.splits[2 * 4 + 2] = 5000;
  EXPECT_EQ(kelv_sim::race::catch_up_distance(p, 80, 100), 181);
  p.finished = 9000;
  EXPECT_EQ(kelv_sim::race::catch_up_distance(p, 80, 100), 281);
}

TEST(RaceRules, RespawnPutsTheCarAheadOnTheLine) {
  SampleGame g;
  Race r = g.race({1, 2});
  r.set_fixed_rate(true, 60);
  r.sim_step(1.0f / 60, {}, false, 0);
  auto& rc = r.cars[0];
  rc.car.pos = {58, 3, 170};  // off the line, in the air, tipped
  rc.car.rot.axis = {kelv_sim::vec::Vec3{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  rc.car.vel = {1, 2, 3};
  rc.wheels_timer = 9;
  rc.flip_timer = 3;
  rc.stuck = 4.0f;
  r.respawn_car(0);
  // The nearest line point is (50, 170); five points (metres) on.
  EXPECT_NEAR(rc.car.pos.x, 50.0f, 1e-3f);
  EXPECT_NEAR(rc.car.pos.z, 175.0f, 0.02f);
  EXPECT_NEAR(rc.car.pos.y, -tune::load_f32(kelv_sim::car::MODEL_OFFSET), 1e-4f);
  EXPECT_NEAR(rc.car.rot.axis[2].z, 1.0f, 1e-5f);
  EXPECT_EQ(rc.car.vel, (kelv_sim::vec::Vec3{}));
  EXPECT_EQ(rc.wheels_timer, 0.0f);
  EXPECT_EQ(rc.flip_timer, 0.0f);
  EXPECT_FALSE(rc.stuck);
  EXPECT_EQ(rc.ai.throttle_ramp, 0.5f);
  EXPECT_EQ(r.prev_poses[0], kelv_sim::session::CarPose::of(rc.car));
  EXPECT_NEAR(rc.progress.distance, 35.0f, 0.5f);
}

TEST(RaceRules, RespawnFindsTheRoadUnderABridge) {
  // A world with a deck 6 m above the road over the whole arena: the floor
  // nearest the expected road height (centreline 2 m up, minus 2) wins.
  SampleGame g;
  kelv_test::ColBuilder b({-4, -4, -4}, 0.25f, {52, 8, 72}, 1);
  const std::array<kelv_data::Vec3, 3> road1{{{0, 0, 0}, {0, 0, 280}, {200, 0, 280}}};
  const std::array<kelv_data::Vec3, 3> road2{{{0, 0, 0}, {200, 0, 280}, {200, 0, 0}}};
  const std::array<kelv_data::Vec3, 3> deck1{{{0, 6, 0}, {0, 6, 280}, {200, 6, 280}}};
  const std::array<kelv_data::Vec3, 3> deck2{{{0, 6, 0}, {200, 6, 280}, {200, 6, 0}}};
  b.add_polygon(road1, 0);
  b.add_polygon(road2, 0);
  b.add_polygon(deck1, 0);
  b.add_polygon(deck2, 0);
  g.dir().write_bytes("Tracks/Oval/oval.col", b.build().bytes());
  Race r = g.race({1});
  r.respawn_car(0);
  EXPECT_NEAR(r.cars[0].car.pos.y, -tune::load_f32(kelv_sim::car::MODEL_OFFSET), 1e-3f);
}

TEST(RaceRules, PlaceCarAt) {
  SampleGame g;
  Race r = g.race({1, 2});
  const auto before = r.cars[0].car.pos;
  EXPECT_FALSE(r.place_car_at(0, 500, 500, 0, 10));  // outside the arena: no ground
  EXPECT_EQ(r.cars[0].car.pos, before);
  ASSERT_TRUE(r.place_car_at(0, 100, 30, 90, 10));
  EXPECT_NEAR(r.cars[0].car.pos.x, 100.0f, 1e-5f);
  EXPECT_NEAR(r.cars[0].car.rot.axis[2].x, 1.0f, 1e-5f);  // 90 degrees: facing +x
  EXPECT_NEAR(r.cars[0].car.rot.axis[0].z, -1.0f, 1e-5f);
}

TEST(RaceRules, GapsAndFinalTimes) {
  SampleGame g;
  Race r = g.race({1, 2, 3}, 2);
  r.cars[0].progress.finished = 100000;
  r.cars[1].progress.finished = 103500;
  r.clock_ms = 104000;
  EXPECT_EQ(r.gap_between(0, 1), kelv_sim::race::Gap::time(3500));
  EXPECT_EQ(r.gap_between(0, 2), kelv_sim::race::Gap::unavailable());
  const auto t = r.final_times();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], 100000u);
  EXPECT_EQ(t[1], 103500u);
  // The human car still running gets an estimate behind the last finisher.
  ASSERT_TRUE(t[2]);
  EXPECT_GE(*t[2], 103500u + 2550u);
  EXPECT_LT(*t[2], 103500u + 2550u + 4900u);
  EXPECT_EQ(r.final_times(), t);  // the same draw for the same clock
}

TEST(RaceRules, NameCheatsOnTheRace) {
  SampleGame g;
  Race r = g.race({1, 2, 3});
  r.cars[2].ghost = true;
  const auto ghost_params = r.cars[2].car.params;
  const float gravity = r.world.gravity;
  const float spring = r.cars[0].car.params.spring_length;

  r.set_name_cheat(NameCheat::MoonGravity);
  EXPECT_EQ(r.world.gravity, gravity * 0.5f);
  r.set_name_cheat(std::nullopt);
  EXPECT_EQ(r.world.gravity, gravity);
  EXPECT_FALSE(r.name_cheat);

  r.set_name_cheat(NameCheat::BouncyWheels);
  EXPECT_EQ(r.susp, (std::array<float, 2>{3.0f, 0.16f}));
  EXPECT_FLOAT_EQ(r.cars[0].car.params.spring_length, spring * 3.0f);
  EXPECT_EQ(r.cars[0].car.params.damper, 21666.0f);
  EXPECT_EQ(r.cars[2].car.params, ghost_params);
  r.set_name_cheat(NameCheat::BouncyCars);  // factors relative to the ones in force
  EXPECT_FLOAT_EQ(r.cars[0].car.params.spring_length, spring * 1.2f);
  r.set_name_cheat(NameCheat::Hell);
  EXPECT_FLOAT_EQ(r.cars[0].car.params.spring_length, spring);
  EXPECT_EQ(r.cars[0].car.params.damper, tune::load_f32(kelv_sim::car::SUSP_DAMP));
  EXPECT_EQ(r.cars[2].car.params, ghost_params);
}

TEST(RaceRules, CarScale) {
  SampleGame g;
  Race r = g.race({1, 2, 3}, 0);
  r.cars[2].ghost = true;
  const auto ghost_params = r.cars[2].car.params;
  const float width = r.cars[1].ai.traffic_width;
  r.set_car_scale(1, 1);  // unchanged
  EXPECT_EQ(r.cars[1].ai.traffic_width, width);
  r.set_car_scale(0.2f, 0.6f);
  EXPECT_EQ(r.cars[0].car.params.size, 0.2f);
  EXPECT_EQ(r.cars[0].car.params.feel, 0.6f);
  EXPECT_EQ(r.cars[1].car.params.feel, 1.0f);
  EXPECT_FLOAT_EQ(r.cars[1].ai.traffic_width, width * 0.2f);
  r.set_car_scale(1, 1);
  EXPECT_FLOAT_EQ(r.cars[1].ai.traffic_width, width);  // times 5 on the way back
  EXPECT_EQ(r.cars[0].car.params.size, 1.0f);
  EXPECT_EQ(r.cars[2].car.params, ghost_params);
}

}  // namespace

#include "kelv-tune/registry.hpp"

namespace {

TEST(RaceRules, ResetTimersRespawnTheCar) {
  SampleGame g;
  Race r = g.race({1, 2});
  r.set_fixed_rate(true, 60);
  r.cars[0].flip_timer = 2.01f;         // upturned for more than FLIP_RESET_AFTER
  r.cars[1].wheels_timer = 8.01f;       // too few wheels down for more than RESET_AFTER
  r.cars[1].car.pos = {60, 5.0f, 110};  // in the air: no wheel down this step
  r.sim_step(1.0f / 60, {}, false, 0);
  for (const auto& rc : r.cars) {
    EXPECT_EQ(rc.flip_timer, 0.0f);
    EXPECT_NEAR(rc.car.pos.x, 50.0f, 0.05f);  // on the AI line
    EXPECT_EQ(rc.car.vel, (kelv_sim::vec::Vec3{}));
  }
  // A knocked-out car stays where it is.
  r.cars[0].progress.knocked_out = 0;
  r.cars[0].car.pos = {70, -0.32f, 120};
  r.cars[0].flip_timer = 3.0f;
  r.sim_step(1.0f / 60, {}, false, 0);
  EXPECT_NEAR(r.cars[0].car.pos.x, 70.0f, 0.05f);
}

TEST(RaceRules, StuckComputerCarWaitsOutOfTheHumansSight) {
  SampleGame g;
  auto stuck_race = [&](std::optional<size_t> human) {
    Race r = g.race({1, 2}, human);
    r.set_fixed_rate(true, 60);
    r.countdown = 0;  // racing
    r.cars[0].stuck = 8.0f;
    r.sim_step(1.0f / 60, {}, false, 0);
    return r;
  };
  // The human car is next to it: it waits.
  EXPECT_NEAR(stuck_race(1).cars[0].car.pos.x, 47.5f, 0.1f);
  // No human car: reset at once.
  EXPECT_NEAR(stuck_race(std::nullopt).cars[0].car.pos.x, 50.0f, 0.05f);
  // With AI_RESET_HIDDEN 0 it is reset wherever it is.
  auto& hidden = kelv_sim::session::AI_RESET_HIDDEN;
  const float old = tune::load_f32(hidden);
  tune::store_f32(hidden, 0);
  EXPECT_NEAR(stuck_race(1).cars[0].car.pos.x, 50.0f, 0.05f);
  tune::store_f32(hidden, old);
}

TEST(RaceRules, TunablesRegistered) {
  const std::pair<std::string_view, double> want[] = {
      {"kelv_sim::session::RESET_AFTER", 8.0},
      {"kelv_sim::session::FLIP_RESET_AFTER", 2.0},
      {"kelv_sim::session::AI_RESET_HIDDEN", 150.0},
      {"kelv_sim::session::LINE_ABOVE_ROAD", 2.0},
  };
  for (const auto& [key, value] : want) {
    const kelv_tune::tune::Tunable* found = nullptr;
    for (const kelv_tune::tune::Tunable& t : kelv_tune::TUNABLES)
      if (std::string(t.info().module_path) + "::" + std::string(t.info().name) == key) found = &t;
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found->default_value(), value) << key;
  }
}

}  // namespace
