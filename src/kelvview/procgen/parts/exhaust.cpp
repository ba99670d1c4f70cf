/*
 * Builds the exhaust as a plain triangle list from one 2D opening polygon. The polygon's corners
 * become fillet centres, and rounding about those same centres with two radii gives an outer and
 * an inner outline whose points pair up by index. The walls are swept from these outlines, the lip
 * ring joins them at the mouth, and an end plate closes the inner one. Depths count positive into
 * the car until vertices are written, when z is negated. An exhaust off the centre line is emitted
 * a second time with x mirrored.
 */
#include "kelvview/procgen/parts/exhaust.hpp"

#include <cmath>
#include <limits>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/smooth.hpp"

namespace kelvview::procgen::exhaust {

namespace {

// Outward unit normal of the edge a -> b of a counter-clockwise loop; (0, 0)
// for an edge of no length.
Vec2 edge_normal(const Vec2& a, const Vec2& b) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  const float len = std::hypot(dx, dy);
  if (!(len > 0)) return {0, 0};
  // An edge running along +x gives (0, -1), which points down and out of a counter-clockwise loop.
  return {dy / len, -dx / len};
}

Vertex vertex(const Vec3& pos, const Vec3& normal, const std::array<float, 4>& color, float env) {
  Vertex v;
  v.pos = pos;
  v.normal = normal;
  v.color = color;
  v.env = env;
  v.layer = -1.0f;
  return v;
}

bool finite(float f) {
  return std::isfinite(f);
}

// The opening polygon, counter-clockwise, y from the exhaust's y.
std::vector<Vec2> opening(const bodyfile::Exhaust& e) {
  const float w = e.width, h = e.height, c = e.chamfer, s = e.slant;
  // Symmetric about x = 0, widest at the top. With w 0.4, h 0.1, c 0.02 and s 0.03, the bottom
  // edge runs from -0.15 to 0.15, the chamfers end at 0.17 either side and the top corners lie at
  // 0.2.
  if (e.centre)
    return {{c - w / 2 + s, -h / 2}, {w / 2 - s - c, -h / 2}, {w / 2 - s, c - h / 2},
            {w / 2, h / 2},          {-w / 2, h / 2},         {-(w / 2 - s), c - h / 2}};
  // Here x is the edge nearest the centre line and the shape spans x to x + w, with the slant on
  // the far side only.
  const float x = e.x;
  return {{x, h / 2 - c},     {x, c - h / 2},     {x + c, -h / 2}, {x + w - c, -h / 2},
          {x + w, c - h / 2}, {x + w - s, h / 2}, {x + c, h / 2}};
}

}  // namespace

std::vector<Vec2> fillet_centres(std::span<const Vec2> polygon, float radius) {
  const size_t n = polygon.size();
  std::vector<Vec2> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec2& prev = polygon[(i + n - 1) % n];
    const Vec2& p = polygon[i];
    const Vec2& next = polygon[(i + 1) % n];
    const Vec2 n_in = edge_normal(prev, p), n_out = edge_normal(p, next);
    const float bx = n_in[0] + n_out[0], by = n_in[1] + n_out[1];
    const float bl = std::hypot(bx, by);
    // bd is the cosine of half the turn at the corner, so radius / bd along the bisector lies at
    // `radius` from both edges. At a right angle bd is 0.707 and the step is 1.414 R, which is R
    // along each axis.
    const float bd = bl > 0 ? (bx * n_in[0] + by * n_in[1]) / bl : 0.0f;
    // A corner that doubles back has no point at distance R from both edges:
    // step in along the incoming edge's normal instead.
    if (!(bd > 1e-6f)) {
      out.push_back({p[0] - n_in[0] * radius, p[1] - n_in[1] * radius});
      continue;
    }
    const float k = radius / bd;
    out.push_back({p[0] - bx / bl * k, p[1] - by / bl * k});
  }
  return out;
}

std::vector<OutlinePoint> round_outline(std::span<const Vec2> centres, float radius) {
  const size_t n = centres.size();
  if (n < 3) return {};
  // The offset loop's edges run parallel to the polygon's, so the centres
  // carry the edge normals.
  std::vector<Vec2> normals(n);
  for (size_t i = 0; i < n; ++i) {
    if (!finite(centres[i][0]) || !finite(centres[i][1])) return {};
    normals[i] = edge_normal(centres[i], centres[(i + 1) % n]);
  }
  // Counts first, in double, so no loop runs away.
  std::vector<double> arcs(n), runs(n);
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2& n_in = normals[(i + n - 1) % n];
    const Vec2& n_out = normals[i];
    // The signed turn from one normal to the next, positive at a convex corner. An 80 degree
    // corner gives ceil(80 / 15) = 6 segments and so 7 points; a negative turn still gets one
    // segment.
    const double a = std::atan2(double(n_in[0]) * n_out[1] - double(n_in[1]) * n_out[0],
                                double(n_in[0]) * n_out[0] + double(n_in[1]) * n_out[1]);
    arcs[i] = a;
    const Vec2& c = centres[i];
    const Vec2& d = centres[(i + 1) % n];
    const double len = std::hypot(double(d[0]) - c[0], double(d[1]) - c[1]);
    // A run of 0.05 m makes 3 pieces. That adds only 2 points, since the arcs supply both ends.
    runs[i] = std::max(std::ceil(len / STEP), 1.0);
    // k + 1 arc points plus m - 1 inner run points, exactly what the second loop pushes, so the
    // reserve below fits.
    total += std::max(std::ceil(a / FILLET_STEP), 1.0) + 1 + runs[i] - 1;
  }
  // The check comes before the casts to integers below, which are only defined for counts in
  // range.
  if (!(total <= MAX_OUTLINE)) return {};
  std::vector<OutlinePoint> out;
  out.reserve(size_t(total));
  for (size_t i = 0; i < n; ++i) {
    const Vec2& n_in = normals[(i + n - 1) % n];
    const Vec2& n_out = normals[i];
    const Vec2& c = centres[i];
    const Vec2& d = centres[(i + 1) % n];
    const double a = arcs[i];
    const uint32_t k = uint32_t(std::max(std::ceil(a / FILLET_STEP), 1.0));
    for (uint32_t j = 0; j <= k; ++j) {
      const double t = a * double(j) / double(k);
      const float cs = float(std::cos(t)), sn = float(std::sin(t));
      // The incoming normal is turned about the centre by t, reaching the outgoing one at j = k.
      // With radius 0 the points coincide but their number stays the same.
      const Vec2 nn = {n_in[0] * cs - n_in[1] * sn, n_in[0] * sn + n_in[1] * cs};
      out.push_back({{c[0] + radius * nn[0], c[1] + radius * nn[1]}, nn});
    }
    const uint32_t m = uint32_t(runs[i]);
    const Vec2 p0 = {c[0] + radius * n_out[0], c[1] + radius * n_out[1]};
    const Vec2 p1 = {d[0] + radius * n_out[0], d[1] + radius * n_out[1]};
    for (uint32_t j = 1; j < m; ++j) {
      const float f = float(j) / float(m);
      out.push_back({{p0[0] + (p1[0] - p0[0]) * f, p0[1] + (p1[1] - p0[1]) * f}, n_out});
    }
  }
  return out;
}

void extrude_wall(std::vector<Vertex>& out, const bodyfile::Exhaust& e,
                  std::span<const OutlinePoint> outline, float z1,
                  const std::array<float, 4>& color, float env, float sign) {
  const size_t np = outline.size();
  if (np < 2) return;
  float shortest = std::numeric_limits<float>::max();
  for (size_t j = 0; j < np; ++j) {
    const Vec2& a = outline[j].p;
    const Vec2& b = outline[(j + 1) % np].p;
    const float len = std::hypot(b[0] - a[0], b[1] - a[1]);
    // Coincident outline points, as a zero radius makes, are ignored; otherwise they would drive
    // the slice count towards infinity. If no edge qualifies, the huge start value leads to a
    // single slice.
    if (len > 1e-4f && len < shortest) shortest = len;
  }
  const float z0 = e.z;
  // A depth of 0.3 with a shortest edge of 0.01 gives ceil(0.3 / 0.08) = 4 slices.
  const double slices =
      std::max(std::ceil(std::fabs(double(z1) - z0) / (double(ASPECT) * shortest)), 1.0);
  if (!(slices * double(np) <= MAX_WALL_QUADS)) return;
  const uint32_t n = uint32_t(slices);
  const auto at = [&](size_t j, float depth) {
    const OutlinePoint& o = outline[j];
    return vertex({o.p[0], o.p[1] + e.y, -depth}, {sign * o.n[0], sign * o.n[1], 0.0f}, color, env);
  };
  for (uint32_t t = 0; t < n; ++t) {
    const float da = z0 + (z1 - z0) * float(t) / float(n);
    // The same formula as da with t + 1, so the end of one slice equals the start of the next bit
    // for bit and no seam opens.
    const float db = z0 + (z1 - z0) * float(t + 1) / float(n);
    for (size_t j = 0; j < np; ++j) {
      const size_t k = (j + 1) % np;
      const Vertex a0 = at(j, da), a1 = at(k, da), b0 = at(j, db), b1 = at(k, db);
      body::push_tri(out, a0, a1, b1);
      body::push_tri(out, a0, b1, b0);
    }
  }
}

std::vector<Vertex> build(const bodyfile::Exhaust& e) {
  for (const float f :
       {e.x, e.y, e.z, e.width, e.height, e.chamfer, e.slant, e.round, e.pipe, e.depth})
    if (!finite(f)) return {};
  // NaN means that no lip was given, while an infinite one refuses the whole exhaust.
  if (!std::isnan(e.lip) && !finite(e.lip)) return {};
  const float lip = std::isnan(e.lip) ? 0.0f : e.lip;
  // Raising the radius to at least the lip keeps r - lip from going negative. A round of 0.002
  // with a lip of 0.004 gives an outer radius of 0.004 and sharp inner corners.
  const float r = std::max(e.round, lip);
  const std::vector<Vec2> poly = opening(e);
  const std::vector<Vec2> centres = fillet_centres(poly, r);
  const std::vector<OutlinePoint> outer = round_outline(centres, r);
  // The same centres give the same arcs and runs, so point j of one outline faces point j of the
  // other. The lip ring depends on this when it indexes both.
  const std::vector<OutlinePoint> inner = round_outline(centres, r - lip);
  if (outer.empty() || outer.size() != inner.size()) return {};

  std::vector<Vertex> out;
  const Vec3 back = {0.0f, 0.0f, 1.0f};
  // The point order is kept, so mirrored outlines still pair by index.
  const auto mirrored = [](std::vector<OutlinePoint> o) {
    for (OutlinePoint& p : o) {
      p.p[0] = -p.p[0];
      p.n[0] = -p.n[0];
    }
    return o;
  };
  const size_t copies = e.centre ? 1 : 2;
  for (size_t copy = 0; copy < copies; ++copy) {
    const std::vector<OutlinePoint> o = copy == 0 ? outer : mirrored(outer);
    const std::vector<OutlinePoint> in = copy == 0 ? inner : mirrored(inner);
    extrude_wall(out, e, o, e.z + e.pipe, STEEL, STEEL_ENV, 1.0f);
    // A sign of -1 turns the normals into the opening, because this wall is seen from inside.
    extrude_wall(out, e, in, e.z + e.depth, SOOT, 0.0f, -1.0f);
    // The lip ring at the mouth.
    const size_t np = o.size();
    for (size_t j = 0; j < np; ++j) {
      const size_t k = (j + 1) % np;
      const auto at = [&](const OutlinePoint& p) {
        return vertex({p.p[0], p.p[1] + e.y, -e.z}, back, STEEL, STEEL_ENV);
      };
      // Without a lip both outlines coincide and these triangles have no area.
      body::push_tri(out, at(o[j]), at(o[k]), at(in[k]));
      body::push_tri(out, at(o[j]), at(in[k]), at(in[j]));
    }
    // The end plate deep inside.
    std::vector<Vec3> loop;
    loop.reserve(np);
    const float zp = e.z + e.depth;
    for (const OutlinePoint& p : in) {
      const Vec3 q = {p.p[0], p.p[1] + e.y, zp};
      // Inner corners of radius 0 put a whole arc's points on one spot. Repeats are dropped so
      // that the triangulation gets a loop of distinct points.
      if (!loop.empty() && std::hypot(q[0] - loop.back()[0], q[1] - loop.back()[1]) < 1e-4f)
        continue;
      loop.push_back(q);
    }
    // The loop is closed, so its last point is also compared with its first.
    if (loop.size() > 2 &&
        std::hypot(loop.back()[0] - loop[0][0], loop.back()[1] - loop[0][1]) < 1e-4f)
      loop.pop_back();
    // Only this copy's end plate is skipped; its walls and lip ring are already in the output.
    if (loop.size() < 3) continue;
    // The loop still has positive depth here, so the plate faces -z. Negating z below turns that
    // into +z, matching `back`.
    const smooth::Facing plate = smooth::triangulate_facing(loop, {0.0f, 0.0f, -1.0f}, STEP);
    for (const smooth::Tri& t : plate.tris) {
      std::array<Vertex, 3> v;
      for (size_t i = 0; i < 3; ++i) {
        const Vec3& p = plate.vertices[t[i]].pos;
        v[i] = vertex({p[0], p[1], -p[2]}, back, SOOT, 0.0f);
      }
      body::push_tri(out, v[0], v[1], v[2]);
    }
  }
  return out;
}

}  // namespace kelvview::procgen::exhaust
