#pragma once
// Driving statistics: the player's lifetime record (DrivingStats), what one
// race adds to it (StatsRun, fed a StatsFrame every race frame), and the file
// stats.cfg that keeps it between runs.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelvrun::stats {

/// A car-to-car hit counts from this closing speed (m/s).
inline constexpr float CAR_HIT_MIN = 6.0f;
/// A hit against the world counts from this closing speed (m/s).
inline constexpr float WALL_HIT_MIN = 5.0f;
/// A hit of one kind counts again only this long after the last frame it was
/// still hitting, so a scrape along a wall is one collision (s).
inline constexpr float HIT_COOLDOWN = 1.0f;
/// Wheels off the ground at least this long is a jump; shorter is a bump (s).
inline constexpr float JUMP_MIN_S = 0.25f;
/// A car passed again within this time is the same overtake (s).
inline constexpr float PASS_COOLDOWN = 3.0f;
/// A run shorter than this is not a play of the track (m).
inline constexpr double PLAY_MIN_M = 100.0;

struct TopSpeedRecord {
  std::string track;
  float speed = 0.0f;  // km/h as the speedometer shows it
  uint32_t car = 0;
  bool operator==(const TopSpeedRecord&) const = default;
};

struct TrackLap {
  uint32_t ms = 0;
  uint32_t car = 0;
  bool operator==(const TrackLap&) const = default;
};

struct TrackStats {
  double distance = 0.0;  // m
  double time = 0.0;      // s
  uint32_t plays = 0;     // runs longer than PLAY_MIN_M
  uint32_t races = 0;     // counted races
  std::optional<TrackLap> best_lap;
  bool operator==(const TrackStats&) const = default;
};

struct CarLap {
  uint32_t ms = 0;
  std::string track;
  bool operator==(const CarLap&) const = default;
};

struct CarStats {
  std::optional<CarLap> best_lap;
  double distance = 0.0;  // m
  double time = 0.0;      // s
  uint32_t races = 0;
  bool operator==(const CarStats&) const = default;
};

// What one race adds; all zero and empty when fresh.
struct StatsRun {
  std::vector<uint32_t> ahead;       // running cars ahead of the player at the last sample
  std::vector<float> pass_timers;    // s, per car index; grows on demand
  std::optional<uint32_t> best_lap;  // ms; filled when the run is folded
  double distance = 0.0, time = 0.0, drift_distance = 0.0, air_time = 0.0;
  uint32_t overtakes = 0, car_hits = 0, wall_hits = 0, jumps = 0;
  float top_speed = 0.0f;                             // km/h
  float longest_drift = 0.0f;                         // m
  float longest_jump = 0.0f;                          // s
  float drift_spell = 0.0f;                           // m of the drift in progress
  float air_spell = 0.0f;                             // s of the airborne spell in progress
  float car_hit_timer = 0.0f, wall_hit_timer = 0.0f;  // s of cooldown left
  bool jump_counted = false;
};

// One frame's sample of the player's car.
struct StatsFrame {
  std::vector<uint32_t> ahead, behind;  // running cars before / after the player
  float speed = 0.0f;                   // m/s
  float speed_kmh = 0.0f;               // signed, as the speedometer shows it
  float car_hit_speed = 0.0f;           // m/s, hardest car impact of the last tick
  float wall_hit_speed = 0.0f;          // m/s, hardest world impact of the last tick
  bool counting = true;
  bool drifting = false;
  bool airborne = false;
};

struct DrivingStats {
  std::optional<TopSpeedRecord> top_speed;
  double play_time = 0.0;  // s, menus and races
  double distance = 0.0;   // m driven in races
  double driving_time = 0.0;
  double drift_distance = 0.0;
  double air_time = 0.0;
  uint32_t overtakes = 0, car_hits = 0, wall_hits = 0, jumps = 0;
  std::map<std::string, TrackStats> tracks;  // by track name
  std::map<uint32_t, CarStats> cars;         // by car number
  uint32_t races = 0, wins = 0, podiums = 0, clean = 0;
  float longest_drift = 0.0f;  // m
  float longest_jump = 0.0f;   // s

  // Folds one run: place is the player's 0-based place, read only for a
  // counted race. A run without driving time changes nothing.
  void add_run(const StatsRun& run, std::string_view track, uint32_t car, bool counted,
               size_t place);

  bool operator==(const DrivingStats&) const = default;
};

// Adds one frame of dt seconds to the run.
void update(StatsRun& run, float dt, const StatsFrame& f);

/// The fastest top speed a stats.cfg may hold (km/h), far above any car.
inline constexpr float MAX_TOP_SPEED = 10000.0f;

// The text of stats.cfg, and its reading (lenient: bad numbers read 0). The
// ranges read: counts, car numbers and lap times any u32; distances, times
// and the longest drift and jump finite and not negative (NaN, infinities
// and negative values read 0); a top speed of 0 to MAX_TOP_SPEED km/h (any
// other value ignores the TopSpeed line). The writer writes the values as
// they are.
std::string to_text(const DrivingStats& s);
DrivingStats from_text(std::string_view text);

// The u32 paired with key in a line's words (key, value, key, value ...); 0
// when there is none or it is not a number.
uint32_t pair_u32(std::span<const std::string_view> words, std::string_view key);

// stats.cfg beside settings.cfg; nothing when the game keeps no data or
// there is no settings path.
std::optional<std::filesystem::path> path(bool keep_data);
// A file that cannot be read (missing, unreadable, too large) gives empty
// statistics; a line that is not UTF-8 is passed over and the others read.
DrivingStats load(const std::filesystem::path& p);
// Creates the folder and writes the whole text through a new temporary file
// renamed over the file (kelv_data::files::write_replace).
kelv_data::Result<void> save(const DrivingStats& s, const std::filesystem::path& p);

}  // namespace kelvrun::stats
