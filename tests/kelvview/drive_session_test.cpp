// The race view on the sample game: cameras, the start fly-by and the
// timeline cut, replays re-simulated through it, the simulation untouched by
// it, bounded effects over a long drive, shadows, look-back and the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "kelvview/drive/session.hpp"
#include "kelvview/render/camera.hpp"
#include "kelvview/scene/scene.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::drive;
using kelv_sim::vec::dot;
using kelv_sim::vec::length;
using kelv_sim::vec::Vec3;
namespace tune = kelv_tune::tune;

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

Session session(std::vector<uint32_t> cars = {1, 2, 3}, std::optional<size_t> player = 0) {
  auto s = Session::load(game().path(), 1, cars, player, std::nullopt,
                         kelv_sim::race::Difficulty::Medium, 2, true, std::nullopt);
  EXPECT_TRUE(s) << s.error();
  return std::move(*s);
}

// Every car drawn, with wheel hubs, as a scene with all meshes would give.
void all_meshes(Session& s) {
  kelvview::scene::Scene scene;
  for (size_t c = 0; c < s.race.cars.size() * kelvview::scene::CAR_MESHES; ++c)
    scene.car_meshes.push_back(kelvview::scene::Mesh(3));
  scene.wheel_hubs.assign(
      s.race.cars.size(),
      {{{{-0.8f, 0.35f, -1.2f}, {0.8f, 0.35f, -1.2f}, {0.8f, 0.35f, 1.2f}, {-0.8f, 0.35f, 1.2f}}},
       0.35f});
  scene_marks(s, scene);
}

void run(Session& s, float seconds, kelv_sim::car::CarInput in = {}) {
  for (int f = 0; f < int(seconds * 60); ++f) s.advance(1.0f / 60, in, 0, false);
}

// The eye in the followed car's own frame.
Vec3 eye_in_car(const Session& s, const Pose& p) {
  const auto cp = s.race.car_view(s.followed);
  return cp.rot.to_local(p.eye - cp.pos);
}

TEST(DriveSession, LoadFollowsThePlayerOrTheLastCar) {
  EXPECT_EQ(session({1, 2, 3}, 1).followed, 1u);
  EXPECT_EQ(session({1, 2, 3}, std::nullopt).followed, 2u);
  auto bad = Session::load(game().path(), 77, std::vector<uint32_t>{1}, 0, std::nullopt,
                           kelv_sim::race::Difficulty::Medium, 2, true, std::nullopt);
  EXPECT_FALSE(bad);
}

TEST(DriveSession, CameraModesPlaceTheEyeByTheCar) {
  Session s = session();
  s.fly_by = false;
  s.follow = false;  // rigid, so one frame shows the settled place
  run(s, 13);        // past GO
  const auto& car = s.race.cars[s.followed].car;
  float front = 0;
  for (const Vec3& c : car.params.corners) front = std::max(front, c.z);

  struct Case {
    CamMode mode;
    bool back;
  };
  for (const Case c :
       {Case{CamMode::Chase, false}, Case{CamMode::FarChase, false}, Case{CamMode::InCar, false},
        Case{CamMode::InCar, true}, Case{CamMode::Bumper, false}}) {
    s.cam_mode = c.mode;
    s.rear_view = c.back;
    s.camera_tick(1.0f / 60);
    const Pose p = s.view_pose();
    const Vec3 e = eye_in_car(s, p);
    const auto cp = s.race.car_view(s.followed);
    const float look_ahead = dot(p.look - p.eye, cp.rot.axis[2]);
    SCOPED_TRACE(int(c.mode));
    switch (c.mode) {
      case CamMode::Chase:
      case CamMode::FarChase: {
        const float back = tune::load_f32(c.mode == CamMode::Chase ? CHASE_BACK : FAR_BACK);
        EXPECT_LT(e.z, -0.5f * back);  // behind
        EXPECT_GT(e.y, 1.0f);          // above
        EXPECT_NEAR(std::abs(e.x), 0.0f, 0.5f);
        EXPECT_GT(look_ahead, 0.0f);
        break;
      }
      default:
        // Inside the car's length, on its centre line, looking along it.
        EXPECT_NEAR(e.x, 0.0f, 1e-3f);
        if (c.mode == CamMode::Bumper)
          EXPECT_GT(e.z, front);
        else
          EXPECT_LT(e.z, front);
        EXPECT_EQ(look_ahead > 0, !c.back);
    }
  }
  // Far chase stands further back than chase.
  s.rear_view = false;
  s.cam_mode = CamMode::Chase;
  s.camera_tick(0);
  const float near = length(eye_in_car(s, s.view_pose()));
  s.cam_mode = CamMode::FarChase;
  s.camera_tick(0);
  EXPECT_GT(length(eye_in_car(s, s.view_pose())), near);

  // Goal: the track's finish camera as it stands.
  s.cam_mode = CamMode::Goal;
  s.camera_tick(0);
  ASSERT_TRUE(s.race.goal_camera);
  EXPECT_EQ(s.view_pose().eye, (Vec3{58, 4, 150}));
  // Tv: a shot from the track's camera keys, off the car.
  s.cam_mode = CamMode::Tv;
  s.camera_tick(0);
  EXPECT_GT(length(eye_in_car(s, s.view_pose())), 1.0f);
}

// The rear view looks back in every camera the car is driven in: the chase
// cameras and the TV camera from ahead of the car at it, the in-car and the
// bumper camera from the driver's seat.
TEST(DriveSession, TheRearViewLooksBackInEveryDrivingCamera) {
  Session s = session();
  s.fly_by = false;
  s.follow = false;
  s.pull_in = false;
  run(s, 13);
  ASSERT_FALSE(s.race.tv_keys.empty());
  const auto cp = s.race.car_view(s.followed);
  for (const CamMode mode :
       {CamMode::Chase, CamMode::FarChase, CamMode::Tv, CamMode::InCar, CamMode::Bumper}) {
    SCOPED_TRACE(int(mode));
    s.cam_mode = mode;
    s.rear_view = true;
    s.camera_tick(1.0f / 60);
    const Pose p = s.view_pose();
    const Vec3 e = eye_in_car(s, p);
    EXPECT_LT(dot(p.look - p.eye, cp.rot.axis[2]), 0.0f) << "looks back";
    if (mode == CamMode::InCar || mode == CamMode::Bumper) {
      s.cam_mode = CamMode::InCar;
      s.camera_tick(0);
      EXPECT_EQ(p, s.view_pose()) << "the driver's eye looking back";
    } else {
      const float back = tune::load_f32(mode == CamMode::FarChase ? FAR_BACK : CHASE_BACK);
      EXPECT_GT(e.z, 0.5f * back) << "ahead of the car";
      EXPECT_GT(e.y, 1.0f);
    }
    s.rear_view = false;
  }
}

TEST(DriveSession, FreeLookTurnsTheEyeRoundTheCar) {
  Session s = session();
  s.fly_by = false;
  s.follow = false;
  s.pull_in = false;
  run(s, 13);
  s.camera_tick(0);
  const Vec3 behind = eye_in_car(s, s.view_pose());
  s.free_look = {3.14159265f, 0};
  s.camera_tick(0);
  const Vec3 ahead = eye_in_car(s, s.view_pose());
  EXPECT_NEAR(ahead.z, -behind.z, 0.05f);
  EXPECT_NEAR(length(ahead), length(behind), 0.05f);
}

TEST(DriveSession, FollowPairEasesTheChaseAndClassicIsRigid) {
  Session a = session();
  a.fly_by = false;
  run(a, 13);
  // Turn the stored heading away: an eased camera swings back gradually, a
  // rigid one at once.
  for (const FollowPair pair : {FOLLOW_CLASSIC, FOLLOW_LOOSE, FOLLOW_TIGHT}) {
    a.follow_pair = pair;
    a.chase_state.dir = {1, 0, 0};
    a.camera_tick(1.0f / 60);
    const Vec3 e = eye_in_car(a, a.view_pose());
    if (pair.lag == 0)
      EXPECT_NEAR(e.x, 0.0f, 1e-3f);
    else
      EXPECT_LT(e.x, -1.0f) << pair.lag;  // still off to the side
  }
  a.follow_pair = FOLLOW_TIGHT;
  a.chase_state.dir = {1, 0, 0};
  for (int i = 0; i < 120; ++i) a.camera_tick(1.0f / 60);
  EXPECT_NEAR(eye_in_car(a, a.view_pose()).x, 0.0f, 0.05f);
}

TEST(DriveSession, FlyByThenTruncateEndsIt) {
  Session s = session();
  run(s, 1);
  ASSERT_TRUE(s.in_start_fly_by());
  EXPECT_EQ(s.view_pose().eye, *s.race.start_camera());
  EXPECT_FALSE(s.restart_timeline());  // not before GO
  run(s, 2);
  ASSERT_GE(s.timeline.size(), 3u);
  s.timeline.truncate(s.race, s.fly_by);
  EXPECT_LE(s.race.countdown, 6.0f);
  s.camera_tick(0);
  EXPECT_FALSE(s.in_start_fly_by());
  // Keys after the present are dropped: a seek back leaves later keys behind.
  const size_t keys = s.timeline.size();
  s.race.restore_snapshot(s.timeline[0].snapshot);
  s.timeline.truncate(s.race, s.fly_by);
  EXPECT_FALSE(s.fly_by);
  EXPECT_LT(s.timeline.size(), keys);
  EXPECT_LE(s.timeline[s.timeline.size() - 1].time, kelvview::timeline::race_time(s.race));
}

TEST(DriveSession, ReplayWithACutResimulatesBitForBit) {
  Session s = session();
  kelv_sim::replay::Replay rec;
  rec.track = 1;
  rec.laps = 2;
  rec.cars = {1, 2, 3};
  rec.player = 0;
  rec.catch_up = true;
  rec.tick_hz = kelv_sim::session::PHYSICS_HZ;
  const float dt = 1.0f / 60;
  for (int f = 0; f < 60 * 12; ++f) {
    kelv_sim::car::CarInput in;
    in.throttle = 1;
    in.steer = std::sin(f * 0.01f) * 0.3f;
    const bool cut = f == 90;  // skip the fly-by, as the player's key does
    if (cut) s.timeline.truncate(s.race, s.fly_by);
    kelv_sim::replay::ReplayRecorder::push_frame(rec, dt, in, std::nullopt, cut);
    s.advance(dt, in, 0, false);
  }
  auto v = Session::from_replay(game().path(), rec);
  ASSERT_TRUE(v) << v.error();
  EXPECT_TRUE(v->playback);
  for (const auto& f : rec.frames) kelv_sim::replay::Replay::apply_frame(v->race, f);
  ASSERT_EQ(v->race.cars.size(), s.race.cars.size());
  for (size_t i = 0; i < s.race.cars.size(); ++i) {
    EXPECT_EQ(std::memcmp(&v->race.cars[i].car.pos, &s.race.cars[i].car.pos, sizeof(Vec3)), 0);
    EXPECT_EQ(std::memcmp(&v->race.cars[i].car.vel, &s.race.cars[i].car.vel, sizeof(Vec3)), 0);
  }
  EXPECT_EQ(v->race.clock_ms, s.race.clock_ms);
}

TEST(DriveSession, TheViewNeverChangesTheRace) {
  Session s = session({1, 2, 3, 1});
  all_meshes(s);
  auto plain = kelv_sim::session::Race::create([&] {
    kelv_sim::session::RaceSetup setup;
    setup.game_dir = game().path();
    setup.track = 1;
    setup.cars = {1, 2, 3, 1};
    setup.human = 0;
    setup.laps = 2;
    return setup;
  }());
  ASSERT_TRUE(plain);
  plain->set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);
  const float dt = 1.0f / 60;
  kelv_sim::car::CarInput in;
  in.throttle = 1;
  in.steer = 0.6f;
  RaceView view;
  for (int f = 0; f < 60 * 20; ++f) {
    s.cam_mode = CamMode(f / 100 % 6);
    if (f % 300 == 0) s.next_car();
    s.advance(dt, in, 0, false);
    s.view_into(view, s.race_view_pose(), true, f % 2 == 0);
    plain->sim_step(dt, in, false, 0);
  }
  for (size_t i = 0; i < s.race.cars.size(); ++i) {
    EXPECT_EQ(std::memcmp(&s.race.cars[i].car.pos, &plain->cars[i].car.pos, sizeof(Vec3)), 0) << i;
    EXPECT_EQ(
        std::memcmp(&s.race.cars[i].car.rot, &plain->cars[i].car.rot, sizeof(kelv_sim::vec::Mat3)),
        0);
  }
}

TEST(DriveSession, ALongDriveKeepsEveryRingBounded) {
  struct Saved {
    kelv_tune::tune::UsizeCell* cell;
    uint64_t value;
  };
  const std::vector<Saved> saved = {{&kelvview::fx::SKID_RING, 40},
                                    {&kelvview::fx::PARTICLE_RING, 30},
                                    {&kelvview::fx::LIGHT_WALL_RING, 20},
                                    {&kelvview::fx::TRAIL_RING, 10},
                                    {&kelvview::timeline::TIMELINE_KEYS, 5}};
  std::vector<uint64_t> before;
  for (const Saved& c : saved) {
    before.push_back(tune::load_usize(*c.cell));
    tune::store_usize(*c.cell, c.value);
  }
  Session s = session({1, 2, 3, 1});
  s.race.set_name_cheat(kelv_sim::cheats::NameCheat::Tron);  // light walls too
  all_meshes(s);
  kelv_sim::car::CarInput in;
  in.throttle = 1;
  in.steer = 1;  // circles: slides, smoke, marks
  in.handbrake = 1;
  run(s, 40, in);
  for (size_t k = 0; k < saved.size(); ++k) tune::store_usize(*saved[k].cell, before[k]);

  EXPECT_EQ(s.timeline.size(), 5u);
  EXPECT_LE(s.skids.segments().size(), 40u);
  EXPECT_LE(s.effects.particles().size(), 30u);
  EXPECT_EQ(s.walls.segments().size(), 20u);
  EXPECT_LE(s.trails.prints().size(), 10u);
  EXPECT_GT(s.skids.segments().size(), 0u);
  EXPECT_GT(s.spawned.smoke + s.spawned.grass, 0u);

  s.reset_effects();
  EXPECT_TRUE(s.skids.segments().empty());
  EXPECT_TRUE(s.effects.particles().empty());
  EXPECT_TRUE(s.walls.segments().empty());
  EXPECT_TRUE(s.trails.prints().empty());
  EXPECT_TRUE(s.skid_mark_quads().empty());
}

// Two drives per case: circles with the handbrake pulled throw smoke; straight
// on at full throttle the car leaves the oval and hits the arena's wall, which
// throws sparks. Each only while its switch is on.
TEST(DriveSession, SmokeAndSparksSwitchesGateSpawning) {
  struct Case {
    bool smoke, sparks;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
    SpawnCounts total;
    for (const bool circles : {true, false}) {
      Session s = session({1, 2, 3, 1});
      s.smoke = c.smoke;
      s.sparks = c.sparks;
      kelv_sim::car::CarInput in;
      in.throttle = 1;
      in.steer = circles ? 1.0f : 0.0f;
      in.handbrake = circles ? 1 : 0;
      run(s, 40, in);
      total.smoke += s.spawned.smoke;
      total.sparks += s.spawned.sparks;
    }
    SCOPED_TRACE(testing::Message() << c.smoke << c.sparks);
    EXPECT_EQ(total.smoke > 0, c.smoke);
    EXPECT_EQ(total.sparks > 0, c.sparks);
  }
}

TEST(DriveSession, CheatCamerasAndTheirBodyLevels) {
  namespace cheats = kelv_sim::cheats;
  Session s = session();
  s.fly_by = false;
  run(s, 13);
  const auto cp = s.race.car_view(s.followed);
  const Vec3 f = ground_forward(cp.rot);

  // Top-down: only the frame's pose is replaced, the listener's is not.
  s.race.set_name_cheat(cheats::NameCheat::Lontavrik);
  s.graphics_mode = false;
  s.camera_tick(0);
  const Pose top = s.race_view_pose();
  const Vec3 want = cp.pos + f * cheats::TOPDOWN_AHEAD + Vec3{0, cheats::TOPDOWN_UP, 0};
  EXPECT_LT(length(top.eye - want), 1e-3f);
  EXPECT_NE(s.view_pose().eye, top.eye);
  EXPECT_NEAR(s.camera.pitch, -1.5707963f, 0.01f);
  EXPECT_EQ(s.body_level(), cheats::TOPDOWN_LEVEL);

  // The old chase camera settles TOBRAZEL_UP above and TOBRAZEL_BACK behind.
  s.race.set_name_cheat(cheats::NameCheat::Tobrazel);
  s.reset_camera();
  s.camera_tick(0);
  const Vec3 e = eye_in_car(s, s.view_pose());
  EXPECT_NEAR(e.z, -cheats::TOBRAZEL_BACK, 0.5f);
  EXPECT_NEAR(e.y, cheats::TOBRAZEL_UP, 0.5f);
  EXPECT_EQ(s.body_level(), cheats::TOBRAZEL_LEVEL);
  s.graphics_mode = true;
  EXPECT_EQ(s.body_level(), 0);
}

TEST(DriveSession, FinishEmblemStandsBeforeTheGoalCamera) {
  Session s = session();
  all_meshes(s);
  s.marks.emblems = {7u, 8u, 9u};
  run(s, 13);
  s.cam_mode = CamMode::Goal;
  s.camera_tick(0);
  EXPECT_TRUE(s.view(s.view_pose(), false, false).props.empty());  // not finished yet
  s.race.cars[s.followed].progress.finished = 90000;
  s.race.cars[2].progress.finished = 80000;  // a car ahead: second place
  const RaceView v = s.view(s.view_pose(), false, false);
  ASSERT_EQ(v.props.size(), 1u);
  EXPECT_EQ(v.props[0].model, 8u);
  const Pose p = s.view_pose();
  const Vec3 at{v.props[0].matrix[12], v.props[0].matrix[13], -v.props[0].matrix[14]};
  EXPECT_NEAR(length(at - p.eye), tune::load_f32(EMBLEM_AHEAD), 1e-3f);
  EXPECT_GT(dot(at - p.eye, p.look - p.eye), 0.0f);
  s.cam_mode = CamMode::Chase;
  s.camera_tick(0);
  EXPECT_TRUE(s.view(s.view_pose(), false, false).props.empty());
}

TEST(DriveSession, DefaultGrid) {
  struct Case {
    uint32_t player;
    std::vector<uint32_t> grid;
  };
  for (const Case& c : {Case{3, {1, 2, 4, 5, 6, 7, 8, 3}}, Case{1, {2, 3, 4, 5, 6, 7, 8, 1}},
                        Case{10, {1, 2, 3, 4, 5, 6, 7, 10}}, Case{12, {1, 2, 3, 4, 5, 6, 7, 12}}})
    EXPECT_EQ(default_grid(c.player), c.grid) << c.player;
}

TEST(DriveSession, LookBackSeesBehindTheCarInSceneSpace) {
  Session s = session();
  run(s, 13);
  const auto [eye, look] = s.in_car_look_back();
  const auto cp = s.race.car_view(s.followed);
  const Vec3 e{eye[0], eye[1], -eye[2]}, l{look[0], look[1], -look[2]};
  EXPECT_LT(length(e - cp.pos), 2.0f);
  EXPECT_LT(dot(l - e, cp.rot.axis[2]), 0.0f);
}

TEST(DriveSession, BlobShadowsLieUnderTheCarsWithMeshes) {
  Session s = session();
  run(s, 1);
  std::vector<kelvview::mesh::Vertex> v;
  s.blob_shadows({}, v);
  EXPECT_TRUE(v.empty());  // no meshes yet: no cars drawn
  all_meshes(s);
  s.blob_shadows({}, v);
  ASSERT_EQ(v.size(), 6 * s.race.cars.size());
  for (size_t i = 0; i < s.race.cars.size(); ++i) {
    const auto cp = s.race.car_view(i);
    const Vec3 p = cp.pos + cp.rot.axis[1] * s.race.cars[i].car.model_offset();
    float cx = 0, cz = 0;
    for (size_t k = 0; k < 6; ++k) {
      const auto& x = v[i * 6 + k];
      EXPECT_NEAR(x.pos[1], p.y, 0.1f);  // on the ground the car stands on
      EXPECT_EQ(x.color[0], 0.0f);
      cx += x.pos[0] / 6;
      cz += x.pos[2] / 6;
    }
    EXPECT_NEAR(cx, p.x, 0.5f);
    EXPECT_NEAR(cz, -p.z, 0.5f);
  }
  std::vector<kelvview::mesh::Vertex> w;
  const std::array<bool, 3> without{false, true, false};
  s.blob_shadows(without, w);
  EXPECT_EQ(w.size(), 12u);
  auto sf = sheet_floats(game().path(), 1);
  ASSERT_TRUE(sf) << sf.error();
  EXPECT_TRUE(sf->shadow);
  EXPECT_NEAR(sf->size, s.shadow_size[0], 1e-4f);
  EXPECT_FALSE(sheet_floats(game().path(), 99));
}

TEST(DriveSession, ACarSlotWithoutMeshesIsLeftOut) {
  Session s = session();
  kelvview::scene::Scene scene;
  for (size_t c = 0; c < 3 * kelvview::scene::CAR_MESHES; ++c)
    scene.car_meshes.push_back(c / 5 == 1 ? kelvview::scene::Mesh{} : kelvview::scene::Mesh(3));
  scene_marks(s, scene);
  std::vector<size_t> list;
  s.car_list(list);
  EXPECT_EQ(list, (std::vector<size_t>{0, 2}));
  std::vector<Instance> inst;
  s.car_meshes(inst, true);
  ASSERT_EQ(inst.size(), 2 * kelvview::scene::CAR_MESHES);  // bodies and wheels
  EXPECT_EQ(inst[0].model, 0u);
  EXPECT_TRUE(inst[0].followed);
  EXPECT_EQ(inst[5].model, 2u * kelvview::scene::CAR_MESHES);
  EXPECT_EQ(inst[9].model, 2u * kelvview::scene::CAR_MESHES + 4);
  EXPECT_FALSE(inst[5].followed);
}

// The followed car, projected with the frame's camera as the renderer
// projects, lies low in the picture and in the middle across.
TEST(DriveSession, CameraShakeFramePutsTheFollowedCarLowAndCentred) {
  for (const CamMode mode : {CamMode::Chase, CamMode::FarChase}) {
    Session s = session();
    all_meshes(s);
    s.fly_by = false;
    s.cam_mode = mode;
    kelv_sim::car::CarInput in;
    in.throttle = 1;
    run(s, 14, in);
    const kelvview::render::Frame f = camera_shake(s.view(s.race_view_pose(), true, true));
    const auto& c = f.camera;
    ASSERT_FALSE(f.cars.empty());
    const Instance* car = nullptr;
    for (const Instance& i : f.cars)
      if (i.followed && i.model % kelvview::scene::CAR_MESHES == 0) car = &i;
    ASSERT_NE(car, nullptr);
    const float cy = std::cos(c.yaw), sy = std::sin(c.yaw), cp = std::cos(c.pitch),
                sp = std::sin(c.pitch);
    const Vec3 dir{sy * cp, sp, -cy * cp}, right{cy, 0, sy};
    const Vec3 up = kelv_sim::vec::cross(right, dir);
    const Vec3 rel{car->matrix[12] - c.eye[0], car->matrix[13] - c.eye[1],
                   car->matrix[14] - c.eye[2]};
    const float depth = dot(rel, dir);
    ASSERT_GT(depth, 0.3f);
    const float fov = tune::load_f32(FOV_X);
    const float W = 640, H = 480, F = W / 2 / std::tan(fov * 3.14159265f / 360);
    const float x = W / 2 + F * dot(rel, right) / depth;
    const float y = H / 2 - F * dot(rel, up) / depth;
    EXPECT_NEAR(x, W / 2, W * 0.05f);
    EXPECT_GT(y, H / 2);
    EXPECT_LT(y, H * 0.9f);
    EXPECT_EQ(f.shadows.size(), 6 * s.race.cars.size());
    // The renderer's own projection agrees.
    const auto at = kelvview::render::project_point(
        c, fov, W, H, {car->matrix[12], car->matrix[13], car->matrix[14]});
    ASSERT_TRUE(at);
    EXPECT_NEAR((*at)[0], x, 0.01f);
    EXPECT_NEAR((*at)[1], y, 0.01f);
  }
}

// The underwater name cheat and the club egg warp the race's picture; the
// phase steps on a 30 Hz clock from the start of the countdown and stays
// within a turn.
TEST(DriveSession, NameLooksReachTheFrame) {
  using kelvview::render::NAME_LOOK_CLUB;
  using kelvview::render::NAME_LOOK_NONE;
  using kelvview::render::NAME_LOOK_UNDERWATER;
  Session s = session();
  EXPECT_EQ(view_warp(s).look, NAME_LOOK_NONE);
  EXPECT_EQ(camera_shake(s.view(s.race_view_pose(), true, true)).name_look, NAME_LOOK_NONE);

  s.race.name_cheat = kelv_sim::cheats::NameCheat::Underwater;
  const ViewWarp start = view_warp(s);
  EXPECT_EQ(start.look, NAME_LOOK_UNDERWATER);
  s.race.countdown -= 1;  // one second of the countdown later: 30 steps of 0.05
  const ViewWarp later = view_warp(s);
  EXPECT_NEAR(later.phase - start.phase, 1.5f, 1e-4f);
  s.race.countdown -= 0.01f;  // within the same 30 Hz step
  EXPECT_EQ(view_warp(s).phase, later.phase);
  s.race.countdown = 0;
  s.race.clock_ms = 1e7;  // well into a long race
  const ViewWarp late = view_warp(s);
  EXPECT_GE(late.phase, 0);
  EXPECT_LT(late.phase, 2 * std::numbers::pi_v<float>);
  const auto f = camera_shake(s.view(s.race_view_pose(), true, true));
  EXPECT_EQ(f.name_look, NAME_LOOK_UNDERWATER);
  EXPECT_EQ(f.wobble_phase, late.phase);

  s.race.name_cheat.reset();
  s.eggs.state = 1;  // the club message shows
  EXPECT_EQ(view_warp(s).look, NAME_LOOK_CLUB);
  s.eggs.state = 2;  // the roof egg: no warp
  EXPECT_EQ(view_warp(s).look, NAME_LOOK_NONE);
}

// A car's halos become its lamps as lights: red ones are tail lights, the
// others headlights; lamps in the front half face forward.
TEST(DriveSession, LampMarksTellHeadFromTailAndFrontFromBack) {
  struct Case {
    std::array<float, 3> colour;
    float z;
    bool tail, forward;
  };
  const Case cases[] = {
      {{1.0f, 0.98f, 0.88f}, -2.1f, false, true},  // white headlight
      {{1.0f, 0.16f, 0.12f}, 2.1f, true, false},   // red tail light
      {{1.0f, 0.8f, 0.1f}, -2.0f, false, true},    // amber: not red enough for a tail
      {{1.0f, 1.0f, 1.0f}, 2.0f, false, false},    // white at the back: a reversing lamp
      {{0.1f, 0.02f, 0.01f}, 2.0f, false, false},  // too dark to count as red
  };
  std::vector<kelvview::scene::Halo> halos;
  for (const Case& c : cases) {
    kelvview::scene::Halo h;
    h.p0 = {0.5f, 0.7f, c.z};
    h.p1 = {0.7f, 0.7f, c.z};
    h.colour = c.colour;
    halos.push_back(h);
  }
  const auto marks = lamp_marks(halos);
  ASSERT_EQ(marks.size(), std::size(cases));
  for (size_t i = 0; i < marks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(marks[i].tail, cases[i].tail);
    EXPECT_EQ(marks[i].forward, cases[i].forward);
    EXPECT_FLOAT_EQ(marks[i].position[0], 0.6f);
    EXPECT_FLOAT_EQ(marks[i].position[2], cases[i].z);
    EXPECT_EQ(marks[i].colour, cases[i].colour);
  }
}

// Each car's headlight sits at its front and beams along it; its tail light
// glows backwards and brightens with the brake. The frame carries them.
TEST(DriveSession, CarLampsLightAheadAndBehindEachCar) {
  Session s = session();
  kelvview::scene::Scene scene;
  for (size_t c = 0; c < s.race.cars.size() * kelvview::scene::CAR_MESHES; ++c) {
    scene.car_meshes.push_back(kelvview::scene::Mesh(3));
    std::vector<kelvview::scene::Halo> halos;
    if (c % kelvview::scene::CAR_MESHES == 0) {
      kelvview::scene::Halo head, tail;
      head.p0 = head.p1 = {0.6f, 0.7f, -2.0f};
      head.colour = {1, 1, 0.9f};
      tail.p0 = tail.p1 = {0.6f, 0.7f, 2.0f};
      tail.colour = {1, 0.1f, 0.1f};
      halos = {head, tail};
    }
    scene.car_halos.push_back(halos);
  }
  scene_marks(s, scene);
  run(s, 1);
  std::vector<kelvview::render::CarLamp> lamps;
  s.car_lamps(lamps);
  ASSERT_EQ(lamps.size(), 2 * s.race.cars.size());
  for (size_t i = 0; i < s.race.cars.size(); ++i) {
    SCOPED_TRACE(i);
    const auto cp = s.race.car_view(i);
    const Vec3 fwd = cp.rot.axis[2];
    const Vec3 scene_fwd{fwd.x, fwd.y, -fwd.z};
    const auto& head = lamps[2 * i];
    const auto& tail = lamps[2 * i + 1];
    auto sim = [](const std::array<float, 3>& p) { return Vec3{p[0], p[1], -p[2]}; };
    EXPECT_NEAR(dot(sim(head.position) - cp.pos, fwd), 2.0f, 0.05f);
    EXPECT_NEAR(dot(sim(tail.position) - cp.pos, fwd), -2.0f, 0.05f);
    const Vec3 head_axis{head.axis[0], head.axis[1], head.axis[2]};
    const Vec3 tail_axis{tail.axis[0], tail.axis[1], tail.axis[2]};
    EXPECT_NEAR(dot(head_axis, scene_fwd), 1.0f, 1e-4f);
    EXPECT_NEAR(dot(tail_axis, scene_fwd), -1.0f, 1e-4f);
    EXPECT_EQ(head.kind, 0);
    EXPECT_EQ(tail.kind, 1);
    EXPECT_FLOAT_EQ(head.range, tune::load_f32(HEAD_LAMP_RANGE));
    EXPECT_FLOAT_EQ(tail.range, tune::load_f32(TAIL_LAMP_RANGE));
    EXPECT_GT(head.colour[0], tail.colour[0]);
    const Vec3 up{head.up[0], head.up[1], head.up[2]};
    EXPECT_NEAR(length(up), 1.0f, 1e-4f);
    EXPECT_NEAR(dot(up, scene_fwd), 0.0f, 1e-4f);
  }
  // Braking brightens the tail lights only.
  const float before = lamps[1].colour[0], head_before = lamps[0].colour[0];
  s.race.cars[0].last_brake = 1;
  lamps.clear();
  s.car_lamps(lamps);
  EXPECT_NEAR(lamps[1].colour[0], before * (1 + tune::load_f32(BRAKE_LAMP_GAIN)), 1e-5f);
  EXPECT_EQ(lamps[0].colour[0], head_before);
  const auto f = camera_shake(s.view(s.race_view_pose(), true, true));
  EXPECT_EQ(f.car_lamps, lamps);
}

// The Hell look flashes on some of its 30 Hz ticks: the frame's gain lifts
// the Hell brightness to the flash brightness and the ceiling takes the
// flash sky; other ticks and other races keep gain 1. Under water the fog
// takes the underwater colour.
TEST(DriveSession, HellLightningAndTheUnderwaterFog) {
  using namespace kelv_sim::cheats;
  Session s = session();
  s.race.countdown = 0;
  auto frame = [&] { return camera_shake(s.view(s.race_view_pose(), true, true)); };
  EXPECT_FALSE(lightning(s));
  EXPECT_EQ(frame().gain, (std::array<float, 3>{1, 1, 1}));
  EXPECT_FALSE(frame().fog_colour);

  s.race.name_cheat = NameCheat::Hell;
  size_t flashes = 0, ticks = 30 * 600;
  std::optional<double> flash_ms;
  for (size_t t = 0; t < ticks; ++t) {
    s.race.clock_ms = (double(t) + 0.5) * 1000 / 30;
    if (lightning(s)) {
      ++flashes;
      if (!flash_ms) flash_ms = s.race.clock_ms;
    }
  }
  // About 399 rolls in 32768 flash.
  EXPECT_GT(flashes, ticks * 399 / 32768 / 2);
  EXPECT_LT(flashes, ticks * 399 / 32768 * 2);
  ASSERT_TRUE(flash_ms);
  s.race.clock_ms = *flash_ms;
  const auto lit = frame();
  for (size_t i = 0; i < 3; ++i)
    EXPECT_FLOAT_EQ(lit.gain[i] * HELL_BRIGHTNESS[i], HELL_FLASH_BRIGHTNESS);
  ASSERT_TRUE(lit.ceiling);
  EXPECT_FLOAT_EQ(lit.ceiling->bottom[0], 1.0f);  // the flash sky's white bottom
  EXPECT_FLOAT_EQ(lit.ceiling->top[2], 1.0f);
  // Within the same tick the flash holds; the frame's fog stays the track's.
  s.race.clock_ms = *flash_ms + 1;
  EXPECT_TRUE(lightning(s));
  EXPECT_FALSE(lit.fog_colour);

  s.race.name_cheat = NameCheat::Underwater;
  const auto wet = frame();
  EXPECT_EQ(wet.gain, (std::array<float, 3>{1, 1, 1}));
  ASSERT_TRUE(wet.fog_colour);
  EXPECT_FLOAT_EQ((*wet.fog_colour)[1], 100.0f / 255);
}

}  // namespace

// The sample oval's infield is grass: a car rolling over it presses
// footprints into it, one sliding on it throws grass (never smoke); on the
// asphalt it does neither.
TEST(DriveSession, TheInfieldTakesFootprintsAndThrowsGrass) {
  struct Case {
    const char* name;
    bool infield;
    float steer;
    int handbrake;
    size_t prints;  // at least, or none
    bool grass;
  };
  // A print every half metre per back wheel: tens of them over the drive.
  for (const Case c : {Case{"rolls over the infield", true, 0, 0, 20, false},
                       Case{"slides on the infield", true, 0.5f, 0, 20, true},
                       Case{"circles on the asphalt", false, 1, 1, 0, false}}) {
    SCOPED_TRACE(c.name);
    Session s = session();
    all_meshes(s);
    if (c.infield) {
      ASSERT_TRUE(s.race.place_car_at(0, 100, 120, 0, 3));
    }
    kelv_sim::car::CarInput in;
    in.throttle = 1;
    in.steer = c.steer;
    in.handbrake = c.handbrake;
    run(s, 14, in);
    if (c.prints == 0) {
      EXPECT_TRUE(s.trails.prints().empty());
    } else {
      EXPECT_GE(s.trails.prints().size(), c.prints);
    }
    EXPECT_EQ(s.spawned.grass > 0, c.grass);
    if (c.infield) {
      EXPECT_EQ(s.spawned.smoke, 0u);
    }
  }
}

// The eyes that ride on the car stand on its drawn model: the bumper eye
// high enough over the road that the near plane cuts none of the road in
// the picture (its bottom edge looks down at most the 4:3 frame's vertical
// half angle, tangent 0.75), the in-car eye over the bumper's.
TEST(DriveSession, TheBumperEyeSeesTheRoadInFrontOfTheCar) {
  Session s = session();
  s.fly_by = false;
  run(s, 14);
  auto height = [&](CamMode mode) {
    s.cam_mode = mode;
    s.camera_tick(1.0f / 60);
    const Vec3 eye = s.view_pose().eye;
    const auto hit = s.race.world.raycast(eye + Vec3{0, 5, 0}, eye - Vec3{0, 5, 0});
    EXPECT_TRUE(hit);
    return hit ? hit->t * 10.0f - 5.0f : 0.0f;
  };
  const float bumper = height(CamMode::Bumper), in_car = height(CamMode::InCar);
  EXPECT_GT(bumper, 0.75f * kelvview::render::NEAR_PLANE);
  EXPECT_GT(in_car, bumper);
  const auto& car = s.race.cars[s.followed].car;
  const auto cp = s.race.car_view(s.followed);
  const Vec3 model = cp.pos + cp.rot.axis[1] * car.model_offset();
  s.cam_mode = CamMode::Bumper;
  s.camera_tick(0);
  EXPECT_NEAR(dot(s.view_pose().eye - model, cp.rot.axis[1]), tune::load_f32(BUMPER_UP), 1e-4f);
}
