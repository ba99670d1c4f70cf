#include "kelv-sim/car.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace kelv_sim::car {

namespace tune = kelv_tune::tune;
using kelv_data::Result;
using kelv_data::Sheet;
using kelv_data::SheetLine;

// Slide-speed grip scale of a car at grip level 0 (the level-10 value is
// GRIP_SLIDE_SPEED_MAX; levels between blend linearly).
// range: 0.3..2.5
// applies: restart
KELV_TUNABLE_F32(GRIP_SLIDE_SPEED_MIN, 0.75f);

// Slide-speed grip scale of a car at grip level 10.
// range: 0.3..2.5
// applies: restart
KELV_TUNABLE_F32(GRIP_SLIDE_SPEED_MAX, 1.3f);

// Slide-yaw grip scale of a car at grip level 0.
// range: 0.3..2.5
// applies: restart
KELV_TUNABLE_F32(GRIP_SLIDE_YAW_MIN, 0.75f);

// Slide-yaw grip scale of a car at grip level 10.
// range: 0.3..2.5
// applies: restart
KELV_TUNABLE_F32(GRIP_SLIDE_YAW_MAX, 1.3f);

// Lateral friction scale at grip level 0: the share of sideways motion a car
// keeps per step, so it falls as the level rises.
// range: 0.3..2.5
// applies: restart
KELV_TUNABLE_F32(GRIP_LATERAL_MIN, 1.3f);

// Lateral friction scale at grip level 10.
// range: 0.3..2.5
// applies: restart
KELV_TUNABLE_F32(GRIP_LATERAL_MAX, 0.75f);

// Yaw friction scale at grip level 0: the share of yaw motion a car keeps per
// step, so it falls as the level rises.
// range: 0.3..2.5
// applies: restart
KELV_TUNABLE_F32(GRIP_YAW_MIN, 1.1f);

// Yaw friction scale at grip level 10.
// range: 0.3..2.5
// applies: restart
KELV_TUNABLE_F32(GRIP_YAW_MAX, 0.95f);

// Suspension damper constant in normal mode; a car takes it when its
// parameters are built.
// range: 5000..200000
// applies: restart
KELV_TUNABLE_F32(SUSP_DAMP, 65000.0f);

// How far a car model's origin sits above the physics origin along the car's
// up axis, for a full-size car (times the car's size).
// range: 0..1
// unit: m
// applies: reload
KELV_TUNABLE_F32(MODEL_OFFSET, 0.32f);

// A car slides hard enough to leave skid marks above this slide value.
// range: 1..30
KELV_TUNABLE_F32(SKID_SLIDE, 8.0f);

// The substep length the damper constant was tuned for; a car takes it when
// it is built.
// range: 0.002..0.05
// unit: s
// applies: restart
KELV_TUNABLE_F32(SUSP_DAMP_REF_H3, 1.0f / 90.0f);

// Faces whose world normal y is below this (steeper than about 31°) are
// walls: wheels do not stand on them and hull hits on them count as wall hits.
// range: 0.3..0.95
KELV_TUNABLE_F32(WHEEL_MIN_NY, 0.86f);

// Car body inertia about its x axis (pitch), for a full-size car.
// range: 500..8000
// unit: kg m²
KELV_TUNABLE_F32(INERTIA_X, 3500.0f);

// Car body inertia about its y axis (yaw), for a full-size car.
// range: 500..8000
// unit: kg m²
KELV_TUNABLE_F32(INERTIA_Y, 2000.0f);

// Car body inertia about its z axis (roll), for a full-size car.
// range: 500..8000
// unit: kg m²
KELV_TUNABLE_F32(INERTIA_Z, 1500.0f);

// Brake a digital brake key gives when it goes down.
// range: 0..1
KELV_TUNABLE_F32(BRAKE_START, 0.7f);

// A held brake key ramps on from a previous brake above this (just below
// BRAKE_START); at or below it the key starts again at BRAKE_START.
// range: 0..1
KELV_TUNABLE_F32(BRAKE_HELD, 0.699f);

// How fast a held brake key ramps towards full brake.
// range: 0..5
// unit: 1/s
KELV_TUNABLE_F32(BRAKE_RAMP, 0.5f);

// Gain on analog throttle and brake pedals, so a pedal reaches full travel a
// little before its end stop.
// range: 0.5..2
KELV_TUNABLE_F32(PEDAL_GAIN, 1.1f);

// Steering a steering key gives when it goes down (half lock).
// range: 0..1
KELV_TUNABLE_F32(STEER_HALF, 0.5f);

// A held steering key ramps on from a previous steering beyond this (just
// below STEER_HALF); otherwise it starts again at STEER_HALF.
// range: 0..1
KELV_TUNABLE_F32(STEER_HELD, 0.49f);

// How fast a held steering key ramps towards full lock.
// range: 0..5
// unit: 1/s
KELV_TUNABLE_F32(STEER_RAMP, 0.6f);

// Longest physics substep; a world step longer than this is split.
// range: 0.005..0.1
// unit: s
KELV_TUNABLE_F32(MAX_STEP, 0.04f);

// Most substeps per world step, and most world steps per simulation step.
// range: 1..40
KELV_TUNABLE_USIZE(MAX_STEPS, 10);

namespace {

// The line's first value as f32, or "car file: no {key}".
Result<float> scalar_key(const Sheet& sheet, std::string_view key) {
  const SheetLine* line = sheet.get(key);
  if (line)
    if (const std::optional<float> v = line->f32(0)) return *v;
  return std::unexpected(fmt::format("car file: no {}", key));
}

// The line's first three values; a missing or bad component is 0. The line
// itself must be there.
Result<Vec3> vector_key(const Sheet& sheet, std::string_view key) {
  const SheetLine* line = sheet.get(key);
  if (!line) return std::unexpected(fmt::format("car file: no {}", key));
  return Vec3{line->f32(0).value_or(0.0f), line->f32(1).value_or(0.0f),
              line->f32(2).value_or(0.0f)};
}

// Gears: the first value of "Gears" as an integer, 5 without a usable one.
int64_t gear_count(const Sheet& sheet) {
  const SheetLine* line = sheet.get("Gears");
  return line ? line->i64(0).value_or(5) : 5;
}

float level(const Sheet& sheet, std::string_view key) {
  const SheetLine* line = sheet.get(key);
  const std::optional<int64_t> v = line ? line->i64(0) : std::nullopt;
  return v ? float(std::clamp<int64_t>(*v, 0, 10)) : 5.0f;
}

// The hull box folded over the corners, its top raised 1 m above the highest
// one. A NaN component wins over the running bound, as the fold compares
// "already smaller" / "already larger".
std::array<Plane, 6> hull_box(const std::array<Vec3, 4>& corners) {
  constexpr float BIG = std::numeric_limits<float>::max();
  Vec3 lo{BIG, BIG, BIG};
  Vec3 hi{-BIG, -BIG, -BIG};
  for (const Vec3& c : corners)
    for (int a = 0; a < 3; ++a) {
      if (!(lo[a] < c[a])) lo[a] = c[a];
      if (!(hi[a] > c[a])) hi[a] = c[a];
    }
  hi.y += 1.0f;
  return body::box_planes(lo, hi);
}

}  // namespace

CarLevels CarLevels::parse(const Sheet& sheet) {
  return {level(sheet, "SpeedLevel"), level(sheet, "AccLevel"), level(sheet, "GripLevel")};
}

Result<CarParams> CarParams::parse(const Sheet& sheet, const CarLevels& levels) {
  CarParams p;
  const int64_t gears = gear_count(sheet);
  std::vector<float> ratios;
  if (const SheetLine* line = sheet.get("PhyGearRatio"))
    for (size_t i = 0; i < line->values.size(); ++i)
      if (const std::optional<float> v = line->f32(i)) ratios.push_back(*v);
  if (gears < 0 || uint64_t(gears) >= ratios.size())
    return std::unexpected(std::string("car file: PhyGearRatio shorter than Gears+1"));
  const float speed_factor = 1.05f + 0.05f * (levels.speed - 5.0f);
  p.gears.assign(ratios.begin(), ratios.begin() + gears + 1);
  for (size_t g = 1; g < p.gears.size(); ++g) p.gears[g] *= speed_factor;

  static constexpr std::string_view CORNER_KEYS[4] = {"PhyCornerFL", "PhyCornerFR", "PhyCornerBR",
                                                      "PhyCornerBL"};
  for (int i = 0; i < 4; ++i) {
    auto c = vector_key(sheet, CORNER_KEYS[i]);
    if (!c) return std::unexpected(std::move(c.error()));
    p.corners[i] = *c;
  }

  if (const SheetLine* line = sheet.get("CarName"))
    for (size_t i = 0; i < line->values.size(); ++i) p.name += (i ? " " : "") + line->values[i];

  struct ScalarKey {
    std::string_view key;
    float CarParams::*field;
  };
  static constexpr ScalarKey ENGINE_KEYS[] = {
      {"PhyWeight", &CarParams::weight},          {"PhyMinRPM", &CarParams::min_rpm},
      {"PhyMaxRPM", &CarParams::max_rpm},         {"PhyAccForce", &CarParams::acc_force},
      {"PhyBrakeForce", &CarParams::brake_force}, {"PhyTurnForce", &CarParams::turn_force},
  };
  for (const ScalarKey& k : ENGINE_KEYS) {
    auto v = scalar_key(sheet, k.key);
    if (!v) return std::unexpected(std::move(v.error()));
    p.*k.field = *v;
  }

  auto centre = vector_key(sheet, "PhyCenterMass");
  if (!centre) return std::unexpected(std::move(centre.error()));
  p.center_mass = *centre;
  static constexpr std::string_view WHEEL_KEYS[4] = {"PhyWheelFL", "PhyWheelFR", "PhyWheelBR",
                                                     "PhyWheelBL"};
  for (int i = 0; i < 4; ++i) {
    auto w = vector_key(sheet, WHEEL_KEYS[i]);
    if (!w) return std::unexpected(std::move(w.error()));
    p.wheels[i] = *w;
  }

  static constexpr ScalarKey SPRING_KEYS[] = {
      {"PhySpringLength", &CarParams::spring_length},
      {"PhySpringStrength", &CarParams::spring_strength},
  };
  for (const ScalarKey& k : SPRING_KEYS) {
    auto v = scalar_key(sheet, k.key);
    if (!v) return std::unexpected(std::move(v.error()));
    p.*k.field = *v;
  }

  p.damper = tune::load_f32(SUSP_DAMP);
  const float t = levels.grip * 0.1f;
  const std::array<std::pair<const tune::F32Cell*, const tune::F32Cell*>, 4> grip_pairs = {{
      {&GRIP_SLIDE_SPEED_MIN, &GRIP_SLIDE_SPEED_MAX},
      {&GRIP_SLIDE_YAW_MIN, &GRIP_SLIDE_YAW_MAX},
      {&GRIP_LATERAL_MIN, &GRIP_LATERAL_MAX},
      {&GRIP_YAW_MIN, &GRIP_YAW_MAX},
  }};
  for (int i = 0; i < 4; ++i) {
    const float lo = tune::load_f32(*grip_pairs[i].first);
    const float hi = tune::load_f32(*grip_pairs[i].second);
    p.grip[i] = lo + t * (hi - lo);
  }
  p.acc_force += (levels.acc - 5.0f) * 250.0f;
  const std::array<Plane, 6> box = hull_box(p.corners);
  p.hull_planes.assign(box.begin(), box.end());
  p.size = 1;
  p.feel = 1;
  return p;
}

Result<CarParams> CarParams::load(const Sheet& sheet) {
  return parse(sheet, CarLevels::parse(sheet));
}

CarParams CarParams::scaled(float new_size, float new_feel) const {
  CarParams p = *this;
  const float k = new_size / size;
  for (Vec3& w : p.wheels) w *= k;
  for (Vec3& c : p.corners) c *= k;
  p.center_mass *= k;
  p.spring_length *= k;
  p.spring_strength *= 1.0f / k;
  for (Plane& pl : p.hull_planes) pl.d *= k;
  p.size = new_size;
  p.feel = new_feel;
  return p;
}

float CarParams::radius() const {
  return tune::load_f32(body::CAR_RADIUS) * size;
}

float CarParams::rest_height(float gravity) const {
  // One spring carries a quarter of the weight at the compression c where
  // c² + 0.1 c = q.
  const float q = gravity * weight * 0.25f / (spring_strength * spring_length);
  const float c = tune::clamp_f32((std::sqrt(4.0f * q + 0.01f) - 0.1f) * 0.5f, 0.0f, 1.0f);
  const float mean_y = (wheels[0].y + wheels[1].y + wheels[2].y + wheels[3].y) * 0.25f;
  return mean_y - (1.0f - c) * spring_length;
}

uint32_t CarHit::spark_anim(const std::vector<world::Material>& materials) const {
  if (materials.empty()) return 0;
  const float sparks = std::min(0.03f * scrape, 1.0f);
  if (!(sparks >= 0.0f)) return 0;
  return materials[material < materials.size() ? material : 0].sparkanimid;
}

Car Car::create(const CarParams& params, Vec3 position, float heading_x, float heading_z) {
  float x = 0, z = 1;
  const float len = std::sqrt(heading_x * heading_x + heading_z * heading_z);
  if (len != 0.0f && std::isfinite(len)) {
    x = heading_x / len;
    z = heading_z / len;
  }
  Car car;
  car.params = params;
  car.pos = position;
  car.rot.axis = {Vec3{z, 0, -x}, Vec3{0, 1, 0}, Vec3{x, 0, z}};
  car.gear = 1;
  car.rpm = params.min_rpm;
  car.wheel_ext = {1, 1, 1, 1};
  car.wheel_weight = {1, 1, 1, 1};
  car.damper_ref = tune::load_f32(SUSP_DAMP_REF_H3);
  car.start_pose.position = position;  // identity orientation, scale (1, 1, 1)
  car.probe_points = car.build_probe_points();
  car.point_contacts.assign(car.probe_points.size(), std::nullopt);
  return car;
}

void Car::apply_params(const CarParams& next, float gravity) {
  const float h_old = params.rest_height(gravity);
  const float h_new = next.rest_height(gravity);
  pos += rot.axis[1] * (h_old - h_new);
  params = next;
  probe_points = build_probe_points();
  point_contacts.assign(probe_points.size(), std::nullopt);
  start_pose = Pose{.position = pos, .rotation = rot, .scale = {1, 1, 1}};
}

void Car::set_suspension(float length_factor, float strength_factor, float damper_constant,
                         float gravity) {
  CarParams next = params;
  next.spring_length *= length_factor;
  next.spring_strength *= strength_factor;
  next.damper = damper_constant;
  apply_params(next, gravity);
}

float Car::model_offset() const {
  return tune::load_f32(MODEL_OFFSET) * params.size;
}

Vec3 Car::world_velocity() const {
  return rot.to_world(vel);
}

std::vector<Vec3> Car::build_probe_points() const {
  std::vector<Vec3> pts;
  pts.reserve(7);
  for (const Vec3& c : params.corners) pts.push_back({c.x, params.center_mass.y, c.z});
  const int down = int(std::count(wheel_down.begin(), wheel_down.end(), true));
  if (down < 3) {
    const float s = params.size;
    pts.push_back({0, 1.3f * s, s});
    pts.push_back({s, 1.3f * s, -s});
    pts.push_back({-s, 1.3f * s, -s});
  }
  return pts;
}

std::array<bool, 4> marks_ground(const Car& car) {
  const bool slides = car.slide > tune::load_f32(SKID_SLIDE);
  const bool front = (slides && !car.wheelspin) || car.locked;
  const bool back = car.wheelspin || car.locked || slides;
  return {front, front, back, back};
}

float pedals(float& brake_state, float throttle, float brake, bool brake_allowed, float dt) {
  const float gain = tune::load_f32(PEDAL_GAIN);
  float b = 0;
  if (brake_allowed && brake > 0.0f) {
    if (brake >= 1.0f) {
      b = brake_state > tune::load_f32(BRAKE_HELD)
              ? std::min(brake_state + tune::load_f32(BRAKE_RAMP) * dt, 1.0f)
              : tune::load_f32(BRAKE_START);
    } else {
      b = std::min(brake * gain, 1.0f);
    }
  }
  brake_state = b;
  return throttle > 0.0f ? std::min(throttle * gain, 1.0f) : 0.0f;
}

float keyboard_steer(float& steer_state, bool left, bool right, float dt) {
  const float s = steer_state;
  const float held = tune::load_f32(STEER_HELD);
  float out = 0;
  if (right) {
    out =
        s > held ? std::min(s + tune::load_f32(STEER_RAMP) * dt, 1.0f) : tune::load_f32(STEER_HALF);
  } else if (left) {
    out = s < -held ? std::max(s - tune::load_f32(STEER_RAMP) * dt, -1.0f)
                    : -tune::load_f32(STEER_HALF);
  }
  steer_state = out;
  return out;
}

}  // namespace kelv_sim::car
