#pragma once
// Small closed cages for the body build tests: an axis-aligned box and an
// n-sided prism, every face with its outward normal, one colour and tag.

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "kelvview/procgen/body/cage.hpp"

namespace kelv_test {

using kelvview::procgen::CagePoly;
using kelvview::procgen::Vec3;

inline CagePoly cage_face(std::vector<Vec3> pts, Vec3 normal,
                          kelvview::procgen::Rgb tag = {200, 10, 10}) {
  CagePoly f;
  f.colours.assign(pts.size(), {tag[0] / 255.0f, tag[1] / 255.0f, tag[2] / 255.0f, 1});
  f.uvs.assign(pts.size(), {0, 0});
  f.points = std::move(pts);
  f.normal = normal;
  f.env = 1;
  f.tag = tag;
  return f;
}

// The box lo..hi: six quads, counter-clockwise seen from outside.
inline std::vector<CagePoly> box_cage(Vec3 lo, Vec3 hi) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  return {
      cage_face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1, 0, 0}),
      cage_face({{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}, {-1, 0, 0}),
      cage_face({{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}, {0, 1, 0}),
      cage_face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0}),
      cage_face({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0, 0, 1}),
      cage_face({{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}, {0, 0, -1}),
  };
}

// A convex cross-section (x, y points, counter-clockwise) extruded along z
// from z0 to z1: one side quad per section edge, then the two caps.
inline std::vector<CagePoly> extrude_cage(const std::vector<std::array<float, 2>>& section,
                                          float z0, float z1) {
  std::vector<CagePoly> cage;
  const size_t n = section.size();
  for (size_t i = 0; i < n; ++i) {
    const auto &p = section[i], &q = section[(i + 1) % n];
    const float dx = q[0] - p[0], dy = q[1] - p[1];
    const float l = std::sqrt(dx * dx + dy * dy);
    cage.push_back(
        cage_face({{p[0], p[1], z0}, {q[0], q[1], z0}, {q[0], q[1], z1}, {p[0], p[1], z1}},
                  {dy / l, -dx / l, 0}));
  }
  std::vector<Vec3> top, bottom;
  for (size_t i = 0; i < n; ++i) top.push_back({section[i][0], section[i][1], z1});
  for (size_t i = n; i-- > 0;) bottom.push_back({section[i][0], section[i][1], z0});
  cage.push_back(cage_face(top, {0, 0, 1}));
  cage.push_back(cage_face(bottom, {0, 0, -1}));
  return cage;
}

// An n-sided prism along z from z0 to z1, radius r round the z axis.
inline std::vector<CagePoly> prism_cage(int n, float r, float z0, float z1) {
  std::vector<std::array<float, 2>> ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    ring.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
  }
  return extrude_cage(ring, z0, z1);
}

}  // namespace kelv_test
