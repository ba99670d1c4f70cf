/*
 * Turns a point into the colour of a shape's vertex: the paints reduce the position to a distance
 * or a ramp and use that as the alpha of one fixed colour. The vertical glosses share ramp and
 * white. The bezel is coloured by angle instead: bezel_hue turns the angle into a gradient
 * position and bezel_colour looks that up between two stops.
 */
#include "kelvrun/glass/paints.hpp"

#include <algorithm>
#include <cmath>

namespace kelvrun::menu_modern {

namespace {

float clamp01(float v) {
  return std::min(std::max(v, 0.0f), 1.0f);
}
float ramp(float y, float top, float h) {
  return h != 0 ? clamp01((y - top) / h) : 0.0f;
}
Colour white(float a) {
  return {1, 1, 1, a};
}

}  // namespace

Colour bezel_colour(float t) {
  for (size_t i = 0; i + 1 < G_BEZEL.size(); ++i) {
    const auto &a = G_BEZEL[i], &b = G_BEZEL[i + 1];
    // Two stops at the same position never pass this half-open test, so the division below has no
    // zero divisor.
    if (t >= a.t && t < b.t) {
      const float f = (t - a.t) / (b.t - a.t);
      Colour c;
      for (int k = 0; k < 3; ++k) c[k] = a.colour[k] + (b.colour[k] - a.colour[k]) * f;
      c[3] = 1;
      return c;
    }
  }
  return t < G_BEZEL.front().t ? G_BEZEL.front().colour : G_BEZEL.back().colour;
}

Colour bezel_hue(float angle) {
  float deg = std::fmod(angle * 57.29578f + 90 - 210, 360.0f);
  // fmod keeps the sign of its dividend: angle 0 gives -120, which becomes 240 here, so
  // bezel_colour is asked for about 0.667.
  if (deg < 0) deg += 360;
  return bezel_colour(deg / 360);
}

Colour PlateGlossPaint::operator()(Point p) const {
  return white(k * (0.28f - 0.20f * ramp(p[1], top, h)));
}

Colour DiscGlossPaint::operator()(Point p) const {
  const float u = ((p[0] - c[0]) * d[0] + (p[1] - c[1]) * d[1]) / e + 0.5f;
  return white(k * std::max(0.0f, 1 - u / f));
}

Colour DiscVignettePaint::operator()(Point p) const {
  const float r = std::hypot(p[0] - c[0], p[1] - c[1]) / R;
  return {0, 0, 0, k * clamp01((r - i) / (1 - i))};
}

Colour BackdropVignettePaint::operator()(Point p) const {
  // At r = 0.79 the ramp is 0.21 / 0.42 = 0.5 and the alpha 0.275; the full 0.55 is reached at r =
  // 1.
  const float r = std::sqrt(std::pow((p[0] - cx) / rx, 2.0f) + std::pow((p[1] - cy) / ry, 2.0f));
  return {0, 0, 0, 0.55f * clamp01((r - 0.58f) / 0.42f)};
}

Colour LeftGlowPaint::operator()(Point p) const {
  return with_alpha(rgb(0xff7828), 0.18f * std::max(0.0f, 1 - p[0] / (0.24f * w)));
}

Colour CornerGlowPaint::operator()(Point p) const {
  const float dx = (p[0] - x0 - w / 2) / (w / 2), dy = (p[1] - y0 - h / 2) / (h / 2);
  return with_alpha(rgb(0xff8228), 0.2f * std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy)));
}

Colour TitleRulePaint::operator()(Point p) const {
  return with_alpha(G_ORANGE, clamp01(1 - (p[0] - x0) / w));
}

Colour requester::ButtonGlossPaint::operator()(Point p) const {
  return white(0.14f - 0.10f * ramp(p[1], top, h));
}

Colour league_load::TileGlossPaint::operator()(Point p) const {
  return white(0.10f - 0.08f * ramp(p[1], top, s * k));
}

}  // namespace kelvrun::menu_modern
