#pragma once
// Lap comparison: laps of any recording (ghost, race replay, classic demo)
// resampled on a distance grid of equal steps from the start line to the line
// one lap later, then laid over each other.
//
// Units: times in milliseconds, speeds in km/h, distances and positions (x, z)
// in metres along the lap or on the ground plane.
//
// The "track" of these functions is the track's shape summary
// (race::TrackAnalysis): its closed outline of evenly spaced points, its lap
// length and its turns in lap order with their apex distances.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/qde.hpp"
#include "kelv-sim/ghost.hpp"
#include "kelv-sim/replay.hpp"
#include "kelv-sim/track.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::lap_compare {

// Tunables (declared with their documentation in lap_resample.cpp and lap_compare.cpp).
extern kelv_tune::tune::F32Cell GRID_M, SPEED_WINDOW_MS, STANDING_KMH, APEX_M, GROUP_M, TIE_MS,
    CLASS_LOW_KMH, CLASS_MEDIUM_KMH, BRAKE_MS2, CORNER_R_M, CURVE_M;
extern kelv_tune::tune::UsizeCell GROUP_MAX;

inline constexpr float END_SHORT_M = 30.0f;  // samples must reach this close to both lines
inline constexpr double STRETCH_MAX = 0.03;  // positions must fit the lap time within this share
inline constexpr float FAR_M = 1.0e6f;       // a coordinate this far out is no track's
inline constexpr float RUN_UP_DROP_KMH = 2.0f;
inline constexpr double MARGIN_MS = 500.0;       // samples kept beyond a lap's ends
inline constexpr uint32_t PROGRESS_EVERY = 256;  // replay frames between progress reports

enum class LapKind : uint8_t { Ghost = 0, Replay = 1, Demo = 2 };

// Why a recording gives no lap.
struct SourceError {
  enum class Kind : uint8_t {
    UnknownKind = 0,
    Damaged = 1,
    NoCompleteLap = 2,
    OlderPhysics = 3,
    Cancelled = 4,
    NotRebuilt = 5,
  };
  // Which recorded result an OlderPhysics error is about.
  enum class Which : uint8_t { RaceTime = 0, BestLap = 1 };

  Kind kind = Kind::UnknownKind;
  std::string message;  // Damaged, NotRebuilt
  Which which = Which::RaceTime;
  std::optional<uint32_t> recorded, replayed;  // OlderPhysics, ms

  static SourceError of(Kind k, std::string m = {}) {
    SourceError e;
    e.kind = k;
    e.message = std::move(m);
    return e;
  }
  static SourceError unknown_kind() { return of(Kind::UnknownKind); }
  static SourceError damaged(std::string m) { return of(Kind::Damaged, std::move(m)); }
  static SourceError no_complete_lap() { return of(Kind::NoCompleteLap); }
  static SourceError older_physics(Which w, std::optional<uint32_t> rec,
                                   std::optional<uint32_t> rep) {
    SourceError e = of(Kind::OlderPhysics);
    e.which = w;
    e.recorded = rec;
    e.replayed = rep;
    return e;
  }
  static SourceError cancelled() { return of(Kind::Cancelled); }
  static SourceError not_rebuilt(std::string m) { return of(Kind::NotRebuilt, std::move(m)); }

  bool operator==(const SourceError&) const = default;
};

// The text the user sees.
std::string describe_source_error(const SourceError& e);

template <typename T>
using SourceResult = std::expected<T, SourceError>;

// One timed position of a car, the input of the resampling.
struct LapSample {
  double time = 0;     // ms from the start of the lap's clock (negative before it)
  float distance = 0;  // unwrapped metres from the start line
  float x = 0, y = 0, z = 0;
};

// What a cut lap is, copied into its CompareLap.
struct LapLabel {
  std::string driver, team, car;
  std::optional<uint32_t> car_number;
  std::optional<uint32_t> lap_number;
  size_t index = 0;  // the car's index (ghost 0, replay car index, demo slot)
  bool is_player = false;
  LapKind kind = LapKind::Ghost;
};

// One lap on a distance grid of steps + 1 points.
struct CompareLap {
  std::string driver, team, car;
  std::vector<float> times;                        // ms at each grid point
  std::vector<float> speeds;                       // km/h
  std::vector<std::pair<float, float>> positions;  // (x, z)
  std::optional<uint32_t> car_number;
  std::optional<uint32_t> lap_number;
  size_t index = 0;
  float lap_time = 0;  // the official lap time, ms
  float step = 0;      // grid step, m
  bool is_player = false;
  bool standing = false;  // the lap began from a standing start
  LapKind kind = LapKind::Ghost;

  // Resamples a car's timed positions; lap_length is the track's length.
  static SourceResult<CompareLap> grid(const std::vector<LapSample>& samples, double lap_time,
                                       float lap_length, const LapLabel& label);
  // The (x, z) position at a lap time, interpolated between grid points.
  std::pair<float, float> position_at(float t) const;
};

// One lap's speeds and shares of its time.
struct LapShares {
  float lap_time = 0;
  float top_kmh = 0;
  float low_kmh = 0;                                   // leaving out a standing lap's run-up
  uint8_t throttle = 100, braking = 0, cornering = 0;  // percentages adding up to 100

  bool operator==(const LapShares&) const = default;
};

struct MiniSector {
  std::vector<size_t> turns;  // 1-based positions in the track's turn list
  float start = 0, end = 0;   // m along the lap
};

struct SectorResult {
  std::vector<size_t> turns;
  float time_a = 0, time_b = 0;
  float start = 0, end = 0;
  float delta = 0;  // time_b - time_a: positive when A was faster
  float corner_kmh = 0;
  uint8_t winner = 2;       // 0 lap A, 1 lap B, 2 nobody
  uint8_t speed_class = 0;  // 0 low, 1 medium, 2 high
};

struct LapComparison {
  std::vector<float> deltas;  // B's time minus A's at each common grid point
  std::vector<SectorResult> sectors;
  LapShares shares_a, shares_b;
  float step = 0;
  float lap_delta = 0;
  float max_delta = 0;
};

LapComparison compare_laps(const CompareLap& a, const CompareLap& b,
                           const race::TrackAnalysis& track);
LapShares shares(const CompareLap& lap);
std::vector<MiniSector> split_sectors(const race::TrackAnalysis& track);
std::vector<SectorResult> mini_sector_winners(std::vector<MiniSector> sectors, const CompareLap& a,
                                              const CompareLap& b, const race::TrackAnalysis& track,
                                              int64_t w, size_t n);
float sector_time(const CompareLap& lap, float start, float end, bool first);

// An opened recording.
using LapSource = std::variant<ghost::Ghost, replay::Replay, std::unique_ptr<kelv_data::qde::Qde>>;

// The laps of one recording.
struct LapSet {
  std::optional<size_t> player;
  std::string name;
  std::vector<CompareLap> laps;
  bool verified = false;  // a replay's re-simulation matched its recorded result
  LapKind kind = LapKind::Ghost;
};

// Opens a recording by its first four bytes (never by its name).
SourceResult<LapSource> load_lap_source(kelv_data::Bytes data);

// Called with the share of a replay's re-simulation done (0..1); false stops it.
using ProgressFn = std::function<bool(float)>;

// Cuts every completed lap of every car of the source.
SourceResult<LapSet> cut_laps(const LapSource& source, const race::TrackAnalysis& track,
                              const std::filesystem::path& game_dir, const ProgressFn& progress);

// The fastest flying lap (of one car when given), else the fastest of any kind.
const CompareLap* best_lap(const LapSet& set, std::optional<size_t> car_index);
// The fastest flying lap passing keep, else the fastest of any kind passing
// it; of equal times the first.
const CompareLap* best_lap_where(const LapSet& set,
                                 const std::function<bool(const CompareLap&)>& keep);

// From a car number to that car's name in the installed game ("" for none).
using CarNameFn = std::function<std::string(uint32_t)>;
const CompareLap* pick_lap(const LapSet& set, std::optional<std::string_view> car_filter,
                           std::optional<uint32_t> lap_filter, const CarNameFn& car_name);

}  // namespace kelv_sim::lap_compare
