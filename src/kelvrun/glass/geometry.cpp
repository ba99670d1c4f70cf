/*
 * Geometry helpers without shared state: clipping a polygon by a signed side function, splitting
 * points into three sectors by distance, projecting track points onto the map, and drawing a
 * dashed tick. The first three return new point lists; the last appends a mesh to the batch.
 */
#include "kelvrun/glass/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace kelvrun::menu_modern {

std::vector<Point> clip_polygon(std::span<const Point> points,
                                kelvview::ui::vector::FnRef<float(Point)> side) {
  std::vector<Point> out;
  const size_t n = points.size();
  if (n == 0) return out;
  // Kept for the closing edge, so side runs once per point.
  const float first = side(points[0]);
  float a = first;
  // Edges 0-1, 1-2 ... and last the closing edge back to point 0.
  for (size_t j = 1; j <= n; ++j) {
    const Point &p = points[j - 1], &q = points[j % n];
    const float b = j < n ? side(q) : first;
    if (a <= 0) out.push_back(p);
    // Strict signs: a point exactly on the line was already kept above and must not be added again
    // as a crossing.
    if ((a < 0 && b > 0) || (a > 0 && b < 0)) {
      // With a = -1 and b = 3, t is 0.25. Opposite signs keep the divisor from being zero.
      const float t = a / (a - b);
      out.push_back({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
    }
    a = b;
  }
  return out;
}

std::array<std::vector<Point>, 3> split_sectors(std::span<const float> distances,
                                                std::array<float, 2> boundaries,
                                                std::span<const Point> points) {
  std::array<std::vector<Point>, 3> out;
  const size_t n = std::min(distances.size(), points.size());
  for (int sector = 0; sector < 3; ++sector) {
    std::optional<size_t> last;
    for (size_t i = 0; i < n; ++i) {
      const float d = distances[i];
      // A distance equal to a boundary belongs to the later sector.
      const int in = d < boundaries[0] ? 0 : d < boundaries[1] ? 1 : 2;
      if (in != sector) continue;
      out[size_t(sector)].push_back(points[i]);
      last = i;
    }
    // Adds the point after the sector's last one so neighbouring sectors join; the final point
    // wraps round to point 0.
    if (last) out[size_t(sector)].push_back(points[(*last + 1) % n]);
  }
  return out;
}

std::vector<Point> project_track_map(std::span<const std::array<float, 3>> points,
                                     const MapView& v) {
  std::vector<Point> out;
  out.reserve(points.size());
  const float r = (v.angle + 90) * 0.017453292f;
  const float cr = std::cos(r), sr = std::sin(r);
  for (const auto& p : points) {
    // The height difference is held to at least 1, so points level with or above the camera
    // neither divide by zero nor flip over.
    const float d = 1 / std::max(v.camera_height - p[1], 1.0f);
    const float u = (p[0] - v.camera_x) * 256 * d, w = (p[2] - v.camera_z) * 256 * d;
    // With angle -90 there is no rotation: u = 10, w = 0 give mx = 32, my = 45.
    const float mx = (w * cr + u * sr + 64) * 0.5f, my = (u * cr - w * sr + 80) * 0.5f;
    out.push_back(
        {(mx - v.centre_x) * v.scale + v.origin_x, (my - v.centre_y) * v.scale + v.origin_y});
  }
  return out;
}

void results_laps::draw_tick(const MenuLayout& l, Point origin, Batch& batch, float x, float y,
                             float length) {
  // x and y are added before centred converts them; length bypasses it and is scaled by hand.
  const Point a = l.centred(origin[0] + x, origin[1] + y);
  const float s = l.scale;
  Mesh mesh;
  mesh.dashed_line(a, {a[0] + length * s, a[1]}, 6 * s, 4 * s, l.hairline(),
                   with_alpha(G_LINE, 0.45f), l.pixel);
  batch.mesh(mesh);
}

}  // namespace kelvrun::menu_modern
