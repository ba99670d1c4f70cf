#pragma once
// The body module's shared ground: its tolerances, the millimetre grid key,
// the float rules every body pass follows, small vector helpers, and the
// mesh primitives the body build and the car parts share (ear clipping,
// triangle appending, merging close points).
//
// Float rules (32-bit floats throughout, metres):
//   - float to integer: truncation toward zero or the stated rounding, then
//     saturation at the integer's limits, NaN giving 0 (grid_coord,
//     floor_cell; kelv_data::num::sat_cast underneath);
//   - minimum and maximum: min_num / max_num answer the number when one side
//     is NaN (IEEE minNum / maxNum); a Part that wants NaN to win says so and
//     uses its own comparison;
//   - sorting floats: total_less orders by IEEE total order (-NaN < -inf <
//     ... < -0 < +0 < ... < inf < NaN), and sort_total sorts stably by it, so
//     no result depends on NaN placement or sort instability.
// Nothing here keeps state; everything may run on many worker threads at once.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "kelv-data/num.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/cage.hpp"

namespace kelvview::procgen::body {

using mesh::Vertex;

// Weld grid (m): points with equal GridKeys are one point.
inline constexpr float WELD = 1e-3f;
// Points closer than this (m) are merged at the end of the body build.
inline constexpr float MERGE = 5e-4f;
// How far (as a 2D perp product, m^2) a point may lie outside an ear and
// still block it: the noise of f32 perp products on a metre-long edge.
inline constexpr float EAR_EPS = 1e-7f;
// The tag of generated rubber round glass and lenses.
inline constexpr Rgb RUBBER_RGB = {2, 2, 2};

// A point on the WELD grid: each coordinate / WELD rounded to the nearest
// integer (halves away from zero), saturating at the i32 limits, NaN 0.
struct GridKey {
  int32_t x = 0, y = 0, z = 0;
  auto operator<=>(const GridKey&) const = default;
};
int32_t grid_coord(float c);
GridKey grid_key(const Vec3& p);

// floor(c / size) as a saturating i32 (NaN 0): a search-grid cell index.
int32_t floor_cell(float c, float size);

// ---- float rules -------------------------------------------------------------

// The smaller / larger of two floats; when one is NaN the other is answered.
inline float min_num(float a, float b) {
  return std::fmin(a, b);
}
inline float max_num(float a, float b) {
  return std::fmax(a, b);
}

// IEEE 754 total order of two floats.
inline bool total_less(float a, float b) {
  int32_t ia, ib;
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  // Negative values order backwards in their bit pattern: flip their magnitude.
  ia ^= int32_t(uint32_t(ia >> 31) >> 1);
  ib ^= int32_t(uint32_t(ib >> 31) >> 1);
  return ia < ib;
}

// Sorts stably by a float key under the total order.
template <class T, class Key>
void sort_total(std::vector<T>& items, Key&& key);

// ---- vectors ------------------------------------------------------------------

inline Vec3 add(const Vec3& a, const Vec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vec3 sub(const Vec3& a, const Vec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec3 scale(const Vec3& a, float s) {
  return {a[0] * s, a[1] * s, a[2] * s};
}
inline float dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline float length(const Vec3& a) {
  return std::sqrt(dot(a, a));
}
// Newell's sum of a closed loop: the sum of cross(p[i], p[i + 1]), twice the
// loop's vector area (not normalised).
inline Vec3 newell(std::span<const Vec3> pts) {
  Vec3 s{0, 0, 0};
  for (size_t i = 0; i < pts.size(); ++i) s = add(s, cross(pts[i], pts[(i + 1) % pts.size()]));
  return s;
}
// a / |a|, or none when |a| is zero, infinite or NaN.
std::optional<Vec3> unit(const Vec3& a);
// a / |a|, or the zero vector when |a| is zero, infinite or NaN.
Vec3 unit_or_zero(const Vec3& a);

// ---- primitives -----------------------------------------------------------------

using Tri = std::array<uint32_t, 3>;

// Ear clipping of a simple 2D outline (expected counter-clockwise): n - 2
// triangles of indexes into the outline for n >= 3 points, none for fewer;
// each is (previous, clipped, next) at the moment of its clip. The corner with
// the best ear score (the signed sine of its triangle's smallest angle, 0 when
// at most 1e-6 or blocked by another point within EAR_EPS) is clipped first,
// the later corner winning ties; with no ear left the corner turning most to
// the left is clipped whatever its shape, so the clipping never stops early.
std::vector<Tri> triangulate(std::span<const Vec2> outline);

// Appends A, B, C (or A, C, B when the vertex normals face against the
// positions' winding) unless the triangle's area is under 1e-7 m^2.
void push_tri(std::vector<Vertex>& out, const Vertex& a, const Vertex& b, const Vertex& c);

// Exact position (bit pattern) -> merged position.
struct BitsHash {
  size_t operator()(const std::array<uint32_t, 3>& b) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t v : b) {
      h ^= v;
      h *= 1099511628211ull;
    }
    return size_t(h ^ (h >> 29));
  }
};
using MergeMap = std::unordered_map<std::array<uint32_t, 3>, Vec3, BitsHash>;
std::array<uint32_t, 3> position_bits(const Vec3& p);

// A triangle's positions, or whole vertices, at their merged positions. A
// position missing from the map is a broken invariant that stops the program.
std::array<Vec3, 3> merge_tri_positions(const MergeMap& map, const std::array<Vec3, 3>& tri);
std::array<Vertex, 3> merge_tri_vertices(const MergeMap& map, const std::array<Vertex, 3>& tri);

// Snaps every corner of a triangle list to the first earlier point within
// MERGE, takes back snaps that turn a triangle over, against its normals or
// under 1e-7 m^2, and drops the triangles that collapse. A list with one
// entry per triangle, when given, keeps the entries of the kept triangles.
void merge_close(std::vector<Vertex>& triangles, std::vector<uint32_t>* per_triangle = nullptr);

// ---- templates ------------------------------------------------------------------

template <class T, class Key>
void sort_total(std::vector<T>& items, Key&& key) {
  std::stable_sort(items.begin(), items.end(),
                   [&](const T& a, const T& b) { return total_less(key(a), key(b)); });
}

}  // namespace kelvview::procgen::body
