#pragma once
// A car's progress along the race's centreline: keys visited on the current
// lap, laps and their times, checkpoint splits, the time at which it reached
// every key on every lap, and the wrong-way warning. Times are race times in
// milliseconds.
//
// Lap rows: `splits` and `key_times` hold rows 0 .. laps + 1 (row 0 stays
// empty: laps count from 1; row laps + 1 holds the finish). A `splits` row is
// four slots: 0 the time the lap began, 1 unused, 2 checkpoint 1,
// 3 checkpoint 2. A `key_times` row holds one slot per key.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kelv-sim/track.hpp"

namespace kelv_sim::race {

// Stands in for a missing best lap where a number is needed (ms).
inline constexpr uint32_t BEST_LAP_INIT = 1000000;

// One tick's move along the centreline, for interpolating key times.
struct KeyStep {
  float now = 0;       // race time at the end of the tick, ms
  float dt = 0;        // tick length, ms
  float previous = 0;  // distance before the tick
  float distance = 0;  // distance after it
};

struct Gap {
  enum class Kind : uint8_t { Time, Laps, Unavailable };
  Kind kind = Kind::Unavailable;
  uint32_t value = 0;  // ms for Time, laps for Laps

  static constexpr Gap time(uint32_t ms) { return {Kind::Time, ms}; }
  static constexpr Gap laps(uint32_t n) { return {Kind::Laps, n}; }
  static constexpr Gap unavailable() { return {}; }
  bool operator==(const Gap&) const = default;
};

struct Progress {
  std::optional<size_t> hint;                   // nearest sample of the previous tick
  std::vector<bool> visited;                    // per key, on the current lap
  std::vector<std::optional<uint32_t>> splits;  // 4 per lap row
  std::vector<std::optional<float>> key_times;  // key_count per lap row
  std::optional<uint32_t> last_lap;
  std::optional<uint32_t> best_lap;  // empty until a lap is completed
  std::optional<uint32_t> finished;
  std::optional<uint32_t> knocked_out;  // set by the race rules
  size_t visited_count = 0;
  size_t last_key = 0;
  std::optional<std::pair<uint32_t, uint32_t>> last_checkpoint;  // number, race time
  uint32_t lap = 1;                                              // 1 .. laps
  uint32_t laps = 0;
  float distance = 0;  // along the centreline, 0 .. length
  float length = 1e-6f;
  float wrong_way_ms = 0;
  float start_side = 0;  // signed distance from the start plane, previous tick
  uint32_t lap_start = 0;
  bool wrong_way = false;

  Progress() = default;
  // Starting at a grid position, on lap 1 with nothing visited.
  Progress(const Track& track, uint32_t laps, Vec3 grid_position);

  // Once per tick after the physics; does nothing once finished or knocked out.
  void update(const Track& track, Vec3 position, uint32_t now_ms, float tick_ms);
  // Marks the keys passed on the way to `key`.
  void visit_keys(const Track& track, size_t key, const KeyStep& step);
  // Fills the key's slot of the current lap row once, interpolated within the tick.
  void record_key_time(const Track& track, size_t key, const KeyStep& step);

  // Metres covered in the race (negative on the grid behind the start line).
  float race_distance(const Track& track) const;
  // The race time at which the car passed distance d on lap `lap`.
  std::optional<float> time_at(const Track& track, uint32_t lap, float d) const;

  // The lap the car was on when the race rules knocked it out (its lap no
  // longer moves after that); none for a car still in the race.
  std::optional<uint32_t> knockout_lap() const {
    return knocked_out ? std::optional<uint32_t>(lap) : std::nullopt;
  }

  // Wraps a distance difference into -length/2 .. length/2.
  float wrap_delta(float delta) const;
};

}  // namespace kelv_sim::race
