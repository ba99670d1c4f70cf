#pragma once
// The TV camera: a spline of camera keys along the track; the key nearest the
// followed car picks the shot.
//
// A key's values: x, y, z (the camera post, metres), then a, b, c and d, e, f
// whose meaning depends on the shot kind; the key's spline line gives the
// kind (its linear value, rounded, modulo 7) and the zoom law (tension,
// continuity, bias). Shot kinds:
//   0 fixed post, looking at the car
//   1 slides from the post towards the car by a (height by a b), looking at it
//   2 fixed post with a fixed view: pitch a, heading b, bank c (degrees)
//   3 on the car at (a, b, c) in its frame, its own angles plus d, e, f
//   4 at the world offset (a, b, c) from the car, looking at it
//   5 circling the car at radius b and height c, angle |D| a 0.1 rad
//   6 slides as kind 1 with a fixed view: pitch d, heading e, bank f

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "kelv-data/col.hpp"
#include "kelv-data/lightwave.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-sim/vec.hpp"

namespace kelv_sim::tvcam {

using vec::Mat3;
using vec::Vec3;

// Degrees to radians.
inline constexpr float DEG = 0.017453292f;
// Number of shot kinds.
inline constexpr int64_t KINDS = 7;

struct TvKey {
  Vec3 position;
  float a = 0, b = 0, c = 0;
  float d = 0, e = 0, f = 0;  // angle offsets, degrees
  float tension = 0, continuity = 0, bias = 0;
  uint8_t kind = 0;  // 0..6

  bool operator==(const TvKey&) const = default;
};

struct TvShot {
  Vec3 eye;
  std::array<Vec3, 3> rotation{};  // rows: right, up, forward
  float zoom = 1;
  float far_scale = 1;
  uint8_t kind = 0;
};

struct TvCamera {
  // The shot for a car at car_pos with orientation car_rot (axes right, up,
  // forward); none without keys or when the eye sits on the car.
  static std::optional<TvShot> update(std::span<const TvKey> keys, Vec3 car_pos,
                                      const Mat3& car_rot);
};

// The track's camera keys: "remaster/tv/track{number}.mot" below the game
// folder when it reads and parses, else the sheet's CameraSplineName motion;
// empty when neither gives one.
std::vector<TvKey> load_keys(const std::filesystem::path& game_dir,
                             const kelv_data::Sheet& track_sheet, uint32_t track_number);

// The motion named by the sheet's CameraSplineName, when it reads and parses.
std::optional<kelv_data::lightwave::Motion> load_splines(const std::filesystem::path& game_dir,
                                                         const kelv_data::Sheet& track_sheet);

// Keys with at least nine values, in order; the others are skipped.
std::vector<TvKey> keys_from_motion(std::span<const kelv_data::lightwave::MotionKey> keys);

struct ClearResult {
  bool hit = false;
  float distance = 0;  // the eye's distance from the look-at point
};

// Pulls the eye in front of the first wall between it and the car's look-at
// point (1 m above car_pos), and narrows a zoom above 1 to match.
ClearResult clear_walls(Vec3& eye, float& zoom, const kelv_data::col::Col& col, Vec3 car_pos);

// Rows (right, up, forward) of a view with pitch p, heading h and bank q (radians).
std::array<Vec3, 3> orientation(float p, float h, float q);

}  // namespace kelv_sim::tvcam
