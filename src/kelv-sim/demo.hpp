#pragma once
// Recording races as classic demos (one record of every car each 62.5 ms of
// the demo clock) and putting demo records back onto race cars or drawing
// poses.
//
// The demo clock: GO_MS + the race clock (ms) once the race runs, GO_MS -
// 1000 x the remaining countdown (s) before; recording starts when it reaches
// 0, with 6 s of countdown left.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kelv-data/qde.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/ghost.hpp"
#include "kelv-sim/world.hpp"

namespace kelv_sim::session {
struct Race;
struct RaceCar;
}  // namespace kelv_sim::session

namespace kelv_sim::demo {

inline constexpr double GO_MS = 6000.0;    // the green light on the demo clock
inline constexpr double RECORD_MS = 62.5;  // the record interval
// A recorded car moving this far (m) in one race tick has jumped, not driven.
inline constexpr float JUMP_M = 5.0f;

// One car handed to the recorder with the brake input of its tick.
struct CarBrake {
  const car::Car* car = nullptr;
  float brake = 0;
};

class QdeRecorder {
 public:
  // The header: the recording's name, the slots of the race's cars, an empty block.
  explicit QdeRecorder(kelv_data::qde::Qde header);

  // Adds a record at demo time t (ms) unless t is before the next record's
  // time or the number of cars differs from the header's used slots. The
  // contact objects are the world's materials.
  void record(double t, std::span<const CarBrake> cars,
              const std::vector<world::Material>& objects);
  // The same for every car of a race, with their latest brake inputs.
  void record(double t, const session::Race& race);
  // Drops the records (the race restarts).
  void clear();
  // The finished demo: header and records.
  kelv_data::qde::Qde finish() &&;

  const std::vector<kelv_data::qde::QdeRecord>& records() const { return demo_.records; }

  // One car's record.
  static kelv_data::qde::QdeCar record_car(const car::Car& car, float brake,
                                           const std::vector<world::Material>& objects);

 private:
  kelv_data::qde::Qde demo_;
  std::vector<uint32_t> slots_;
  double next_ms_ = 0;
};

// The demo time of the frame being drawn: the demo clock of the race's state
// less the time the simulation has run ahead of the frame.
double clock_ms(const session::Race& race);

// The two records around demo time t and the weight of the later: the first
// record before it, the last after it; of equal times the later. Before the
// first record's time both are the first, from the last record's time on both
// are the last. The records must not be empty.
struct Around {
  size_t prev = 0, next = 0;
  float w = 0.0f;
};
Around around(const std::vector<kelv_data::qde::QdeRecord>& recs, double t);

// The car at position k of the records' car lists at demo time t (ms): the
// blend of the two records around t (the first record before it, the last
// after it; of equal times the later). None without records or when either
// record holds no car k.
std::optional<kelv_data::qde::QdeCar> step(const kelv_data::qde::Qde& demo, size_t k, double t);

// The world velocity (m/s) of car k's blended path at demo time t: its
// move between the two records around t over their time apart. Zero before
// the first record, from the last on, when either record lacks car k, and
// for a jump: a pace of JUMP_M or more per race tick (a car put back on the
// road moves 90 m between two records; that is no speed to show).
vec::Vec3 motion(const kelv_data::qde::Qde& demo, size_t k, double t);

// Puts a record onto a race car moved by a recording and marks it recorded,
// so the race's physics leaves it alone: pose, the given world velocity (the
// recording's own motion, demo::motion), wheels, gear, engine, flags,
// effects, contacts, the ground under the wheels the record has down (for
// skid marks and surface sounds) and the step report the HUD reads; the
// brake input becomes 1 or 0.
void apply_to_car(session::RaceCar& car, const kelv_data::qde::QdeCar& r, vec::Vec3 velocity,
                  const world::World& world);

// Places the cars of a race built from the recording (race car i is car i of
// the records) at demo time t: every car the records hold and the race has.
void place_race(session::Race& race, const kelv_data::qde::Qde& demo, double t);

// A record as a drawing pose: the model origin lowered by `offset` (m) along
// the car's up axis, at `time` (ms), with `last` in the distance field.
ghost::GhostPose car_view(const kelv_data::qde::QdeCar& r, double time, float last, float offset);

// Per car index: the distance driven along the car's own heading at every record.
std::vector<std::vector<float>> heading_distances(const kelv_data::qde::Qde& demo);

}  // namespace kelv_sim::demo
