#pragma once
// The race cameras: where the eye stands and what it looks at for each
// camera mode, the easing of the chase cameras, and the camera record the
// frame is drawn with.
//
// Frames: poses are in simulation coordinates (x right, y up, z forward,
// metres); the camera record is in scene space (z negated), with yaw and
// pitch in radians: for cy, sy the cosine and sine of yaw and cp, sp those
// of pitch the view direction is (sy cp, sp, -cy cp) and the horizontal right
// axis (cy, 0, sy). Nothing here allocates.

#include <array>
#include <cstdint>
#include <optional>

#include "kelv-sim/session.hpp"
#include "kelv-sim/vec.hpp"
#include "kelv-tune/tune.hpp"

namespace kelvview::drive {

using kelv_sim::vec::Mat3;
using kelv_sim::vec::Vec3;

// The cells of this module's tunables (documented in camera.cpp).
extern kelv_tune::tune::F32Cell FOV_X, CHASE_BACK, CHASE_UP, FAR_BACK, FAR_UP, LOOK_UP, LOOK_RATE,
    IN_CAR_UP, IN_CAR_FORWARD, BUMPER_UP, BUMPER_AHEAD, PULL_IN_MARGIN;

// The race camera modes, stored as a byte.
enum class CamMode : uint8_t { Chase = 0, FarChase = 1, InCar = 2, Bumper = 3, Goal = 4, Tv = 5 };

// How the chase cameras follow the car: lag (s) of the eye's heading and
// height behind the car's, and the stiffness of the look point (a multiple
// of LOOK_RATE). A lag of 0 holds the eye rigidly behind the car.
struct FollowPair {
  float lag = 0.3f;
  float stiffness = 1.0f;

  bool operator==(const FollowPair&) const = default;
};
inline constexpr FollowPair FOLLOW_LOOSE{0.5f, 0.5f};
inline constexpr FollowPair FOLLOW_NORMAL{0.3f, 1.0f};
inline constexpr FollowPair FOLLOW_TIGHT{0.15f, 1.8f};
// The old game's camera: rigid.
inline constexpr FollowPair FOLLOW_CLASSIC{0.0f, 1.0f};

// A camera pose in simulation coordinates.
struct Pose {
  Vec3 eye;
  Vec3 look;            // the point looked at
  float zoom = 1;       // narrows the field of view
  float far_scale = 1;  // scales the far plane

  bool operator==(const Pose&) const = default;
};

// The frame's camera as the HUD and the renderer read it: the eye in scene
// space (z negated), yaw and pitch.
struct CameraRecord {
  std::array<float, 3> eye{};
  float yaw = 0;
  float pitch = 0;
  float zoom = 1;
  float far_scale = 1;

  bool operator==(const CameraRecord&) const = default;
};

// The record of a pose. A pose whose look point is on its eye looks along
// scene -z (yaw 0, pitch 0).
CameraRecord record_of(const Pose& pose);

// The eased part of the chase cameras, relative to the followed car.
struct ChaseState {
  Vec3 dir{0, 0, 1};  // the eye's heading: horizontal, unit
  float height = 0;   // eye height above the car, m
  Vec3 look_off;      // the look point minus the car's position
  Vec3 tobrazel_eye;  // the old chase camera's eye (world)
  bool primed = false;
};

// The inputs of a chase camera.
struct ChaseSetup {
  float back = 6, up = 2.2f;
  FollowPair follow;
  std::array<float, 2> free_look{};  // radians: turn round the car, tilt up
};

// The car's forward on the ground (unit), or +z when it points straight up or down.
Vec3 ground_forward(const Mat3& rot);

// Moves the chase state on by dt towards the car at pos/rot and gives its pose.
Pose chase(ChaseState& s, Vec3 pos, const Mat3& rot, const ChaseSetup& setup, float dt);
// The old game's chase camera (name cheat): eased per world axis.
Pose tobrazel(ChaseState& s, Vec3 pos, const Mat3& rot, float dt);
// The top-down camera (name cheat): straight above a point ahead of the car.
Pose top_down(Vec3 pos, const Mat3& rot);
// The driver's eye; looking back when `back`. `scale` is the car's size.
Pose in_car(Vec3 pos, const Mat3& rot, float scale, bool back);
// Just over the front bumper, front_z the hull's front (car frame).
Pose bumper(Vec3 pos, const Mat3& rot, float scale, float front_z);
// The finish camera: the GoalCamera line's eye and look-at point.
Pose goal(const kelv_sim::race::GoalCamera& g);
// Pulls the eye in front of the first wall between the look point and it.
void pull_in(Pose& pose, const kelv_sim::world::World& world);

}  // namespace kelvview::drive
