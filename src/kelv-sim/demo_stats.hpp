#pragma once
// Statistics of a classic demo derived from its car positions and the track
// it was driven on: where each record puts a car along the lap, line
// crossings, lap times, race times, race order, the player's best lap with a
// trace of it and the player's top speed.
//
// Times are on the demo clock in milliseconds (the green light at 6000);
// distances in metres along the lap, unwrapped (lap j ends at j x length);
// speeds in km/h. The track is its shape summary (outline, lap length).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kelv-data/qde.hpp"
#include "kelv-sim/track.hpp"
#include "kelv-sim/vec.hpp"

namespace kelv_sim::demo_stats {

inline constexpr size_t TRACE_POINTS = 150;
inline constexpr size_t WINDOW = 7;   // records either side of a speed (about 0.9 s)
inline constexpr size_t REACH = 15;   // outline segments searched either side of the last
inline constexpr float LOST = 60.0f;  // m: farther than this, the whole lap is searched
inline constexpr float EDGE = 12.0f;  // m: a recording may stop this short of the last line
inline constexpr double GO_MS = 6000.0;

struct DemoCar {
  std::vector<uint32_t> lap_times;    // ms, one per completed lap
  std::optional<uint32_t> race_time;  // ms from the green light, when every lap was completed
  size_t slot = 0;                    // the car's slot in the demo header
  uint32_t lap = 1;                   // the lap it is on at the end, 1..laps
  float progress = 0;                 // laps covered at the end
};

struct TracePoint {
  float x = 0, y = 0, z = 0;
  float speed = 0;  // km/h
};

struct DemoStats {
  std::vector<DemoCar> cars;            // one per used slot, slot order
  std::vector<size_t> order;            // positions in cars, race order
  std::vector<TracePoint> trace;        // the player's best lap at TRACE_POINTS equal time steps
  std::optional<uint32_t> current_lap;  // the player's lap when it has not finished
  size_t player = 0;                    // the player car's position in cars
  std::optional<std::pair<uint32_t, uint32_t>> best_lap;  // (lap number from 1, ms)
  uint32_t top_kmh = 0;

  // None for a demo of fewer than 2 records, no used slot or 0 laps, a track
  // outline of fewer than 8 points, or a record holding fewer cars than the
  // header's used slots.
  static std::optional<DemoStats> compute(const kelv_data::qde::Qde& demo,
                                          const race::TrackAnalysis& track);
};

struct TrackPosition {
  float distance = 0;  // m from the start line, 0..length
  float offset = 0;    // m from the outline
  size_t segment = 0;  // the outline segment it lies on
};

// Where (x, z) lies along the track; with the previous point's segment only
// the segments around it are searched first.
TrackPosition locate(const race::TrackAnalysis& track, float x, float z,
                     std::optional<size_t> previous);

// Unwrapped distances of positions in time order.
std::vector<float> lap_distances(const race::TrackAnalysis& track,
                                 std::span<const vec::Vec3> positions);

// The time (ms) at which a car with these distances at these records reached
// distance d; none when it never did.
std::optional<double> time_at_distance(std::span<const kelv_data::qde::QdeRecord> records,
                                       std::span<const float> distances, float d);

struct CarLaps {
  std::vector<float> distances;   // unwrapped, one per record
  std::vector<double> crossings;  // ms on the demo clock, one per completed lap
};
// The laps of the car at position `car` among the used slots.
CarLaps car_laps(const kelv_data::qde::Qde& demo, size_t car, const race::TrackAnalysis& track);

// The car's speed at every record (km/h).
std::vector<float> speed_fold(const kelv_data::qde::Qde& demo, size_t car);

// n speeds at equal time steps from the first to the last record.
std::vector<float> speed_trace(const kelv_data::qde::Qde& demo, size_t car, size_t n);

}  // namespace kelv_sim::demo_stats
