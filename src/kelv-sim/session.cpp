// Building a race from the game's files, the start grid, the name cheats and
// car size, and the start camera.

#include "kelv-sim/session.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelv-data/col.hpp"
#include "kelv-data/files.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"

namespace kelv_sim::session {

namespace game = kelv_data::game;
namespace num = kelv_data::num;
namespace tune = kelv_tune::tune;
using kelv_data::Result;
using kelv_data::Sheet;

// A car with too few wheels down for this long is put back on the track; a
// computer car stuck for this long is reset too.
// range: 1..60
// unit: s
KELV_TUNABLE_F32(RESET_AFTER, 8.0f);

// A car that has touched the world upside down for this long in total, since
// it last had three wheels down, is put back on the track.
// range: 0.5..60
// unit: s
KELV_TUNABLE_F32(FLIP_RESET_AFTER, 2.0f);

// A stuck computer car waits while its centreline point is within this
// distance of the human car, so it is not reset in the player's sight; 0
// resets it wherever it is.
// range: 0..1000
// unit: m
KELV_TUNABLE_F32(AI_RESET_HIDDEN, 150.0f);

// How far the centreline typically runs above the road: the road height a
// respawn looks for below the centreline.
// range: 0..6
// unit: m
KELV_TUNABLE_F32(LINE_ABOVE_ROAD, 2.0f);

// Beginner races: the speed level the AI cars are blended towards.
// range: 0..10
// applies: restart
KELV_TUNABLE_F32(BEGINNER_SPEED_LEVEL, 3.0f);

// Beginner races: how far the AI cars' speed level is blended.
// range: 0..1
// applies: restart
KELV_TUNABLE_F32(BEGINNER_SPEED_BLEND, 0.7f);

// Beginner races: the acceleration level the AI cars are blended towards.
// range: 0..10
// applies: restart
KELV_TUNABLE_F32(BEGINNER_ACC_LEVEL, 3.0f);

// Beginner races: how far the AI cars' acceleration level is blended.
// range: 0..1
// applies: restart
KELV_TUNABLE_F32(BEGINNER_ACC_BLEND, 0.7f);

// Beginner races: the factor on corner_grip (the AI's corner speed law).
// range: 0.2..1
// applies: restart
KELV_TUNABLE_F32(BEGINNER_CORNER_GRIP, 0.55f);

// Beginner races: the factor on corner_base (the AI's steering feed-forward in corners).
// range: 0.2..1
// applies: restart
KELV_TUNABLE_F32(BEGINNER_CORNER_BASE, 0.75f);

// The cars' size while the small-cars menu cheat is on (1 = full size); a race
// takes it when the cheat is set.
// range: 0.05..1
KELV_TUNABLE_F32(PEMZOTRA_SCALE, 0.2f);

// Under the small-cars cheat the human car turns, rolls and pitches like a car
// of this size (1 = the full-size response); computer cars keep 1.
// range: 0.05..1
KELV_TUNABLE_F32(PEMZOTRA_FEEL, 0.6f);

namespace {

// The nearest whole number, halves away from zero.
float round_half_away(float v) {
  return std::round(v);
}

// A blended level above 10 falls back to 5.
float blend_level(float own, float blend, float target) {
  const float v = own + blend * (round_half_away(target) - own);
  return v > 10.0f ? 5.0f : v;
}

// A unit heading (x, z) from a direction; (0, 1) when its length has no
// finite normal positive inverse.
std::array<float, 2> heading_of(float x, float z) {
  const float inv = 1.0f / std::sqrt(x * x + z * z);
  if (!std::isnormal(inv) || inv < 0) return {0, 1};
  return {x * inv, z * inv};
}

// The AI line's file as the game folder names it.
std::string ai_line_path(std::string_view track_name) {
  return fmt::format("{}/AI/ai.dat", track_name);
}

}  // namespace

uint32_t Race::clock_u32() const {
  if (!(clock_ms > 0)) return 0;
  if (clock_ms >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return uint32_t(clock_ms);
}

Result<Race> Race::create(const RaceSetup& setup) {
  const std::filesystem::path& dir = setup.game_dir;
  Race r;
  auto sheet = game::read_sheet(dir, fmt::format("Game/Track{}.trk", setup.track));
  if (!sheet) return std::unexpected(std::move(sheet.error()));

  auto world = world::World::load(dir, setup.track);
  if (!world) return std::unexpected(std::move(world.error()));
  r.world = std::move(*world);

  auto track = race::Track::load(dir, *sheet);
  if (!track) return std::unexpected(std::move(track.error()));
  r.track = std::move(*track);

  auto ai_name = race::track_string(*sheet, "AITrackName");
  if (!ai_name) return std::unexpected(std::move(ai_name.error()));
  const std::string ai_path = ai_line_path(*ai_name);
  auto ai_bytes = game::read_file(dir, ai_path);
  if (!ai_bytes) return std::unexpected(std::move(ai_bytes.error()));
  auto ai_line = kelv_data::ai_line::AiLineFile::parse(*ai_bytes);
  if (!ai_line)
    return std::unexpected(
        fmt::format("{}: {}", kelv_data::text::printable(ai_path), ai_line.error()));
  // The drivers wrap every line reference by the point count and look corner
  // parameters up by section: a line without points, or with corners but no
  // section to look them up in, cannot be driven.
  if (ai_line->points.empty())
    return std::unexpected(fmt::format("{}: AI line has no points", ai_path));
  const bool corners = std::any_of(ai_line->points.begin(), ai_line->points.end(),
                                   [](const auto& p) { return p.radius != 0.0f; });
  if (corners && ai_line->sections.empty())
    return std::unexpected(fmt::format("{}: AI line has no sections", ai_path));
  r.ai_line = std::move(*ai_line);

  r.grid = race::StartGrid::from_sheet(*sheet);

  if (setup.laps) {
    // The caller's laps (a setting, or a recording's header) size every car's
    // split and key-time tables, and a race of 0 laps would finish on lap 0.
    if (*setup.laps < 1 || *setup.laps > MAX_SHEET_LAPS)
      return std::unexpected(fmt::format("laps {} outside 1..{}", *setup.laps, MAX_SHEET_LAPS));
    r.laps = *setup.laps;
  } else {
    r.laps = 3;
    if (const kelv_data::SheetLine* line = sheet->get("Laps"))
      if (const std::optional<int64_t> v = line->i64(0)) {
        // The laps size every car's split and key-time tables.
        if (*v < 1 || *v > int64_t(MAX_SHEET_LAPS))
          return std::unexpected(
              fmt::format("track file: Laps {} outside 1..{}", *v, MAX_SHEET_LAPS));
        r.laps = uint32_t(*v);
      }
  }

  r.levels = race::ai_levels(*sheet, setup.difficulty);
  std::vector<race::DriverProfile> listed;
  if (!setup.profiles) listed = race::list_profiles(dir);

  for (size_t i = 0; i < setup.cars.size(); ++i) {
    const uint32_t n = setup.cars[i];
    const std::string car_file = fmt::format("Game/car{:02}.car", n);
    auto car_sheet = game::read_sheet(dir, car_file);
    if (!car_sheet) return std::unexpected(std::move(car_sheet.error()));
    const bool human = setup.human && *setup.human == i;

    car::CarLevels levels = car::CarLevels::parse(*car_sheet);
    if (!human) {
      levels.speed = blend_level(levels.speed, r.levels.speed_blend, r.levels.speed_level);
      levels.acc = blend_level(levels.acc, r.levels.acc_blend, r.levels.acc_level);
      levels.grip = blend_level(levels.grip, r.levels.grip_blend, r.levels.grip_level);
    }
    auto params = car::CarParams::parse(*car_sheet, levels);
    if (!params) return std::unexpected(fmt::format("{}: {}", car_file, params.error()));
    if (!human) {
      params->brake_force += r.levels.brake_blend * (r.levels.brake_target - params->brake_force);
      params->turn_force = 14000.0f;
    }

    // An optional hull of its own: the face planes of a collision file.
    if (const kelv_data::SheetLine* line = car_sheet->get("CollisionName");
        line && !line->values.empty()) {
      if (auto bytes = game::read_file(dir, line->values[0]))
        if (auto col = kelv_data::col::Col::parse(*bytes)) {
          params->hull_planes.clear();
          for (const kelv_data::col::ColFace& f : col->faces)
            params->hull_planes.push_back(vec::plane_from_array(f.plane));
        }
    }

    const float traffic_width = tune::load_f32(ai::TRAFFIC_WIDTH);
    const float traffic_length = tune::load_f32(ai::TRAFFIC_LENGTH);

    race::DriverProfile profile = race::DriverProfile::empty();
    if (human) {
      profile = race::DriverProfile::player();
    } else if (setup.profiles) {
      if (i < setup.profiles->size()) profile = (*setup.profiles)[i];
    } else if (!listed.empty()) {
      profile = listed[i % listed.size()];
    }

    RaceCar rc{
        .car = Car::create(*params, Vec3{}, 0.0f, 1.0f),
        .progress = race::Progress(r.track, r.laps, Vec3{}),
        .profile = std::move(profile),
        .ai = {},
        .base_gears = params->gears,
        .stuck = std::nullopt,
        .substep_out = {},
        .number = n,
        .wheels_timer = 0,
        .flip_timer = 0,
        .base_acc_force = params->acc_force,
        .last_brake = 0,
        .human = human,
        .ghost = false,
    };
    rc.ai = ai::prepare_line(r.ai_line, r.levels, params->weight, rc.profile.aggressiveness,
                             rc.profile.eagerness, i, traffic_width, traffic_length);
    r.cars.push_back(std::move(rc));
  }

  auto props = props::Props::load(dir, *sheet);
  if (!props) return std::unexpected(std::move(props.error()));
  r.props = std::move(*props);

  if (const kelv_data::SheetLine* line = sheet->get("GoalCamera"))
    r.goal_camera = race::goal_camera(*line);
  r.tv_keys = tvcam::load_keys(dir, *sheet, setup.track);
  r.start_spline1 = race::start_spline(dir, *sheet, "StartSpline1");
  r.start_spline2 = race::start_spline(dir, *sheet, "StartSpline2");

  r.size_scratch();
  r.place_on_grid();
  return r;
}

void Race::size_scratch() {
  const size_t n = cars.size();
  scratch.inputs.assign(n, CarInput{});
  scratch.saved.assign(n, std::nullopt);
  scratch.boxes.clear();
  scratch.boxes.reserve(n);
  scratch.box_of.assign(n, ai::AiDriver::NO_BOX);
  scratch.visit.clear();
  scratch.visit.reserve(n);
  scratch.line_at.assign(n, {});
  scratch.order.clear();
  scratch.order.reserve(n);
  scratch.distances.assign(n, 0.0f);
  prev_poses.reserve(n);
}

void Race::put_at_rest(RaceCar& rc) {
  Car& c = rc.car;
  c.vel = c.ang_vel = c.prev_vel = c.prev_ang_vel = Vec3{};
  c.gear = 1;
  c.rpm = c.params.min_rpm;
  c.wheel_ext = {1, 1, 1, 1};
  c.wheel_weight = {1, 1, 1, 1};
  c.pedal = 0;
  std::fill(c.point_contacts.begin(), c.point_contacts.end(), std::nullopt);
  c.contacts.clear();
  c.shift_up_held = c.shift_down_held = c.upside_down = false;
  c.wheelspin = c.free_rev = c.over_rev = c.locked = c.sliding = false;
}

// Stands the car's physics origin MODEL_OFFSET × size below `ground` (the
// model's origin), level, facing the unit heading (hx, hz).
void Race::pose_car(RaceCar& rc, Vec3 ground, float hx, float hz) {
  Car& c = rc.car;
  c.rot.axis = {Vec3{hz, 0, -hx}, Vec3{0, 1, 0}, Vec3{hx, 0, hz}};
  c.pos = Vec3{ground.x, ground.y - tune::load_f32(car::MODEL_OFFSET) * c.params.size, ground.z};
  c.start_pose = body::Pose{.position = c.pos, .rotation = c.rot, .scale = {1, 1, 1}};
}

void Race::place_on_grid() {
  const Vec3 p = track.start;
  const Vec3 d = track.start_dir;
  const std::array<float, 2> h = heading_of(d.x, d.z);
  for (size_t i = 0; i < cars.size(); ++i) {
    RaceCar& rc = cars[i];
    const float row = float(i / 2);
    float b = -grid.row_gap * row - grid.front;
    if (i % 2 == 1) b -= grid.stagger;
    const float c = i % 2 == 1 ? grid.half_width : -grid.half_width;
    const float x = p.x + d.x * b + d.z * c;
    const float z = p.z + d.z * b - d.x * c;
    float y = p.y + (b + c) * d.y;
    if (const auto hit = world.raycast({x, y + 20.0f, z}, {x, y + 20.0f - 200.0f, z}))
      y = hit->point.y;
    pose_car(rc, {x, y, z}, h[0], h[1]);
    put_at_rest(rc);
    rc.progress = race::Progress(track, laps, rc.car.pos);
    ai::nearest_line_point(rc.ai, rc.car);
  }
  countdown = startcam::COUNTDOWN;
  clock_ms = 0;
  for (props::Prop& prop : props.props) {
    prop.pose = prop.base_pose;
    prop.body.contacts = {};
    prop.body.velocity = prop.body.spin = Vec3{};
    prop.body.awake = false;
    prop.body.awake_time = 0;
    prop.body.touched = false;
    prop.released = false;
  }
  prev_poses.clear();
  acc = 0;
  steps = 0;
  last_dt = 0;
}

void Race::set_name_cheat(std::optional<NameCheat> cheat) {
  name_cheat = cheat;
  const cheats::Suspension s = cheats::suspension(cheat);
  bool change = s.length_factor != susp[0] || s.strength_factor != susp[1];
  for (const RaceCar& rc : cars)
    if (!rc.ghost && rc.car.params.damper != s.damper) change = true;
  if (change) {
    const float g = world.gravity;
    for (RaceCar& rc : cars)
      if (!rc.ghost)
        rc.car.set_suspension(s.length_factor / susp[0], s.strength_factor / susp[1], s.damper, g);
    susp = {s.length_factor, s.strength_factor};
  }
  const float gravity = tune::load_f32(world::GRAVITY);
  world.gravity = gravity * (cheat == NameCheat::MoonGravity ? cheats::MOON_GRAVITY : 1.0f);
}

void Race::set_car_scale(float size, float feel) {
  if (size == car_scale && feel == car_feel) return;
  for (RaceCar& rc : cars) {
    if (rc.ghost) continue;
    rc.car.apply_params(rc.car.params.scaled(size, rc.human ? feel : 1.0f), world.gravity);
    rc.ai.traffic_width *= size / car_scale;
    rc.ai.traffic_length *= size / car_scale;
  }
  car_scale = size;
  car_feel = feel;
}

std::optional<Vec3> Race::start_camera() const {
  const std::optional<float> t = startcam::time_since_start(countdown);
  if (!t) return std::nullopt;
  const std::optional<startcam::SplineFrame> f =
      startcam::spline_frame(*t, start_spline1.has_value(), start_spline2.has_value());
  if (!f) return std::nullopt;
  const kelv_data::lightwave::Motion& m = f->spline == 1 ? *start_spline1 : *start_spline2;
  std::array<float, 9> values{};
  const size_t n = props::sample(m, f->frame, false, values);
  return startcam::position_of(std::span<const float>(values.data(), n));
}

std::optional<startcam::Digit> Race::countdown_digit() const {
  return startcam::countdown_digit(countdown);
}

}  // namespace kelv_sim::session
