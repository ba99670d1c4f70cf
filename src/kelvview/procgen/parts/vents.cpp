/*
 * Stands vent geometry (slats, honeycomb walls or louvre plates) on the cage faces that carry a
 * vent's tag. Those faces are grouped into islands by shared corners, and each island gets a flat
 * (u, v) frame in which its pattern is laid out. Points of the pattern are then ray cast back onto
 * the faces, giving feet: surface points with their normals. Slats and honeycomb walls go through
 * bar, which thins the feet and emits segments, while louvres fill their own grids. A false return
 * from a pattern makes build drop that whole vent.
 */
#include "kelvview/procgen/parts/vents.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <variant>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/parts/lamps.hpp"

namespace kelvview::procgen::vents {

// The flat point need not lie on the pane: the cast moves it along dir_ onto the real faces, so a
// curved pane is followed. The normal is that of the face hit, so it stays constant across one
// face, which merge_runs relies on to collapse runs.
std::optional<std::pair<Vec3, Vec3>> SurfaceProbe::operator()(float u, float v) const {
  Vec3 p;
  for (size_t k = 0; k < 3; ++k) p[k] = (base_[k] + u * u_[k]) + v * v_[k];
  const auto hit = lamps::raycast_faces(faces_, p, dir_);
  if (!hit) return std::nullopt;
  return std::pair{hit->point, hit->normal};
}

namespace {

using body::add;
using body::cross;
using body::dot;
using body::scale;
using body::sub;

// All geometry above this call is in the cage frame; z is negated here, once, for position and
// normal alike. Code that negates z earlier would mirror its part of the vent.
Vertex vertex(const Vec3& p, const Vec3& n, const Vec4& colour) {
  Vertex v;
  v.pos = {p[0], p[1], -p[2]};
  v.normal = {n[0], n[1], -n[2]};
  v.color = colour;
  v.env = 0.0f;
  v.layer = -1.0f;
  return v;
}

void tri(std::vector<Vertex>& out, const Vec3& a, const Vec3& na, const Vec3& b, const Vec3& nb,
         const Vec3& c, const Vec3& nc, const Vec4& colour) {
  body::push_tri(out, vertex(a, na, colour), vertex(b, nb, colour), vertex(c, nc, colour));
}

// u and v are metres from the island's centroid along its frame axes. The ray follows frame.cast,
// which slats may have turned away from the normal.
std::optional<Foot> cast_foot(const Island& island, float u, float v) {
  const VentFrame& f = island.frame;
  return surface_probe(island.faces, f.centroid, f.u, f.v, f.cast)(u, v);
}

// Rounds metres to whole millimetres so that nearly equal corners get the same key: 0.0116 and
// 0.0124 both give 12, while 0.0126 gives 13.
int32_t corner_coord(float c) {
  return kelv_data::num::sat_cast<int32_t>(std::round(double(c) * 1000.0));
}

// Mixes in one whole coordinate at a time by xor and multiply, so the order of x, y and z matters.
// The cast to uint32_t stops a negative coordinate from sign-extending over the upper half of the
// hash.
struct KeyHash {
  size_t operator()(const std::array<int32_t, 3>& k) const {
    uint64_t h = 1469598103934665603ull;
    for (const int32_t c : k) h = (h ^ uint32_t(c)) * 1099511628211ull;
    return size_t(h);
  }
};

// Works out the island's flat frame: an area-weighted mean normal, two axes in the plane, the mean
// of the corners as origin, and the (u, v) extent. A corner shared by several faces counts once
// for each of them in that mean.
VentFrame frame_of(std::span<const CagePoly* const> faces) {
  VentFrame f;
  Vec3 sum{0, 0, 0};
  for (const CagePoly* p : faces) {
    // A face whose normal cannot be scaled to unit length has no say in the mean normal, but its
    // corners still count for the centroid and bounds.
    const auto n = body::unit(p->normal);
    if (!n) continue;
    float area = 0;
    for (size_t k = 1; k + 1 < p->points.size(); ++k)
      area += body::length(
                  cross(sub(p->points[k], p->points[0]), sub(p->points[k + 1], p->points[0]))) /
              2.0f;
    sum = add(sum, scale(*n, area));
  }
  // With no usable normal, or with normals that cancel out, the island is taken to face straight
  // up.
  const Vec3 n = body::unit(sum).value_or(Vec3{0, 1, 0});
  const Vec3 x = {1, 0, 0};
  Vec3 u;
  // u is the x axis flattened into the plane, so on most panes it runs across the car. This fails
  // when the normal itself lies along x, as on a side pane.
  if (const auto flat = body::unit(sub(x, scale(n, dot(n, x) / dot(n, n))))) {
    u = *flat;
  } else {
    // Builds a perpendicular axis without a square root. Taking s from the sign of n[2] keeps n[2]
    // + s at least 1 in size, so the division is sound. For n = (1, 0, 0), s is 1 and a is -1,
    // which gives u = (0, 1, 0).
    const float s = std::signbit(n[2]) ? -1.0f : 1.0f;
    const float a = -1.0f / (n[2] + s);
    u = {n[0] * n[1] * a, s + n[1] * n[1] * a, -n[1]};
  }
  f.normal = n;
  f.u = u;
  f.v = cross(n, u);
  f.cast = n;
  Vec3 c{0, 0, 0};
  size_t count = 0;
  for (const CagePoly* p : faces)
    for (const Vec3& q : p->points) {
      c = add(c, q);
      ++count;
    }
  f.centroid = scale(c, 1.0f / float(count));
  constexpr float big = std::numeric_limits<float>::max();
  // Order is umin, vmin, umax, vmax, relative to the centroid. Starting from inverted extremes
  // lets the first corner set all four.
  f.bounds = {big, big, -big, -big};
  for (const CagePoly* p : faces)
    for (const Vec3& q : p->points) {
      const Vec3 d = sub(q, f.centroid);
      const float pu = dot(d, f.u), pv = dot(d, f.v);
      f.bounds[0] = std::min(f.bounds[0], pu);
      f.bounds[1] = std::min(f.bounds[1], pv);
      f.bounds[2] = std::max(f.bounds[2], pu);
      f.bounds[3] = std::max(f.bounds[3], pv);
    }
  return f;
}

// One station along a bar: the feet of its two long sides. It stays invalid when the station has
// no feet, and such stations become gaps.
struct Sample {
  bool valid = false;
  Foot a, b;
};

// Distance from p to the line through o. dir must be unit length; a zero dir, as unit_or_zero may
// give, turns this into the plain distance to o.
float line_distance(const Vec3& p, const Vec3& o, const Vec3& dir) {
  const Vec3 d = sub(p, o);
  return body::length(sub(d, scale(dir, dot(d, dir))));
}

// The kept samples of a bar: straight runs collapsed to their ends.
std::vector<size_t> merge_runs(const std::vector<Sample>& s) {
  // Holds indices into s. Invalid samples are kept too, so bar sees the gap between their
  // neighbours.
  std::vector<size_t> kept;
  const size_t count = s.size();
  size_t m = 0;
  while (m < count) {
    kept.push_back(m);
    size_t next = m + 1;
    if (s[m].valid && m + 2 < count) {
      size_t j = m + 1;
      // Tries to stretch the run from m to j + 1, one sample at a time. With five samples on a
      // flat face, j goes 1, 2, 3 and the run ends at 4, so only 0 and 4 are kept. next is at
      // least m + 1 on each way out, so the outer loop moves on.
      for (;;) {
        if (!s[j + 1].valid) {
          next = j;
          break;
        }
        // The chord changes with each new end sample, so the samples in between are all tested
        // again; otherwise a slow bend could creep past MERGE_TOL.
        const Vec3 da = body::unit_or_zero(sub(s[j + 1].a.first, s[m].a.first));
        const Vec3 db = body::unit_or_zero(sub(s[j + 1].b.first, s[m].b.first));
        bool fail = false;
        for (size_t r = m; r <= j + 1 && !fail; ++r) {
          // The comparison is written negated so that a NaN normal also ends the run.
          fail = !s[r].valid || !(body::length(sub(s[r].a.second, s[m].a.second)) < 1e-4f) ||
                 !(body::length(sub(s[r].b.second, s[m].b.second)) < 1e-4f) ||
                 line_distance(s[r].a.first, s[m].a.first, da) > MERGE_TOL ||
                 line_distance(s[r].b.first, s[m].b.first, db) > MERGE_TOL;
        }
        if (fail) {
          next = j;
          break;
        }
        if (j + 2 == count) {
          next = count - 1;
          break;
        }
        ++j;
      }
    }
    m = next;
  }
  return kept;
}

// Emits the top and both long sides of one stretch of bar; the ends and the underside get no
// triangles. h is the height above the floor and g the lean in radians.
void segment(std::vector<Vertex>& out, const Sample& r0, const Sample& r1, float h, float g) {
  const std::array<const Sample*, 2> s = {&r0, &r1};
  // Per sample: top corners and their normals, side normals of both feet.
  std::array<std::array<Vec3, 2>, 2> top, top_n, side_n;
  const bool tilted = g != 0 || std::isnan(g);
  const float sg = std::sin(g), cg = std::cos(g);
  for (size_t i = 0; i < 2; ++i) {
    const Foot& f1 = s[i]->a;
    const Foot& f2 = s[i]->b;
    if (!tilted) {
      top[i] = {add(f1.first, scale(f1.second, h)), add(f2.first, scale(f2.second, h))};
      top_n[i] = {f1.second, f2.second};
    } else {
      const Vec3 n = body::unit(add(f1.second, f2.second)).value_or(f1.second);
      const Vec3 sv = body::unit_or_zero(sub(f1.first, f2.first));
      // Flips the across direction so that it never points up, which makes a positive tilt lean
      // the bar downhill whichever side foot a is on.
      const float sigma = sv[1] > 0 ? -1.0f : 1.0f;
      const Vec3 sd = scale(sv, sigma);
      const Vec3 w = add(scale(sd, sg), scale(n, cg));
      // Lengthens the leaning side so that the top still stands h above the floor: with h = 0.01
      // and a lean of 60 degrees, cos is 0.5 and the side is 0.02 long.
      const float hh = h / cg;
      top[i] = {add(f1.first, scale(w, hh)), add(f2.first, scale(w, hh))};
      top_n[i] = {w, w};
      // Perpendicular to w, because the two sin times cos terms cancel, so the shading matches the
      // leaning side.
      const Vec3 sn = sub(scale(sv, cg), scale(n, sg * sigma));
      side_n[i] = {sn, scale(sn, -1.0f)};
    }
  }
  tri(out, top[0][0], top_n[0][0], top[0][1], top_n[0][1], top[1][1], top_n[1][1], BAR);
  tri(out, top[0][0], top_n[0][0], top[1][1], top_n[1][1], top[1][0], top_n[1][0], BAR);
  for (size_t a = 0; a < 2; ++a) {
    const size_t b = 1 - a;
    const auto foot = [&](size_t i, size_t k) { return k == 0 ? s[i]->a.first : s[i]->b.first; };
    std::array<Vec3, 2> n;
    if (!tilted) {
      // Sums the across vectors of both stations, so an upright side has one normal along its
      // length. Swapping a and b reverses it for the other side.
      const Vec3 d =
          body::unit_or_zero(add(sub(foot(0, a), foot(0, b)), sub(foot(1, a), foot(1, b))));
      n = {d, d};
    } else {
      n = {side_n[0][a], side_n[1][a]};
    }
    tri(out, foot(0, a), n[0], foot(1, a), n[1], top[1][a], n[1], BAR);
    tri(out, foot(0, a), n[0], top[1][a], n[1], top[0][a], n[0], BAR);
  }
}

// The island is taken by value because a level slat changes its cast direction, and that must not
// reach the caller's copy. A pitch that is zero, negative or NaN builds nothing yet counts as
// success.
bool slats(std::vector<Vertex>& out, Island island, const bodyfile::Slats& s, float depth) {
  if (!(s.pitch > 0)) return true;
  const VentFrame& f0 = island.frame;
  // Level slats are cast horizontally, along the normal with its height removed. A pane facing
  // straight up or down has no such direction and keeps its normal.
  if (s.level)
    if (const auto c = body::unit({f0.normal[0], 0, f0.normal[2]})) island.frame.cast = *c;
  const VentFrame& f = island.frame;
  const auto [umin, vmin, umax, vmax] = f.bounds;
  const float g = s.tilt * 0.017453292f, hs = depth * SLAT_HEIGHT;
  // How far a leaning slat's top moves downhill in the plane: at 45 degrees it equals the height.
  // The range below is shortened by this at its downhill end, so the last slat does not lean out
  // of the pane.
  const float t = std::tan(g) * hs;
  float vlo = vmin, vhi = vmax;
  if (f.v[1] < 0)
    vhi = vmax - t;
  else
    vlo = vmin + t;
  // Counted in double before any casting, so a tiny pitch is refused up front.
  const double slats = (double(vhi) - double(vlo)) / double(s.pitch) + 1;
  if (!(slats + double(s.blades) <= MAX_COUNT) && vhi >= vlo) return false;
  // The leftover is split between both ends to centre the slats: a span of 1.0 with pitch 0.3
  // leaves 0.1, so they sit at 0.05, 0.35, 0.65 and 0.95.
  float rest = std::fmod(vhi - vlo, s.pitch);
  if (rest < 0) rest += std::fabs(s.pitch);
  bool ok = true;
  for (float v = vlo + rest / 2; v <= vhi && ok; v += s.pitch)
    ok = bar(out, island, {umin, v}, {umax, v}, s.width, hs, g);
  // Blades cross the slats upright and divide the width evenly: three blades sit at 1/4, 1/2 and
  // 3/4. They use the full v range, not the shortened one.
  for (uint64_t i = 1; i <= s.blades && ok; ++i) {
    const float u = umin + float(i) * (umax - umin) / float(s.blades + 1);
    ok = bar(out, island, {u, vmin}, {u, vmax}, s.spine, depth * BLADE_HEIGHT, 0);
  }
  return ok;
}

bool honeycomb(std::vector<Vertex>& out, const Island& island, const bodyfile::Hex& h,
               float depth) {
  const float r = h.radius;
  if (!(r > 0)) return true;
  const auto [umin, vmin, umax, vmax] = island.frame.bounds;
  // Spacing of flat-topped hexagons with corner radius r: columns 1.5 r apart, cells in a column
  // sqrt(3) r apart.
  const float su = 1.5f * r, sv = 1.7320508f * r;
  using kelv_data::num::sat_cast;
  // One extra column and row on each side supplies the walls that border cells leave to their
  // neighbours.
  const int32_t l0 = sat_cast<int32_t>(std::floor(umin / su)) - 1;
  const int32_t l1 = sat_cast<int32_t>(std::ceil(umax / su)) + 1;
  const int32_t m0 = sat_cast<int32_t>(std::floor(vmin / sv)) - 1;
  const int32_t m1 = sat_cast<int32_t>(std::ceil(vmax / sv)) + 1;
  const double cells =
      std::max(double(l1) - double(l0) + 1, 0.0) * std::max(double(m1) - double(m0) + 1, 0.0);
  if (!(cells * 3 + double(h.blades) <= MAX_COUNT)) return false;
  bool ok = true;
  for (int32_t l = l0; l <= l1 && ok; ++l)
    for (int32_t m = m0; m <= m1 && ok; ++m) {
      // Odd columns sit half a cell higher. l & 1 is 1 for negative odd columns as well, where l %
      // 2 would give -1 and shift them the other way.
      const Vec2 c = {float(l) * su, (float(m) + 0.5f * float(l & 1)) * sv};
      // Draws three of the six sides, from 0 to 180 degrees. The opposite three belong to
      // neighbouring cells, so no wall is built twice.
      for (int32_t k = 0; k < 3 && ok; ++k) {
        const float a = float(k) * 1.0471976f, b = float(k + 1) * 1.0471976f;
        ok = bar(out, island, {c[0] + r * std::cos(a), c[1] + r * std::sin(a)},
                 {c[0] + r * std::cos(b), c[1] + r * std::sin(b)}, h.wall, depth * HEX_HEIGHT, 0);
      }
    }
  for (uint64_t i = 1; i <= h.blades && ok; ++i) {
    const float u = umin + float(i) * (umax - umin) / float(h.blades + 1);
    ok = bar(out, island, {u, vmin}, {u, vmax}, BLADE_WIDTH, depth * BLADE_HEIGHT, 0);
  }
  return ok;
}

// A louvre plate's grid point: lifted position and the floor normal under it.
struct GridPoint {
  Vec3 p{}, n{};
};
using Row = std::optional<std::vector<GridPoint>>;

// Builds lv.count plates from the uphill end to the downhill end. Each rises from lo at its upper
// edge to hi at its lower edge, like overlapping shingles.
bool louvres(std::vector<Vertex>& out, const Island& island, const bodyfile::Louvres& lv,
             float depth) {
  if (lv.count == 0) return true;
  const VentFrame& f = island.frame;
  const auto [umin, vmin, umax, vmax] = f.bounds;
  const float hi = depth * LOUVRE_HIGH, lo = depth * lv.low;
  Vec3 dn;
  float va, vb;
  // Picks the in-plane direction that runs downhill, with va as the upper end and vb as the lower,
  // so the steps face down whatever the sign of the frame's v axis.
  if (f.v[1] < 0) {
    dn = f.v;
    va = vmin;
    vb = vmax;
  } else {
    dn = scale(f.v, -1.0f);
    va = vmax;
    vb = vmin;
  }
  const float len = std::fabs(vb - va);
  // The end margin as a fraction of the length, since s runs from 0 at va to 1 at vb. The floor on
  // len avoids dividing by zero.
  const float e = LOUVRE_EDGE / std::max(len, 1e-4f);
  const float count = float(lv.count);
  const float colsf = std::max(1.0f, std::ceil(std::fabs(umax - umin) / LOUVRE_STEP));
  const float rowsf = std::max(1.0f, std::ceil((len / count) / LOUVRE_STEP));
  if (!((double(colsf) + 1) * (double(rowsf) + 1) * double(lv.count) <= MAX_COUNT)) return false;
  const auto cols = uint32_t(colsf), rows = uint32_t(rowsf);
  const auto v_at = [&](float s) { return va + s * (vb - va); };
  const auto hits = [&](float u, float v) { return cast_foot(island, u, v).has_value(); };
  const auto stretch = [&](float v) { return sample_path(hits, umin, umax, v); };
  const Vec3 neg_d = scale(dn, -1.0f);
  for (uint64_t i = 0; i < lv.count; ++i) {
    // Plates share the length between the margins equally, and one plate's s1 is the next one's
    // s0, so neighbours meet without a gap.
    const float s0 = e + float(i) * (1 - 2 * e) / count;
    const float s1 = e + float(i + 1) * (1 - 2 * e) / count;
    std::vector<Row> grid(rows + 1);
    std::vector<float> height(rows + 1);
    for (uint32_t j = 0; j <= rows; ++j) {
      const float fr = float(j) / float(rows);
      const float v = v_at(s0 + (s1 - s0) * fr);
      height[j] = lo + (hi - lo) * fr;
      // Each row spans its own stretch of the pane, so the plate follows a slanted or tapering
      // outline. A row with no stretch, or with a single missed foot, stays empty, and whatever
      // needs it is skipped.
      const auto st = stretch(v);
      if (!st) continue;
      std::vector<GridPoint> row;
      row.reserve(cols + 1);
      bool ok = true;
      for (uint32_t k = 0; k <= cols && ok; ++k) {
        const float u = (*st)[0] + ((*st)[1] - (*st)[0]) * float(k) / float(cols);
        const auto foot = cast_foot(island, u, v);
        if (!foot) {
          ok = false;
          break;
        }
        row.push_back({add(foot->first, scale(foot->second, height[j])), foot->second});
      }
      if (ok) grid[j] = std::move(row);
    }
    // Must only be called for a row that is present; the callers test grid[j] first.
    const auto pt = [&](uint32_t j, uint32_t k) { return (*grid[j])[k]; };
    // Surface cells, shaded smooth.
    const auto corner = [&](uint32_t j, uint32_t k) -> std::optional<std::pair<Vec3, Vec3>> {
      // The normal comes from the neighbouring points on both sides, clamped at the edges. A cell
      // therefore needs the rows around it as well: if row 5 is empty, cell rows 3 to 6 are left
      // out.
      const uint32_t jp = j > 0 ? j - 1 : 0, jn = std::min(j + 1, rows);
      if (!grid[j] || !grid[jp] || !grid[jn]) return std::nullopt;
      const Vec3 along = sub(pt(j, std::min(k + 1, cols)).p, pt(j, k > 0 ? k - 1 : 0).p);
      const Vec3 down = sub(pt(jn, k).p, pt(jp, k).p);
      const GridPoint g = pt(j, k);
      Vec3 n = body::unit(cross(along, down)).value_or(g.n);
      // The cross product points into the floor when downhill runs against the frame's v, so it is
      // turned to the floor normal's side.
      if (dot(n, g.n) < 0) n = scale(n, -1.0f);
      return std::pair{g.p, n};
    };
    for (uint32_t j = 0; j < rows; ++j)
      for (uint32_t k = 0; k < cols; ++k) {
        const auto c0 = corner(j, k), c1 = corner(j, k + 1), c2 = corner(j + 1, k + 1),
                   c3 = corner(j + 1, k);
        if (!c0 || !c1 || !c2 || !c3) continue;
        tri(out, c0->first, c0->second, c1->first, c1->second, c2->first, c2->second, LOUVRE);
        tri(out, c0->first, c0->second, c2->first, c2->second, c3->first, c3->second, LOUVRE);
      }
    // Side walls down to the floor.
    for (uint32_t j = 0; j < rows; ++j) {
      if (!grid[j] || !grid[j + 1]) continue;
      // Pairs each outer column with its inner neighbour; the step from inner to outer gives the
      // wall's outward normal. cols is at least 1, so cols - 1 cannot wrap.
      for (const auto& [d, b] : {std::pair<uint32_t, uint32_t>{0, std::min(1u, cols)},
                                 std::pair<uint32_t, uint32_t>{cols, cols - 1}}) {
        const GridPoint p0 = pt(j, d), p1 = pt(j + 1, d);
        // Taking the lift off again recovers the floor point without another cast.
        const Vec3 f0 = sub(p0.p, scale(p0.n, height[j]));
        const Vec3 f1 = sub(p1.p, scale(p1.n, height[j + 1]));
        const Vec3 n = body::unit_or_zero(sub(pt(j, d).p, pt(j, b).p));
        tri(out, p0.p, n, p1.p, n, f1, n, LOUVRE);
        tri(out, p0.p, n, f1, n, f0, n, LOUVRE);
      }
    }
    const auto edge_face = [&](uint32_t j, float drop, const Vec3& n) {
      if (!grid[j]) return;
      for (uint32_t k = 0; k < cols; ++k) {
        const GridPoint e0 = pt(j, k), e1 = pt(j, k + 1);
        const Vec3 e0d = sub(e0.p, scale(e0.n, drop)), e1d = sub(e1.p, scale(e1.n, drop));
        tri(out, e0.p, n, e1.p, n, e1d, n, LOUVRE);
        tri(out, e0.p, n, e1d, n, e0d, n, LOUVRE);
      }
    };
    // A lower edge drops only to the height where the next plate starts: with hi 0.03 and lo 0.01
    // that is 0.02. The last plate has none below it and drops all the way to the floor.
    edge_face(rows, i + 1 == lv.count ? hi : hi - lo, dn);
    if (i == 0) edge_face(0, lo, neg_d);
    // Ribs tying the plate to the lower edge face of the plate above.
    for (uint64_t r = 1; r <= lv.ribs; ++r) {
      const float vt = v_at(s0), vr = v_at(s0 + RIB_LEN * (s1 - s0));
      const auto st = stretch(vt), sr = stretch(vr);
      if (!st || !sr) continue;
      const float fr = float(r) / float(lv.ribs + 1);
      const float spt = (*st)[1] - (*st)[0], spr = (*sr)[1] - (*sr)[0];
      const float half = lv.width / 2;
      // Works out to the rib's centre minus or plus half its width in metres, so the rib keeps its
      // width where the two stretches differ in length.
      const float ult = (fr - half / std::max(spt, 1e-4f)) * spt + (*st)[0];
      const float urt = (fr + half / std::max(spt, 1e-4f)) * spt + (*st)[0];
      const float ulr = (fr - half / std::max(spr, 1e-4f)) * spr + (*sr)[0];
      const float urr = (fr + half / std::max(spr, 1e-4f)) * spr + (*sr)[0];
      const auto a = cast_foot(island, ult, vt);
      if (!a) continue;
      const auto c = cast_foot(island, ulr, vr);
      if (!c) continue;
      const auto b = cast_foot(island, urt, vt);
      if (!b) continue;
      const auto g = cast_foot(island, urr, vr);
      if (!g) continue;
      // The plate's own height at that distance down its slope, so the rib's far end meets the
      // plate surface.
      const float hr = lo + RIB_LEN * (hi - lo);
      const auto lift = [](const Foot& ft, float h) { return add(ft.first, scale(ft.second, h)); };
      const Vec3 ahi = lift(*a, hi), alo = lift(*a, lo), bhi = lift(*b, hi), blo = lift(*b, lo);
      const Vec3 cp = lift(*c, hr), gp = lift(*g, hr);
      const Vec3 t = body::unit_or_zero(sub(bhi, ahi));
      const Vec3 nt = scale(t, -1.0f);
      // Each side is one triangle: full height at the plate's upper edge, tapering to a point on
      // the slope.
      tri(out, ahi, nt, alo, nt, cp, nt, LOUVRE);
      tri(out, bhi, t, blo, t, gp, t, LOUVRE);
      Vec3 q = body::unit_or_zero(cross(t, sub(gp, bhi)));
      if (!(dot(q, dn) > 0)) q = scale(q, -1.0f);
      tri(out, ahi, q, bhi, q, gp, q, LOUVRE);
      tri(out, ahi, q, gp, q, cp, q, LOUVRE);
    }
  }
  return true;
}

}  // namespace

// Splits the tagged faces into groups connected through shared corners, using union-find. The
// islands hold pointers into cage, so cage must outlive them and stay unmoved.
std::vector<Island> islands(std::span<const CagePoly> cage, const Rgb& tag) {
  std::vector<const CagePoly*> floor;
  for (const CagePoly& f : cage)
    if (f.tag == tag) floor.push_back(&f);
  std::vector<size_t> parent(floor.size());
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
  const auto find = [&](size_t x) {
    while (parent[x] != x) {
      // Halves the path while walking it, which keeps later lookups short.
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  };
  std::unordered_map<std::array<int32_t, 3>, size_t, KeyHash> seen;
  for (size_t i = 0; i < floor.size(); ++i)
    for (const Vec3& p : floor[i]->points) {
      const std::array<int32_t, 3> key = {corner_coord(p[0]), corner_coord(p[1]),
                                          corner_coord(p[2])};
      // Remembers only the first face at each corner. Joining every later face to that one is
      // enough to connect them all.
      const auto [it, fresh] = seen.try_emplace(key, i);
      if (!fresh) parent[find(i)] = find(it->second);
    }
  // Groups in the order of their first face.
  std::vector<Island> out;
  std::unordered_map<size_t, size_t> group_of_root;
  for (size_t i = 0; i < floor.size(); ++i) {
    const size_t root = find(i);
    // Numbering groups as their first face turns up keeps the output order independent of hash
    // order.
    const auto [it, fresh] = group_of_root.try_emplace(root, out.size());
    if (fresh) out.emplace_back();
    out[it->second].faces.push_back(floor[i]);
  }
  for (Island& island : out) island.frame = frame_of(island.faces);
  return out;
}

// Lays one bar from a to b, given in the island's plane. Returns false only when bar_feet gives no
// list at all; single stations that miss just leave gaps.
bool bar(std::vector<Vertex>& out, const Island& island, const Vec2& a, const Vec2& b, float w,
         float h, float g) {
  const auto feet = bar_feet(a, b, w, [&](float u, float v) { return cast_foot(island, u, v); });
  if (!feet) return false;
  std::vector<Sample> samples(feet->size());
  for (size_t i = 0; i < feet->size(); ++i)
    if (const auto& f = (*feet)[i]) samples[i] = {true, f->first, f->second};
  const std::vector<size_t> kept = merge_runs(samples);
  for (size_t k = 0; k + 1 < kept.size(); ++k) {
    const Sample& s0 = samples[kept[k]];
    const Sample& s1 = samples[kept[k + 1]];
    // Neighbours in kept never span an invalid sample, because merge_runs stops a run before one,
    // so a segment cannot bridge a hole.
    if (s0.valid && s1.valid) segment(out, s0, s1, h, g);
  }
  return true;
}

// vents and flags run in parallel; entries past the shorter list are ignored, and only a flag of
// exactly 1 builds.
Built build(std::span<const CagePoly> cage, std::span<const bodyfile::Vent> vents,
            std::span<const uint8_t> flags) {
  Built built;
  const size_t n = std::min(vents.size(), flags.size());
  for (size_t i = 0; i < n; ++i) {
    if (flags[i] != 1) continue;
    const bodyfile::Vent& vent = vents[i];
    if (std::holds_alternative<bodyfile::Plain>(vent.kind)) continue;
    const float depth = vent.pane.inset;
    // Triangles are gathered per vent and added only once all its islands succeed, so a vent
    // refused halfway leaves nothing behind and counts once in left_out.
    std::vector<Vertex> made;
    bool ok = true;
    for (const Island& island : islands(cage, vent.pane.tag)) {
      if (const auto* s = std::get_if<bodyfile::Slats>(&vent.kind))
        ok = slats(made, island, *s, depth);
      else if (const auto* h = std::get_if<bodyfile::Hex>(&vent.kind))
        ok = honeycomb(made, island, *h, depth);
      else if (const auto* l = std::get_if<bodyfile::Louvres>(&vent.kind))
        ok = louvres(made, island, *l, depth);
      if (!ok) break;
    }
    if (!ok) {
      ++built.left_out;
      continue;
    }
    built.vertices.insert(built.vertices.end(), made.begin(), made.end());
  }
  return built;
}

}  // namespace kelvview::procgen::vents
