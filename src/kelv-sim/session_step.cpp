// Stepping a race: the fixed-tick accumulator, the order of work in one world
// step, the interpolated poses the drawing side reads, and snapshots.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <limits>

#include "kelv-sim/session.hpp"

namespace kelv_sim::session {

namespace tune = kelv_tune::tune;

namespace {

struct Quat {
  float w = 1, x = 0, y = 0, z = 0;
};

// Element (row r, column c) of the matrix whose columns are the axes.
float at(const Mat3& m, int r, int c) {
  return m.axis[c][r];
}

Quat quat_of(const Mat3& m) {
  const float tr = at(m, 0, 0) + at(m, 1, 1) + at(m, 2, 2);
  Quat q;
  if (tr > 0) {
    const float s = std::sqrt(tr + 1.0f) * 2.0f;
    q = {0.25f * s, (at(m, 2, 1) - at(m, 1, 2)) / s, (at(m, 0, 2) - at(m, 2, 0)) / s,
         (at(m, 1, 0) - at(m, 0, 1)) / s};
  } else if (at(m, 0, 0) > at(m, 1, 1) && at(m, 0, 0) > at(m, 2, 2)) {
    const float s = std::sqrt(1.0f + at(m, 0, 0) - at(m, 1, 1) - at(m, 2, 2)) * 2.0f;
    q = {(at(m, 2, 1) - at(m, 1, 2)) / s, 0.25f * s, (at(m, 0, 1) + at(m, 1, 0)) / s,
         (at(m, 0, 2) + at(m, 2, 0)) / s};
  } else if (at(m, 1, 1) > at(m, 2, 2)) {
    const float s = std::sqrt(1.0f + at(m, 1, 1) - at(m, 0, 0) - at(m, 2, 2)) * 2.0f;
    q = {(at(m, 0, 2) - at(m, 2, 0)) / s, (at(m, 0, 1) + at(m, 1, 0)) / s, 0.25f * s,
         (at(m, 1, 2) + at(m, 2, 1)) / s};
  } else {
    const float s = std::sqrt(1.0f + at(m, 2, 2) - at(m, 0, 0) - at(m, 1, 1)) * 2.0f;
    q = {(at(m, 1, 0) - at(m, 0, 1)) / s, (at(m, 0, 2) + at(m, 2, 0)) / s,
         (at(m, 1, 2) + at(m, 2, 1)) / s, 0.25f * s};
  }
  const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return {q.w / len, q.x / len, q.y / len, q.z / len};
}

Mat3 mat_of(const Quat& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat3 m;
  m.axis[0] = {1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)};
  m.axis[1] = {2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)};
  m.axis[2] = {2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)};
  return m;
}

float lerp_f(float a, float b, float t) {
  return a + t * (b - a);
}

// Forward speed in km/h above which a car without input is braked.
constexpr float BRAKE_ABOVE_KMH = 3.0f;

// Each car that is in the race and not a ghost against the prop bodies, car
// by car, each car's bodies in prop order. A prop with a motion is released
// when a car first hits it.
void cars_against_props(std::vector<RaceCar>& cars, std::vector<props::Prop>& props) {
  auto hit = [](props::Prop& prop, car::Car& car) {
    if (!body::collide_car(*prop.shape, prop.body, prop.pose, car)) return false;
    if (prop.motion && !prop.released) {
      prop.released = true;
      prop.pose.scale = Vec3{0, 0, 0};
    }
    return true;
  };
  const size_t n = props.size();
  if (n > body::NearBodies::CAPACITY) {
    for (RaceCar& rc : cars) {
      if (rc.progress.knocked_out || rc.ghost) continue;
      for (props::Prop& prop : props)
        if (prop.shape) hit(prop, rc.car);
    }
    return;
  }
  // The distance tests through NearBodies, which holds every body's position
  // as it is now: a body's entry is taken again when a car has pushed it.
  body::NearBodies near_bodies;
  uint64_t bodies = 0;
  for (size_t i = 0; i < n; ++i)
    if (props[i].shape) {
      near_bodies.place(i, *props[i].shape, props[i].pose);
      bodies |= uint64_t{1} << i;
    }
  if (bodies == 0) return;
  for (RaceCar& rc : cars) {
    if (rc.progress.knocked_out || rc.ghost) continue;
    for (uint64_t near = near_bodies.near(rc.car, n) & bodies; near != 0; near &= near - 1) {
      const size_t i = size_t(std::countr_zero(near));
      if (hit(props[i], rc.car)) near_bodies.move(i, props[i].pose);
    }
  }
}

}  // namespace

CarPose CarPose::lerp(const CarPose& a, const CarPose& b, float t) {
  CarPose out;
  for (size_t i = 0; i < 4; ++i) out.wheel_ext[i] = lerp_f(a.wheel_ext[i], b.wheel_ext[i], t);
  out.pos = {lerp_f(a.pos.x, b.pos.x, t), lerp_f(a.pos.y, b.pos.y, t), lerp_f(a.pos.z, b.pos.z, t)};
  out.steer = lerp_f(a.steer, b.steer, t);

  const Quat qa = quat_of(a.rot);
  Quat qb = quat_of(b.rot);
  float dot = qa.w * qb.w + qa.x * qb.x + qa.y * qb.y + qa.z * qb.z;
  if (dot < 0) {
    qb = {-qb.w, -qb.x, -qb.y, -qb.z};
    dot = -dot;
  }
  float ka, kb;
  if (std::fabs(dot) > 0.9999999f) {
    ka = 1 - t;
    kb = t;
  } else {
    const float theta = std::acos(std::min(dot, 1.0f));
    const float s = std::sin(theta);
    ka = std::sin((1 - t) * theta) / s;
    kb = std::sin(t * theta) / s;
  }
  Quat q{ka * qa.w + kb * qb.w, ka * qa.x + kb * qb.x, ka * qa.y + kb * qb.y,
         ka * qa.z + kb * qb.z};
  const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  q = {q.w / len, q.x / len, q.y / len, q.z / len};
  out.rot = mat_of(q);
  return out;
}

void Race::set_fixed_rate(bool on, float hz) {
  if (on && hz > 0) {
    fixed_tick = 1.0f / hz;
    fixed_hz = hz;
  } else {
    fixed_tick.reset();
    fixed_hz.reset();
  }
  acc = 0;
  prev_poses.clear();
}

void Race::sim_step(float dt, const CarInput& input, bool replay, size_t input_car) {
  auto save_poses = [this] {
    prev_poses.resize(cars.size());
    for (size_t k = 0; k < cars.size(); ++k) prev_poses[k] = CarPose::of(cars[k].car);
  };
  if (!fixed_tick) {
    save_poses();
    last_dt = dt;
    world_step(dt, input, replay, input_car, true);
    steps = 1;
    return;
  }
  const float tick = *fixed_tick;
  acc += dt;
  const float eps = 1e-4f * tick;
  uint32_t n = 0;
  while (acc > eps) {
    float step = tick;
    if (countdown <= 0 && name_cheat == NameCheat::Underwater)
      step = tick / cheats::UNDERWATER_TIME_SCALE;
    if (uint64_t(n) >= tune::load_usize(car::MAX_STEPS)) {
      float rem = std::fmod(acc, step);
      if (rem < 0) rem += step;
      acc = rem - step;
      break;
    }
    save_poses();
    world_step(step, input, replay, input_car, n == 0);
    acc -= step;
    ++n;
  }
  steps = n;
}

void Race::world_step(float dt, const CarInput& given, bool replay, size_t input_car, bool first) {
  // 1. Clock or countdown.
  const float c0 = countdown;
  const bool running = !(c0 > 0);
  float h_eff = dt;
  if (!running) {
    countdown = c0 - dt;
  } else {
    clock_ms += double(dt) * 1000.0;
    if (name_cheat == NameCheat::Underwater) h_eff = dt * cheats::UNDERWATER_TIME_SCALE;
  }
  const uint32_t now = clock_u32();

  // 2. Catch-up.
  if (levels.catch_up != 0) apply_catch_up();

  // 3. Inputs and events.
  for (size_t k = 0; k < cars.size(); ++k) {
    RaceCar& rc = cars[k];
    const bool done = rc.progress.finished || rc.progress.knocked_out;
    const bool takes = replay ? k == input_car : (rc.human && !autopilot);
    const bool gears = replay ? k == input_car : rc.human;
    const bool pass_gears = gears && rc.car.manual;
    CarInput in;
    in.gear_up = pass_gears ? given.gear_up : 0;
    in.gear_down = pass_gears ? given.gear_down : 0;
    if (!running) {
      if (takes) {
        in.throttle = given.throttle;
        in.steer = given.steer;
      }
      in.hold = 1;
    } else if (takes && !done) {
      in = given;
    } else {
      in.brake = rc.car.vel.z * 3.6f > BRAKE_ABOVE_KMH ? 1.0f : 0.0f;
    }
    if (replay && rc.human && !autopilot && !(takes && (!running || !done))) {
      in = CarInput{};
      in.hold = running ? 0 : 1;
    }
    scratch.inputs[k] = in;

    scratch.saved[k].reset();
    // A recorded car keeps the events placed on it for the view to read.
    if (rc.placed()) continue;
    Car& c = rc.car;
    if (!first)
      scratch.saved[k] = car::CarEvents{c.hit,          c.hit2,          c.touch,  c.bump,
                                        c.impact_speed, c.touched_world, c.on_wall};
    c.hit.reset();
    c.hit2.reset();
    c.touch.reset();
    c.bump.reset();
    c.impact_speed = 0;
    c.touched_world = false;
    c.on_wall = false;
  }

  // 4. Prop motions.
  props.animate(h_eff);

  // 5. Substeps.
  const float max_step = tune::load_f32(car::MAX_STEP);
  const uint64_t max_steps = tune::load_usize(car::MAX_STEPS);
  float left = std::min(std::max(h_eff, 0.00001f), 1.0f);
  uint64_t i = 0;
  while (i < max_steps && left > 0) {
    const float h = std::min(left, max_step);
    if (running) run_ai(h, replay, input_car);
    for (props::Prop& prop : props.props) {
      prop.prev_pose = prop.pose;
      if (prop.shape) prop.body.integrate(prop.pose, h, world.gravity);
    }
    ++i;
    left -= max_step;
    const world::World::Caster caster = world.caster();
    for (size_t k = 0; k < cars.size(); ++k)
      if (!cars[k].placed())
        cars[k].car.substep(h, scratch.inputs[k], world, caster, cars[k].substep_out);
    run_contacts(h, caster);
    cars_against_props(cars, props.props);
    auto cast = [&caster](Vec3 a, Vec3 b) { return caster(a, b); };
    for (props::Prop& prop : props.props)
      if (prop.shape)
        body::collide_world(*prop.shape, prop.body, prop.pose, prop.prev_pose, h, cast);
  }

  // 6. Events of the earlier world steps of this frame.
  for (size_t k = 0; k < cars.size(); ++k)
    if (scratch.saved[k]) cars[k].car.merge_events(*scratch.saved[k]);

  // 7. Per car: reset timers, stuck check, progress.
  per_car_after_step(dt, h_eff, replay, input_car, running, now);

  // 8. Knockout.
  if (knockout) knock_out_step();

  // 9. Respawns.
  const float reset_after = tune::load_f32(RESET_AFTER);
  const float flip_after = tune::load_f32(FLIP_RESET_AFTER);
  for (size_t k = 0; k < cars.size(); ++k) {
    const RaceCar& rc = cars[k];
    if (rc.progress.knocked_out) continue;
    if (rc.flip_timer > flip_after || rc.wheels_timer > reset_after) respawn_car(k);
  }
}

void Race::run_ai(float h, bool replay, size_t input_car) {
  const size_t n = cars.size();
  // One list of the boxes for every driver: each passes over its own. Up to
  // a TrafficList's capacity the boxes are kept field by field, as the
  // drivers' traffic tests read them.
  const bool listed = n <= ai::TrafficList::CAPACITY;
  scratch.boxes.clear();
  scratch.traffic.clear();
  for (size_t k = 0; k < n; ++k) {
    const bool on_road = !cars[k].progress.knocked_out;
    scratch.box_of[k] = !on_road ? ai::AiDriver::NO_BOX
                        : listed ? scratch.traffic.size()
                                 : scratch.boxes.size();
    if (!on_road) continue;
    if (listed)
      scratch.traffic.push_back(cars[k].ai.traffic_box());
    else
      scratch.boxes.push_back(cars[k].ai.traffic_box());
  }

  // The car furthest along the line drives first (laps do not count). The
  // drivers do not change while sorted, so their places are read once.
  size_t driving = 0;
  for (size_t k = 0; k < n; ++k)
    if (!cars[k].progress.finished && !cars[k].progress.knocked_out) {
      ++driving;
      scratch.line_at[k] = ai::line_position(cars[k].ai);
    }
  // The order is a total one (the car index breaks ties), so any correct
  // sort gives it. The cars seldom change places between substeps: the last
  // order, without the cars that have stopped driving, is sorted by
  // insertion, in about one comparison a car.
  auto drives = [this](size_t k) {
    return k < cars.size() && !cars[k].progress.finished && !cars[k].progress.knocked_out;
  };
  std::vector<size_t>& visit = scratch.visit;
  visit.erase(std::remove_if(visit.begin(), visit.end(), [&](size_t k) { return !drives(k); }),
              visit.end());
  if (visit.size() != driving) {
    visit.clear();
    for (size_t k = 0; k < n; ++k)
      if (drives(k)) visit.push_back(k);
  }
  auto before = [this](size_t a, size_t b) {
    const auto& pa = scratch.line_at[a];
    const auto& pb = scratch.line_at[b];
    if (pa.first != pb.first) return pa.first > pb.first;
    const std::strong_ordering o = std::strong_order(pa.second, pb.second);
    if (o != 0) return o > 0;
    return a < b;
  };
  for (size_t i = 1; i < visit.size(); ++i) {
    const size_t k = visit[i];
    size_t j = i;
    for (; j > 0 && before(k, visit[j - 1]); --j) visit[j] = visit[j - 1];
    visit[j] = k;
  }

  // The visited cars are on the road, so each has its box.
  for (size_t k : scratch.visit) {
    RaceCar& rc = cars[k];
    const size_t own = scratch.box_of[k];
    if ((!rc.human || autopilot) && !rc.recorded) {
      const CarInput in = listed ? rc.ai.drive_listed(rc.car, h, scratch.traffic, own)
                                 : rc.ai.drive(rc.car, h, scratch.boxes, own);
      if (!(replay && k == input_car)) scratch.inputs[k] = in;
    } else {
      rc.ai.offset = rc.ai.follow_line(rc.car).offset;
    }
    if (listed)
      scratch.traffic.set(own, rc.ai.traffic_box());
    else
      scratch.boxes[own] = rc.ai.traffic_box();
  }
}

void Race::run_contacts(float h, const world::World::Caster& caster) {
  // Each car's passes cast through one ProbeCasts: the segments' starts are
  // worked out once, and the resting pass takes the answers of the last
  // contact pass when nothing has moved the car since (no crossing, no car
  // contact).
  car::ProbeCasts casts(caster);
  auto cast = [&caster](Vec3 a, Vec3 b) { return caster(a, b); };
  // The car pairs' distance tests go through NearCars, which holds every
  // car's position as it is now: a car's entry is taken again when its turn
  // ends and when a contact has pushed it. Only the near pairs (in car order)
  // meet; after a contact the car's later pairs are tested again from where
  // it was pushed to.
  const size_t n = cars.size();
  const bool lanes = n <= car::NearCars::CAPACITY;
  car::NearCars near_cars;
  uint32_t met = 0;  // the cars another car can touch
  for (size_t k = 0; lanes && k < n; ++k) {
    near_cars.place(k, cars[k].car);
    if (!cars[k].progress.knocked_out && (ghosts_solid || !cars[k].ghost)) met |= uint32_t{1} << k;
  }
  for (size_t k = 0; k < n; ++k) {
    RaceCar& rc = cars[k];
    if (rc.placed()) continue;
    const bool fast = casts.start(rc.car.probe_points, rc.car.start_pose);
    // A knocked-out car touches no other car.
    const bool meets_cars = !rc.progress.knocked_out;
    const uint32_t others = met & ~(uint32_t{1} << k);
    // Whether nothing has moved the car since the casts of its last pass (a
    // pass without a crossing, and car contacts that did not touch, leave the
    // car where it was): the resting pass then takes those very answers.
    bool still = false;
    for (int pass = 0; pass < 3; ++pass) {
      const bool crossed = fast ? rc.car.collide_world(casts, h) : rc.car.collide_world(world, h);
      bool touched = false;
      if (meets_cars && lanes) {
        uint32_t near = near_cars.near(rc.car, n) & others;
        while (near != 0) {
          const size_t j = size_t(std::countr_zero(near));
          near &= near - 1;
          if (car::collide_near_cars(rc.car, cars[j].car)) {
            touched = true;
            near_cars.place(j, cars[j].car);
            near = near_cars.near(rc.car, n) & others & ~((uint32_t{2} << j) - 1);
          }
        }
      } else if (meets_cars) {
        for (size_t j = 0; j < n; ++j) {
          if (j == k) continue;
          RaceCar& other = cars[j];
          if (other.progress.knocked_out) continue;
          if (!ghosts_solid && other.ghost) continue;
          touched = car::collide_cars(rc.car, other.car) || touched;
        }
      }
      if (!crossed) {
        still = !touched;
        break;
      }
    }
    std::optional<uint64_t> rest;
    if (fast) {
      rest = body::resting_pass(still ? casts.last() : casts.at(rc.car.pos, rc.car.rot), rc.car.vel,
                                rc.car.pos, rc.car.rot, h);
    } else {
      body::Pose pose{.position = rc.car.pos, .rotation = rc.car.rot, .scale = {1, 1, 1}};
      rest = body::resting_pass(rc.car.probe_points, rc.car.vel, pose, rc.car.start_pose, h, cast);
      rc.car.pos = pose.position;
      rc.car.rot = pose.rotation;
    }
    if (rest && !rc.car.touch) rc.car.touch = rest;
    rc.car.finish_contacts();
    if (lanes) near_cars.place(k, rc.car);
  }
}

void Race::per_car_after_step(float dt, float h_eff, bool replay, size_t input_car, bool running,
                              uint32_t now) {
  const float dt_r = std::min(h_eff, 0.5f);
  const float reset_after = tune::load_f32(RESET_AFTER);
  const float flip_after = tune::load_f32(FLIP_RESET_AFTER);
  const float hidden = tune::load_f32(AI_RESET_HIDDEN);
  const RaceCar* human = nullptr;
  for (const RaceCar& rc : cars)
    if (rc.human) {
      human = &rc;
      break;
    }
  const Vec3 human_pos = human ? human->car.pos : Vec3{};

  for (size_t k = 0; k < cars.size(); ++k) {
    RaceCar& rc = cars[k];
    if (!rc.recorded) rc.last_brake = scratch.inputs[k].brake;
    if (rc.placed()) {
      rc.wheels_timer = rc.flip_timer = 0;
    } else {
      if (rc.car.upside_down) rc.flip_timer += dt_r;
      if (!(rc.flip_timer > flip_after)) {
        // The four flags as the bytes of one word (each 0 or 1): their sum is
        // the top byte of the word times 0x01010101, and a pair down on one
        // side (wheels 0 and 3, or 1 and 2) is one of two words.
        const uint32_t w = std::bit_cast<uint32_t>(rc.car.wheel_down);
        const int down = int((w * 0x01010101u) >> 24);
        constexpr uint32_t PAIR_03 = std::bit_cast<uint32_t>(std::array{true, false, false, true});
        constexpr uint32_t PAIR_12 = std::bit_cast<uint32_t>(std::array{false, true, true, false});
        const bool side_pair = w == PAIR_03 || w == PAIR_12;
        if (down >= 3)
          rc.wheels_timer = rc.flip_timer = 0;
        else if (!side_pair)
          rc.wheels_timer += dt_r;
      }
    }
    if (!running) continue;

    const bool done = rc.progress.finished || rc.progress.knocked_out;
    if (!rc.human && !rc.recorded && !(replay && k == input_car) && !done) {
      const float speed = std::fabs(rc.car.vel.z);
      if (speed > 15.0f) {
        rc.stuck = rc.ai.backing ? std::optional<float>(dt_r) : std::nullopt;
      } else if (rc.stuck) {
        *rc.stuck += dt_r;
      } else if (rc.ai.backing) {
        rc.stuck = dt_r;
      }
      if (rc.stuck && *rc.stuck > reset_after) {
        bool reset = human == nullptr;
        if (human) {
          const Vec3 line = track.point_at(rc.progress.distance).point;
          reset = vec::length_sq(line - human_pos) > hidden * hidden;
        }
        if (reset) rc.wheels_timer = reset_after + 1.0f;
      }
    }
    rc.progress.update(track, rc.car.pos, now, dt * 1000.0f);
  }
}

CarPose Race::car_view(size_t i) const {
  const RaceCar& rc = cars[i];
  const CarPose now = CarPose::of(rc.car);
  float w = 1;
  if (fixed_tick) {
    float step = *fixed_tick;
    if (countdown <= 0 && name_cheat == NameCheat::Underwater)
      step = *fixed_tick / cheats::UNDERWATER_TIME_SCALE;
    w = std::min(std::max(acc / step + 1.0f, 0.0f), 1.0f);
  }
  // A recorded car is placed at the drawn moment itself.
  if (i < prev_poses.size() && w < 1 && !rc.placed()) return CarPose::lerp(prev_poses[i], now, w);
  return now;
}

float Race::interp_alpha() const {
  if (!fixed_tick) return 0;
  return std::max(0.0f, -acc);
}

RaceSnapshot Race::snapshot() const {
  RaceSnapshot s;
  snapshot_into(s);
  return s;
}

void Race::snapshot_into(RaceSnapshot& s) const {
  // Assignment keeps the storage `s` already has, so a keyframe ring that
  // overwrites its oldest entry does not allocate.
  s.cars.resize(cars.size());
  for (size_t i = 0; i < cars.size(); ++i) {
    const RaceCar& rc = cars[i];
    RaceSnapshot::CarState& c = s.cars[i];
    c.car = rc.car;
    c.progress = rc.progress;
    c.ai = rc.ai;  // the running state only; the line stays with the race
    c.stuck = rc.stuck;
    c.substep_out = rc.substep_out;
    c.wheels_timer = rc.wheels_timer;
    c.flip_timer = rc.flip_timer;
    c.last_brake = rc.last_brake;
  }
  s.props.resize(props.props.size());
  for (size_t i = 0; i < props.props.size(); ++i) {
    const props::Prop& p = props.props[i];
    s.props[i].body = p.body;
    s.props[i].pose = p.pose;
    s.props[i].released = p.released;
  }
  s.motion_time = props.time;
  s.clock_ms = clock_ms;
  s.countdown = countdown;
  s.levels = levels;
  s.prev_poses = prev_poses;
  s.acc = acc;
  s.last_dt = last_dt;
}

void Race::restore_snapshot(const RaceSnapshot& s) {
  const size_t n = std::min(cars.size(), s.cars.size());
  for (size_t i = 0; i < n; ++i) {
    RaceCar& rc = cars[i];
    const RaceSnapshot::CarState& c = s.cars[i];
    rc.car = c.car;
    rc.progress = c.progress;
    static_cast<ai::AiState&>(rc.ai) = c.ai;  // the race keeps its line
    rc.stuck = c.stuck;
    rc.substep_out = c.substep_out;
    rc.wheels_timer = c.wheels_timer;
    rc.flip_timer = c.flip_timer;
    rc.last_brake = c.last_brake;
    const float feel = rc.human ? car_feel : 1.0f;
    if (!rc.ghost && (rc.car.params.size != car_scale || rc.car.params.feel != feel))
      rc.car.apply_params(rc.car.params.scaled(car_scale, feel), world.gravity);
  }
  countdown = s.countdown;
  clock_ms = s.clock_ms;
  levels = s.levels;
  props.time = s.motion_time;
  const size_t m = std::min(props.props.size(), s.props.size());
  for (size_t i = 0; i < m; ++i) {
    props.props[i].body = s.props[i].body;
    props.props[i].pose = s.props[i].pose;
    props.props[i].released = s.props[i].released;
  }
  prev_poses = s.prev_poses;
  acc = s.acc;
  last_dt = s.last_dt;
}

}  // namespace kelv_sim::session
