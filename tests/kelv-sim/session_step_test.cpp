// Stepping a race: the fixed-tick accumulator, the inputs each car gets,
// interpolated poses, snapshots, the Underwater time scale and the start
// camera and countdown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "session_fixture.hpp"

namespace {

using kelv_sim::car::CarInput;
using kelv_sim::cheats::NameCheat;
using kelv_sim::session::Race;
using kelv_sim_test::SampleGame;

constexpr float TICK = 1.0f / 60.0f;

Race fixed_race(const SampleGame& g, std::vector<uint32_t> cars = {1, 2},
                std::optional<size_t> human = std::nullopt) {
  Race r = g.race(std::move(cars), human);
  r.set_fixed_rate(true, 60);
  return r;
}

TEST(SessionStep, Accumulator) {
  SampleGame g;
  Race r = fixed_race(g);
  r.sim_step(0, {}, false, 0);
  EXPECT_EQ(r.steps, 0u);
  r.sim_step(TICK, {}, false, 0);
  EXPECT_EQ(r.steps, 1u);
  EXPECT_EQ(r.acc, 0.0f);
  EXPECT_EQ(r.prev_poses.size(), 2u);

  // 240 Hz frames: a step on the first frame, none on the next three.
  const uint32_t want[] = {1, 0, 0, 0, 1, 0, 0, 0};
  for (uint32_t w : want) {
    r.sim_step(1.0f / 240, {}, false, 0);
    EXPECT_EQ(r.steps, w);
    EXPECT_GE(r.interp_alpha(), 0.0f);
  }

  // A stalled frame runs MAX_STEPS and drops the rest of its backlog.
  r.sim_step(1.0f, {}, false, 0);
  EXPECT_EQ(r.steps, 10u);
  EXPECT_GE(r.acc, -TICK);
  EXPECT_LT(r.acc, 0.0f);
  EXPECT_NEAR(r.interp_alpha(), -r.acc, 0.0f);

  // Variable stepping: one world step per call, nothing interpolated.
  r.set_fixed_rate(false, 60);
  EXPECT_TRUE(r.prev_poses.empty());
  r.sim_step(0.05f, {}, false, 0);
  EXPECT_EQ(r.steps, 1u);
  EXPECT_EQ(r.last_dt, 0.05f);
  EXPECT_EQ(r.interp_alpha(), 0.0f);
  EXPECT_EQ(r.car_view(0), kelv_sim::session::CarPose::of(r.cars[0].car));
}

TEST(SessionStep, CountdownThenClock) {
  SampleGame g;
  Race r = fixed_race(g);
  for (int i = 0; i < 60 * 12; ++i) r.sim_step(TICK, {}, false, 0);
  EXPECT_NEAR(r.countdown, 0.0f, 1e-3f);
  EXPECT_EQ(r.clock_ms, 0.0);
  // The countdown ends slightly below 0 or at it; the clock runs from the next step on.
  while (r.countdown > 0) r.sim_step(TICK, {}, false, 0);
  r.sim_step(TICK, {}, false, 0);
  EXPECT_NEAR(r.clock_ms, 1000.0 / 60, 1e-3);
}

TEST(SessionStep, PlayerRevsButIsHeldDuringTheCountdown) {
  SampleGame g;
  Race r = fixed_race(g, {1, 2}, 0);
  const auto start = r.cars[0].car.pos;
  const CarInput in{.throttle = 1, .brake = 1, .steer = 1, .handbrake = 1};
  for (int i = 0; i < 60 * 3; ++i) r.sim_step(TICK, in, false, 0);
  const auto& c = r.cars[0];
  EXPECT_EQ(r.scratch.inputs[0].throttle, 1.0f);
  EXPECT_EQ(r.scratch.inputs[0].steer, 1.0f);
  EXPECT_EQ(r.scratch.inputs[0].brake, 0.0f);
  EXPECT_EQ(r.scratch.inputs[0].handbrake, 0);
  EXPECT_EQ(r.scratch.inputs[0].hold, 1);
  EXPECT_EQ(c.last_brake, 0.0f);
  EXPECT_LT(std::fabs(c.car.pos.z - start.z), 0.05f);
  // The computer car gets nothing but the hold.
  EXPECT_EQ(r.scratch.inputs[1], (CarInput{.hold = 1}));
}

TEST(SessionStep, FinishedPlayerIsBrakedToAStop) {
  SampleGame g;
  Race r = fixed_race(g, {1, 2}, 0);
  while (r.countdown > 0) r.sim_step(TICK, {}, false, 0);
  const CarInput go{.throttle = 1};
  for (int i = 0; i < 120; ++i) r.sim_step(TICK, go, false, 0);
  ASSERT_GT(r.cars[0].car.vel.z * 3.6f, 3.0f);
  r.cars[0].progress.finished = r.clock_u32();
  r.sim_step(TICK, go, false, 0);
  EXPECT_EQ(r.scratch.inputs[0].brake, 1.0f);
  EXPECT_EQ(r.scratch.inputs[0].throttle, 0.0f);
  for (int i = 0; i < 600 && r.cars[0].car.vel.z * 3.6f > 3.0f; ++i) r.sim_step(TICK, go, false, 0);
  for (int i = 0; i < 10; ++i) r.sim_step(TICK, go, false, 0);
  EXPECT_LE(r.cars[0].car.vel.z * 3.6f, 3.0f);
  EXPECT_EQ(r.scratch.inputs[0].brake, 0.0f);
}

TEST(SessionStep, AutopilotDrivesTheHumanCarOnceTheRaceRuns) {
  SampleGame g;
  Race r = fixed_race(g, {1, 2}, 0);
  r.autopilot = true;
  const CarInput in{.throttle = 0.3f, .steer = -1};
  r.sim_step(TICK, in, false, 0);
  EXPECT_EQ(r.scratch.inputs[0], (CarInput{.hold = 1}));
  while (r.countdown > 0) r.sim_step(TICK, in, false, 0);
  for (int i = 0; i < 60; ++i) r.sim_step(TICK, in, false, 0);
  EXPECT_NE(r.scratch.inputs[0].steer, -1.0f);
  EXPECT_GT(r.cars[0].car.vel.z, 1.0f);
}

TEST(SessionStep, GhostsAreNeverInterpolated) {
  SampleGame g;
  Race r = fixed_race(g);
  r.cars[1].ghost = true;
  while (r.countdown > 0) r.sim_step(TICK, {}, false, 0);
  for (int i = 0; i < 120; ++i) r.sim_step(TICK, {}, false, 0);
  r.sim_step(1.0f / 144, {}, false, 0);
  r.sim_step(1.0f / 144, {}, false, 0);
  r.sim_step(1.0f / 144, {}, false, 0);
  ASSERT_LT(r.acc, 0.0f);
  const auto now0 = kelv_sim::session::CarPose::of(r.cars[0].car);
  EXPECT_NE(r.car_view(0), now0);  // between the last two ticks
  EXPECT_EQ(r.car_view(1), kelv_sim::session::CarPose::of(r.cars[1].car));
  EXPECT_EQ(r.cars[1].wheels_timer, 0.0f);
}

TEST(SessionStep, CarPoseLerp) {
  kelv_sim::session::CarPose a, b;
  a.pos = {0, 0, 0};
  b.pos = {2, 4, 6};
  a.steer = -1;
  b.steer = 1;
  b.wheel_ext = {1, 1, 1, 1};
  // b turned 90 degrees about y: right = -z... (x axis to (0, 0, -1)).
  b.rot.axis = {kelv_sim::vec::Vec3{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  const auto m = kelv_sim::session::CarPose::lerp(a, b, 0.5f);
  EXPECT_EQ(m.pos, (kelv_sim::vec::Vec3{1, 2, 3}));
  EXPECT_EQ(m.steer, 0.0f);
  EXPECT_EQ(m.wheel_ext[2], 0.5f);
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(m.rot.axis[2].x, h, 1e-5f);  // forward half way from +z to +x
  EXPECT_NEAR(m.rot.axis[2].z, h, 1e-5f);
  EXPECT_NEAR(m.rot.axis[1].y, 1.0f, 1e-5f);
  const auto end = kelv_sim::session::CarPose::lerp(a, b, 1.0f);
  EXPECT_NEAR(end.rot.axis[0].z, -1.0f, 1e-5f);
  const auto same = kelv_sim::session::CarPose::lerp(a, a, 0.3f);
  EXPECT_NEAR(same.rot.axis[0].x, 1.0f, 1e-6f);
}

uint64_t hash(const Race& r) {
  uint64_t h = 1469598103934665603ull;
  for (const auto& rc : r.cars)
    for (float v : {rc.car.pos.x, rc.car.pos.y, rc.car.pos.z, rc.car.vel.z, rc.car.rot.axis[2].x}) {
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      h = (h ^ bits) * 1099511628211ull;
    }
  return h;
}

TEST(SessionStep, SnapshotRestoresTheRace) {
  SampleGame g;
  Race r = fixed_race(g, {1, 2, 3});
  for (int i = 0; i < 60 * 16; ++i) r.sim_step(TICK, {}, false, 0);
  const auto snap = r.snapshot();
  // The line itself is not copied.
  static_assert(std::is_same_v<decltype(snap.cars[0].ai), kelv_sim::ai::AiState>);
  for (int i = 0; i < 300; ++i) r.sim_step(TICK, {}, false, 0);
  const uint64_t want = hash(r);
  const double clock = r.clock_ms;
  r.restore_snapshot(snap);
  EXPECT_EQ(r.cars[0].ai.xs.size(), r.ai_line.points.size());
  for (int i = 0; i < 300; ++i) r.sim_step(TICK, {}, false, 0);
  EXPECT_EQ(hash(r), want);
  EXPECT_EQ(r.clock_ms, clock);
}

// A keyframe written over an older one (as a full keyframe ring does)
// restores the race exactly as a fresh one does.
TEST(SessionStep, SnapshotIntoAnOlderKeyframe) {
  SampleGame g;
  Race r = fixed_race(g, {1, 2, 3});
  auto snap = r.snapshot();
  for (int i = 0; i < 60 * 16; ++i) r.sim_step(TICK, {}, false, 0);
  r.snapshot_into(snap);
  for (int i = 0; i < 300; ++i) r.sim_step(TICK, {}, false, 0);
  const uint64_t want = hash(r);
  r.restore_snapshot(snap);
  for (int i = 0; i < 300; ++i) r.sim_step(TICK, {}, false, 0);
  EXPECT_EQ(hash(r), want);
}

TEST(SessionStep, SnapshotBeforeACarScaleComesBackAtTheCurrentSize) {
  SampleGame g;
  Race r = fixed_race(g, {1, 2}, 0);
  const auto snap = r.snapshot();
  r.set_car_scale(0.2f, 0.6f);
  r.restore_snapshot(snap);
  EXPECT_EQ(r.cars[0].car.params.size, 0.2f);
  EXPECT_EQ(r.cars[0].car.params.feel, 0.6f);
  EXPECT_EQ(r.cars[1].car.params.size, 0.2f);
  EXPECT_EQ(r.cars[1].car.params.feel, 1.0f);
}

TEST(SessionStep, UnderwaterRunsAtHalfSpeedAgainstTheClock) {
  SampleGame g;
  Race r = fixed_race(g);
  r.set_name_cheat(NameCheat::Underwater);
  r.sim_step(TICK * 4, {}, false, 0);
  EXPECT_EQ(r.steps, 4u);  // one tick per step before GO
  while (r.countdown > 0) r.sim_step(TICK, {}, false, 0);
  const float props_time = r.props.time;
  const double clock = r.clock_ms;
  r.sim_step(TICK * 4, {}, false, 0);
  EXPECT_EQ(r.steps, 2u);  // each step two ticks long after GO
  EXPECT_NEAR(r.clock_ms - clock, 4000.0 / 60, 1e-3);
  EXPECT_NEAR(r.props.time - props_time, 2.0f / 60, 1e-5f);
}

TEST(SessionStep, StartCameraAndCountdownDigits) {
  SampleGame g;
  Race r = fixed_race(g);
  // Spline 1 holds on its first key.
  auto cam = r.start_camera();
  ASSERT_TRUE(cam);
  EXPECT_NEAR(cam->x, 62.0f, 1e-4f);
  EXPECT_NEAR(cam->y, 6.0f, 1e-4f);
  EXPECT_NEAR(cam->z, 95.0f, 1e-4f);
  EXPECT_FALSE(r.countdown_digit());
  r.countdown = 6.0f;
  cam = r.start_camera();
  EXPECT_NEAR(cam->z, 95.0f, 1e-4f);
  ASSERT_TRUE(r.countdown_digit());
  EXPECT_EQ(r.countdown_digit()->digit, 3u);
  EXPECT_EQ(r.countdown_digit()->shown, 0.0f);
  r.countdown = 3.0f;  // t = 9: spline 2 a second in (frame 12.5 of 25)
  cam = r.start_camera();
  ASSERT_TRUE(cam);
  EXPECT_GT(cam->z, 150.0f);
  EXPECT_LT(cam->z, 175.0f);
  r.countdown = 2.0f;  // t = 10: the fly-by is over
  EXPECT_FALSE(r.start_camera());
  EXPECT_EQ(r.countdown_digit()->digit, 1u);
  r.countdown = 0.0f;
  EXPECT_FALSE(r.countdown_digit());
  EXPECT_FALSE(r.start_camera());
  r.place_on_grid();  // the fly-by starts again
  EXPECT_TRUE(r.start_camera());
}

}  // namespace

namespace {

TEST(SessionStep, PropsRestAndFollowTheirMotions) {
  SampleGame g;
  Race r = fixed_race(g);
  ASSERT_EQ(r.props.props.size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(r.props.props[i].shape);
  const auto& banner = r.props.props[5];
  EXPECT_FALSE(banner.shape);
  ASSERT_TRUE(banner.motion);
  for (int i = 0; i < 60; ++i) r.sim_step(TICK, {}, false, 0);
  // A second into a motion of 30 frames per second: the banner is at its top.
  EXPECT_NEAR(r.props.props[5].pose.position.y, 8.0f, 1e-3f);
  for (int i = 0; i < 120; ++i) r.sim_step(TICK, {}, false, 0);
  for (size_t i = 0; i < 5; ++i) {
    const auto& cone = r.props.props[i];
    EXPECT_NEAR(cone.pose.position.y, 0.0f, 0.05f) << i;  // standing on the ground
    EXPECT_EQ(cone.pose.position.x, cone.base_pose.position.x) << i;
  }
  // Back on the grid, the props are back at their places.
  r.props.props[0].pose.position.x += 3;
  r.props.props[0].released = true;
  r.place_on_grid();
  EXPECT_EQ(r.props.props[0].pose, r.props.props[0].base_pose);
  EXPECT_FALSE(r.props.props[0].released);
}

}  // namespace

namespace {

TEST(SessionStep, CarKnocksACone) {
  SampleGame g;
  Race r = fixed_race(g, {1, 2}, 0);
  while (r.countdown > 0) r.sim_step(TICK, {}, false, 0);
  ASSERT_TRUE(r.place_car_at(0, 42.5f, 135.0f, 0, 5));
  const auto before = r.props.props[0].pose.position;
  bool bumped = false;
  for (int i = 0; i < 180; ++i) {
    r.sim_step(TICK, {.throttle = 1}, false, 0);
    bumped = bumped || r.cars[0].car.bump.has_value();
  }
  EXPECT_TRUE(bumped);
  EXPECT_GT(r.props.props[0].pose.position.z, before.z + 1.0f);
  EXPECT_TRUE(r.props.props[0].body.touched);
}

}  // namespace

namespace {

TEST(SessionStep, ReplayFeedsTheRecordedCar) {
  SampleGame g;
  Race r = fixed_race(g, {1, 2, 3}, 0);
  const CarInput rec{.throttle = 0.7f, .steer = 0.25f, .gear_up = 1};
  r.sim_step(TICK, rec, true, 1);
  // During the countdown the recorded car gets throttle and steering, held;
  // gear buttons only with a manual gearbox.
  EXPECT_EQ(r.scratch.inputs[1], (CarInput{.throttle = 0.7f, .steer = 0.25f, .hold = 1}));
  EXPECT_EQ(r.scratch.inputs[0], (CarInput{.hold = 1}));  // the human car is not replayed
  while (r.countdown > 0) r.sim_step(TICK, rec, true, 1);
  r.sim_step(TICK, rec, true, 1);
  EXPECT_EQ(r.scratch.inputs[1], rec);  // the AI driver's answer is not used
  EXPECT_EQ(r.scratch.inputs[0], CarInput{});
  EXPECT_NE(r.scratch.inputs[2].throttle, 0.0f);  // the other computer car drives
}

}  // namespace
