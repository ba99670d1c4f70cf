/*
 * Builds round glass and metal widgets from layered mesh shapes, added from the back to the front.
 * The smaller functions append to a mesh the caller owns; draw_bezel_disc combines ticks, shadows,
 * bezel, glass and dark ring in one mesh and hands it to the batch. Design lengths are multiplied
 * by the layout's scale, while radii passed in are already scaled.
 */
#include "kelvrun/glass/disc.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/glass/paints.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

namespace {

constexpr float TAU = 2 * std::numbers::pi_v<float>;

// The circle as 96 arc steps without the repeated closing point.
std::vector<Point> circle(Point c, float r) {
  auto pts = kelvview::ui::vector::arc(c, r, 0, TAU, 96);
  pts.pop_back();
  return pts;
}

}  // namespace

void draw_hatched_disc(Mesh& mesh, const MenuLayout& l, Point c, float r, const DiscStyle& st) {
  const float hw = l.hairline(), step = st.hatch_px * l.scale;
  // A step of 0 would never advance the loop below, so it has to be excluded here.
  if (2 * r > 0 && st.hatch[3] > 0 && step > 0) {
    for (float o = 0; o < 2 * r; o += step) {
      // Half the chord at distance o - r from the centre: r = 100 and o = 20 give sqrt(10000 -
      // 6400) = 60. The max keeps rounding from putting a negative number under the root. One h
      // serves both the vertical and the horizontal line.
      const float h = std::sqrt(std::max(0.0f, r * r - (o - r) * (o - r)));
      const float x = c[0] - r + o, y = c[1] - r + o;
      const Point v[2] = {Point{x, c[1] - h}, Point{x, c[1] + h}};
      const Point w[2] = {Point{c[0] - h, y}, Point{c[0] + h, y}};
      mesh.stroke(v, false, hw, false, st.hatch, l.pixel);
      mesh.stroke(w, false, hw, false, st.hatch, l.pixel);
    }
  }
  // 1.4088321 is the sum of the direction's two components, so the length spans the disc's
  // bounding square along that direction.
  mesh.hue_disc(
      c, r, 10, 64,
      DiscGlossPaint{c, {0.6427876f, 0.7660444f}, 2 * r * 1.4088321f, st.gloss, st.gloss_reach});
  if (st.shadow > 0)
    mesh.hue_disc(
        c, r, 10, 64,
        DiscVignettePaint{st.shadow, st.shadow_start, c, r * std::numbers::sqrt2_v<float>});
  // The rim darkens outwards from clear; a 30 px rim on a radius of 134 starts at 104 (scale 1).
  mesh.ring_gradient(c, r - st.rim_px * l.scale, r, {0, 0, 0, 0}, {0, 0, 0, st.rim_alpha}, 96);
}

void draw_bezel(Mesh& mesh, const MenuLayout& l, Point c, float R) {
  const float s = l.scale;
  const auto edge = circle(c, R);
  mesh.shadow_offset(edge, 0, 20 * s, 44 * s, {0, 0, 0, 0.6f});
  mesh.shadow(edge, 50 * s, {0.313726f, 0.666667f, 1.0f, 0.22f});
  mesh.hue_ring(
      c, R - 6 * s, R, 160, [](float a) { return bezel_hue(a); }, l.pixel);
  mesh.circle_gradient(c, R - 6 * s, G_DARK, G_DARK, 96);
}

void draw_dark_ring(Mesh& mesh, const MenuLayout& l, Point c, float a, float b) {
  // Same colour with zero alpha, so the one-pixel fades at both edges change opacity only, not
  // hue.
  const Colour clear = with_alpha(G_DARK, 0);
  mesh.ring_gradient(c, a - l.pixel, a, clear, G_DARK, 96);
  mesh.ring_gradient(c, a, b, G_DARK, G_DARK, 96);
  mesh.ring_gradient(c, b, b + l.pixel, G_DARK, clear, 96);
  mesh.stroke(circle(c, b - 0.5f * l.scale), true, l.hairline(), true, {1, 1, 1, 0.12f}, l.pixel);
}

void draw_bezel_disc(Batch& batch, const MenuLayout& l, float centre_x) {
  const float s = l.scale, px = l.pixel;
  const Point c = l.centred(centre_x, DISC_Y);
  Mesh mesh;
  // 80 minor ticks under 10 major ones, all from radius 160.5, the first at +x.
  mesh.ticks(c, 160.5f * s, 80, 7 * s, std::max(1.2f * s, px), with_alpha(G_TEXT, 0.5f), 0, px);
  mesh.ticks(c, 160.5f * s, 10, 11 * s, std::max(2.4f * s, px), {0.956863f, 0.984314f, 1.0f, 0.85f},
             0, px);
  const auto edge = circle(c, 150 * s);
  mesh.shadow_offset(edge, 0, 24 * s, 54 * s, {0, 0, 0, 0.65f});
  mesh.shadow(edge, 70 * s, {0.313726f, 0.666667f, 1.0f, 0.28f});
  mesh.hue_ring(
      c, 140 * s, 150 * s, 180, [](float a) { return bezel_hue(a); }, px);
  mesh.circle_gradient(c, 140 * s, G_DARK, G_DARK, 96);
  // The glass ends at 134 and the bezel begins at 140; the dark ring drawn last covers the gap
  // between them.
  const float r = 134 * s;
  mesh.disc_gradient(c, r, {c[0], c[1] - 0.4f * r}, with_alpha(rgb(0x78beff), 0.24f),
                     with_alpha(rgb(0x081428), 0.9f), 96);
  draw_hatched_disc(mesh, l, c, r, MAP_GLASS);
  draw_dark_ring(mesh, l, c, r, 140 * s);
  batch.mesh(mesh);
}

}  // namespace kelvrun::menu_modern
