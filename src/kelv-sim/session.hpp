#pragma once
// The running race: the track's collision world, centreline and AI line, the
// cars with their drivers and progress, the props, the TV camera keys and the
// start splines, the clocks and the rules.
//
// A race is built ready to run (Race::create: cars on the grid, countdown
// 12 s, clock 0) on the loader thread, then stepped by one thread at a time
// through Race::sim_step, which turns a frame's time into fixed ticks of
// world steps. The drawing side reads car_view, order, interp_alpha, the
// countdown digit and the start camera between frames.
//
// Units: metres, seconds, m/s; the race clock in milliseconds (f64 inside,
// handed out as u32). Car indexes are grid slots; every per-car list is in car
// index order. The race allocates nothing while it steps: its working lists
// are sized when it is built.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kelv-data/ai_line.hpp"
#include "kelv-data/bytes.hpp"
#include "kelv-data/lightwave.hpp"
#include "kelv-sim/ai.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/cheats.hpp"
#include "kelv-sim/contact.hpp"
#include "kelv-sim/finish_times.hpp"
#include "kelv-sim/profile.hpp"
#include "kelv-sim/progress.hpp"
#include "kelv-sim/props.hpp"
#include "kelv-sim/race.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelv-sim/startcam.hpp"
#include "kelv-sim/track.hpp"
#include "kelv-sim/tvcam.hpp"
#include "kelv-sim/vec.hpp"
#include "kelv-sim/world.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::session {

using car::Car;
using car::CarInput;
using cheats::NameCheat;
using vec::Mat3;
using vec::Vec3;

// The cells of this module's tunables (declared with their documentation in
// session.cpp).
extern kelv_tune::tune::F32Cell RESET_AFTER, FLIP_RESET_AFTER, AI_RESET_HIDDEN, LINE_ABOVE_ROAD;
// The AI level blend of beginner races (read by race::ai_levels).
extern kelv_tune::tune::F32Cell BEGINNER_SPEED_LEVEL, BEGINNER_SPEED_BLEND, BEGINNER_ACC_LEVEL,
    BEGINNER_ACC_BLEND, BEGINNER_CORNER_GRIP, BEGINNER_CORNER_BASE;
// The cars' size and the human car's feel while the small-cars menu cheat is
// on (see Race::set_car_scale).
extern kelv_tune::tune::F32Cell PEMZOTRA_SCALE, PEMZOTRA_FEEL;

// The game's fixed tick rate, Hz.
inline constexpr float PHYSICS_HZ = 60.0f;
// Most laps a race may have, from its track sheet or its caller: every car's
// split tables are sized by them.
inline constexpr uint32_t MAX_SHEET_LAPS = 99;

// A car's drawn state.
struct CarPose {
  std::array<float, 4> wheel_ext{};  // spring extension per wheel
  Vec3 pos;                          // world position of the physics origin
  Mat3 rot;                          // columns right, up, forward
  float steer = 0;                   // the car's steer_smooth

  static CarPose of(const Car& car) { return {car.wheel_ext, car.pos, car.rot, car.steer_smooth}; }
  // Linear in wheels, position and steering; the rotation by quaternion
  // (normalised linear when the two are within 0.9999999 of each other,
  // spherical otherwise). t in 0..1.
  static CarPose lerp(const CarPose& a, const CarPose& b, float t);

  bool operator==(const CarPose&) const = default;
};

// One car of the race.
struct RaceCar {
  Car car;
  race::Progress progress;
  race::DriverProfile profile;
  ai::AiDriver ai;                // also kept for the human car, which uses it to follow the line
  std::vector<float> base_gears;  // the gears as built; catch-up scales the live list
  std::optional<float> stuck;     // the AI stuck timer, s
  car::SubstepReport substep_out;
  uint32_t number = 0;       // the car file number
  float wheels_timer = 0;    // s with too few wheels down
  float flip_timer = 0;      // s touching the world upside down
  float base_acc_force = 0;  // as built; catch-up scales the live force
  float last_brake = 0;      // the brake of the latest input applied
  bool human = false;        // driven by the player's input
  bool ghost = false;        // takes part in nothing
  // Moved by a recording (demo::apply_to_car), not by the race: no physics,
  // AI or contact pass of its own; its progress, effects and sounds follow
  // the state placed on it.
  bool recorded = false;

  // Placed from outside the race (a ghost or a recorded car): no physics or
  // contact pass of its own, and drawn where it was placed.
  bool placed() const { return ghost || recorded; }
};

// A keyframe of the whole race, for seeking.
struct RaceSnapshot {
  struct CarState {
    Car car;  // physics state with its parameters
    race::Progress progress;
    ai::AiState ai;  // the driver's running state, without its line
    std::optional<float> stuck;
    car::SubstepReport substep_out;
    float wheels_timer = 0, flip_timer = 0, last_brake = 0;
  };
  struct PropState {
    body::Body body;
    body::Pose pose;
    bool released = false;
  };
  std::vector<CarState> cars;
  std::vector<PropState> props;
  float motion_time = 0;  // the props' motion clock
  double clock_ms = 0;
  float countdown = 0;
  race::AiLevels levels;
  std::vector<CarPose> prev_poses;
  float acc = 0, last_dt = 0;
};

// What Race::create is asked to build.
struct RaceSetup {
  std::filesystem::path game_dir;
  uint32_t track = 1;
  std::vector<uint32_t> cars;    // car file numbers, one per grid slot
  std::optional<size_t> human;   // the human car's slot
  std::optional<uint32_t> laps;  // else the track sheet's
  race::DifficultyKey difficulty;
  // The AI cars' drivers slot by slot; else the game's profile files.
  std::optional<std::vector<race::DriverProfile>> profiles;
};

struct Race {
  world::World world;
  race::Track track;
  kelv_data::ai_line::AiLineFile ai_line;
  std::vector<RaceCar> cars;
  props::Props props;
  std::vector<tvcam::TvKey> tv_keys;
  std::vector<CarPose> prev_poses;  // empty, or one pose per car from before the latest step
  std::optional<kelv_data::lightwave::Motion> start_spline1, start_spline2;
  std::optional<float> fixed_tick;  // s; none: one world step per sim_step call
  std::optional<float> fixed_hz;
  double clock_ms = 0;  // 0 until GO
  race::StartGrid grid;
  float car_scale = 1;
  float car_feel = 1;
  std::array<float, 2> susp{1, 1};  // suspension factors in force
  std::optional<race::GoalCamera> goal_camera;
  uint32_t laps = 3;
  float countdown = startcam::COUNTDOWN;  // s before GO
  race::AiLevels levels;
  float acc = 0;       // fixed-step accumulator, s
  uint32_t steps = 0;  // world steps of the latest sim_step
  float last_dt = 0;   // latest frame time in variable stepping
  bool knockout = false;
  bool autopilot = false;     // the AI also drives the human car
  bool ghosts_solid = false;  // contacts also test ghost cars
  std::optional<NameCheat> name_cheat;

  // Builds the race from the game's files in this order: track sheet, world,
  // centreline, AI line, grid, laps, AI levels, profiles, each car, props,
  // goal camera, TV keys, start splines; then places the cars on the grid.
  // The first failure is the result. Refuses an AI line without points
  // ("{path}: AI line has no points") or with corners but no sections
  // ("{path}: AI line has no sections"), and a track sheet's Laps outside
  // 1..MAX_SHEET_LAPS ("track file: Laps {} outside 1..99") or given laps
  // outside it ("laps {} outside 1..99").
  static kelv_data::Result<Race> create(const RaceSetup& setup);

  // Puts every car on the start grid at rest, rebuilds its progress, resets
  // the props and the clocks (countdown 12 s, clock 0).
  void place_on_grid();

  // Stepping (session_step.cpp).

  // Fixed stepping at hz when on and hz > 0, else one world step per call.
  // Clears the accumulator and the previous poses.
  void set_fixed_rate(bool on, float hz);
  // Advances the race by a frame of dt seconds: fixed ticks (at most
  // MAX_STEPS, the rest of a backlog dropped) or one variable step. The input
  // is the player's, or in a replay the recorded input of car input_car.
  void sim_step(float dt, const CarInput& input, bool replay, size_t input_car);
  // One tick of the whole race.
  void world_step(float dt, const CarInput& input, bool replay, size_t input_car, bool first);
  // The pose to draw car i with, between the previous and the current tick.
  CarPose car_view(size_t i) const;
  // How far (s) the drawn state lags the simulation clock.
  float interp_alpha() const;
  RaceSnapshot snapshot() const;
  // The same into `out`, reusing the storage it holds.
  void snapshot_into(RaceSnapshot& out) const;
  void restore_snapshot(const RaceSnapshot& snap);

  // Rules (session_rules.cpp).

  // The cars in race order.
  std::vector<size_t> order() const;
  // A running car's place in the race as one number (larger is further).
  double order_key(size_t i) const;
  // Knockout on or off; on sets laps to max(cars - 1, 1). Places the grid.
  void set_rules(bool knockout);
  void knock_out_step();
  void apply_catch_up();
  // Puts car i back on the track a little ahead on the AI line.
  void respawn_car(size_t i);
  // Puts car i on the ground below (x, from_y, z) facing heading_deg (0 is
  // +z); false, and nothing changes, when there is no ground.
  bool place_car_at(size_t i, float x, float z, float heading_deg, float from_y);
  // Every car has finished or been knocked out.
  bool all_done() const;
  race::Gap gap_between(size_t i, size_t j) const;
  // One time per car in race order (ms): finish times, estimates for the
  // cars still running, none for knocked-out cars.
  std::vector<std::optional<uint32_t>> final_times() const;
  sheet::LapChart lap_chart() const;

  // Name cheats and car size.
  void set_name_cheat(std::optional<NameCheat> cheat);
  void set_car_scale(float size, float feel);

  // Start camera and countdown: the fly-by camera's position before GO, and
  // the countdown digit with the seconds it has shown.
  std::optional<Vec3> start_camera() const;
  std::optional<startcam::Digit> countdown_digit() const;

  // The race clock as handed out: clamped to the u32 range, whole ms.
  uint32_t clock_u32() const;

  // Working lists of the world step, sized when the race is built so that a
  // tick allocates nothing.
  struct Scratch {
    std::vector<CarInput> inputs;
    std::vector<std::optional<car::CarEvents>> saved;
    // The traffic boxes of the cars on the road, in car order (in `traffic`
    // when it holds them all, else in `boxes`), and per car the index of its
    // box (ai::AiDriver::NO_BOX for a knocked-out car).
    ai::TrafficList traffic;
    std::vector<ai::TrafficBox> boxes;
    std::vector<size_t> box_of;
    std::vector<size_t> visit;
    std::vector<std::pair<size_t, float>> line_at;  // per car, ai::line_position
    std::vector<size_t> order;
    std::vector<float> distances;
  };
  Scratch scratch;

 private:
  void size_scratch();
  // The race order into scratch.order (no allocation).
  void order_into(std::vector<size_t>& out) const;
  void run_ai(float h, bool replay, size_t input_car);
  // The contact passes of a substep, casting through the step's caster.
  void run_contacts(float h, const world::World::Caster& caster);
  void per_car_after_step(float dt, float h_eff, bool replay, size_t input_car, bool running,
                          uint32_t now);
  void put_at_rest(RaceCar& rc);
  void pose_car(RaceCar& rc, Vec3 ground, float hx, float hz);
};

}  // namespace kelv_sim::session
