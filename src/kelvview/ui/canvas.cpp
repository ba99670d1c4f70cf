/*
 * Fits a 480-unit-high canvas to a window's aspect, and maps canvases onto window pixels,
 * stretched or evenly scaled and centred.
 */
#include "kelvview/ui/canvas.hpp"

#include <algorithm>

namespace kelvview::ui {

Canvas Canvas::for_window(uint32_t width, uint32_t height) {
  if (height == 0) height = 1;
  return Canvas{float(width) * 480.0f / float(height), 480, false};
}

std::array<float, 4> Canvas::xform(uint32_t window_w, uint32_t window_h) const {
  float W = float(window_w), H = float(window_h);
  if (stretch) return {W / w, 0, 0, H / h};
  float s = std::min(W / w, H / h);
  // A 640 x 400 canvas in a 1280 x 960 window gets scale 2 and offsets 0 and 80.
  return {s, (W - w * s) * 0.5f, (H - h * s) * 0.5f, s};
}

}  // namespace kelvview::ui
