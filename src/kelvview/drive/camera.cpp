#include "kelvview/drive/camera.hpp"

#include <algorithm>
#include <cmath>

#include "kelv-sim/cheats.hpp"

namespace kelvview::drive {

namespace tune = kelv_tune::tune;
namespace cheats = kelv_sim::cheats;
using kelv_sim::vec::cross;
using kelv_sim::vec::dot;
using kelv_sim::vec::length;

// The game's horizontal field of view across a 4:3 picture; wider pictures
// keep its height and see more at the sides.
// range: 30..150
// unit: degrees
// area: Camera & drive/Views
KELV_TUNABLE_F32(FOV_X, 90.0f);

// Chase camera: the eye's distance behind the car.
// range: 1..50
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(CHASE_BACK, 6.0f);

// Chase camera: the eye's height above the car.
// range: 0..20
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(CHASE_UP, 2.2f);

// Far chase camera: the eye's distance behind the car.
// range: 1..80
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(FAR_BACK, 10.0f);

// Far chase camera: the eye's height above the car.
// range: 0..30
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(FAR_UP, 3.5f);

// The chase cameras look at this point above the car's origin.
// range: 0..5
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(LOOK_UP, 1.0f);

// How fast the chase cameras' look point settles on the car, per second at
// look stiffness 1.
// range: 0.1..100
// unit: 1/s
// area: Camera & drive/Views
KELV_TUNABLE_F32(LOOK_RATE, 8.0f);

// In-car camera: the eye's height above the origin of the car's model
// (full-size car).
// range: 0..3
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(IN_CAR_UP, 0.85f);

// In-car camera: the eye's place ahead of the origin of the car's model
// (full-size car).
// range: -3..3
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(IN_CAR_FORWARD, 0.1f);

// Bumper camera: the eye's height above the origin of the car's model
// (full-size car).
// range: 0..3
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(BUMPER_UP, 0.45f);

// Bumper camera: how far ahead of the hull's front the eye sits.
// range: -2..3
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(BUMPER_AHEAD, 0.1f);

// A pulled-in eye stays this far in front of the wall it met.
// range: 0..3
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(PULL_IN_MARGIN, 0.3f);

namespace {

constexpr Vec3 UP{0, 1, 0};

// The share of the way to its target an eased value covers in dt.
float ease(float dt, float lag) {
  return lag > 0 ? 1.0f - std::exp(-dt / lag) : 1.0f;
}

Vec3 turn_y(Vec3 v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

}  // namespace

CameraRecord record_of(const Pose& pose) {
  CameraRecord r;
  r.eye = {pose.eye.x, pose.eye.y, -pose.eye.z};
  r.zoom = pose.zoom;
  r.far_scale = pose.far_scale;
  const Vec3 d = pose.look - pose.eye;
  const float len = length(d);
  if (!(len > 1e-6f) || !std::isfinite(len)) return r;
  r.yaw = std::atan2(d.x, d.z);
  r.pitch = std::asin(std::clamp(d.y / len, -1.0f, 1.0f));
  return r;
}

Vec3 ground_forward(const Mat3& rot) {
  const Vec3 f{rot.axis[2].x, 0, rot.axis[2].z};
  const float len = length(f);
  return len > 1e-4f ? f / len : Vec3{0, 0, 1};
}

Pose chase(ChaseState& s, Vec3 pos, const Mat3& rot, const ChaseSetup& setup, float dt) {
  const Vec3 dir = ground_forward(rot);
  const Vec3 look_off{0, tune::load_f32(LOOK_UP), 0};
  if (!s.primed) {
    s.dir = dir;
    s.height = setup.up;
    s.look_off = look_off;
    s.primed = true;
  }
  const float k = ease(dt, setup.follow.lag);
  Vec3 d = s.dir + (dir - s.dir) * k;
  const float len = length(d);
  // Turned half round in one step: the heading follows at once.
  s.dir = len > 1e-3f ? d / len : dir;
  s.height += (setup.up - s.height) * k;
  const float rate = tune::load_f32(LOOK_RATE) * setup.follow.stiffness;
  const float kl = setup.follow.lag > 0 ? 1.0f - std::exp(-dt * rate) : 1.0f;
  s.look_off += (look_off - s.look_off) * kl;

  const float tilt = std::clamp(setup.free_look[1], -1.2f, 1.2f);
  const Vec3 back = turn_y(s.dir, setup.free_look[0]) * (-setup.back * std::cos(tilt));
  Pose p;
  p.eye = pos + back + Vec3{0, s.height + setup.back * std::sin(tilt), 0};
  p.look = pos + s.look_off;
  return p;
}

Pose tobrazel(ChaseState& s, Vec3 pos, const Mat3& rot, float dt) {
  const Vec3 f = ground_forward(rot);
  const Vec3 target = pos - f * cheats::TOBRAZEL_BACK +
                      Vec3{0, cheats::TOBRAZEL_UP - cheats::TOBRAZEL_PITCH * rot.axis[2].y, 0};
  if (!s.primed) {
    s.tobrazel_eye = target;
    s.primed = true;
  }
  // Easing per 1/60 s, applied for the share of ticks dt spans.
  const float ticks = dt * 60.0f;
  for (int a = 0; a < 3; ++a) {
    const float k = 1.0f - std::pow(1.0f - cheats::TOBRAZEL_K[a], ticks);
    s.tobrazel_eye[a] += (target[a] - s.tobrazel_eye[a]) * k;
  }
  return {s.tobrazel_eye, pos + rot.to_world({0, 0, cheats::TOBRAZEL_AHEAD})};
}

Pose top_down(Vec3 pos, const Mat3& rot) {
  const Vec3 f = ground_forward(rot);
  const Vec3 below = pos + f * cheats::TOPDOWN_AHEAD;
  // A hair ahead, so the picture's top keeps pointing along the car's heading.
  return {below + Vec3{0, cheats::TOPDOWN_UP, 0}, below + f * 0.01f};
}

Pose in_car(Vec3 pos, const Mat3& rot, float scale, bool back) {
  const Vec3 eye = pos + rot.to_world({0, tune::load_f32(IN_CAR_UP) * scale,
                                       tune::load_f32(IN_CAR_FORWARD) * scale});
  const Vec3 f = rot.axis[2] * (back ? -10.0f : 10.0f);
  return {eye, eye + f};
}

Pose bumper(Vec3 pos, const Mat3& rot, float scale, float front_z) {
  const Vec3 eye = pos + rot.to_world({0, tune::load_f32(BUMPER_UP) * scale,
                                       front_z + tune::load_f32(BUMPER_AHEAD)});
  return {eye, eye + rot.axis[2] * 10.0f};
}

Pose goal(const kelv_sim::race::GoalCamera& g) {
  return {{g[0], g[1], g[2]}, {g[3], g[4], g[5]}};
}

void pull_in(Pose& pose, const kelv_sim::world::World& world) {
  const auto hit = world.raycast(pose.look, pose.eye);
  if (!hit) return;
  const Vec3 d = pose.eye - pose.look;
  const float len = length(d);
  if (!(len > 1e-6f)) return;
  const float keep = std::max(0.0f, hit->t * len - tune::load_f32(PULL_IN_MARGIN));
  pose.eye = pose.look + d * (keep / len);
}

}  // namespace kelvview::drive
