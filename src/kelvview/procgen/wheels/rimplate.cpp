/*
 * Turns one window pattern into triangles for the front of a wheel. window_plates collects every
 * cut as a PlateLoop, outer rim first, then hub hole, then the repeated windows, and hands their
 * points to tessellate_top, which fills them as one region. Everything stays in flat 2D until the
 * corner and ring lambdas add the dish depth and the normals. Outline points must reach both the
 * filled top and the walls unchanged, or gaps open between them, so edges are split along the dish
 * before tessellation and later steps leave outline edges alone.
 */
#include "kelvview/procgen/wheels/rimplate.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "kelvview/ui/vector/tessellator.hpp"

namespace kelvview::procgen::rimplate {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
using Tri = std::array<uint32_t, 3>;

float len(Vec2 a) {
  return std::hypot(a[0], a[1]);
}
Vec2 sub(Vec2 a, Vec2 b) {
  return {a[0] - b[0], a[1] - b[1]};
}
Vec2 lerp(Vec2 a, Vec2 b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t};
}
// A zero-length or non-finite vector becomes (0, 0) instead of dividing by zero, so opposite
// normals that cancel give no direction rather than NaN.
Vec2 unit2(Vec2 v) {
  const float l = len(v);
  return l > 0 && std::isfinite(l) ? Vec2{v[0] / l, v[1] / l} : Vec2{0, 0};
}

// Distance from p to the segment a b (squared length at least 1e-12).
float segment_distance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = sub(b, a);
  const float dd = std::max(d[0] * d[0] + d[1] * d[1], 1e-12f);
  const float t = std::clamp(((p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1]) / dd, 0.0f, 1.0f);
  return len(sub(p, {a[0] + t * d[0], a[1] + t * d[1]}));
}

// The smaller index goes in the high half, so both directions of an edge share one key: (5, 2) and
// (2, 5) both give 2 << 32 | 5. Neighbouring triangles find each other this way.
uint64_t edge_key(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

// Twice the signed area of a b c, positive when counter-clockwise: (0,0), (1,0), (0,1) gives 1.
// The inputs are widened to double before subtracting, because callers depend on the sign for thin
// triangles.
double orient(const Vec2& a, const Vec2& b, const Vec2& c) {
  return (double(b[0]) - a[0]) * (double(c[1]) - a[1]) -
         (double(b[1]) - a[1]) * (double(c[0]) - a[0]);
}

// c inside the circle through a, b, d (any orientation): > 0.
double in_circle(const Vec2& a, const Vec2& b, const Vec2& d, const Vec2& c) {
  const double ax = double(a[0]) - c[0], ay = double(a[1]) - c[1];
  const double bx = double(b[0]) - c[0], by = double(b[1]) - c[1];
  const double dx = double(d[0]) - c[0], dy = double(d[1]) - c[1];
  const double det = (ax * ax + ay * ay) * (bx * dy - dx * by) -
                     (bx * bx + by * by) * (ax * dy - dx * ay) +
                     (dx * dx + dy * dy) * (ax * by - bx * ay);
  // The raw determinant changes sign with the winding of a b d; multiplying that out lets callers
  // pass triangles in either order.
  return orient(a, b, d) > 0 ? det : -det;
}

std::unordered_map<uint64_t, std::vector<uint32_t>> edge_table(const std::vector<Tri>& tris) {
  std::unordered_map<uint64_t, std::vector<uint32_t>> table;
  for (uint32_t t = 0; t < tris.size(); ++t)
    for (int k = 0; k < 3; ++k) table[edge_key(tris[t][k], tris[t][(k + 1) % 3])].push_back(t);
  return table;
}

// Swaps the shared diagonal of two neighbouring triangles when the far corner of one lies inside
// the circle of the other. The edge table is built once per pass and goes stale for a triangle as
// soon as it is flipped, so both are marked and left until the next pass. Outline edges belong to
// one triangle, find no partner and stay put.
void delaunay_flips(const std::vector<Vec2>& v, std::vector<Tri>& tris) {
  for (int pass = 0; pass < FLIP_PASSES; ++pass) {
    const auto table = edge_table(tris);
    std::vector<uint8_t> marked(tris.size(), 0);
    bool flipped = false;
    for (uint32_t t = 0; t < tris.size(); ++t) {
      if (marked[t]) continue;
      for (int k = 0; k < 3 && !marked[t]; ++k) {
        const uint32_t d = tris[t][k], e = tris[t][(k + 1) % 3], o = tris[t][(k + 2) % 3];
        const auto it = table.find(edge_key(d, e));
        if (it == table.end()) continue;
        for (uint32_t u : it->second) {
          if (u == t || marked[u]) continue;
          uint32_t c = tris[u][0];
          // Finds the corner of u that is off the shared edge. A degenerate u with no such corner
          // can leave c equal to d or e, and the check below skips it.
          for (uint32_t x : tris[u])
            if (x != d && x != e) c = x;
          if (c == d || c == e) continue;
          // Each diagonal must separate the ends of the other one, so the four corners form a
          // strictly convex quad. Flipping a concave quad would produce overlapping triangles, and
          // a straight corner would produce an empty one.
          const bool convex = orient(v[d], v[e], v[o]) * orient(v[d], v[e], v[c]) < 0 &&
                              orient(v[o], v[c], v[d]) * orient(v[o], v[c], v[e]) < 0;
          // The small margin stops four points lying almost on one circle from flipping back and
          // forth on rounding. Written as a negated test, it also refuses NaN.
          if (!convex || !(in_circle(v[tris[t][0]], v[tris[t][1]], v[tris[t][2]], v[c]) > 1e-18))
            continue;
          // Both new triangles share the edge o-c and keep the winding that t had.
          tris[t] = {o, d, c};
          tris[u] = {o, c, e};
          marked[t] = marked[u] = 1;
          flipped = true;
          break;
        }
      }
    }
    if (!flipped) return;
  }
}

// Each pass first chooses the edges to split, then rebuilds all triangles from that choice. Since
// a midpoint is stored per edge key, the two triangles on an edge use the same new vertex and no
// crack appears.
void refine(std::vector<Vec2>& v, std::vector<Tri>& tris, const Profile& profile, float clear) {
  for (int pass = 0; pass < SPLIT_PASSES; ++pass) {
    std::unordered_map<uint64_t, uint32_t> uses;
    for (const Tri& t : tris)
      for (int k = 0; k < 3; ++k) ++uses[edge_key(t[k], t[(k + 1) % 3])];
    std::unordered_map<uint64_t, uint32_t> split;
    for (const Tri& t : tris)
      for (int k = 0; k < 3; ++k) {
        const uint32_t a = t[k], b = t[(k + 1) % 3];
        const uint64_t key = edge_key(a, b);
        // An edge used once lies on an outline. Splitting it would give the top a vertex that the
        // wall beneath does not have.
        if (uses[key] < 2 || split.contains(key)) continue;
        // These are copies because the push_back below can reallocate v.
        const Vec2 p0 = v[a], p1 = v[b];
        if (clear > std::max(len(p0), len(p1))) continue;
        const Vec2 m = lerp(p0, p1, 0.5f);
        const bool long_edge = len(sub(p1, p0)) > MAX_EDGE;
        // Compares the true depth at the midpoint with the depth a straight edge would have there.
        // Ends at 0.100 and 0.104 with a midpoint at 0.104 miss by 2 mm, so the edge is split.
        const bool bent =
            std::fabs(profile(len(m)) - (profile(len(p0)) + profile(len(p1))) / 2) > DISH_TOL;
        if (!long_edge && !bent) continue;
        split[key] = uint32_t(v.size());
        v.push_back(m);
      }
    if (split.empty()) return;
    std::vector<Tri> next;
    for (const Tri& t : tris) {
      // Slot k holds the midpoint of the edge from corner k to corner k + 1, if that edge was
      // split. All the cases below keep the triangle's winding.
      std::array<std::optional<uint32_t>, 3> m;
      int count = 0;
      for (int k = 0; k < 3; ++k)
        if (const auto it = split.find(edge_key(t[k], t[(k + 1) % 3])); it != split.end()) {
          m[k] = it->second;
          ++count;
        }
      if (count == 0) {
        next.push_back(t);
      } else if (count == 1) {
        const int k = m[0] ? 0 : m[1] ? 1 : 2;
        next.push_back({t[k], *m[k], t[(k + 2) % 3]});
        next.push_back({*m[k], t[(k + 1) % 3], t[(k + 2) % 3]});
      } else if (count == 2) {
        // Finds k so that edges k and k + 1 are the split ones. The corner between them is cut off
        // as one triangle, and the remaining quad becomes two.
        const int k = m[0] && m[1] ? 0 : m[1] && m[2] ? 1 : 2;
        const int k1 = (k + 1) % 3;
        next.push_back({*m[k], t[k1], *m[k1]});
        next.push_back({t[k], *m[k], *m[k1]});
        next.push_back({t[k], *m[k1], t[(k + 2) % 3]});
      } else {
        next.push_back({t[0], *m[0], *m[2]});
        next.push_back({*m[0], t[1], *m[1]});
        next.push_back({*m[2], *m[1], t[2]});
        next.push_back({*m[0], *m[1], *m[2]});
      }
    }
    tris = std::move(next);
  }
}

}  // namespace

// ---- tessellation ------------------------------------------------------------------

std::vector<Vec2> seed_points(std::span<const std::vector<Vec2>> loops, float clear) {
  std::vector<Vec2> seeds;
  if (loops.empty()) return seeds;
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& l : loops)
    for (const Vec2& p : l) {
      x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
      y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
    }
  // With no points the bounds stay inverted, and with infinite ones the row count would be
  // meaningless, so either case yields no seeds.
  if (!(x1 >= x0) || !(y1 >= y0) || !std::isfinite(x1 - x0) || !std::isfinite(y1 - y0))
    return seeds;
  const auto rows = int64_t(std::floor((y1 - y0) / ROW));
  for (int64_t j = 0; j <= rows; ++j) {
    const float y = y0 + float(j) * ROW;
    // Odd rows shift by half a spacing, which makes the grid triangular and its triangles close to
    // equilateral.
    for (float x = x0 + (j % 2 ? SEED_CLEAR : 0.0f); x <= x1; x += SEED) {
      const Vec2 p{x, y};
      if (!(len(p) >= clear)) continue;
      uint32_t crossings = 0;
      bool near = false;
      for (const auto& l : loops)
        for (size_t i = 0; i < l.size() && !near; ++i) {
          const Vec2 a = l[i], b = l[(i + 1) % l.size()];
          // Counts edges crossed by a ray towards +x. The strict and non-strict sides make a
          // vertex lying on the ray count once, and they rule out horizontal edges, so the
          // division is never by zero.
          if ((a[1] > y) != (b[1] > y) && a[0] + (y - a[1]) / (b[1] - a[1]) * (b[0] - a[0]) > x)
            ++crossings;
          near = segment_distance(p, a, b) < SEED_CLEAR;
        }
      // Odd means inside the filled region: a point in the plate crosses the outer loop once, a
      // point in a window has an even count. The loops stop early once near is set, leaving
      // crossings incomplete, but such a point is rejected anyway.
      if (!near && crossings % 2 == 1) seeds.push_back(p);
    }
  }
  return seeds;
}

std::optional<PlateMesh> tessellate_top(std::span<const std::vector<Vec2>> loops,
                                        const Profile& profile, float clear) {
  // Sub-paths in millimetres: the loops, then a tiny triangle per seed that
  // forces a vertex there. Every point keeps its number for the way back.
  std::vector<std::vector<ui::vector::Point>> paths;
  // Runs parallel to all points of paths laid end to end, so a source number from the fill indexes
  // it directly.
  std::vector<Vec2> metres;
  const auto add = [&](const std::vector<Vec2>& pts) {
    std::vector<ui::vector::Point> path;
    for (const Vec2& p : pts) {
      path.push_back({p[0] * MM, p[1] * MM});
      metres.push_back(p);
    }
    paths.push_back(std::move(path));
  };
  for (const auto& l : loops) add(l);
  for (const Vec2& s : seed_points(loops, clear))
    add({s, {s[0] + 1e-6f, s[1]}, {s[0], s[1] + 1e-6f}});
  ui::vector::tess::ContourFill fill;
  if (!ui::vector::tess::fill_contours(paths, fill)) return std::nullopt;
  PlateMesh mesh;
  for (size_t i = 0; i < fill.verts.size(); ++i) {
    // An input point is taken from metres rather than scaled back, so it is bit for bit the
    // outline point used by the walls. Only vertices the tessellator added itself are converted
    // from millimetres.
    const uint32_t src = fill.sources[i];
    mesh.verts.push_back(src < metres.size() ? metres[src]
                                             : Vec2{fill.verts[i][0] / MM, fill.verts[i][1] / MM});
  }
  for (size_t i = 0; i + 2 < fill.indices.size(); i += 3)
    mesh.tris.push_back({fill.indices[i], fill.indices[i + 1], fill.indices[i + 2]});
  delaunay_flips(mesh.verts, mesh.tris);
  refine(mesh.verts, mesh.tris, profile, clear);
  return mesh;
}

// ---- outlines and loops ---------------------------------------------------------------

PlateLoop make_loop(std::vector<Vec2> points, bool is_hole, float drop, bool has_floor) {
  PlateLoop l;
  const size_t n = points.size();
  // Twice the signed area; only its sign matters, telling which way the loop runs. The caller may
  // therefore pass points in either direction.
  float area = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % n];
    area += a[0] * b[1] - b[0] * a[1];
  }
  float s = area > 0 ? 1.0f : -1.0f;
  if (is_hole) s = -s;
  std::vector<Vec2> edge(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec2 d = sub(points[(i + 1) % n], points[i]);
    const float l = len(d);
    // Turns the edge direction by a right angle so that it points away from the metal. On a
    // counter-clockwise outer square the bottom edge (1, 0) gives (0, -1); for a hole s is
    // reversed and the normal points into the opening.
    edge[i] = l > 0 ? Vec2{s * d[1] / l, -s * d[0] / l} : Vec2{0, 0};
  }
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = edge[(i + n - 1) % n], b = edge[i];
    const Vec2 c = unit2({a[0] + b[0], a[1] + b[1]});
    l.corner_normals.push_back(c);
    // A sharp corner gets two wall entries with the same point index, one per edge, so each wall
    // face shades flat. A square corner has a dot product of 0 and is doubled; a corner of the
    // 32-sided circle turns 11.25 degrees, about 0.98, and gets one averaged normal.
    if (a[0] * b[0] + a[1] * b[1] < SHARP_COS) {
      l.wall_normals.push_back({uint32_t(i), a});
      l.wall_normals.push_back({uint32_t(i), b});
    } else {
      l.wall_normals.push_back({uint32_t(i), c});
    }
  }
  l.points = std::move(points);
  l.drop = drop;
  l.has_floor = has_floor;
  return l;
}

namespace {

float polyline_length(const std::vector<Vec2>& p) {
  float s = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i) s += len(sub(p[i + 1], p[i]));
  return s;
}

// The point at distance d along a polyline from its start (its last point
// past the end).
Vec2 along(const std::vector<Vec2>& p, float d) {
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const float l = len(sub(p[i + 1], p[i]));
    // A zero-length piece returns its start, avoiding 0 / 0.
    if (d <= l) return l > 0 ? lerp(p[i], p[i + 1], d / l) : p[i];
    d -= l;
  }
  return p.back();
}

}  // namespace

std::vector<Vec2> window_outline(std::span<const std::array<float, 2>> pts, float rotation,
                                 float rim_radius, float fillet) {
  const size_t n = pts.size();
  std::vector<std::vector<Vec2>> edges(n);
  for (size_t i = 0; i < n; ++i) {
    const auto& a = pts[i];
    const auto& b = pts[(i + 1) % n];
    // One step per started 11.25 degrees of sweep, between 1 and 64. A quarter turn gives 8 steps
    // and 9 points. Radius and angle are interpolated separately, so two corners at equal radius
    // are joined by an arc.
    const float m = std::max(1.0f, std::ceil(std::fabs(b[1] - a[1]) / (PI / 16)));
    const uint32_t steps = std::isfinite(m) ? uint32_t(std::min(m, 64.0f)) : 1;
    for (uint32_t k = 0; k <= steps; ++k) {
      const float t = float(k) / float(steps);
      const float r = a[0] + (b[0] - a[0]) * t, ang = a[1] + (b[1] - a[1]) * t + rotation;
      edges[i].push_back({std::sin(ang) * r * rim_radius, std::cos(ang) * r * rim_radius});
    }
  }
  std::vector<float> lengths(n), cut(n, 0);
  for (size_t i = 0; i < n; ++i) lengths[i] = polyline_length(edges[i]);
  for (size_t i = 0; i < n && fillet > 0; ++i) {
    const auto& in = edges[(i + n - 1) % n];
    const auto& out = edges[i];
    const Vec2 d0 = unit2(sub(in.back(), in[in.size() - 2])), d1 = unit2(sub(out[1], out[0]));
    const float c = d0[0] * d1[0] + d0[1] * d1[1];
    if (c > SHARP_COS) continue;
    const float phi = std::acos(std::max(c, -1.0f));
    // Length removed from both edges at corner i so that a circle of the fillet radius touches
    // them: at a right angle tan(45 degrees) is 1 and the cut equals the radius. The 0.45 cap
    // leaves at least a tenth of every edge even when both its corners are rounded.
    cut[i] = std::min(fillet * rim_radius / std::tan((PI - phi) / 2),
                      0.45f * std::min(lengths[(i + n - 1) % n], lengths[i]));
  }
  std::vector<Vec2> raw;
  for (size_t i = 0; i < n; ++i) {
    const auto& in = edges[(i + n - 1) % n];
    const auto& out = edges[i];
    const Vec2 corner = out.front();
    if (cut[i] > 0) {
      const float lin = lengths[(i + n - 1) % n];
      const Vec2 s = lin > cut[i] ? along(in, lin - cut[i]) : in.front();
      const Vec2 e = lengths[i] > cut[i] ? along(out, cut[i]) : out.back();
      const Vec2 u = unit2(sub(s, corner)), w = unit2(sub(e, corner));
      const float psi = PI - std::acos(std::clamp(u[0] * w[0] + u[1] * w[1], -1.0f, 1.0f));
      // Angle of arc whose chord strays 0.3 mm from a circle of the fillet radius. For a 10 mm
      // radius it is about 0.49 rad, so a right-angle corner needs ceil(1.57 / 0.49) = 4 pieces.
      const float step =
          std::max(2 * std::acos(1 - std::min(0.0003f / (fillet * rim_radius), 1.0f)), 0.001f);
      const uint32_t q = uint32_t(std::clamp(std::ceil(psi / step), 1.0f, 8.0f));
      for (uint32_t k = 0; k <= q; ++k) {
        const float t = float(k) / float(q);
        // A quadratic curve from s to e with the sharp corner as control point, so it leaves and
        // meets the edges along the directions to that corner.
        raw.push_back({s[0] * (1 - t) * (1 - t) + 2 * corner[0] * t * (1 - t) + e[0] * t * t,
                       s[1] * (1 - t) * (1 - t) + 2 * corner[1] * t * (1 - t) + e[1] * t * t});
      }
    } else {
      raw.push_back(corner);
    }
    float at = 0;
    const float end = lengths[i] - cut[(i + 1) % n];
    for (size_t k = 1; k + 1 < out.size(); ++k) {
      at += len(sub(out[k], out[k - 1]));
      // Keeps only arc points strictly between the two cuts; one inside a cut would make the
      // outline double back on the rounded corner.
      if (at > cut[i] && at < end) raw.push_back(out[k]);
    }
  }
  std::vector<Vec2> kept;
  // Near-coincident neighbours are merged, including last against first, because a zero-length
  // edge has no normal.
  for (const Vec2& p : raw)
    if (kept.empty() || !(len(sub(p, kept.back())) < 1e-7f)) kept.push_back(p);
  while (kept.size() > 1 && len(sub(kept.back(), kept.front())) < 1e-7f) kept.pop_back();
  return kept;
}

void split_edge(std::vector<Vec2>& out, Vec2 p0, Vec2 p1, const Profile& profile, int levels) {
  while (levels > 0) {
    const Vec2 m = lerp(p0, p1, 0.5f);
    if (!(std::fabs(profile(len(m)) - (profile(len(p0)) + profile(len(p1))) / 2) > DISH_TOL))
      return;
    // The first half recurses and the second continues in this loop, so points are appended in
    // order from p0 to p1. The end points are left to the caller, and a call adds at most 2^levels
    // - 1 points.
    split_edge(out, p0, m, profile, levels - 1);
    out.push_back(m);
    p0 = m;
    --levels;
  }
}

// ---- the plate --------------------------------------------------------------------

namespace {

// Every edge of a closed outline walked: its start, then its dish splits.
std::vector<Vec2> walk(const std::vector<Vec2>& pts, const Profile& profile) {
  std::vector<Vec2> out;
  for (size_t i = 0; i < pts.size(); ++i) {
    out.push_back(pts[i]);
    // Done here because refine does not split outline edges. Four levels allow up to 15 extra
    // points per edge.
    split_edge(out, pts[i], pts[(i + 1) % pts.size()], profile, 4);
  }
  return out;
}

std::vector<Vec2> circle(float r) {
  std::vector<Vec2> out;
  for (uint32_t k = 0; k < 32; ++k) {
    const float a = float(k) * 2 * PI / 32;
    out.push_back({std::sin(a) * r, std::cos(a) * r});
  }
  return out;
}

}  // namespace

void window_plates(std::vector<Vertex>& out, float side, float rim_radius, float half_width,
                   const Profile& face, float phase, const RimWindow& win, float chamfer,
                   float clear, const Vec4& colour) {
  const float R = rim_radius, W = half_width;
  const bool any_outline = std::any_of(win.outlines.begin(), win.outlines.end(),
                                       [](const auto& o) { return o.size() >= 3; });
  // A count of zero still builds a plain plate, while windows without a usable outline build
  // nothing.
  if (win.count != 0 && !any_outline) return;
  std::vector<PlateLoop> loops;
  loops.push_back(make_loop(walk(circle(win.outer * R), face), false, W * win.rim_wall, false));
  if (win.inner > 0)
    loops.push_back(make_loop(walk(circle(win.inner * R), face), true, W * win.rim_wall, false));
  const float pocket = std::max(win.pocket, 0.0f);
  for (uint32_t o = 0; o < win.count; ++o) {
    const float b = (float(o) + win.phase) * 2 * PI / float(win.count) + phase;
    for (const auto& outline : win.outlines) {
      if (outline.size() < 3) continue;
      auto pts = walk(window_outline(outline, b, R, win.fillet), face);
      if (pts.size() >= 3) loops.push_back(make_loop(std::move(pts), true, W * pocket, pocket > 0));
    }
  }
  const float top = W * win.depth - 0.001f;
  const auto corner = [&](Vec2 p, float offset) {
    const float rho = len(p);
    RingVertex c{colour, {face(rho) + top - offset, p[0], p[1]}, {1, 0, 0}};
    if (rho >= 1e-5f) {
      // The slope comes from a central difference over 0.2 mm, shortened at the axle so the radius
      // never goes negative. Closer than 1e-5 m the radial direction is undefined, so the normal
      // stays (1, 0, 0).
      const float lo = std::max(rho - 1e-4f, 0.0f), hi = rho + 1e-4f;
      const float g = (face(hi) - face(lo)) / (hi - lo);
      const float l = std::sqrt(1 + g * g);
      c.normal = {1 / l, -g * p[0] / rho / l, -g * p[1] / rho / l};
    }
    return c;
  };
  const auto push_mesh = [&](const PlateMesh& m, float offset) {
    for (const auto& t : m.tris)
      push_rim_tri(out, side, corner(m.verts[t[0]], offset), corner(m.verts[t[1]], offset),
                   corner(m.verts[t[2]], offset));
  };
  std::vector<std::vector<Vec2>> outlines;
  for (const PlateLoop& l : loops) outlines.push_back(l.points);
  const auto plate = tessellate_top(outlines, face, clear);
  // Returning before the walls means a failed fill appends nothing at all. A failed floor, by
  // contrast, only leaves that floor out.
  if (!plate) return;
  push_mesh(*plate, 0);
  for (const PlateLoop& l : loops) {
    if (!l.has_floor) continue;
    // Filled on its own, the window loop counts as solid, so the same points that opened the plate
    // now cover the pocket at depth drop.
    if (const auto floor = tessellate_top(std::span(&l.points, 1), face, clear))
      push_mesh(*floor, l.drop);
  }
  for (const PlateLoop& l : loops) {
    const auto ring = [&](float down, float ax, float out_w) {
      std::vector<RingVertex> r;
      for (const auto& [i, n] : l.wall_normals) {
        const Vec2 p = l.points[i];
        const float l3 = std::sqrt(ax * ax + out_w * out_w * (n[0] * n[0] + n[1] * n[1]));
        const Vec3 nrm =
            l3 > 0 ? Vec3{ax / l3, out_w * n[0] / l3, out_w * n[1] / l3} : Vec3{0, 0, 0};
        r.push_back({colour, {face(len(p)) + top - down, p[0], p[1]}, nrm});
      }
      return r;
    };
    // The first two rings share their x and y, so the wall stays straight; only the normals turn
    // from mostly axial to mostly outward across the chamfer, which makes the edge look rounded.
    const auto r1 = ring(0, 0.92f, 0.38f), r2 = ring(chamfer, 0.38f, 0.92f);
    const auto r3 = ring(l.drop, 0, 1);
    for (const auto* band : {&r1, &r2}) {
      const auto& up = *band;
      const auto& low = band == &r1 ? r2 : r3;
      for (size_t j = 0; j < up.size(); ++j) {
        const size_t k = (j + 1) % up.size();
        // At a doubled sharp corner these triangles have no area, and push_rim_tri drops them.
        push_rim_tri(out, side, up[j], up[k], low[k]);
        push_rim_tri(out, side, up[j], low[k], low[j]);
      }
    }
  }
}

}  // namespace kelvview::procgen::rimplate
