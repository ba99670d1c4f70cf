#pragma once
// Screen anchors of the name plates: every other car still racing, raised to
// its label height, projected with the race view's camera the way the frame
// renderer projects the scene, kept between 4 and 140 m in front of the eye.
// With the club egg the picture wobbles, and the anchors wobble with it.
//
// Units: scene space (metres, y up, the simulation's z negated); anchors in
// canvas units of a W x H canvas. Main thread; only the result allocates.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "kelvview/render/camera.hpp"

namespace kelvrun::hud {

inline constexpr float PLATE_NEAR = 4;      // m
inline constexpr float PLATE_FAR = 140;     // m
inline constexpr float PLATE_RAISE = 1.8f;  // times the car's height

struct PlateAnchor {
  size_t car = 0;
  float x = 0, y = 0;  // canvas units
  float depth = 0;     // m in front of the camera
};

// A car to label: its index and its label point in scene space.
struct PlatePoint {
  size_t car = 0;
  std::array<float, 3> at{};
};

// Anchors in the order of the points; points outside PLATE_NEAR..PLATE_FAR
// are left out. phase: the club egg's wobble phase (used when club is set).
std::vector<PlateAnchor> plate_anchors(const kelvview::render::Camera& camera, float fov_x_deg,
                                       float w, float h, std::span<const PlatePoint> points,
                                       bool club, float phase);

}  // namespace kelvrun::hud
