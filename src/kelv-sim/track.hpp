#pragma once
// A track's closed centreline, sampled from the LightWave motion that the
// track sheet's SplineName names, and what the menus derive from it.
//
// Motion key channels: x, y, z (metres), heading, pitch, bank (degrees),
// scale x, y, z. The centreline takes its points from the positions, a
// per-key level from the heading, a checkpoint number from the pitch
// (rounded; 1 or more marks a checkpoint) and a per-key tint from the three
// scales; bank is not used. Missing angles count as 0, missing scales as 1.
//
// The motion is sampled as a uniform Catmull-Rom spline through the keys,
// SAMPLES_PER_KEY samples per key interval, closed by wrapping from the last
// key to the first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/lightwave.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-sim/vec.hpp"

namespace kelv_sim::race {

using Vec3 = vec::Vec3;

// Spline samples per key interval; the key of sample i is i / 16 (i >> 4).
inline constexpr size_t SAMPLES_PER_KEY = 16;
// Largest forward key step that still extends a car's chain of visited keys;
// equals the forward window of the hinted nearest-sample search (256 samples).
inline constexpr size_t MAX_KEY_SKIP = 16;

struct Checkpoint {
  float distance = 0;  // distance of its key's first sample
  uint32_t number = 0;

  bool operator==(const Checkpoint&) const = default;
};

struct NearestSample {
  size_t sample = 0;
  float distance = 0;  // along the centreline, metres
};

struct PointDir {
  Vec3 point;
  Vec3 dir;  // unit
};

struct Turn {
  std::array<float, 2> outward{};  // x, z: unit, towards the outside of the bend
  float distance = 0;              // the apex's distance along the centreline
  float degrees = 0;               // total heading change, unsigned
  Vec3 apex;
};

// What the menus show of a track: map outline, elevation graph, turns and
// sector splits.
struct TrackAnalysis {
  std::vector<float> elevation;  // heights above the lowest one
  std::vector<Vec3> outline;     // centreline points at even spacing
  std::vector<float> outline_distances;
  std::vector<Turn> turns;  // sorted by apex distance
  std::array<float, 2> splits{};
  float length = 1;  // at least 1
};

struct Progress;
struct Gap;

// The axis-aligned bounds of a run of SAMPLE_RUN samples: x, y, z, and a 0
// that makes each corner four lanes of one vector register.
struct SampleBounds {
  alignas(16) std::array<float, 4> lo{}, hi{};
};
inline constexpr size_t SAMPLE_RUN = 8;
// The samples of one run in lanes, axis by axis (0 past the last sample).
struct SampleRun {
  alignas(16) std::array<float, SAMPLE_RUN> x{}, y{}, z{};
};
// Samples per block: the runs of a block share its bounds as well.
inline constexpr size_t SAMPLE_BLOCK = 8 * SAMPLE_RUN;
// The bounds of a block's eight runs in lanes, axis by axis (0 past the last run).
struct BlockRuns {
  alignas(16) std::array<float, 8> lo_x{}, lo_y{}, lo_z{}, hi_x{}, hi_y{}, hi_z{};
};

// The bounds of eight pieces of the hinted search's window around a sample
// h, in lanes axis by axis: together the pieces hold every window sample but
// the NEAR_BEHIND + 1 + NEAR_AHEAD ones from h - NEAR_BEHIND to h + NEAR_AHEAD.
struct WindowCover {
  alignas(16) std::array<float, 8> lo_x{}, lo_y{}, lo_z{}, hi_x{}, hi_y{}, hi_z{};
};
inline constexpr size_t NEAR_BEHIND = 7;
inline constexpr size_t NEAR_AHEAD = 8;

// The segment from a sample to the next one (the last one's to sample 0),
// with what the nearest-sample answer reads of it: the squared length
// floored at 1e-6 and the length.
struct SampleSegment {
  Vec3 s;
  float s2 = 0;  // std::max(length_sq(s), 1e-6f)
  float length = 0;
};

struct Track {
  std::vector<Vec3> samples;            // key_count x SAMPLES_PER_KEY; closed loop
  std::vector<float> distances;         // from sample 0 along the polyline
  std::vector<Checkpoint> checkpoints;  // key order
  std::vector<float> levels;            // per sample
  std::vector<Vec3> tints;              // per sample
  size_t key_count = 0;                 // at least 4 in a built track
  float length = 0;                     // closed polyline length, closing segment included
  Vec3 start;                           // sample 0
  Vec3 start_dir{0, 0, 1};              // unit, sample 0 towards sample 1
  // Bounds of samples [SAMPLE_RUN r, SAMPLE_RUN (r + 1)), made with the samples
  // (empty when a sample is not finite). The nearest-sample search uses them
  // to pass over runs that cannot hold the nearest sample; without them it
  // looks at every sample (when the covers below do not answer). The samples
  // are not changed after building.
  std::vector<SampleBounds> sample_bounds;
  // Bounds of samples [SAMPLE_BLOCK b, SAMPLE_BLOCK (b + 1)), likewise.
  std::vector<SampleBounds> block_bounds;
  // The samples again, run r as sample_runs[r], made with the bounds: the
  // search works out a run's distances four samples at a time.
  std::vector<SampleRun> sample_runs;
  // sample_bounds again, block b's runs as block_runs[b], made with them: the
  // search works out a block's run bounds four at a time.
  std::vector<BlockRuns> block_runs;
  // For each sample h, the cover of its window, made with the bounds when the
  // loop has at least as many samples as the window: a car near its hint is
  // then most often shown nearer one of the samples around h than to any
  // sample of the pieces, and only those are looked at.
  std::vector<WindowCover> window_covers;
  // With the covers: the samples in lanes, three rows (x, y, z) of
  // samples.size() + NEAR_BEHIND + NEAR_AHEAD floats, each the samples in
  // order and then the first ones again, so that the samples around any h
  // are consecutive lanes.
  std::vector<float> near_lanes;
  // Sample i's segment as segments[i], made with the samples: the
  // nearest-sample answer takes it from here instead of working it out.
  std::vector<SampleSegment> segments;

  // The centreline named by the track sheet's SplineName: "track file: no
  // SplineName", or the file, container and motion readers' messages as they
  // are, or a message of build_samples.
  static kelv_data::Result<Track> load(const std::filesystem::path& game_dir,
                                       const kelv_data::Sheet& track_sheet);

  // Fails with "centreline key {} has fewer than 3 values" (key index) or
  // "centreline spline has fewer than 4 keys".
  static kelv_data::Result<Track> build_samples(const kelv_data::lightwave::Motion& motion);

  // The sample nearest to pos and pos's distance along the centreline. With a
  // hint only the 320 samples from hint - 64 to hint + 255 (wrapping) are
  // searched. Ties keep the earlier sample of the search.
  NearestSample nearest_sample(Vec3 pos, std::optional<size_t> hint) const;

  // The centreline point and direction at a distance (wrapped into the lap).
  PointDir point_at(float d) const;
  // The level channel at a distance, within 0..1.
  float level_at(float d) const;
  // The tint channel at a distance (not clamped).
  Vec3 tint_at(float d) const;

  // Outline, elevation, turns and sector splits (track_analysis.cpp).
  TrackAnalysis analyse() const;

  // The time gap between the car ahead and the car behind (progress.cpp).
  Gap gap(const Progress& ahead, const Progress& behind, uint32_t now_ms) const;

  // The distance of the first sample of key k; `length` for k >= key_count.
  float key_distance(size_t k) const;
};

// A motion key's values as a pose (rows right, up, forward).
struct MotionPose {
  Vec3 position;
  std::array<Vec3, 3> rotation{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  Vec3 scale{1, 1, 1};

  static MotionPose from_values(std::span<const float> values);
};

}  // namespace kelv_sim::race
