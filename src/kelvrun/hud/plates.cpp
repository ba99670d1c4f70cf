/*
 * Projects label points through the race camera into canvas units. Axes and focal length are
 * worked out once per call; each point must then pass the depth test before the perspective
 * divide. In club mode a zoom about the canvas centre and a sideways wobble are applied last.
 */
#include "kelvrun/hud/plates.hpp"

#include <cmath>

namespace kelvrun::hud {

std::vector<PlateAnchor> plate_anchors(const kelvview::render::Camera& camera, float fov_x_deg,
                                       float w, float h, std::span<const PlatePoint> points,
                                       bool club, float phase) {
  const auto axes = kelvview::render::camera_axes(camera);
  const float f = kelvview::render::focal_length(w, h, fov_x_deg, camera.zoom);
  std::vector<PlateAnchor> out;
  for (const auto& p : points) {
    const std::array<float, 3> d = {p.at[0] - camera.eye[0], p.at[1] - camera.eye[1],
                                    p.at[2] - camera.eye[2]};
    const auto dot = [&](const std::array<float, 3>& v) {
      return v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
    };
    const float depth = dot(axes.forward);
    // Written as a negation so that a NaN depth is dropped too; it also keeps zero out of the
    // divisions below.
    if (!(depth >= PLATE_NEAR && depth < PLATE_FAR)) continue;
    float x = w / 2 + f * dot(axes.right) / depth;
    float y = h / 2 - f * dot(axes.up) / depth;
    if (club) {
      const float k = 1.2f + 0.05f * std::cos(phase);
      // Needs y from before the zoom; at h = 480 the sway reaches 10 units either way.
      const float wobble = std::sin(50 * (y - h) / h + phase) * 10 * h / 480;
      x = w / 2 + (x - w / 2) * k + wobble;
      y = h / 2 + (y - h / 2) * k;
    }
    out.push_back({p.car, x, y, depth});
  }
  return out;
}

}  // namespace kelvrun::hud
