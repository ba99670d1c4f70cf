#pragma once
// The camera a 3D view is drawn with, and the view's projection.
//
// Frames: the camera lives in scene space (metres, y up; the simulation's
// frame with z negated). Yaw and pitch are radians: with cy, sy the cosine
// and sine of yaw and cp, sp those of pitch the view direction is
// (sy cp, sp, -cy cp) and the horizontal right axis (cy, 0, sy); yaw 0 looks
// along -z. Roll turns the picture about the view direction (positive: the
// horizon turns counter-clockwise on the screen).
//
// Projection of a W x H picture: a point at `depth` in front of the eye and
// x, y off it along the right and up axes lands at
// (W/2 + F x / depth, H/2 - F y / depth) pixels, F = focal_length(W, H, ...):
// min(W/2, 2H/3) x zoom / tan(fov_x / 2). The HUD's name plates place their
// labels with the same formula. Depth runs 0 at NEAR_PLANE to 1 at the far
// plane (the GPU layer's zero-to-one clip space). Nothing here allocates.

#include <array>
#include <cstdint>
#include <optional>

#include "kelvview/render/globals.hpp"

namespace kelvview::render {

/// Near plane of every 3D view, metres.
inline constexpr float NEAR_PLANE = 0.2f;

struct Camera {
  std::array<float, 3> eye{};  // scene space
  float yaw = 0;               // radians
  float pitch = 0;             // radians
  float roll = 0;              // radians
  float zoom = 1;              // narrows the field of view by this factor
  float far_scale = 1;         // scales the far plane (and so the fog)
  uint64_t id = 0;             // carried for the view's owner, not read here
  uint8_t flags = 0;           // carried for the view's owner, not read here

  bool operator==(const Camera&) const = default;
};

// The camera at `position` heading along `direction`'s horizontal part
// (heading atan2(dir.x, -dir.z)), level, unrolled, zoom 1, far scale 1.
Camera camera_looking(const std::array<float, 3>& position, const std::array<float, 3>& direction);

// The focal length in pixels of a width x height picture; fov_x in degrees.
float focal_length(float width, float height, float fov_x_deg, float zoom);

// Unit axes of the camera in scene space: right, up, forward.
struct CameraAxes {
  std::array<float, 3> right, up, forward;
};
CameraAxes camera_axes(const Camera& camera);

// World (scene) to view space: the eye at the origin looking down -z, y up.
Mat4 view_matrix(const Camera& camera);

// View to clip space of a width x height picture with the given focal
// length (pixels) and planes; mirrored flips x (the rear-view mirror).
Mat4 projection_matrix(float focal, float width, float height, float near, float far,
                       bool mirrored);

// a x b, column-major.
Mat4 mat_mul(const Mat4& a, const Mat4& b);

// The pixel a scene point lands on in a width x height picture, or none
// behind the near plane.
std::optional<std::array<float, 2>> project_point(const Camera& camera, float fov_x_deg,
                                                  float width, float height,
                                                  const std::array<float, 3>& point);

}  // namespace kelvview::render
