/*
 * Draws the round map and the small thumbnails from one way of fitting an outline. The points are
 * projected once with the track's camera to measure their bounds, then again with the centre,
 * origin and scale that bring those bounds to the target. draw_track_map uses that fitted view for
 * dots and turn numbers as well, so they line up with the outline. Its meshes reach the batch in
 * painting order: glass and ring, arc and outline, start line, dots, and the numbers last.
 */
#include "kelvrun/menu_modern/track_map.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "kelvrun/glass/disc.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

namespace {

using P3 = std::array<float, 3>;

// Sets the camera fields only; centre, origin and scale keep their defaults until fit_points fills
// them in.
MapView camera_of(const front::TrackInfo& t) {
  MapView v;
  v.camera_x = t.map_info[0];
  v.camera_height = t.map_info[1];
  v.camera_z = t.map_info[2];
  v.angle = t.map_info[3];
  return v;
}

// Empty when the track has no shape, which callers use as their test for nothing to draw.
std::vector<P3> outline_points(const front::TrackInfo& t) {
  std::vector<P3> out;
  if (!t.shape) return out;
  out.reserve(t.shape->outline.size());
  for (const auto& p : t.shape->outline) out.push_back({p.x, p.y, p.z});
  return out;
}

Point project_one(const MapView& v, P3 p) {
  const P3 one[1] = {p};
  return project_track_map(one, v)[0];
}

// The track's map camera fitted to its outline's points (see fit_track_map).
MapView fit_points(const front::TrackInfo& t, std::span<const P3> outline, Point centre,
                   float half_diagonal) {
  MapView v = camera_of(t);
  const auto raw = project_track_map(outline, v);
  constexpr float BIG = std::numeric_limits<float>::max();
  // The bounds start inverted so the first real point sets all four. If no point counts, the
  // extents overflow to infinity and the scale below comes out as 0.
  float u0 = BIG, u1 = -BIG, v0 = BIG, v1 = -BIG;
  for (const Point& p : raw) {
    // A NaN point is left out of the bounds so it cannot upset the fit of the others.
    if (std::isnan(p[0]) || std::isnan(p[1])) continue;
    u0 = std::min(u0, p[0]), u1 = std::max(u1, p[0]);
    v0 = std::min(v0, p[1]), v1 = std::max(v1, p[1]);
  }
  const float hu = (u1 - u0) / 2, hv = (v1 - v0) / 2;
  // Half the diagonal of the bounds, which no point's distance from their centre exceeds. Bounds
  // of 6 by 8 give 5, so a target of 84 makes the scale 16.8.
  const float rho = std::sqrt(hu * hu + hv * hv);
  v.centre_x = (u0 + u1) / 2;
  v.centre_y = (v0 + v1) / 2;
  v.origin_x = centre[0];
  v.origin_y = centre[1];
  // The floor keeps an outline that projects to a single point from dividing by zero.
  v.scale = half_diagonal / std::max(rho, 0.001f);
  return v;
}

}  // namespace

MapView fit_track_map(const front::TrackInfo& t, Point centre, float r) {
  // The margin keeps the outline off the disc's rim: a disc radius of 114 gives a half-diagonal of
  // 95.76.
  return fit_points(t, outline_points(t), centre, 0.84f * r);
}

std::vector<Point> fitted_outline(const front::TrackInfo& t, Point centre, float half_diagonal) {
  const std::vector<P3> outline = outline_points(t);
  if (outline.empty()) return {};
  return project_track_map(outline, fit_points(t, outline, centre, half_diagonal));
}

// Later dots cover earlier ones, so the highlighted go last. With three dots and only the first
// highlighted, the order is 1, 2, 0.
std::vector<size_t> dot_order(std::span<const MapDot> dots) {
  std::vector<size_t> out;
  out.reserve(dots.size());
  for (size_t i = 0; i < dots.size(); ++i)
    if (!dots[i].highlight) out.push_back(i);
  for (size_t i = 0; i < dots.size(); ++i)
    if (dots[i].highlight) out.push_back(i);
  return out;
}

// Needs a track with a shape and k below its number of turns; neither is checked here.
Point turn_label_point(const front::TrackInfo& t, const MapView& v, size_t k, float s) {
  const auto& turn = t.shape->turns[k];
  const P3 apex{turn.apex.x, turn.apex.y, turn.apex.z};
  const Point a = project_one(v, apex);
  // A second point 10 world units outward gives the direction on the canvas. Outward is a ground
  // direction, so its second part goes to z and the height stays the apex's.
  const Point o =
      project_one(v, {apex[0] + 10 * turn.outward[0], apex[1], apex[2] + 10 * turn.outward[1]});
  const float dx = o[0] - a[0], dy = o[1] - a[1];
  // Dividing by the length leaves direction alone, so the label's distance does not vary with the
  // map's scale. If both points coincide, the label stays on the apex.
  const float len = std::max(std::sqrt(dx * dx + dy * dy), 0.001f);
  return {a[0] + dx / len * 11 * s, a[1] + dy / len * 11 * s};
}

void draw_track_map(Batch& batch, const MenuLayout& l, const front::TrackInfo& track,
                    const MapStyle& st, std::span<const MapDot> dots) {
  const float s = l.scale, px = l.pixel;
  const Point c = l.centred(st.centre_x, st.centre_y);
  // The glass ends 12 design px inside the ring, 114 for a ring of 126.
  const float r = (st.ring_radius - 12) * s;
  {
    Mesh m;
    if (st.ticks)
      m.ticks(c, 130.5f * s, 80, 5 * s, l.hairline(), with_alpha(G_TEXT, 0.55f),
              -std::numbers::pi_v<float> / 2, px);
    draw_bezel(m, l, c, st.ring_radius * s);
    m.disc_gradient(c, r, {c[0], c[1] - 0.4f * r}, with_alpha(rgb(0x78beff), 0.24f),
                    with_alpha(rgb(0x081428), 0.9f), 96);
    draw_hatched_disc(m, l, c, r, MAP_GLASS);
    draw_dark_ring(m, l, c, r, (st.ring_radius - 6) * s);
    batch.mesh(m);
  }
  Mesh m2;
  if (st.arc == 1) {
    const auto pts = kelvview::ui::vector::arc(c, st.arc_radius * s, st.arc_from, st.arc_to, 40);
    m2.glow_stroke(pts, false, 3 * s, 6 * s, with_alpha(rgb(0x4aa8ff), 0.6f));
    m2.stroke(pts, false, std::max(3 * s, px), false, with_alpha(G_S1, 0.85f), px);
  }
  // Without a shape the ring, glass and arc still show. Everything below reads track.shape, so
  // this return must stay ahead of it.
  if (!track.shape) {
    batch.mesh(m2);
    return;
  }
  const MapView view = fit_track_map(track, c, r);
  const auto pts = project_track_map(outline_points(track), view);
  if (!st.sectors) {
    if (!pts.empty()) {
      // The stroke is an open one, so the first point is repeated at the end to close the lap.
      std::vector<Point> loop = pts;
      loop.push_back(pts.front());
      m2.stroke(loop, false, std::max(1.7f * s, px), true, with_alpha(G_TEXT, 0.7f), px);
    }
  } else {
    const auto parts = split_sectors(track.shape->outline_distances, track.shape->splits, pts);
    const Colour colours[3] = {G_S1, G_S2, G_S3};
    for (size_t k = 0; k < 3; ++k) {
      if (parts[k].empty()) continue;
      m2.glow_stroke(parts[k], false, 3.5f * s, 5 * s, with_alpha(colours[k], 0.55f));
      m2.stroke(parts[k], false, std::max(3.5f * s, px), true, colours[k], px);
    }
  }
  batch.mesh(m2);
  if (st.sectors && !pts.empty()) {
    // The start line crosses the outline at its first point, square to the direction of the
    // second. With a single point the direction is zero and the line has no length.
    const Point p0 = pts[0], p1 = pts.size() > 1 ? pts[1] : pts[0];
    const float tx = p1[0] - p0[0], ty = p1[1] - p0[1];
    // Makes the normal 8 design px long, so the line spans 16. For a step of (3, 4) at scale 1, k
    // is 1.6 and n is (-6.4, 4.8).
    const float k = 8 * s / std::max(std::sqrt(tx * tx + ty * ty), 0.001f);
    const Point n{-ty * k, tx * k};
    Mesh m3;
    const Point line[2] = {Point{p0[0] - n[0], p0[1] - n[1]}, Point{p0[0] + n[0], p0[1] + n[1]}};
    m3.stroke(line, false, std::max(2 * s, px), false, {1, 1, 1, 1}, px);
    batch.mesh(m3);
  }
  if (!dots.empty()) {
    Mesh m4;
    const float L = st.dot_scale;
    for (size_t i : dot_order(dots)) {
      const MapDot& d = dots[i];
      // Projected with the outline's own view; another fit would put the cars beside the track.
      const Point p = project_one(view, {d.x, d.y, d.z});
      const Colour col{float(d.r) / 255, float(d.g) / 255, float(d.b) / 255, 1};
      if (!d.highlight) {
        const auto circle = circle_points(p, 3.2f * L * s);
        m4.fill(circle, col, px);
        m4.stroke(circle, true, std::max(1.1f * L * s, px), true, G_DARK, px);
      } else {
        const auto circle = circle_points(p, 5.4f * L * s);
        m4.shadow(circle, 10 * L * s, with_alpha(col, 0.7f));
        m4.fill(circle, col, px);
        m4.stroke(circle, true, std::max(1.8f * L * s, px), true, {1, 1, 1, 1}, px);
      }
    }
    batch.mesh(m4);
  }
  if (st.turn_numbers) {
    TextStyle ts = text_style(l, HudFont::Glass, 9, G_TEXT);
    for (size_t k = 0; k < track.shape->turns.size(); ++k) {
      const Point p = turn_label_point(track, view, k, s);
      const std::string label = fmt::format("{}", k + 1);
      const float w = batch.text_width(HudFont::Glass, label, ts);
      // The point is the middle of the number, so half the width and half the em come off to reach
      // the text's corner.
      batch.text(HudFont::Glass, label, p[0] - w / 2, p[1] - ts.size / 2, ts);
    }
  }
}

void draw_track_thumbnail(Batch& batch, const MenuLayout& l, const front::TrackInfo& t, float x,
                          float y, bool lit) {
  const auto fitted = fitted_outline(t, l.centred(x, y), 22 * l.scale);
  // A non-empty result also proves that t.shape is set, which the lit branch relies on.
  if (fitted.empty()) return;
  const float s = l.scale, px = l.pixel;
  Mesh m;
  // Twice as wide as the line drawn over it, 3.2 against 1.6, so a dark edge of 0.8 design px
  // shows on each side.
  m.stroke(fitted, true, std::max(3.2f * s, px), true, with_alpha(G_DARK, 0.7f), px);
  if (lit) {
    const auto sectors = split_sectors(t.shape->outline_distances, t.shape->splits, fitted);
    const Colour cols[3] = {G_S1, G_S2, G_S3};
    // A sector needs two points to make a line.
    for (size_t k = 0; k < 3; ++k)
      if (sectors[k].size() >= 2)
        m.stroke(sectors[k], false, std::max(1.6f * s, px), true, with_alpha(cols[k], 0.85f), px);
  } else {
    m.stroke(fitted, true, std::max(1.6f * s, px), true, with_alpha(G_TEXT, 0.55f), px);
  }
  batch.mesh(m);
}

}  // namespace kelvrun::menu_modern
