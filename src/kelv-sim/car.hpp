#pragma once
// Cars: the parameters read from a car's sheet, the physics state of one car
// in a race with the events of the current tick, a tick's driver input, and
// the shaping of the player's pedals and steering keys.
//
// Frames and units: a car's own frame has x to its right, y up and z forward,
// metres, relative to its physics origin; velocities in m/s and angular
// velocities in rad/s about the car's own x (pitch), y (yaw) and z (roll).
// Four-wheel lists run front left, front right, back right, back left.

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <xmmintrin.h>

#include "kelv-data/bytes.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-sim/body.hpp"
#include "kelv-sim/vec.hpp"
#include "kelv-sim/world.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::car {

using body::Pose;
using vec::Mat3;
using vec::Plane;
using vec::Vec3;

// The cells of this module's tunables (declared with their documentation in
// car.cpp).
extern kelv_tune::tune::F32Cell GRIP_SLIDE_SPEED_MIN, GRIP_SLIDE_SPEED_MAX, GRIP_SLIDE_YAW_MIN,
    GRIP_SLIDE_YAW_MAX, GRIP_LATERAL_MIN, GRIP_LATERAL_MAX, GRIP_YAW_MIN, GRIP_YAW_MAX, SUSP_DAMP,
    MODEL_OFFSET, SKID_SLIDE, SUSP_DAMP_REF_H3, WHEEL_MIN_NY, INERTIA_X, INERTIA_Y, INERTIA_Z,
    BRAKE_START, BRAKE_HELD, BRAKE_RAMP, PEDAL_GAIN, STEER_HALF, STEER_HELD, STEER_RAMP, MAX_STEP;
extern kelv_tune::tune::UsizeCell MAX_STEPS;
// The substep's tunables (declared in car_substep.cpp).
extern kelv_tune::tune::F32Cell FULL_STEER_SPEED, PITCH_K0, PITCH_KV, PITCH_MAX, ROLL_K,
    ROLL_K_SLIDING, BUMP_MAX, BUMP_WRAP, DOWNFORCE, CREEP_DRIVE, AIR_LEVEL, AIR_LEVEL_FROM,
    AIR_TILT_DAMP, SPIN_T1, SPIN_T2, SPIN_T3, SPIN_STEER_Q, SPIN_CURVE_CAP;

// A car's three levels from its sheet, each a whole number 0..10.
struct CarLevels {
  float speed = 5;  // SpeedLevel: scales the gear speeds
  float acc = 5;    // AccLevel: adds to the drive force
  float grip = 5;   // GripLevel: places the tyre grip between its tunable extremes

  // Each level's first value as an integer clamped to 0..10; 5 when the line
  // is missing or its value is not an integer. Never fails.
  static CarLevels parse(const kelv_data::Sheet& sheet);

  bool operator==(const CarLevels&) const = default;
};

// The physical description of one car. A plain value: copies are independent.
struct CarParams {
  std::string name;  // CarName's values joined with single spaces; empty without the line
  // Gears + 1 entries: the road speed (km/h) at which the engine reaches
  // max_rpm in each gear; entry 0 is reverse.
  std::vector<float> gears;
  // The hull box's faces, outward: right, left, top (raised 1 m above the
  // highest corner), bottom, front, back.
  // (A race may replace them with the face planes of a collision file of
  // the car's own, so their number varies.)
  std::vector<Plane> hull_planes;
  std::array<Vec3, 4> wheels{};   // wheel hubs, FL FR BR BL
  std::array<Vec3, 4> corners{};  // hull corners, FL FR BR BL
  // Slide-speed, slide-yaw, lateral friction and yaw friction scales.
  std::array<float, 4> grip{};
  float weight = 0;   // kg
  float min_rpm = 0;  // idle
  float max_rpm = 0;
  float acc_force = 0;    // N, with the acceleration level's term
  float brake_force = 0;  // N
  float turn_force = 0;   // N
  Vec3 center_mass;
  float spring_length = 0;  // m: suspension travel on either side of a hub
  float spring_strength = 0;
  float damper = 0;  // SUSP_DAMP when the parameters were built
  float size = 1;    // relative to full size
  float feel = 1;    // the size whose handling response the car has

  // Reads the car sheet. Fails with "car file: no {key}" for a missing or
  // unreadable scalar key or a missing vector key, or "car file: PhyGearRatio
  // shorter than Gears+1".
  static kelv_data::Result<CarParams> parse(const kelv_data::Sheet& sheet, const CarLevels& levels);
  // parse with the sheet's own levels.
  static kelv_data::Result<CarParams> load(const kelv_data::Sheet& sheet);

  // A copy for another size and handling feel; k = size / this->size scales
  // the geometry and the spring length, and 1/k the spring strength, so the
  // spring force at a given compression stays the same.
  CarParams scaled(float size, float feel) const;
  // CAR_RADIUS × size, m: the early-out sphere of car and body contacts.
  float radius() const;
  // The y (car frame) of flat ground under the car resting on its springs at
  // the given gravity (m/s²).
  float rest_height(float gravity) const;

  bool operator==(const CarParams&) const = default;
};

// A hull impact.
struct CarHit {
  uint64_t material = 0;  // index into the world's materials
  uint64_t corner = 0;    // the probe point that hit
  float impulse = 0;      // size of the contact impulse
  float scrape = 0;       // scraping speed along the surface

  // The animation of the sparks this hit throws: 0 for an empty material list
  // or a scrape that gives no sparks, else the sparkanimid of its material
  // (the first material when the index is out of range).
  uint32_t spark_anim(const std::vector<world::Material>& materials) const;

  bool operator==(const CarHit&) const = default;
};

// Where a probe point went through the track.
struct PointContact {
  Vec3 normal;      // world
  float depth = 0;  // >= 0, along the normal

  bool operator==(const PointContact&) const = default;
};

// The casts of a car's contact passes over one substep: the segment of each
// probe point from where start_pose puts it to where the car's pose puts it,
// and the answers. The starts are worked out once per substep, and a pass at
// the same pose as the pass before (bit for bit) takes that pass's answers
// instead of casting again: a cast is a pure function of its two points and
// the read-only world. No allocation.
class ProbeCasts {
 public:
  // A car with more probe points than this takes the plain passes.
  static constexpr size_t CAPACITY = 16;

  explicit ProbeCasts(const world::World::Caster& caster) : caster_(caster) {}

  // Begins the passes of a substep for `points` (car frame) swept from
  // `prev`; the points must stay as they are until the next start. False
  // when there are more than CAPACITY points.
  bool start(std::span<const Vec3> points, const Pose& prev);
  // The answers for the segments to where the pose (position, rotation) puts
  // the points, in point order.
  body::HitBlocks at(const Vec3& position, const Mat3& rotation);
  // The answers of the latest `at`.
  body::HitBlocks last() const { return {{hits(), BLOCKS}, points_.size(), met_}; }
  // The move of point i's segment in the latest `at`: its end less its start.
  Vec3 displacement(size_t i) const { return to()[i / 4][i % 4] - from()[i / 4][i % 4]; }

 private:
  static constexpr size_t BLOCKS = CAPACITY / 4;
  using Block = std::array<Vec3, 4>;
  using Four = body::HitBlocks::Four;
  // Four segments to a block, as the index's four-segment cast takes them,
  // and their answers, in storage that is not cleared when a ProbeCasts is
  // made (one is made for every contact step, and each entry is written
  // before it is read). The blocks and answers are implicit-lifetime types,
  // made by the storage itself; an answer is written by making it anew.
  Block* from() { return std::launder(reinterpret_cast<Block*>(from_bytes_)); }
  Block* to() { return std::launder(reinterpret_cast<Block*>(to_bytes_)); }
  Four* hits() { return std::launder(reinterpret_cast<Four*>(hits_bytes_)); }
  const Block* from() const { return std::launder(reinterpret_cast<const Block*>(from_bytes_)); }
  const Block* to() const { return std::launder(reinterpret_cast<const Block*>(to_bytes_)); }
  const Four* hits() const { return std::launder(reinterpret_cast<const Four*>(hits_bytes_)); }

  world::World::Caster caster_;
  std::span<const Vec3> points_;
  alignas(Block) unsigned char from_bytes_[sizeof(Block) * BLOCKS];
  alignas(Block) unsigned char to_bytes_[sizeof(Block) * BLOCKS];
  alignas(Four) unsigned char hits_bytes_[sizeof(Four) * BLOCKS];
  uint32_t met_ = 0;  // bit i: hits() holds a hit for segment i
  // The pose the answers are for, when there are answers.
  Vec3 position_;
  Mat3 rotation_;
  bool cast_ = false;
};

// Where a wheel's suspension ray met the ground.
struct WheelContact {
  Vec3 point;          // world
  float normal_y = 0;  // the ground normal's world y

  bool operator==(const WheelContact&) const = default;
};

// The surface effect (smoke, dust) a back wheel throws up.
struct WheelEffect {
  uint32_t anim = 0;   // the surface material's contactanimid
  float strength = 0;  // 0..1

  bool operator==(const WheelEffect&) const = default;
};

// The strongest knock from a prop body or a car this tick.
struct Bump {
  float strength = 0;
  uint16_t id = 0;

  bool operator==(const Bump&) const = default;
};

// A saved copy of a car's event fields (see Car), kept while one frame runs
// several world steps.
struct CarEvents {
  std::optional<CarHit> hit;
  std::optional<CarHit> hit2;
  std::optional<uint64_t> touch;
  std::optional<Bump> bump;
  float impact_speed = 0;
  bool touched_world = false;
  bool on_wall = false;

  bool operator==(const CarEvents&) const = default;
};

// One car's input for one world step (recordings store it per step).
struct CarInput {
  float throttle = 0;  // 0..1
  float brake = 0;     // 0..1
  float steer = 0;     // -1..1, negative is left
  uint8_t gear_up = 0;
  uint8_t gear_down = 0;
  uint8_t handbrake = 0;
  uint8_t hold = 0;  // held at the start line (set by the world step during the countdown)

  bool operator==(const CarInput&) const = default;
};

// What one substep hands back; the race keeps the latest of each car.
struct SubstepReport {
  uint64_t gear = 0;
  uint64_t wheels_down = 0;  // 0..4 wheels with ground contact
  float speed_kmh = 0;       // forward speed
  float rpm = 0;
  float drive_force = 0;  // N, the engine force of the substep
  bool sliding = false;
  bool wheelspin = false;

  bool operator==(const SubstepReport&) const = default;
};

// The wheelspin estimate at the start of a substep.
struct SpinEstimate {
  float torque = 0;  // Q: the drive torque measure compared with the surface's spin limit
  bool spinning = false;
  uint64_t next_gear = 0;  // the gear the shift latches lead to
};

// The physics state of one car in a race.
//
// Events: hit, hit2, touch, bump, impact_speed, touched_world and on_wall are
// cleared at the start of every world step and collect over its substeps and
// contact passes (and over all world steps of a frame through the event
// merge). wheel_ground, wheel_contacts, rear_effects, wheel_spin, slide,
// sliding, wheelspin, locked and over_rev are rewritten by every substep.
struct Car {
  std::array<std::optional<uint64_t>, 4> wheel_ground{};  // material under each wheel
  std::optional<CarHit> hit;           // this tick's hull impact with the largest impulse
  std::optional<CarHit> hit2;          // a second impact of this tick
  std::optional<uint64_t> touch;       // material of the latest hull contact this tick
  std::optional<uint64_t> touch_prev;  // touch at the end of the previous tick's passes
  CarParams params;
  std::vector<Vec3> probe_points;  // car frame: the hull's test points against the track
  std::vector<std::optional<PointContact>> point_contacts;  // one per probe point
  std::vector<PointContact> contacts;  // the present point_contacts after the passes
  std::array<std::optional<WheelContact>, 4> wheel_contacts{};
  std::array<std::optional<WheelEffect>, 2> rear_effects{};  // back right, back left
  uint64_t gear = 1;                                         // index into params.gears; 0 = reverse
  std::array<float, 4> wheel_ext{};                          // spring extension, 1 = fully extended
  std::array<float, 4> wheel_weight{};                       // 1/ny³ of the last ground normal
  std::array<float, 2> wheel_spin{};  // rad/s of the front and the back wheels
  std::optional<Bump> bump;
  float damper_ref = 0;              // s: the step the damper constant refers to
  std::array<bool, 4> wheel_down{};  // the suspension ray found ground this substep
  // pos and rot lie one after the other: advance_pose writes them with wide
  // stores that spill from one into the next.
  Vec3 pos;      // physics origin, world
  Mat3 rot;      // axes right, up, forward in world coordinates
  Vec3 vel;      // car frame; z is the forward speed
  Vec3 ang_vel;  // car frame: x pitch, y yaw, z roll
  float rpm = 0;
  float spin_limit = 0;    // the surface's wheelspin limit under the back wheels
  float impact_speed = 0;  // m/s: the largest closing speed of a track contact this tick
  float steer_smooth = 0;  // -1..1
  Vec3 prev_vel;           // vel at the start of the previous substep
  Vec3 prev_ang_vel;
  float slide = 0;  // how hard the car slides; 0 when it grips
  float pedal = 0;  // the pedal that drives the car this substep
  float bump_phase = 0;
  Pose start_pose;  // the pose at the start of the current substep; scale (1, 1, 1)
  // The tyre friction's decay powers of the latest substep on the ground, each
  // with its operands' bits (base, then exponent): the next substep mostly
  // raises the same ones again. Key 0 is pow(+0, +0), 1.
  struct KeptPower {
    uint64_t key = 0;
    float value = 1;
  };
  std::array<KeptPower, 4> friction_powers{};
  bool shift_up_held = false;
  bool shift_down_held = false;
  bool manual = false;
  bool wheelspin = false;
  bool free_rev = false;
  bool sliding = false;
  bool upside_down = false;
  bool touched_world = false;
  bool on_wall = false;
  bool locked = false;
  bool over_rev = false;

  // A car at rest at `position`, facing the heading (x, z) on the ground plane
  // (+z when the heading has no usable direction), in first gear at idle.
  static Car create(const CarParams& params, Vec3 position, float heading_x, float heading_z);

  // Installs new parameters while the car runs, moving it along its up axis
  // so the ground it rests on stays where it was. Velocities, gear, engine and
  // flags are kept.
  void apply_params(const CarParams& next, float gravity);
  // The parameters with the spring length and strength scaled and another
  // damper constant, installed with apply_params.
  void set_suspension(float length_factor, float strength_factor, float damper, float gravity);

  // MODEL_OFFSET × size, m: the model origin's height above the physics
  // origin along the car's up axis.
  float model_offset() const;
  // The velocity in world coordinates.
  Vec3 world_velocity() const;
  // The four corners at the height of the centre of mass, plus three roof
  // points (scaled by the car's size) while fewer than three wheels are down.
  std::vector<Vec3> build_probe_points() const;

  // Contacts with the track (car_contacts.cpp).

  // One contact pass: sweeps the probe points from start_pose to the current
  // pose through the world, answers the first crossing with an impulse and
  // records the hit events. True when a crossing was found. h is the
  // substep's length, s.
  bool collide_world(const world::World& world, float h);
  // The same pass with its casts through `casts`, started for this car's
  // probe points and start_pose.
  bool collide_world(ProbeCasts& casts, float h);
  // Once per substep after the passes: collects the contacts, squares up the
  // rotation and updates touch_prev and upside_down.
  void finish_contacts();
  // Folds the events saved from an earlier world step of the frame back in.
  void merge_events(const CarEvents& events);
  // Offers a hull impact to hit and hit2: the larger impulse takes hit (the
  // one it displaces moves to hit2); otherwise the larger scrape takes hit2.
  void offer_hit(const CarHit& h);
  // build_probe_points written into probe_points, and point_contacts emptied
  // to one absent entry per point, reusing their storage.
  void refresh_probe_points();

  // The substep (car_substep.cpp).

  // Advances the car by h seconds (at most MAX_STEP): engine and gearbox,
  // steering and brakes, the suspension against the world in three inner
  // steps, tyre friction or the airborne behaviour. The contact passes run
  // after it. Allocates nothing.
  SubstepReport substep(float h, const CarInput& input, const world::World& world) {
    return substep(h, input, world, world.caster());
  }
  // The same, casting through `cast`, the world's caster: a race makes it
  // once for all the cars of a step.
  SubstepReport substep(float h, const CarInput& input, const world::World& world,
                        const world::World::Caster& cast) {
    SubstepReport report;
    substep(h, input, world, cast, report);
    return report;
  }
  // The same, the report written into `report`: a race keeps one per car, and
  // writing it there field by field spares reading back a returned copy
  // before its stores have landed.
  void substep(float h, const CarInput& input, const world::World& world,
               const world::World::Caster& cast, SubstepReport& report);
  // The engine curve: the drive force (N) and the engine speed it implies,
  // for the spin state and torque measure q, the gear the latches lead to, a
  // driving pedal (negative in reverse), a force scale (N) and the step h.
  std::pair<float, float> curve(bool spinning, float q, uint64_t next_gear, float pedal,
                                float force, float h) const;
  // Whether the driven wheels spin at this throttle (0..1) and steering; sets
  // wheelspin.
  SpinEstimate spin_estimate(float throttle, float steer);
  // What the suspension of a substep's inner steps needs that stays fixed
  // over the substep (car_substep.cpp).
  struct Loads;
  // The suspension's three inner steps of a substep: the wheels against the
  // ground, the forces they give, and the car moved by them.
  void suspension(float h, const Loads& w, const world::World::Caster& cast);
  // Turns the car by the angles (rad, about its own x, then y, then z axis)
  // and then moves it by d given in its new axes; both in the low three lanes
  // (the step's velocities are there already).
  void advance_pose(__m128 angles, __m128 d);

  // Car-to-car contact (contact.cpp): pushes this car and `other` apart when
  // their hulls overlap and gives both the bump impulse. True on an overlap.
  bool collide_car(Car& other);
};

// Per wheel: whether it leaves a skid mark this frame.
std::array<bool, 4> marks_ground(const Car& car);

// Shapes the pedals of one frame: returns the throttle (0..1) and replaces
// `brake_state` (the previous brake output) with this frame's brake (0..1).
// A digital brake (raw value 1) starts at BRAKE_START and ramps up while held;
// analog pedals get PEDAL_GAIN. No brake while braking is not allowed.
float pedals(float& brake_state, float throttle, float brake, bool brake_allowed, float dt);

// Two steering keys to a steering value (-1..1, negative left) that starts at
// STEER_HALF and ramps towards full lock while a key is held; the right key
// wins when both are down. Replaces and returns `steer_state`.
float keyboard_steer(float& steer_state, bool left, bool right, float dt);

}  // namespace kelv_sim::car
