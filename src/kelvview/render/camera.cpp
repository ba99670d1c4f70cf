/*
 * Turns a camera's position, angles and zoom into view and projection matrices, or straight into a
 * pixel. The view matrix and the single-point projection both start from camera_axes. A label
 * placed by project_point lines up with the drawn scene only if projection_matrix was given
 * focal_length's result for the same size, field of view and zoom.
 */
#include "kelvview/render/camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvview::render {

Camera camera_looking(const std::array<float, 3>& position, const std::array<float, 3>& direction) {
  Camera c;
  c.eye = position;
  // Only the ratio of x and z counts, so the direction needs no unit length: (2, 5, 0) gives a yaw
  // of pi/2.
  c.yaw = std::atan2(direction[0], -direction[2]);
  return c;
}

float focal_length(float width, float height, float fov_x_deg, float zoom) {
  const float half = fov_x_deg * std::numbers::pi_v<float> / 360.0f;
  // Up to 4:3 the width sets the scale, beyond it the height: 1920 x 1080 at 90 degrees and zoom 1
  // gives min(960, 720) / 1 = 720.
  return std::min(width / 2.0f, 2.0f * height / 3.0f) * zoom / std::tan(half);
}

CameraAxes camera_axes(const Camera& c) {
  const float cy = std::cos(c.yaw), sy = std::sin(c.yaw);
  const float cp = std::cos(c.pitch), sp = std::sin(c.pitch);
  const std::array<float, 3> f = {sy * cp, sp, -cy * cp};
  // Built from yaw alone, so it stays horizontal and of unit length even when the camera looks
  // straight up.
  const std::array<float, 3> r = {cy, 0, sy};
  // up = right x forward
  const std::array<float, 3> u = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2],
                                  r[0] * f[1] - r[1] * f[0]};
  const float cr = std::cos(c.roll), sr = std::sin(c.roll);
  CameraAxes a;
  for (int i = 0; i < 3; ++i) {
    a.right[i] = r[i] * cr + u[i] * sr;
    a.up[i] = u[i] * cr - r[i] * sr;
  }
  a.forward = f;
  return a;
}

Mat4 view_matrix(const Camera& c) {
  const CameraAxes a = camera_axes(c);
  auto dot = [&](const std::array<float, 3>& v) {
    return v[0] * c.eye[0] + v[1] * c.eye[1] + v[2] * c.eye[2];
  };
  // Rows: right, up, back; column-major storage.
  return {a.right[0], a.up[0], -a.forward[0], 0, a.right[1],    a.up[1],    -a.forward[1],  0,
          a.right[2], a.up[2], -a.forward[2], 0, -dot(a.right), -dot(a.up), dot(a.forward), 1};
}

Mat4 projection_matrix(float focal, float width, float height, float near, float far,
                       bool mirrored) {
  const float sx = (mirrored ? -2.0f : 2.0f) * focal / width;
  const float sy = 2.0f * focal / height;
  // Clip w is the distance ahead, so near maps to 0 and far to 1 after the divide. With planes 1
  // and 5, a and b are both -1.25; at z = -5 that gives (6.25 - 1.25) / 5 = 1. The planes must
  // differ.
  const float a = far / (near - far), b = near * far / (near - far);
  return {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, a, -1, 0, 0, b, 0};
}

Mat4 mat_mul(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      // The product applies b first, then a.
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
      out[col * 4 + row] = s;
    }
  return out;
}

std::optional<std::array<float, 2>> project_point(const Camera& c, float fov_x_deg, float width,
                                                  float height, const std::array<float, 3>& point) {
  const CameraAxes a = camera_axes(c);
  std::array<float, 3> d = {point[0] - c.eye[0], point[1] - c.eye[1], point[2] - c.eye[2]};
  auto dot = [&](const std::array<float, 3>& v) { return v[0] * d[0] + v[1] * d[1] + v[2] * d[2]; };
  const float depth = dot(a.forward);
  // Tested before the divide, so the divisor cannot be zero or negative. Points outside the
  // picture's edges are still returned.
  if (depth < NEAR_PLANE) return std::nullopt;
  const float f = focal_length(width, height, fov_x_deg, c.zoom);
  return std::array<float, 2>{width / 2 + f * dot(a.right) / depth,
                              height / 2 - f * dot(a.up) / depth};
}

}  // namespace kelvview::render
