#include "kelvrun/game/mirror.hpp"

#include <cmath>

namespace kelvrun::front {

CanvasFit canvas_fit(const kelvview::ui::Canvas& canvas, uint32_t window_w, uint32_t window_h) {
  const auto [sx, ox, oy, sy] = canvas.xform(window_w, window_h);
  return {sx, sy, ox, oy};
}

MirrorGeometry mirror_geometry(const kelvview::ui::Canvas& canvas, uint32_t window_w,
                               uint32_t window_h) {
  MirrorGeometry g;
  const float left = (canvas.w - MIRROR_W) / 2;
  g.box = {left, MIRROR_TOP, MIRROR_W, MIRROR_H};
  const float f = MIRROR_FRAME, outer = MIRROR_W + 2 * f;
  g.frame = {
      Rect{left - f, MIRROR_TOP - f, outer, f}, Rect{left - f, MIRROR_TOP + MIRROR_H, outer, f},
      Rect{left - f, MIRROR_TOP, f, MIRROR_H}, Rect{left + MIRROR_W, MIRROR_TOP, f, MIRROR_H}};
  const CanvasFit fit = canvas_fit(canvas, window_w, window_h);
  g.viewport = {fit.offset_x + left * fit.scale_x, fit.offset_y + MIRROR_TOP * fit.scale_y,
                MIRROR_W * fit.scale_x, MIRROR_H * fit.scale_y};
  return g;
}

LookAngles look_angles(const std::array<float, 3>& eye, const std::array<float, 3>& target) {
  std::array<float, 3> d = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const float inv = 1.0f / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (std::fpclassify(inv) != FP_NORMAL || inv < 0.0f) {
    d = {0.0f, 0.0f, -1.0f};
  } else {
    for (float& c : d) c *= inv;
  }
  return {d, std::atan2(d[0], -d[2]), std::asin(std::fmax(-1.0f, std::fmin(1.0f, d[1])))};
}

float view_focal(float width, float height, float zoom, float fov_x) {
  return std::fmin(width / 2, 2 * height / 3) * zoom / std::tan(fov_x / 2);
}

}  // namespace kelvrun::front
