// The ghost cars of the race views: the ghost lap at the frame's time, the
// see-through player's car, and the same ghosts in the rear-view mirror.
#include <gtest/gtest.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/ghost_dots.hpp"
#include "kelvrun/game/ghost_poses.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/scene/scene.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using kelv_sim::ghost::Ghost;
using kelv_sim::ghost::GhostPose;
using kelvview::drive::Session;
using kelvview::render::Instance;
using kelvview::scene::CAR_MESHES;

const kelv_test::TempDir& game() {
  // Written once per process and removed when it exits.
  static const kelv_test::TempDir dir;
  static const bool written = [] {
    auto ok = kelv_sample::write_sample_game(dir.path());
    EXPECT_TRUE(ok) << ok.error();
    return bool(ok);
  }();
  (void)written;
  return dir;
}

// Three cars, the player in slot 1, every car with meshes; the race clock and
// the player's lap start set by hand, no simulation lead.
Session session() {
  auto s = Session::load(game().path(), 1, std::vector<uint32_t>{1, 2, 3}, 1, std::nullopt,
                         kelv_sim::race::Difficulty::Medium, 2, true, std::nullopt);
  EXPECT_TRUE(s) << s.error();
  kelvview::scene::Scene scene;
  for (size_t c = 0; c < 3 * CAR_MESHES; ++c) scene.car_meshes.push_back(kelvview::scene::Mesh(3));
  kelvview::drive::scene_marks(*s, scene);
  s->race.acc = 0;
  s->race.clock_ms = 20000;
  s->race.cars[1].progress.lap_start = 15000;
  return std::move(*s);
}

// A lap sampled at 1 s and 3 s of lap time, from x = 10 to x = 30.
Ghost lap() {
  Ghost g;
  g.samples.push_back(GhostPose{.time = 1000, .position = {10, 0, 50}, .rotation = {}});
  g.samples.push_back(GhostPose{.time = 3000, .position = {30, 0, 50}, .rotation = {}});
  g.lap_ms = 3000;
  return g;
}

TEST(GhostPoses, TheGhostLapRunsOnTheLapTimeOfTheFrame) {
  struct Case {
    const char* name;
    double clock_ms;
    float acc;  // negative: the simulation is ahead of the frame
    bool finished;
    std::optional<float> x;
  };
  for (const Case c : {
           Case{"waits at its first pose", 15500, 0, false, 10},
           Case{"halfway through its lap", 17000, 0, false, 20},
           Case{"the frame trails the simulation", 17500, -0.5f, false, 20},
           Case{"at its last pose", 18000, 0, false, 30},
           Case{"gone after its lap", 18001, 0, false, std::nullopt},
           Case{"gone once the player has finished", 17000, 0, true, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    Session s = session();
    s.ghost = lap();
    s.race.fixed_tick = 1.0f / 60;
    s.race.clock_ms = c.clock_ms;
    s.race.acc = c.acc;
    if (c.finished) s.race.cars[1].progress.finished = 16000;
    const auto pose = kelvrun::front::ghost_lap_pose(s);
    ASSERT_EQ(pose.has_value(), c.x.has_value());
    const auto dots = kelvrun::front::ghost_dots(s, nullptr);
    ASSERT_EQ(dots.size(), c.x ? 1u : 0u);
    if (!c.x) continue;
    EXPECT_FLOAT_EQ(pose->position.x, *c.x);
    EXPECT_FLOAT_EQ(dots[0][0], *c.x);
  }
  // No ghost, or no player's car: nothing.
  Session s = session();
  EXPECT_FALSE(kelvrun::front::ghost_lap_pose(s));
  s.ghost = lap();
  s.race.cars[1].human = false;
  EXPECT_FALSE(kelvrun::front::ghost_lap_pose(s));
}

TEST(GhostPoses, GhostAndSeeThroughPlayerJoinTheViewLists) {
  Session s = session();
  s.ghost = lap();
  s.race.clock_ms = 17000;  // the ghost at x = 20
  for (const bool see_through_player : {false, true}) {
    SCOPED_TRACE(see_through_player);
    std::vector<Instance> cars, second, through;
    s.car_meshes(cars, true);
    const std::vector<Instance> all = cars;
    kelvrun::front::ghost_poses(s, nullptr, see_through_player, cars, second, through);

    // The ghost's body and wheels first: the player's meshes, at the ghost.
    ASSERT_GE(through.size(), CAR_MESHES);
    for (size_t k = 0; k < CAR_MESHES; ++k) {
      EXPECT_EQ(through[k].model, 1 * CAR_MESHES + k);
      EXPECT_FALSE(through[k].followed);
    }
    EXPECT_FLOAT_EQ(through[0].matrix[12], 20.0f);   // scene x
    EXPECT_FLOAT_EQ(through[0].matrix[14], -50.0f);  // scene z, negated
    if (!see_through_player) {
      EXPECT_EQ(through.size(), CAR_MESHES);
      EXPECT_EQ(cars, all);
      EXPECT_TRUE(second.empty());
      continue;
    }
    // The player's own car moved from the solid list to the see-through one.
    ASSERT_EQ(through.size(), 2 * CAR_MESHES);
    ASSERT_EQ(cars.size(), 2 * CAR_MESHES);
    for (const Instance& i : cars) EXPECT_NE(i.model / CAR_MESHES, 1u);
    for (size_t k = 0; k < CAR_MESHES; ++k) EXPECT_EQ(through[CAR_MESHES + k], all[CAR_MESHES + k]);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], all[CAR_MESHES]);  // its body
  }
}

TEST(GhostPoses, TheMirrorShowsTheGhostCar) {
  Session s = session();
  s.ghost = lap();
  s.race.clock_ms = 17000;
  kelvrun::front::Game game;
  for (const bool cheat : {false, true}) {
    SCOPED_TRACE(cheat);
    game.cheats.flags[size_t(kelvrun::front::cheats::Cheat::Tulvan)] = cheat;
    kelvview::render::Frame mirror;
    game.rear_view_mirror(mirror, s, kelvview::ui::Canvas::for_window(640, 400), 640, 400);
    std::vector<Instance> cars, second, through;
    s.car_meshes(cars, true);
    kelvrun::front::ghost_poses(s, nullptr, cheat, cars, second, through);
    EXPECT_EQ(mirror.see_through, through);
    EXPECT_EQ(mirror.cars, cars);
    EXPECT_EQ(mirror.cars_second, second);
  }
}

}  // namespace
