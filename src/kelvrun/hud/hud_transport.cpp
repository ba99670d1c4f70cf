/*
 * Builds the transport card's pieces. draw_chip and draw_glyph send their output straight to the
 * batch, while the disc, icon and area functions append to a mesh the caller must submit.
 * trace_part and fill_under are meant to get the same GraphFrame, so that the head point and the
 * shaded area share one bottom line.
 */
#include "kelvrun/hud/hud_transport.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/glass/text.hpp"
#include "kelvview/ui/text.hpp"
#include "kelvview/ui/utf8.hpp"

namespace kelvrun::hud_transport {

namespace {

using kelvview::ui::TextStyle;
using kelvview::ui::font::HudFont;
namespace uv = kelvview::ui::vector;

TextStyle glass(float em, float s, Colour c, float spacing) {
  TextStyle st;
  st.color = c;
  st.size = kelvview::ui::font::font(HudFont::Glass).cap_height * em * s / 16;
  st.spacing = spacing;
  return st;
}

std::vector<Point> circle(Point c, float r) {
  auto pts = uv::arc(c, r, 0, 2 * std::numbers::pi_v<float>, 96);
  // The full turn ends on its starting point; dropping that duplicate leaves a path that its users
  // close themselves.
  pts.pop_back();
  return pts;
}

// A vertical gradient rule over [top, top + height].
auto vertical(Colour c, float a_top, float a_bottom, float top, float height) {
  // Captures by value, since the returned function is called after these parameters are gone.
  return [=](Point p) {
    // The lower bound on height avoids a division by zero, and the clamp holds the end alphas
    // outside the span.
    const float t = std::clamp((p[1] - top) / std::max(height, 1e-6f), 0.0f, 1.0f);
    return Colour{c[0], c[1], c[2], a_top + (a_bottom - a_top) * t};
  };
}

}  // namespace

float draw_chip(Batch& batch, float s, float feather, float right, float top, char32_t icon,
                float icon_size, std::string_view label, bool compact, bool lit, float left_pad,
                float right_pad, float opacity) {
  const Colour text_colour = hex(lit ? G_ORANGE : G_TEXT, opacity);
  const TextStyle st =
      compact ? glass(13, s, text_colour, 0) : glass(14, s, text_colour, 1.5f * 16 / 14);
  // The 2 is one px inside each end. An icon of 16 with pads of 10 takes 16 + 10 + 6 + 10 + 2 = 44
  // px plus the label, which starts at 33 and leaves 11 after it. The spacing after the last
  // letter is taken off.
  const float w = (icon_size + left_pad + 6 + right_pad + 2) * s +
                  kelvview::ui::text_width(HudFont::Glass, label, st) - st.spacing;
  const float h = 26 * s, left = right - w;
  Mesh m;
  const auto pill = uv::rounded_rect(left, top, w, h, 13 * s);
  m.fill(pill, hex(NAVY, 0.35f * opacity), feather);
  m.fill_with(pill, vertical({1, 1, 1, 1}, 0.13f * opacity, 0.04f * opacity, top, h), feather);
  m.stroke(pill, true, std::max(s, feather), true,
           lit ? hex(G_ORANGE, 0.8f * opacity) : hex(G_LINE, 0.36f * opacity), feather);
  // Inset by the pill's radius of 13, so the highlight keeps to the straight part of the top.
  const Point a{left + 13 * s, top + 1.5f * s}, b{left + w - 13 * s, top + 1.5f * s};
  const Point hl[] = {a, b};
  m.stroke(hl, false, std::max(s, feather), false, {1, 1, 1, 0.3f * opacity}, feather);
  batch.mesh(m);
  draw_glyph(batch, s, icon, left + (left_pad + 1) * s, top + (h - icon_size * s) / 2, icon_size,
             text_colour);
  // The 13 or 14 here must stay equal to the em size given to st, or the label leaves its vertical
  // place.
  batch.text(HudFont::Glass, label, left + (left_pad + 1 + icon_size + 6) * s,
             menu_modern::text_anchor(s, HudFont::Glass, compact ? 13 : 14, top, true, 26), st);
  return w;
}

void draw_glyph(Batch& batch, float s, char32_t code, float x, float top, float size,
                Colour colour) {
  const float k = size * s / 16;
  TextStyle st;
  st.color = colour;
  const float cap = kelvview::ui::font::font(HudFont::Icons).cap_height;
  st.size = cap * k;
  char buf[4];
  const std::string_view text = kelvview::ui::encode_utf8(code, buf);
  // Centres the cap height in the box: with size 16, s = 1 and a cap height of 12, the glyph
  // starts 2 below the top.
  batch.text(HudFont::Icons, text, x, top + (size * s - cap * k) / 2, st);
}

void draw_disc(Mesh& mesh, float s, float feather, Point c, float r, float opacity, bool lit) {
  // The dark circle is 2 design px larger than the face drawn over it, which leaves a ring of that
  // width.
  const auto outer = circle(c, (r + 2) * s);
  mesh.shadow(outer, 10 * s, hex(lit ? G_ORANGE : GLOW_BLUE, 0.45f * opacity));
  mesh.fill(outer, hex(G_DARK, 0.8f * opacity), feather);
  mesh.fill(circle(c, r * s), hex(lit ? G_ORANGE : DISC_WHITE, opacity), feather);
}

void draw_icon(Mesh& mesh, float feather, TransportIcon icon, Point c, float size, Colour colour) {
  const float u = size / 24;
  // Maps the 24 x 24 grid to the canvas with (12, 12) on c. At size 48, u is 2 and g(6, 3) lies 12
  // left of and 18 above the centre.
  auto g = [&](float gx, float gy) { return Point{c[0] + (gx - 12) * u, c[1] + (gy - 12) * u}; };
  auto shape = [&](std::initializer_list<Point> pts) {
    const std::vector<Point> v(pts);
    mesh.fill(v, colour, feather);
    mesh.stroke(v, true, 2 * u, true, colour, feather);
  };
  auto line = [&](Point a, Point b) {
    const Point v[] = {a, b};
    mesh.stroke(v, false, 2 * u, true, colour, feather);
  };
  // cx is the bar's middle on the grid; it spans 4 to 20 in height, which centres it on 12.
  auto bar = [&](float cx) {
    const Point tl = g(cx - 2, 4);
    const auto r = uv::rounded_rect(tl[0], tl[1], 4 * u, 16 * u, u);
    mesh.fill(r, colour, feather);
    mesh.stroke(r, true, 2 * u, true, colour, feather);
  };
  switch (icon) {
    case TransportIcon::Play:
      shape({g(6, 3), g(20, 12), g(6, 21)});
      break;
    case TransportIcon::Pause:
      bar(8);
      bar(16);
      break;
    case TransportIcon::Rewind:
      shape({g(11, 19), g(2, 12), g(11, 5)});
      shape({g(22, 19), g(13, 12), g(22, 5)});
      break;
    // The backward icons' points mirrored about the middle, gx becoming 24 - gx; the lap icons
    // pair up the same way.
    case TransportIcon::Forward:
      shape({g(13, 19), g(22, 12), g(13, 5)});
      shape({g(2, 19), g(11, 12), g(2, 5)});
      break;
    case TransportIcon::PrevLap:
      shape({g(19, 20), g(9, 12), g(19, 4)});
      line(g(5, 19), g(5, 5));
      break;
    case TransportIcon::NextLap:
      shape({g(5, 4), g(15, 12), g(5, 20)});
      line(g(19, 5), g(19, 19));
      break;
  }
}

std::vector<Point> trace_part(std::span<const Point> points, float x0, float w, const GraphFrame& f,
                              std::span<const float> speeds, double clock, double end,
                              bool played) {
  std::vector<Point> out;
  for (const Point& p : points)
    if ((p[0] - x0 <= w) == played) out.push_back(p);
  if (played && w > 0) {
    float v = 0;
    const size_t n = speeds.size();
    if (n > 0) {
      // An end of 0 or less counts as the start, and a clock outside the run is held to its ends.
      const double frac = std::clamp(end > 0 ? clock / end : 0.0, 0.0, 1.0);
      // Treats the speeds as evenly spaced over the run. With 5 speeds at 3000 of 8000 ms, g is
      // 0.375 * 4 = 1.5, halfway between entries 1 and 2.
      const double g = double(n - 1) * frac;
      const size_t i = std::min(size_t(std::floor(g)), n - 1);
      // At the last entry i + 1 is held to n - 1, so the difference is 0 and nothing past the end
      // is read.
      v = speeds[i] + (speeds[std::min(i + 1, n - 1)] - speeds[i]) * float(g - double(i));
    }
    // Speed 0 lies 2 * scale above the bottom and vmax another 0.74 of the height up. With height
    // 76, scale 1 and vmax 330, a speed of 165 lies 76 - 2 - 28.12 = 45.88 below the top. Without
    // speeds, v stays 0.
    out.push_back({x0 + w, f.top + f.height - 2 * f.scale - 0.74f * f.height * v / f.vmax});
  }
  return out;
}

void fill_under(Mesh& mesh, const GraphFrame& f, float opacity, float feather,
                std::span<const Point> points, float a_top, float a_bottom) {
  if (points.size() < 2) return;
  std::vector<Point> poly(points.begin(), points.end());
  // The bottom corner under the last point must come first; the other order would make the outline
  // cross itself.
  poly.push_back({points.back()[0], f.top + f.height});
  poly.push_back({points.front()[0], f.top + f.height});
  // The gradient spans the whole frame, not the part's own height, so the played and coming parts
  // shade alike at the same level.
  mesh.fill_with(poly, vertical(hex(G_S1), a_top * opacity, a_bottom * opacity, f.top, f.height),
                 feather);
}

}  // namespace kelvrun::hud_transport
