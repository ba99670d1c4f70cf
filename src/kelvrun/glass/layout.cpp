/*
 * Builds the MenuLayout of a window or canvas and applies it to rectangles and text styles. The
 * window's size passes through Canvas first, and the rest follows from the resulting ratios.
 */
#include "kelvrun/glass/layout.hpp"

#include <algorithm>
#include <cmath>

#include "kelvview/ui/canvas.hpp"

namespace kelvrun::menu_modern {

MenuLayout MenuLayout::for_window(uint32_t w, uint32_t h) {
  const auto canvas = kelvview::ui::Canvas::for_window(w, h);
  return for_canvas(canvas.w, canvas.h, float(w), float(h));
}

MenuLayout MenuLayout::for_canvas(float canvas_w, float canvas_h, float window_w, float window_h) {
  MenuLayout l;
  // A canvas narrower than 853.333 shrinks the design to fit: width 640 gives scale 0.5, so 1280
  // design px fill it exactly. Wider canvases stay at 2/3.
  l.scale = std::min(canvas_w / 853.333f, 1.0f) * 0.666667f;
  l.width = canvas_w;
  const float rw = window_w / canvas_w, rh = window_h / canvas_h;
  // The smaller ratio gives the larger pixel: 1280 x 720 on 853.333 x 480 has ratio 1.5, so pixel
  // is 0.667.
  l.pixel = 1 / (std::isnan(rh) ? rw : std::min(rw, rh));
  return l;
}

float MenuLayout::hairline() const {
  return std::isnan(pixel) ? scale : std::max(scale, pixel);
}

Rect MenuLayout::centred_rect(Rect d) const {
  const Point p = centred(d.x, d.y);
  return {p[0], p[1], d.w * scale, d.h * scale};
}

TextStyle text_style(const MenuLayout& layout, HudFont font, float em, Colour colour,
                     float spacing_px) {
  return glass::style(font, em, layout.scale, colour, spacing_px);
}

std::vector<Rect> design_rects(std::span<const Rect> rects, const MenuLayout& layout) {
  std::vector<Rect> out;
  out.reserve(rects.size());
  for (const Rect& r : rects) out.push_back(layout.centred_rect(r));
  return out;
}

}  // namespace kelvrun::menu_modern
