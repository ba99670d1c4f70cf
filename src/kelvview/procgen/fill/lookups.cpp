// The world fill's lookups: cell keys, the light and ground height from the
// world's vertices, the skirt's height and the ground light.
#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "kelvview/procgen/fill/builder.hpp"

namespace kelvview::procgen::fill {

namespace {

// Converting an out-of-range float to int is undefined, so the limits are tested first. INT32_MAX
// has no exact float, hence the comparison with 2147483648.
int32_t saturate_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0f) return INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return int32_t(v);
}

// The inner casts to uint32_t stop a negative cz from spreading its sign into the upper half: (-1,
// 2) packs to 0xFFFFFFFF00000002.
uint64_t pack(int32_t cx, int32_t cz) {
  return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cz);
}

// a < b in the floats' total order (nan above infinity).
bool less_total(float a, float b) {
  // Unlike the plain operator, this lets a real distance replace a nan that was taken first.
  return std::strong_order(a, b) < 0;
}

float dot(const P3& a, const P3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Cell (cx + dx, cz + dz) with the i32 wrapping of the key's two halves.
uint64_t neighbour(uint64_t key, int32_t dx, int32_t dz) {
  const int32_t cx = int32_t(uint32_t(key >> 32)), cz = int32_t(uint32_t(key));
  // Added as unsigned because signed overflow is undefined; a saturated cell at the limit wraps
  // instead.
  return pack(int32_t(uint32_t(cx) + uint32_t(dx)), int32_t(uint32_t(cz) + uint32_t(dz)));
}

}  // namespace

uint64_t cell_key(float x, float z, float size) {
  // floor rather than truncation keeps cells equal in width across zero: x = -0.5 with size 4
  // falls in cell -1, not 0.
  return pack(saturate_i32(std::floor(x / size)), saturate_i32(std::floor(z / size)));
}

// Files world vertices by xz cell, with a corner shared by several triangles appearing once for
// each. The world itself is kept as well, for ground_y's last resort.
WorldSamples WorldSamples::build(std::span<const Vertex> world, const Light& light) {
  WorldSamples s;
  s.sun = light;
  s.world = world;
  for (const Vertex& v : world)
    s.cells[cell_key(v.pos[0], v.pos[2], CELL)].push_back({v.color, v.pos, v.normal});
  return s;
}

// Borrows the colour of the nearest world vertex within 12 metres whose normal agrees, so added
// scenery matches the light around it; failing that, it computes ambient plus sun. Three cells
// either way cover that reach only while CELL is at least 4.
Rgba WorldSamples::light(const P3& p, const P3& n) const {
  const uint64_t key = cell_key(p[0], p[2], CELL);
  const Sample* best = nullptr;
  float best_d = 0;
  for (int32_t dx = -3; dx <= 3; ++dx)
    for (int32_t dz = -3; dz <= 3; ++dz) {
      const auto it = cells.find(neighbour(key, dx, dz));
      if (it == cells.end()) continue;
      for (const Sample& s : it->second) {
        // For unit normals this means within 60 degrees, which keeps a wall from taking the colour
        // of the ground beside it.
        if (!(dot(s.normal, n) > 0.5f)) continue;
        const P3 d = {s.pos[0] - p[0], s.pos[1] - p[1], s.pos[2] - p[2]};
        const float d2 = dot(d, d);
        if (!(d2 <= 144.0f)) continue;
        if (!best || less_total(d2, best_d)) best = &s, best_d = d2;
      }
    }
  if (best) return best->colour;
  // Surfaces turned from the sun get ambient alone. With ambient 0.3, sun 0.8 and m = 0.5 a
  // channel is 0.7.
  const float m = std::max(0.0f, dot(n, sun.sun_dir));
  return {std::clamp(sun.ambient[0] + m * sun.sun[0], 0.0f, 1.0f),
          std::clamp(sun.ambient[1] + m * sun.sun[1], 0.0f, 1.0f),
          std::clamp(sun.ambient[2] + m * sun.sun[2], 0.0f, 1.0f), 1.0f};
}

// Takes the lowest vertex within 6 metres in plan, so that something overhead does not count as
// ground. Beyond that it asks the skirt, then the nearest vertex at any distance, and returns 0
// for an empty world.
float WorldSamples::ground_y(float x, float z) const {
  const uint64_t key = cell_key(x, z, CELL);
  constexpr float FAR = std::numeric_limits<float>::max();
  float y = FAR;
  for (int32_t dx = -2; dx <= 2; ++dx)
    for (int32_t dz = -2; dz <= 2; ++dz) {
      const auto it = cells.find(neighbour(key, dx, dz));
      if (it == cells.end()) continue;
      for (const Sample& s : it->second) {
        const float ex = s.pos[0] - x, ez = s.pos[2] - z;
        if (ex * ex + ez * ez <= 36.0f && s.pos[1] < y) y = s.pos[1];  // a nan y never wins
      }
    }
  // FAR still standing means that no vertex qualified.
  if (y < FAR) return y;
  if (skirt) return skirt->height(x, z);
  const Vertex* nearest = nullptr;
  float best = 0;
  for (const Vertex& v : world) {
    const float ex = v.pos[0] - x, ez = v.pos[2] - z, d2 = ex * ex + ez * ez;
    if (!nearest || less_total(d2, best)) nearest = &v, best = d2;
  }
  return nearest ? nearest->pos[1] : 0.0f;
}

// Eases from just under the nearest outline point down to the skirt's low edge, depending on the
// distance from that point.
float SkirtShape::height(float x, float z) const {
  if (points.empty()) return base;
  const P3* q = nullptr;
  float best = 0;
  for (const P3& p : points) {
    const float ex = p[0] - x, ez = p[2] - z, d2 = ex * ex + ez * ez;
    if (!q || less_total(d2, best)) q = &p, best = d2;
  }
  const float g = std::hypot((*q)[0] - x, (*q)[2] - z);
  // The width left between the outline point and the rim: radius 500 with the point 300 from the
  // centre leaves 200. It may be zero or negative, so the next line uses at least 1.
  const float f = radius - std::hypot((*q)[0] - centre[0], (*q)[2] - centre[2]);
  const float t = std::clamp(g / std::max(f, 1.0f), 0.0f, 1.0f);
  const float w = (3 - 2 * t) * t * t;
  const float low = std::isnan((*q)[1]) ? base : std::min(base, (*q)[1]);
  // w is a smoothstep, flat at both ends. Halfway, with an outline height of 10 and low at -10,
  // this gives -5 + 4.975 = -0.025.
  return low * w + ((*q)[1] - 0.05f) * (1 - w);
}

// Appends to what is already held, so it can be called for several meshes. Vertices left over
// after the last full triangle are ignored.
void GroundLight::add(std::span<const Vertex> v) {
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const P3 &a = v[i].pos, &b = v[i + 1].pos, &c = v[i + 2].pos;
    const P3 e1 = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const P3 e2 = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const P3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    const float len2 = dot(n, n);
    if (!(len2 >= 1e-12f)) continue;
    // The absolute value accepts faces pointing down as well as up, so winding does not matter.
    if (std::sqrt(len2) * 0.3f > std::fabs(n[1])) continue;  // steeper than ~72.5 degrees
    const auto rgb = [](const Vertex& x) { return Rgb3{x.color[0], x.color[1], x.color[2]}; };
    const uint32_t index = uint32_t(triangles.size());
    triangles.push_back({a, rgb(v[i]), b, rgb(v[i + 1]), c, rgb(v[i + 2])});
    // fmin / fmax pass over a nan coordinate.
    const float x0 = std::fmin(a[0], std::fmin(b[0], c[0])),
                x1 = std::fmax(a[0], std::fmax(b[0], c[0]));
    const float z0 = std::fmin(a[2], std::fmin(b[2], c[2])),
                z1 = std::fmax(a[2], std::fmax(b[2], c[2]));
    const int32_t cx0 = saturate_i32(std::floor(x0 / LIGHT_CELL)),
                  cx1 = saturate_i32(std::floor(x1 / LIGHT_CELL));
    const int32_t cz0 = saturate_i32(std::floor(z0 / LIGHT_CELL)),
                  cz1 = saturate_i32(std::floor(z1 / LIGHT_CELL));
    // Large triangles go to one list that at() searches on each call, instead of filling a great
    // many cells. The subtraction is 64-bit because saturated cells can lie further apart than an
    // int32_t holds.
    if (int64_t(cx1) - cx0 >= WIDE_CELLS || int64_t(cz1) - cz0 >= WIDE_CELLS) {
      wide.push_back(index);
      continue;
    }
    // 64-bit counters let the loop end even when the last cell is INT32_MAX.
    for (int64_t cx = cx0; cx <= cx1; ++cx)
      for (int64_t cz = cz0; cz <= cz1; ++cz)
        cells[pack(int32_t(cx), int32_t(cz))].push_back(index);
  }
}

// Interpolates the colour of the triangle over or under p whose surface is closest in height, so a
// point on a bridge takes the bridge's light and not that of the road below. Empty when none lies
// within LIGHT_REACH.
std::optional<Rgb3> GroundLight::at(const P3& p) const {
  const auto it = cells.find(cell_key(p[0], p[2], LIGHT_CELL));
  constexpr float E = -1e-4f;
  std::optional<Rgb3> out;
  float best = 0;
  const auto search = [&](std::span<const uint32_t> list) {
    for (const uint32_t i : list) {
      const Tri& t = triangles[i];
      const float d =
          (t.p1[0] - t.p0[0]) * (t.p2[2] - t.p0[2]) - (t.p1[2] - t.p0[2]) * (t.p2[0] - t.p0[0]);
      if (std::fabs(d) < 1e-9f) continue;
      const float b1 =
          ((t.p2[2] - t.p0[2]) * (p[0] - t.p0[0]) - (p[2] - t.p0[2]) * (t.p2[0] - t.p0[0])) / d;
      const float b2 =
          ((t.p1[0] - t.p0[0]) * (p[2] - t.p0[2]) - (p[0] - t.p0[0]) * (t.p1[2] - t.p0[2])) / d;
      // Barycentric weights in plan. Corners (0,0), (4,0), (0,4) and the point (1,1) give d = 16,
      // b1 = b2 = 0.25 and b0 = 0.5. The slightly negative limit E keeps points on a shared edge
      // from slipping between two triangles.
      const float b0 = 1 - b1 - b2;
      if (b2 < E || b1 < E || b0 < E) continue;
      const float h = b0 * t.p0[1] + b1 * t.p1[1] + b2 * t.p2[1];
      const float H = std::fabs(h - p[1]);
      if (!(H <= LIGHT_REACH) || (out && !(H < best))) continue;
      best = H;
      out = Rgb3{b0 * t.rgb0[0] + b1 * t.rgb1[0] + b2 * t.rgb2[0],
                 b0 * t.rgb0[1] + b1 * t.rgb1[1] + b2 * t.rgb2[1],
                 b0 * t.rgb0[2] + b1 * t.rgb1[2] + b2 * t.rgb2[2]};
    }
  };
  if (it != cells.end()) search(it->second);
  search(wide);
  return out;
}

}  // namespace kelvview::procgen::fill
