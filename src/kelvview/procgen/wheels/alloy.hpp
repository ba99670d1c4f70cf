#pragma once
// Reading the classic alloy picture of a wheel: the affine map from the
// wheel's face plane to the picture (a least-squares fit, made robust by a
// vote of the textured polygons), and what the generated rim takes from the
// fitted picture: the spoke count and angle, the colours between the spokes
// from hub to rim, and the colour of the darkest parts.
//
// Face plane: (p, q) = the classic wheel object's (y, z), metres; a sample
// at radius rho and angle theta is (rho sin theta, rho cos theta). Radii of
// the reading are fractions of RIM_TEXTURE x R, where the classic pictures
// draw the rim's lip. Pure functions of their inputs; any thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "kelvview/procgen/wheels/wheel.hpp"

namespace kelvview::procgen {

/// How far (in uv) a polygon's corner may sit from a candidate map and still
/// agree with it: about two texels of a 64-texel alloy.
inline constexpr float FIT_AGREE = 0.03f;

// A textured corner: its face-plane point and its texture coordinates (0..1).
struct Corner {
  float p = 0, q = 0, u = 0, v = 0;
};

struct FitResult {
  bool ok = false;
  UvMap map{};
};

// The least-squares affine map of the corners; fails (determinant under 1e-9)
// with fewer than three corners or all of them on one line.
FitResult fit_uv_map(std::span<const Corner> corners);

// The map of one classic wheel's textured polygons: the candidate of the
// polygon most others agree with, refitted on its agreeing polygons.
FitResult fit_alloy_map(std::span<const std::vector<Corner>> polygons);

// One flag per piece: every corner within FIT_AGREE of the map in u and v
// (an empty piece agrees).
std::vector<uint8_t> merge_wheel_flags(std::span<const std::vector<Corner>> pieces,
                                       const UvMap& map);
// The corners of the flagged pieces in piece order, then the extra corners.
std::vector<Corner> merge_wheel_meshes_b(std::span<const std::vector<Corner>> pieces,
                                         std::span<const uint8_t> flags,
                                         std::span<const Corner> extra);

// A colour (RGB 0..1) at a face-plane point.
using WheelColourFn = std::function<Vec3(float p, float q)>;

// Ring samples: rings r0..=r1 at radius r / 20 x 0.9 R, 64 each at angles
// k / 64 x span; then, when given, samples k0..k1-1 at k / 64 x span2 on ring r2.
struct FinalRun {
  uint32_t ring = 0, k0 = 0, k1 = 0;
  float span = 0;
};
std::vector<Vec3> wheel_parts_collect(const WheelColourFn& colour, float radius, uint32_t r0,
                                      uint32_t r1, float span, const std::optional<FinalRun>& last);
// One sample per sector m of start..end-1 at angle (m + 0.5) span / count +
// offset, radius fraction x 0.9 R.
std::vector<Vec3> wheel_ring_points(const WheelColourFn& colour, float radius, float fraction,
                                    uint32_t start, uint32_t end, uint32_t count, float span,
                                    float offset);
// 256 luminances per radius fraction at angles i / 256 x span.
std::vector<std::array<float, 256>> wheel_profile(const WheelColourFn& colour, float radius,
                                                  std::span<const float> fractions, float span);

// The rim look of a wheel of radius R. With `given`, phase and backing use
// `count` (the recipe's Spokes); the detected count is reported either way.
RimLook read_rim_look(float radius, const WheelColourFn& colour, bool given, uint64_t count);

}  // namespace kelvview::procgen
