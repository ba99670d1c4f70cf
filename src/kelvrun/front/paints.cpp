/*
 * Works out the colour or edge value at one point of the keyboard keys and the dial, each from the
 * point and the paint's own fields alone, so the calls can come in any order.
 */
#include "kelvrun/front/paints.hpp"

#include <algorithm>
#include <cmath>

#include "kelvrun/glass/paints.hpp"

namespace kelvrun::front {

namespace {

float clamp01(float v) {
  return std::min(std::max(v, 0.0f), 1.0f);
}
// Projects p onto d: the centre c gives 0.5, and with d of unit length a point e / 2 further along
// gives 1. e must not be 0.
float along(Point p, Point c, Point d, float e) {
  return ((p[0] - c[0]) * d[0] + (p[1] - c[1]) * d[1]) / e + 0.5f;
}

}  // namespace

Colour KeyboardKeyPaint::operator()(Point p) const {
  const float t = h != 0 ? clamp01((p[1] - top) / h) : 0.0f;
  return {1, 1, 1, 0.12f - 0.09f * t};
}

Colour DialFacePaint::operator()(Point p) const {
  const float top = c[1] - R, span = b - top;
  const float t = span != 0 ? clamp01((p[1] - top) / span) : 0.0f;
  return {1, 1, 1, 0.10f - 0.07f * t};
}

float DialGlossEdge::operator()(Point p) const {
  return along(p, c, d, e) - 0.34f;
}

Colour DialGlossPaint::operator()(Point p) const {
  return {1, 1, 1, 0.16f * std::max(0.0f, 1 - along(p, c, d, e) / 0.34f)};
}

Colour DialBezelPaint::operator()(Point p) const {
  return menu_modern::bezel_hue(std::atan2(p[1] - c[1], p[0] - c[0]));
}

Colour DialGlowPaint::operator()(Point p) const {
  const float d = std::hypot(std::max({x0 - p[0], p[0] - x1, 0.0f}), p[1] - yc);
  const float g = std::max(d - r0, 0.0f) / w;
  // The fourth power keeps the cut near R: at d = R / 2, q is 0.0625, so about 94% of the glow
  // remains.
  const float q = std::pow(d / R, 4.0f);
  return menu_modern::with_alpha(menu_modern::G_ORANGE,
                                 k * std::exp(-g * g) * (1 - std::min(q, 1.0f)));
}

}  // namespace kelvrun::front
