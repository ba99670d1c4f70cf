#pragma once
// Small synthetic cages for the body shaping and aero tests (a box, a
// hexagonal prism, a box with a wing shell) and the checks the passes must
// keep: equal list lengths and no NaN, mirror symmetry, closedness on the weld
// grid and the summed face area.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <vector>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/cage.hpp"

namespace cage_test {

using kelvview::procgen::CagePoly;
using kelvview::procgen::Rgb;
using kelvview::procgen::Vec3;
using kelvview::procgen::Vec4;
using Cage = std::vector<CagePoly>;

inline constexpr Rgb PAINT = {200, 30, 30};
inline constexpr Rgb WING = {45, 45, 50};
inline constexpr Rgb TRIM = {30, 30, 30};

inline Vec3 newell(const std::vector<Vec3>& p) {
  Vec3 s{0, 0, 0};
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec3 &a = p[i], &b = p[(i + 1) % p.size()];
    s[0] += a[1] * b[2] - a[2] * b[1];
    s[1] += a[2] * b[0] - a[0] * b[2];
    s[2] += a[0] * b[1] - a[1] * b[0];
  }
  return s;
}

// A face on the points, wound to face `out` (its unit normal), one colour.
inline CagePoly face(std::vector<Vec3> pts, const Vec3& out, Rgb tag = PAINT,
                     Vec4 colour = {0.8f, 0.1f, 0.1f, 1}) {
  Vec3 n = newell(pts);
  if (n[0] * out[0] + n[1] * out[1] + n[2] * out[2] < 0) std::reverse(pts.begin(), pts.end());
  n = newell(pts);
  const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  CagePoly f;
  f.normal = {n[0] / l, n[1] / l, n[2] / l};
  f.colours.assign(pts.size(), colour);
  f.uvs.assign(pts.size(), {0.25f, 0.5f});
  f.points = std::move(pts);
  f.tag = tag;
  return f;
}

// A closed box lo..hi of six quads facing out; the top and bottom split at
// x = 0 into two quads each (and the front and back too), so the centre line
// is an edge as on a classic cage.
inline Cage box(const Vec3& lo, const Vec3& hi, Rgb tag = PAINT) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  const float xm = (x0 + x1) / 2;
  Cage c;
  for (const auto& [a, b] : {std::pair{x0, xm}, std::pair{xm, x1}}) {
    c.push_back(face({{a, y1, z0}, {b, y1, z0}, {b, y1, z1}, {a, y1, z1}}, {0, 1, 0}, tag));
    c.push_back(face({{a, y0, z0}, {b, y0, z0}, {b, y0, z1}, {a, y0, z1}}, {0, -1, 0}, tag));
    c.push_back(face({{a, y0, z1}, {b, y0, z1}, {b, y1, z1}, {a, y1, z1}}, {0, 0, 1}, tag));
    c.push_back(face({{a, y0, z0}, {b, y0, z0}, {b, y1, z0}, {a, y1, z0}}, {0, 0, -1}, tag));
  }
  c.push_back(face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1, 0, 0}, tag));
  c.push_back(face({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, {-1, 0, 0}, tag));
  return c;
}

// The car-like box: x -1..1, y 0.3..1.3, z -2..2.
inline Cage car_box() {
  return box({-1, 0.3f, -2}, {1, 1.3f, 2});
}

// A hexagonal prism along z (z -1.5..1.5), its hexagon of radius 0.8 about
// (0, 0.8) with corners on the centre line at top and bottom.
inline Cage hex_prism() {
  std::vector<Vec3> ring;
  for (int k = 0; k < 6; ++k) {
    const float a = float(k) * std::numbers::pi_v<float> / 3;
    ring.push_back({0.8f * std::sin(a), 0.8f + 0.8f * std::cos(a), 0});
  }
  Cage c;
  for (int k = 0; k < 6; ++k) {
    const Vec3 a = ring[size_t(k)], b = ring[size_t((k + 1) % 6)];
    const Vec3 mid = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2 - 0.8f, 0};
    c.push_back(face(
        {{a[0], a[1], -1.5f}, {b[0], b[1], -1.5f}, {b[0], b[1], 1.5f}, {a[0], a[1], 1.5f}}, mid));
  }
  std::vector<Vec3> front, back;
  for (const Vec3& p : ring) {
    front.push_back({p[0], p[1], 1.5f});
    back.push_back({p[0], p[1], -1.5f});
  }
  c.push_back(face(front, {0, 0, 1}));
  c.push_back(face(back, {0, 0, -1}));
  return c;
}

// The car box with a single-sided wing shell above its tail: the shell's top
// (facing up) and underside (facing down) at y 1.5, x -0.8..0.8, z -1.9..-1.6,
// split at x = 0, tagged WING.
inline Cage box_with_wing() {
  Cage c = car_box();
  for (const auto& [a, b] : {std::pair{-0.8f, 0.0f}, std::pair{0.0f, 0.8f}}) {
    c.push_back(face({{a, 1.5f, -1.9f}, {b, 1.5f, -1.9f}, {b, 1.5f, -1.6f}, {a, 1.5f, -1.6f}},
                     {0, 1, 0}, WING));
    c.push_back(face({{a, 1.5f, -1.9f}, {b, 1.5f, -1.9f}, {b, 1.5f, -1.6f}, {a, 1.5f, -1.6f}},
                     {0, -1, 0}, WING));
  }
  return c;
}

// ---- checks -------------------------------------------------------------------

inline void expect_well_formed(const Cage& cage) {
  for (size_t i = 0; i < cage.size(); ++i) {
    const CagePoly& f = cage[i];
    EXPECT_EQ(f.colours.size(), f.points.size()) << "face " << i;
    EXPECT_EQ(f.uvs.size(), f.points.size()) << "face " << i;
    for (const Vec3& p : f.points)
      for (float v : p) ASSERT_FALSE(std::isnan(v)) << "face " << i;
    for (float v : f.normal) ASSERT_FALSE(std::isnan(v)) << "face " << i;
  }
}

using Key = kelvview::procgen::body::GridKey;

inline std::vector<Key> ring_key(const std::vector<Vec3>& pts, bool mirrored) {
  std::vector<Key> k;
  for (const Vec3& p : pts)
    k.push_back(kelvview::procgen::body::grid_key(mirrored ? Vec3{-p[0], p[1], p[2]} : p));
  if (mirrored) std::reverse(k.begin(), k.end());
  std::vector<Key> best = k;  // the smallest rotation (rings may repeat corners)
  for (size_t r = 1; r < k.size(); ++r) {
    std::rotate(k.begin(), k.begin() + 1, k.end());
    best = std::min(best, k);
  }
  return best;
}

// Every face of some area has a mirror-image partner (as a ring on the weld
// grid; faces without area, such as a leg's end over a centre-line edge, have
// no winding to compare).
inline bool mirror_symmetric(const Cage& cage) {
  std::vector<std::vector<Key>> a, b;
  for (const CagePoly& f : cage) {
    const Vec3 n = newell(f.points);
    if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] < 1e-12f) continue;
    a.push_back(ring_key(f.points, false));
    b.push_back(ring_key(f.points, true));
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

// The corners (on the weld grid) and the area on each side of x = 0 mirror
// each other: the symmetry of a surface whose quads are cut into triangles
// along the same diagonal on both sides.
inline bool points_symmetric(const Cage& cage) {
  std::set<Key> a, b;
  double left = 0, right = 0;
  for (const CagePoly& f : cage) {
    double cx = 0;
    for (const Vec3& p : f.points) {
      a.insert(kelvview::procgen::body::grid_key(p));
      b.insert(kelvview::procgen::body::grid_key({-p[0], p[1], p[2]}));
      cx += p[0];
    }
    const Vec3 n = newell(f.points);
    const double ar = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    (cx < 0 ? left : right) += cx == 0 ? 0 : ar;
  }
  return a == b && std::fabs(left - right) <= 1e-6 * (left + right + 1);
}

// Every edge is walked as often one way as the other (corners on the weld grid).
inline bool closed(const Cage& cage) {
  std::map<std::pair<Key, Key>, int> edges;
  for (const CagePoly& f : cage)
    for (size_t i = 0; i < f.points.size(); ++i) {
      const Key a = kelvview::procgen::body::grid_key(f.points[i]);
      const Key b = kelvview::procgen::body::grid_key(f.points[(i + 1) % f.points.size()]);
      if (a != b) ++edges[{a, b}];
    }
  for (const auto& [e, n] : edges) {
    const auto it = edges.find({e.second, e.first});
    if (it == edges.end() || it->second != n) return false;
  }
  return true;
}

inline double area(const Cage& cage) {
  double s = 0;
  for (const CagePoly& f : cage) {
    const Vec3 n = newell(f.points);
    s += 0.5 * std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
  }
  return s;
}

}  // namespace cage_test
