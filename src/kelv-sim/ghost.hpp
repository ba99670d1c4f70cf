#pragma once
// Ghost laps (".ghl"): one car's lap as timed samples of its drawing pose, so
// that a later race can show a car driving the same lap and the lap analysis
// can read its path. A ghost is drawn by interpolating between samples.
//
// Layout (little-endian):
//   0        4      "GHL1"
//   4        u32    car number
//   8        u32    lap time, ms
//   12       u8     L, the label's length
//   13       L      label (the track's name), Latin-1
//   13 + L   u32    N, the number of samples
//   17 + L   56 x N samples of 14 f32: time (ms), position x y z, rotation as a
//                   quaternion x y z w, four wheel values, steering, distance

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/vec.hpp"

namespace kelv_sim::ghost {

using vec::Mat3;
using vec::Vec3;

// One timed sample of a car's drawing pose (also the drawing pose of a demo car).
struct GhostPose {
  std::array<float, 4> wheels{};  // per-wheel suspension values, FL FR BR BL
  double time = 0;                // ms since the start of the lap
  Vec3 position;                  // metres
  Mat3 rotation;                  // axes right, up, forward
  float steer = 0;                // front-wheel steering, -1..1
  float distance = 0;             // metres driven since the recorder started

  bool operator==(const GhostPose&) const = default;
};

// A unit quaternion (x, y, z, w).
using Quat = std::array<float, 4>;

// The rotation of a unit quaternion.
Mat3 quat_to_matrix(const Quat& q);
// The unit quaternion of a rotation (the four-case conversion that inverts
// quat_to_matrix).
Quat matrix_to_quat(const Mat3& m);

struct Ghost {
  std::vector<GhostPose> samples;  // ascending time
  uint32_t lap_ms = 0;
  std::string label;  // the track's name
  uint32_t car = 0;   // the car number that drove the lap

  // Messages: "not a Kelvrun ghost", "ghost is truncated" (the sample bytes do
  // not match the count), "recording is truncated" (a header field is cut).
  static kelv_data::Result<Ghost> read(kelv_data::Bytes data);
  // The whole file (the system's error text when it cannot be read), then read.
  static kelv_data::Result<Ghost> load(const std::filesystem::path& path);

  // The file's bytes with the given car number and label and this ghost's lap time.
  std::vector<uint8_t> write(uint32_t car_number, std::string_view label_text) const;
  // Writes the file crash-safely (creating its folders); the system's error text.
  kelv_data::Result<void> save(const std::filesystem::path& path, uint32_t car_number,
                               std::string_view label_text) const;

  // The pose at time x (ms), interpolated; none for an empty ghost or a time
  // outside the samples. The pose's time is x.
  std::optional<GhostPose> pose_at(double x) const;
  // The first sample's time; 0 for an empty ghost.
  double start_time() const;
};

// Samples the player's lap while it is driven.
struct GhostRecorder {
  std::vector<GhostPose> samples;
  float distance = 0;

  // Once per race tick while the car is on an unfinished lap: lap_ms is the
  // race clock minus the lap's start time, dt the tick (s).
  void record(double lap_ms, float dt, const car::Car& car);
  // In the tick that completes the lap: the last sample (without the gap rule)
  // and the finished ghost; the recorder starts again empty.
  Ghost finish(uint32_t lap_ms, float dt, const car::Car& car);
};

// A car's drawing pose as a ghost sample.
GhostPose pose_of(const car::Car& car, double time, float distance);

// "{track}-car{nn}.ghl" (nn the car number with at least two digits), kept
// inside its folder; nothing when the track name cannot make a file name.
std::optional<std::string> file_name(std::string_view track, uint32_t car_number);

}  // namespace kelv_sim::ghost
