#include "kelvview/drive/session.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelv-data/game.hpp"
#include "kelv-sim/tvcam.hpp"

namespace kelvview::drive {

namespace tune = kelv_tune::tune;
using kelv_sim::car::Car;
using kelv_sim::cheats::NameCheat;
using kelv_sim::vec::cross;
using kelv_sim::vec::length;
using kelv_sim::vec::Vec3;

// Smoke or grass particles a back wheel throws per second at full strength.
// range: 0..200
// unit: 1/s
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SMOKE_RATE, 24.0f);

// The slide at which a skid mark is at full strength.
// range: 0.01..100
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SKID_FULL_SLIDE, 2.0f);

// The faintest skid mark's strength (a locked or spinning wheel that hardly slides).
// range: 0..1
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SKID_MIN_STRENGTH, 0.35f);

// Hits with a smaller impulse throw no sparks.
// range: 0..100000
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SPARK_MIN_IMPULSE, 0.0f);

// Sparks one hull impact throws.
// range: 0..64
// area: Camera & drive/Effects
KELV_TUNABLE_USIZE(SPARKS_PER_HIT, 6);

// Opacity of a blob shadow.
// range: 0..1
// area: Camera & drive/Effects
KELV_TUNABLE_F32(SHADOW_ALPHA, 0.55f);

// How far in front of the finish camera the place emblem stands.
// range: 1..50
// unit: m
// area: Camera & drive/Views
KELV_TUNABLE_F32(EMBLEM_AHEAD, 6.0f);

namespace {

constexpr Vec3 UP{0, 1, 0};
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

// The origin of the car's drawn model: the eyes that ride on the car (in-car
// and bumper) stand on the model, which sits Car::model_offset above the
// physics origin along the car's up axis. From the physics origin the bumper
// eye of the sample's cars was a few centimetres over the road, where the
// near plane cut the road away in front of it.
Vec3 model_origin(const CarPose& cp, const Car& car) {
  return cp.pos + cp.rot.axis[1] * car.model_offset();
}

// A footprint is left each time a wheel in grass has moved this far.
constexpr float PRINT_SPACING = 0.5f;

}  // namespace

kelv_data::Result<Session> Session::load(const std::filesystem::path& game_dir, uint32_t track,
                                         std::span<const uint32_t> cars,
                                         std::optional<size_t> player,
                                         std::optional<uint32_t> division,
                                         kelv_sim::race::Difficulty difficulty, uint32_t laps,
                                         bool catch_up,
                                         std::optional<std::vector<GridDriver>> drivers) {
  kelv_sim::session::RaceSetup setup;
  setup.game_dir = game_dir;
  setup.track = track;
  setup.cars.assign(cars.begin(), cars.end());
  setup.human = player;
  setup.laps = laps;
  setup.difficulty.difficulty = difficulty;
  setup.difficulty.division = division;
  setup.profiles = std::move(drivers);
  auto race = Race::create(setup);
  if (!race) return std::unexpected(std::move(race.error()));
  if (!catch_up) race->levels.catch_up = 0;
  race->set_fixed_rate(true, kelv_sim::session::PHYSICS_HZ);
  return wrap(std::move(*race), player);
}

kelv_data::Result<Session> Session::from_replay(const std::filesystem::path& game_dir,
                                                const kelv_sim::replay::Replay& replay) {
  if (auto ok = replay.validate(); !ok) return std::unexpected(ok.error());
  auto race = replay.start_race(game_dir);
  if (!race) return std::unexpected(std::move(race.error()));
  Session s = wrap(std::move(*race), replay.player);
  s.playback = true;
  return s;
}

Session Session::wrap(Race race, std::optional<size_t> player) {
  Session s;
  s.race = std::move(race);
  const size_t n = s.race.cars.size();
  s.followed = player && *player < n ? *player : (n > 0 ? n - 1 : 0);
  s.name_cheat = s.race.name_cheat;
  s.size_view_state();
  return s;
}

void Session::size_view_state() {
  const size_t n = race.cars.size();
  skids.reset(tune::load_usize(fx::SKID_RING), n * 4);
  effects.reset(tune::load_usize(fx::PARTICLE_RING));
  walls.reset(tune::load_usize(fx::LIGHT_WALL_RING), n);
  trails.reset(tune::load_usize(fx::TRAIL_RING));
  timeline.reset();
  emit.assign(2 * n, 0.0f);
  wheel_angle.assign(4 * n, 0.0f);
  last_print.assign(2 * n, Vec3{1e30f, 1e30f, 1e30f});
  sample_hint.assign(n, 0);
  tints.assign(n, {1, 1, 1});
  proximity.fade.assign(n, 0.0f);
  shadow_size.assign(n, 1.0f);
  for (size_t i = 0; i < n; ++i) {
    const auto& p = race.cars[i].car.params;
    const float diag = length(p.corners[0] - p.corners[2]);
    shadow_size[i] = diag > 0 ? 0.5f * diag / std::max(p.size, 1e-3f) : 1.0f;
  }
  reset_camera();
}

void Session::advance(float dt, const CarInput& input, size_t input_car, bool replay) {
  if (race.cars.empty()) return;
  timeline.keyframe_if_due(race);
  race.sim_step(dt, input, replay, input_car);
  update_effects(dt);
  camera_tick(dt);
}

void Session::tick(float dt) {
  advance(dt, CarInput{}, 0, false);
}

void Session::camera_tick(float dt) {
  if (race.cars.empty()) return;
  followed = std::min(followed, race.cars.size() - 1);
  pose = mode_pose(dt);
  camera = record_of(race_view_pose());
}

void Session::reset_effects() {
  skids.clear();
  effects.clear();
  walls.clear();
  trails.clear();
  std::fill(emit.begin(), emit.end(), 0.0f);
  std::fill(last_print.begin(), last_print.end(), Vec3{1e30f, 1e30f, 1e30f});
}

void Session::reset_camera() {
  chase_state = ChaseState{};
}

void Session::next_car() {
  if (race.cars.empty()) return;
  followed = (followed + 1) % race.cars.size();
  reset_camera();
}

bool Session::in_start_fly_by() const {
  return fly_by && race.start_camera().has_value() && !race.all_done();
}

Pose Session::race_view_pose() const {
  if (race.name_cheat == NameCheat::Lontavrik && !in_start_fly_by() && !race.cars.empty()) {
    const CarPose cp = race.car_view(followed);
    return top_down(cp.pos, cp.rot);
  }
  return pose;
}

bool Session::restart_timeline() {
  if (race.clock_ms <= 0 || race.cars.empty()) return false;
  timeline.truncate(race, fly_by);
  race.respawn_car(followed);
  reset_camera();
  return true;
}

std::pair<std::array<float, 3>, std::array<float, 3>> Session::in_car_look_back() const {
  if (race.cars.empty()) return {};
  const CarPose cp = race.car_view(followed);
  const Car& car = race.cars[followed].car;
  const Pose p = in_car(model_origin(cp, car), cp.rot, car.params.size, true);
  return {fx::scene(p.eye), fx::scene(p.look)};
}

Pose Session::mode_pose(float dt) {
  const CarPose cp = race.car_view(followed);
  const Car& car = race.cars[followed].car;
  const Vec3 look{0, tune::load_f32(LOOK_UP), 0};
  if (in_start_fly_by()) return {*race.start_camera(), cp.pos + look};

  auto chase_pose = [&](bool far) {
    if (race.name_cheat == NameCheat::Tobrazel) return tobrazel(chase_state, cp.pos, cp.rot, dt);
    ChaseSetup setup;
    setup.back = tune::load_f32(far ? FAR_BACK : CHASE_BACK) * car.params.size;
    setup.up = tune::load_f32(far ? FAR_UP : CHASE_UP) * car.params.size;
    setup.follow = follow ? follow_pair : FOLLOW_CLASSIC;
    setup.free_look = free_look;
    // Looking back: the eye turned half round the car, ahead of it.
    if (rear_view) setup.free_look[0] += std::numbers::pi_v<float>;
    Pose p = chase(chase_state, cp.pos, cp.rot, setup, dt);
    if (pull_in && graphics_mode) drive::pull_in(p, race.world);
    return p;
  };

  switch (cam_mode) {
    case CamMode::Chase:
      return chase_pose(false);
    case CamMode::FarChase:
      return chase_pose(true);
    case CamMode::InCar:
      return in_car(model_origin(cp, car), cp.rot, car.params.size, rear_view);
    case CamMode::Bumper: {
      // Looking back from the car's nose sees its roof: the driver looks back.
      if (rear_view) return in_car(model_origin(cp, car), cp.rot, car.params.size, true);
      float front = 0;
      for (const Vec3& c : car.params.corners) front = std::max(front, c.z);
      return bumper(model_origin(cp, car), cp.rot, car.params.size, front);
    }
    case CamMode::Goal:
      if (race.goal_camera) return goal(*race.goal_camera);
      return chase_pose(false);
    case CamMode::Tv: {
      // A station has no behind of its own: looking back is the chase
      // camera's.
      if (rear_view) return chase_pose(false);
      const auto shot = kelv_sim::tvcam::TvCamera::update(race.tv_keys, cp.pos, cp.rot);
      if (!shot) return chase_pose(false);
      Pose p{shot->eye, shot->eye + shot->rotation[2], shot->zoom, shot->far_scale};
      kelv_sim::tvcam::clear_walls(p.eye, p.zoom, race.world.col, cp.pos);
      p.look = p.eye + shot->rotation[2];
      return p;
    }
  }
  return chase_pose(false);
}

float Session::rand01() {
  rng = rng * 1664525u + 1013904223u;
  return float(rng >> 8) * (1.0f / 16777216.0f);
}

void Session::update_effects(float dt) {
  effects.step(dt);
  walls.step(dt);
  trails.step(dt);
  for (size_t i = 0; i < race.cars.size(); ++i) {
    const Car& car = race.cars[i].car;
    for (size_t w = 0; w < 4; ++w) {
      float& a = wheel_angle[i * 4 + w];
      a = std::fmod(a + car.wheel_spin[w < 2 ? 0 : 1] * dt, TWO_PI);
      if (!std::isfinite(a)) a = 0;
    }
  }
  // The track tint under one car every fourth frame, in turn: it changes
  // slowly along the track.
  if (!race.track.samples.empty() && !race.cars.empty() && ++tint_frame % 4 == 0) {
    tint_next = (tint_next + 1) % race.cars.size();
    const size_t i = tint_next;
    const auto near = race.track.nearest_sample(race.cars[i].car.pos, sample_hint[i]);
    sample_hint[i] = near.sample;
    tints[i] = kelv_sim::vec::to_array(race.track.tint_at(near.distance));
  }
  if (race.steps == 0) return;  // nothing new happened this frame
  for (size_t i = 0; i < race.cars.size(); ++i)
    if (!race.cars[i].ghost) car_effects(i, dt);
}

void Session::car_effects(size_t i, float dt) {
  const Car& car = race.cars[i].car;
  const auto& mats = race.world.materials;
  const float size = car.params.size;

  const std::array<bool, 4> marking = kelv_sim::car::marks_ground(car);
  const float strength = std::clamp(
      std::max(car.slide / tune::load_f32(SKID_FULL_SLIDE), tune::load_f32(SKID_MIN_STRENGTH)),
      0.0f, 1.0f);
  for (size_t w = 0; w < 4; ++w) {
    std::optional<Vec3> ground;
    uint8_t kind = 0;
    if (marking[w] && car.wheel_contacts[w] && car.wheel_ground[w] &&
        *car.wheel_ground[w] < mats.size())
      kind = uint8_t(std::min<uint32_t>(mats[*car.wheel_ground[w]].skidmark, 4));
    if (kind > 0) ground = car.wheel_contacts[w]->point;
    const float hw =
        i < marks.wheel_half_widths.size() ? marks.wheel_half_widths[i][w] : 0.15f * size;
    skids.wheel(i * 4 + w, ground, hw, strength, kind);
  }

  const Vec3 forward = car.rot.axis[2];
  for (size_t k = 0; k < 2; ++k) {
    const auto& eff = car.rear_effects[k];
    if (!eff || eff->anim == 0) continue;
    const size_t w = k == 0 ? 2 : 3;  // back right, back left
    const bool grass = eff->anim == 2;
    const Vec3 at = car.wheel_contacts[w] ? car.wheel_contacts[w]->point : car.pos;
    // A wheel rolling in grass presses it whether or not it throws any.
    if (grass && car.wheel_contacts[w] && length(at - last_print[i * 2 + k]) > PRINT_SPACING) {
      const float hw =
          i < marks.wheel_half_widths.size() ? marks.wheel_half_widths[i][w] : 0.15f * size;
      trails.add({at, ground_forward(car.rot), hw});
      last_print[i * 2 + k] = at;
    }
    if (!smoke || !(eff->strength > 0)) continue;
    float& e = emit[i * 2 + k];
    e = std::min(e + tune::load_f32(SMOKE_RATE) * std::min(eff->strength, 1.0f) * dt, 8.0f);
    while (e >= 1.0f) {
      e -= 1.0f;
      const Vec3 jitter{rand01() - 0.5f, rand01() - 0.5f, rand01() - 0.5f};
      fx::Particle p;
      p.kind = grass ? fx::ParticleKind::Grass : fx::ParticleKind::Smoke;
      p.pos = at + Vec3{0, 0.2f * size, 0} + jitter * (0.3f * size);
      p.vel = forward * -1.5f + UP * (grass ? 3.0f : 0.8f) + jitter * 2.0f;
      p.life = tune::load_f32(grass ? fx::GRASS_LIFE : fx::SMOKE_LIFE);
      p.size = (grass ? 0.15f : 0.4f) * size;
      p.ground = at.y;
      effects.spawn(p);
      ++(grass ? spawned.grass : spawned.smoke);
    }
  }

  if (sparks) {
    const size_t per_hit = tune::load_usize(SPARKS_PER_HIT);
    for (const auto* hit : {&car.hit, &car.hit2}) {
      if (!*hit || (*hit)->spark_anim(mats) == 0) continue;
      if ((*hit)->impulse < tune::load_f32(SPARK_MIN_IMPULSE)) continue;
      const size_t c = (*hit)->corner;
      const Vec3 at =
          c < car.probe_points.size() ? car.pos + car.rot.to_world(car.probe_points[c]) : car.pos;
      const Vec3 v = car.world_velocity();
      for (size_t s = 0; s < per_hit; ++s) {
        const Vec3 jitter{rand01() - 0.5f, rand01() - 0.5f, rand01() - 0.5f};
        fx::Particle p;
        p.kind = fx::ParticleKind::Spark;
        p.pos = at;
        p.vel = v * 0.6f + jitter * 6.0f + UP * 2.0f;
        p.life = tune::load_f32(fx::SPARK_LIFE) * (0.6f + 0.8f * rand01());
        p.size = 0.05f;
        p.ground = at.y - 0.5f;
        effects.spawn(p);
        ++spawned.sparks;
      }
    }
  }

  if (race.name_cheat == NameCheat::Tron) {
    float back = 0;
    for (const Vec3& c : car.params.corners) back = std::min(back, c.z);
    Vec3 base = car.pos + car.rot.to_world({0, 0, back});
    if (car.wheel_contacts[2] && car.wheel_contacts[3])
      base.y = 0.5f * (car.wheel_contacts[2]->point.y + car.wheel_contacts[3]->point.y);
    walls.extend(i, base);
  }
}

std::vector<uint32_t> default_grid(uint32_t player_car) {
  std::vector<uint32_t> grid;
  for (uint32_t n = 1; n <= 10 && grid.size() < 7; ++n)
    if (n != player_car) grid.push_back(n);
  grid.push_back(player_car);
  return grid;
}

kelv_data::Result<SheetFloats> sheet_floats(const std::filesystem::path& game_dir, uint32_t car) {
  auto sheet = kelv_data::game::read_sheet(game_dir, fmt::format("Game/car{:02}.car", car));
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  auto params = kelv_sim::car::CarParams::load(*sheet);
  if (!params) return std::unexpected(std::move(params.error()));
  return SheetFloats{true, 0.5f * length(params->corners[0] - params->corners[2])};
}

}  // namespace kelvview::drive
