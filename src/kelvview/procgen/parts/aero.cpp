/*
 * Turns splitter, wing and fin records into vertex lists, and holds the curve and surface probe
 * helpers that the foil lofts also call. Each builder picks a look first, works out its corners in
 * the cage frame and sends them through part_vertex, where z is negated for output. The splitter
 * takes its edge line through mirroring, an optional spline, normals, taper weights and setback
 * before it makes quads. The wing's pylons and the fins ask the cage for surface heights to find
 * where they meet it. The splitter's per-point arrays are indexed together, so they must keep one
 * common length.
 */
#include "kelvview/procgen/parts/aero.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/cuts.hpp"

namespace kelvview::procgen::aero {

using body::add;
using body::cross;
using body::dot;
using body::length;
using body::scale;
using body::sub;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr Vec3 UP = {0, 1, 0};

Vec3 lerp3(const Vec3& a, const Vec3& b, float t) {
  return add(a, scale(sub(b, a), t));
}

// Two triangles of a flat quad, each wound to agree with n.
void flat_quad(std::vector<Vertex>& out, const PartLook& look, const std::array<Vec3, 4>& q,
               const Vec3& n) {
  const Vertex v0 = part_vertex(look, q[0], n), v1 = part_vertex(look, q[1], n),
               v2 = part_vertex(look, q[2], n), v3 = part_vertex(look, q[3], n);
  body::push_tri(out, v0, v1, v2);
  body::push_tri(out, v0, v2, v3);
}

}  // namespace

// ---- curves ---------------------------------------------------------------------

std::vector<Vec3> mirror_points(std::span<const Vec3> points) {
  std::vector<Vec3> out;
  // Walking backwards lets callers append the original points and get one line from -x to +x: x
  // values 0, 0.5, 0.9 give -0.9, -0.5, and the centre point is not doubled.
  for (size_t i = points.size(); i-- > 0;)
    if (points[i][0] > 1e-4f) out.push_back({-points[i][0], points[i][1], points[i][2]});
  return out;
}

std::optional<std::vector<Vec3>> catmull_rom(std::span<const Vec3> p) {
  const size_t m = p.size();
  std::vector<Vec3> out;
  if (m < 2) return std::vector<Vec3>(p.begin(), p.end());
  // The first and last spans need a neighbour beyond the ends, so the next point is reflected
  // through the end point: ends at 1 and 3 give -1.
  const auto at = [&](ptrdiff_t i) -> Vec3 {
    if (i < 0) return sub(scale(p[0], 2), p[1]);
    if (size_t(i) >= m) return sub(scale(p[m - 1], 2), p[m - 2]);
    return p[size_t(i)];
  };
  double total = 1;  // the samples of the whole curve, its end point first
  for (size_t i = 0; i + 1 < m; ++i) {
    const Vec3 P0 = at(ptrdiff_t(i) - 1), P1 = p[i], P2 = p[i + 1], P3 = at(ptrdiff_t(i) + 2);
    // Knot gaps are square roots of the point distances. The 1e-4 floor keeps repeated points from
    // giving a zero gap, which the blends below divide by.
    const float t1 = std::max(std::sqrt(length(sub(P1, P0))), 1e-4f);
    const float t2 = t1 + std::max(std::sqrt(length(sub(P2, P1))), 1e-4f);
    const float t3 = t2 + std::max(std::sqrt(length(sub(P3, P2))), 1e-4f);
    // Points 0.05 m apart give ceil(2.5) = 3 samples; coincident points still give one, so the
    // input point is kept.
    const double kd = std::max(std::ceil(double(length(sub(P2, P1))) / double(CURVE_STEP)), 1.0);
    total += kd;
    // Checked while still a double, before the cast and the sampling loop, and phrased so that a
    // NaN total is refused as well.
    if (!(total <= MAX_COUNT)) return std::nullopt;
    const uint32_t k = uint32_t(kd);
    for (uint32_t s = 0; s < k; ++s) {
      // s stops short of k, so a span gives its start but not its end; the next span, or the push
      // after the loop, supplies that point once.
      const float t = t1 + float(s) * (t2 - t1) / float(k);
      // Repeated linear blends take four points to three, then two, then the sample. At t = t1,
      // A1, A2, B1 and B2 all come out as P1, which is why the curve passes through its input
      // points.
      const Vec3 A1 = lerp3(P0, P1, t / t1);
      const Vec3 A2 = lerp3(P1, P2, (t - t1) / (t2 - t1));
      const Vec3 A3 = lerp3(P2, P3, (t - t2) / (t3 - t2));
      const Vec3 B1 = lerp3(A1, A2, t / t2);
      const Vec3 B2 = lerp3(A2, A3, (t - t1) / (t3 - t1));
      out.push_back(lerp3(B1, B2, (t - t1) / (t2 - t1)));
    }
  }
  out.push_back(p[m - 1]);
  return out;
}

std::optional<std::vector<Vec3>> edge_curve(std::span<const Vec3> points) {
  std::vector<Vec3> full = mirror_points(points);
  full.insert(full.end(), points.begin(), points.end());
  if (full.size() >= 3) {
    // The spline runs over both halves before the cut, so the curve crosses x = 0 smoothly instead
    // of starting there from a reflected neighbour.
    auto spline = catmull_rom(full);
    if (!spline) return std::nullopt;
    full = std::move(*spline);
  }
  std::erase_if(full, [](const Vec3& p) { return p[0] < -1e-4f; });
  return full;
}

Vec3 point_at_x(std::span<const Vec3> curve, float x) {
  for (size_t i = 1; i < curve.size(); ++i) {
    // The first point at or beyond x closes the segment. A NaN x matches none and ends up at the
    // last point.
    if (!(x <= curve[i][0])) continue;
    const Vec3 &a = curve[i - 1], &b = curve[i];
    // A segment with almost no rise in x would make the division below blow up, so one of its ends
    // is returned instead.
    if (b[0] - a[0] < 1e-6f) return x <= a[0] ? a : b;
    // An x before the curve's start gives a negative fraction, and the clamp turns that into the
    // first point.
    const float t = std::clamp((x - a[0]) / (b[0] - a[0]), 0.0f, 1.0f);
    return add(scale(a, 1 - t), scale(b, t));
  }
  return curve.empty() ? Vec3{0, 0, 0} : curve.back();
}

// ---- part looks and faces ---------------------------------------------------------

PartLook part_look(bool record_carbon, std::optional<float> carbon_layer) {
  if (record_carbon && carbon_layer) return {true, *carbon_layer};
  return {false, -1};
}

Vertex part_vertex(const PartLook& look, const Vec3& p, const Vec3& n) {
  Vertex v;
  // Position and normal must flip together or the shading would no longer match the surface. The
  // carbon uv is taken from the unflipped p and n, so it stays in the cage frame.
  v.pos = {p[0], p[1], -p[2]};
  v.normal = {n[0], n[1], -n[2]};
  if (look.carbon) {
    v.uv = carbon_uv(p, n);
    v.color = CARBON_TINT;
    v.layer = look.layer;
    v.env = mesh::CARBON_ENV;
  } else {
    v.uv = {0, 0};
    v.color = BLADE;
    v.layer = -1;
    v.env = 0;
  }
  return v;
}

void push_face(std::vector<Vertex>& out, const PartLook& look, const Vec3& centre,
               const std::array<Vec3, 4>& q) {
  Vec3 n{0, 0, 0};
  Vec3 mean{0, 0, 0};
  for (size_t i = 0; i < 4; ++i) {
    // The cross products of successive corners sum to a vector along the normal, twice the quad's
    // area long. Using all four corners keeps it valid when two of them coincide.
    n = add(n, cross(q[i], q[(i + 1) % 4]));
    mean = add(mean, q[i]);
  }
  // The normal is turned to point from the centre towards the face's middle, so callers may list
  // corners in either direction.
  if (dot(sub(scale(mean, 0.25f), centre), n) < 0) n = scale(n, -1);
  // A quad without area has no direction; UP stands in so that its vertices still carry a unit
  // normal.
  n = body::unit(n).value_or(UP);
  // Corners running counter-clockwise about n are reversed here; part_vertex then mirrors z, which
  // turns the winding round again, so they come out counter-clockwise about the output normal.
  const bool agrees = dot(cross(sub(q[1], q[0]), sub(q[2], q[0])), n) > 0;
  const std::array<Vec3, 4> r = agrees ? std::array<Vec3, 4>{q[3], q[2], q[1], q[0]} : q;
  flat_quad(out, look, r, n);
}

void push_box(std::vector<Vertex>& out, const PartLook& look, const std::array<Vec3, 4>& a,
              const std::array<Vec3, 4>& b) {
  Vec3 c{0, 0, 0};
  for (size_t i = 0; i < 4; ++i) c = add(c, add(a[i], b[i]));
  // The mean of the eight corners lies inside a convex box, which is what lets push_face tell
  // outward from inward on all six sides.
  c = scale(c, 0.125f);
  push_face(out, look, c, a);
  push_face(out, look, c, b);
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = (i + 1) % 4;
    push_face(out, look, c, {a[i], a[j], b[j], b[i]});
  }
}

// The normals go out as given, with no turning away from a centre as in push_face, so the caller
// must already point them outward.
void push_quad(std::vector<Vertex>& out, const PartLook& look, const std::array<Vec3, 4>& c,
               const std::array<Vec3, 4>& n) {
  std::array<Vertex, 4> v;
  for (size_t i = 0; i < 4; ++i) v[i] = part_vertex(look, c[i], n[i]);
  body::push_tri(out, v[0], v[1], v[2]);
  body::push_tri(out, v[0], v[2], v[3]);
}

// ---- surface probe ----------------------------------------------------------------

std::optional<std::vector<Vec3>> sample_height(std::span<const CagePoly> cage,
                                               std::span<const Vec3> points) {
  std::vector<Vec3> feet;
  feet.reserve(points.size());
  for (const Vec3& p : points) {
    std::optional<float> ground;
    // The first height that passes is taken, so this relies on heights_at listing from the top
    // down. A point at 0.80 over heights 0.795 and 0.60 skips the first, being within 1 cm, and
    // gets a foot at 0.59.
    for (const float h : cuts::heights_at(cage, p[0], p[2]))
      if (h < p[1] - 0.01f) {
        ground = h;
        break;
      }
    if (!ground) return std::nullopt;
    feet.push_back({p[0], *ground - 0.01f, p[2]});
  }
  return feet;
}

// ---- splitter -----------------------------------------------------------------------

std::vector<Vec3> edge_normals(std::span<const Vec3> e) {
  const size_t k = e.size();
  std::vector<Vec3> out(k);
  for (size_t i = 0; i < k; ++i) {
    // The direction comes from both neighbours inside the line and from one at its ends. Turned a
    // quarter in plan, an edge running towards +x gets the normal +z, which is also the fallback
    // when the neighbours coincide in plan.
    const Vec3 d = sub(e[std::min(i + 1, k - 1)], e[i == 0 ? 0 : i - 1]);
    const float l = std::sqrt(d[0] * d[0] + d[2] * d[2]);
    out[i] = l > 0 && std::isfinite(l) ? Vec3{-d[2] / l, 0, d[0] / l} : Vec3{0, 0, 1};
  }
  return out;
}

std::vector<float> taper_weights(std::span<const float> arc, float taper) {
  std::vector<float> w(arc.size(), 1.0f);
  // Without a taper the ends keep full weight, and build_splitter then closes them with caps.
  if (!(taper > 0)) return w;
  for (size_t i = 0; i < arc.size(); ++i) {
    // The distance to the nearer end is eased by a smoothstep. On a 2 m line with taper 0.5, a
    // point 0.125 m in has q = 0.25 and weight 0.0625 * 2.5 = 0.156; the ends get 0.
    float q = std::min(arc[i], arc.back() - arc[i]) / taper;
    // NaN has to be caught first, as clamp would pass it through.
    q = std::isnan(q) ? 0 : std::clamp(q, 0.0f, 1.0f);
    w[i] = q * q * (3 - 2 * q);
  }
  return w;
}

std::vector<float> nose_setback(std::span<const float> weights, float thickness, uint64_t nose) {
  std::vector<float> out(weights.size(), 0.0f);
  // A rounded nose is a half circle with half the local thickness as radius. Pulling the edge back
  // by that radius leaves the nose's tip at the full reach: 0.02 m at weight 1 sets it back 0.01
  // m.
  if (nose != 0)
    for (size_t i = 0; i < weights.size(); ++i) out[i] = 0.5f * weights[i] * thickness;
  return out;
}

std::vector<Vec3> outer_edge(std::span<const Vec3> edge, std::span<const Vec3> normals,
                             std::span<const float> weights, std::span<const float> setback,
                             float reach) {
  std::vector<Vec3> out(edge.size());
  for (size_t i = 0; i < edge.size(); ++i)
    out[i] = add(edge[i], scale(normals[i], reach * weights[i] - setback[i]));
  return out;
}

std::vector<Vec3> inner_edge(std::span<const Vec3> edge, std::span<const Vec3> normals,
                             float depth) {
  std::vector<Vec3> out(edge.size());
  // The depth is not weighted, so the inner edge keeps its distance even where reach and thickness
  // taper away.
  for (size_t i = 0; i < edge.size(); ++i) out[i] = sub(edge[i], scale(normals[i], depth));
  return out;
}

std::optional<std::vector<Vertex>> build_splitter(const bodyfile::Splitter& sp,
                                                  std::optional<float> carbon_layer) {
  const PartLook look = part_look(sp.carbon, carbon_layer);
  std::vector<Vertex> out;
  std::vector<Vec3> P = mirror_points(sp.edge);
  P.insert(P.end(), sp.edge.begin(), sp.edge.end());
  // Too short a line gives an empty list; nullopt is kept for a curve over the sample limit.
  if (P.size() < 2) return out;
  // Only a rounded nose gets the spline; with a flat front the record's straight segments stay as
  // they are.
  if (sp.nose != 0) {
    auto spline = catmull_rom(P);
    if (!spline) return std::nullopt;
    P = std::move(*spline);
  }
  const size_t m = P.size();
  const std::vector<Vec3> N = edge_normals(P);
  std::vector<float> arc(m, 0.0f);
  for (size_t i = 1; i < m; ++i) arc[i] = arc[i - 1] + length(sub(P[i], P[i - 1]));
  const std::vector<float> w = taper_weights(arc, sp.taper);
  const std::vector<float> r = nose_setback(w, sp.thickness, sp.nose);
  const std::vector<Vec3> O = outer_edge(P, N, w, r, sp.reach);
  const std::vector<Vec3> I = inner_edge(P, N, sp.depth);
  std::vector<Vec3> T(m);
  // T is how far the underside hangs below the top. The top keeps the edge line's height, and
  // where the weight is 0 the two surfaces meet.
  for (size_t i = 0; i < m; ++i) T[i] = {0, sp.thickness * w[i], 0};
  const auto all = [](const Vec3& n) { return std::array<Vec3, 4>{n, n, n, n}; };
  const uint64_t nose = sp.nose;
  for (size_t i = 0; i + 1 < m; ++i) {
    const size_t j = i + 1;
    // One normal shared by the segment's two ends shades the flat front and the back as plain
    // facets; the rounded nose uses the per-point normals instead.
    const Vec3 M = body::unit_or_zero(add(N[i], N[j]));
    push_quad(out, look, {I[i], I[j], O[j], O[i]}, all(UP));
    push_quad(out, look, {sub(I[i], T[i]), sub(O[i], T[i]), sub(O[j], T[j]), sub(I[j], T[j])},
              all({0, -1, 0}));
    if (nose == 0) {
      push_quad(out, look, {O[i], O[j], sub(O[j], T[j]), sub(O[i], T[i])}, all(M));
    } else {
      const auto dir = [&](size_t p, float a) {
        return add(scale(N[p], std::cos(a)), scale(UP, std::sin(a)));
      };
      const auto corner = [&](size_t p, float a) {
        // The half circle's centre lies r below O. At +90 degrees the corner is O itself and at
        // -90 degrees it is O minus 2r, which equals O - T, so the nose meets the top and the
        // underside without a gap.
        return sub(add(O[p], scale(dir(p, a), r[p])), Vec3{0, r[p], 0});
      };
      for (uint64_t k = 0; k < nose; ++k) {
        // Angles run from straight up to straight down: a nose of 4 has edges at 90, 45, 0, -45
        // and -90 degrees.
        const float a0 = PI / 2 - PI * float(k) / float(nose);
        const float a1 = PI / 2 - PI * float(k + 1) / float(nose);
        push_quad(out, look, {corner(i, a0), corner(j, a0), corner(j, a1), corner(i, a1)},
                  {dir(i, a0), dir(j, a0), dir(j, a1), dir(i, a1)});
      }
    }
    const Vec3 back = scale(M, -1);
    push_quad(out, look, {I[i], I[j], sub(I[j], T[j]), sub(I[i], T[i])}, all(back));
  }
  for (const auto& [p, sign] : {std::pair{size_t(0), -1.0f}, std::pair{m - 1, 1.0f}}) {
    // An end tapered to weight 0 has no thickness, so there is nothing to close.
    if (!(w[p] > 0)) continue;
    // Adding the setback again takes the cap out to the nose's tip; with a flat front r is 0 and F
    // is O.
    const Vec3 F = add(O[p], scale(N[p], r[p]));
    // This turns the edge normal back into the line's direction: N = +z gives +x, and the sign
    // makes it point off the line at either end.
    const Vec3 n = scale(Vec3{N[p][2], 0, -N[p][0]}, sign);
    push_quad(out, look, {I[p], F, sub(F, T[p]), sub(I[p], T[p])}, all(n));
  }
  return out;
}

// ---- wing ---------------------------------------------------------------------------

std::array<Foot, 4> pylon_feet(const std::array<Vec3, 4>& corners, std::span<const CagePoly> cage,
                               const bodyfile::Wing& wing) {
  std::array<Foot, 4> out;
  for (size_t i = 0; i < 4; ++i) {
    const Vec3& c = corners[i];
    // A surface counts only below wing.y less a whole thickness. With y 1.2 and thickness 0.02, a
    // height of 1.19 is passed over and 0.9 gives a foot at 0.89. A corner with no match keeps
    // found false.
    for (const float h : cuts::heights_at(cage, c[0], c[2]))
      if (h < wing.y - wing.thickness) {
        out[i] = {true, {c[0], h - BURY, c[2]}};
        break;
      }
  }
  return out;
}

namespace {

// An axis-aligned box from its two corners.
void push_aabb(std::vector<Vertex>& out, const PartLook& look, const Vec3& lo, const Vec3& hi) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  push_box(out, look, {Vec3{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
           {Vec3{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}});
}

}  // namespace

std::vector<Vertex> build_wing(const bodyfile::Wing& wg, std::span<const CagePoly> cage,
                               std::optional<float> carbon_layer) {
  const PartLook look = part_look(wg.carbon, carbon_layer);
  std::vector<Vertex> out;
  const float a = wg.angle_deg * PI / 180.0f;
  // H is half the chord and V half the thickness, perpendicular to each other and turned about the
  // x axis; a positive angle raises the +z edge.
  const Vec3 H = scale(Vec3{0, std::sin(a), std::cos(a)}, wg.chord / 2);
  const Vec3 V = scale(Vec3{0, std::cos(a), -std::sin(a)}, wg.thickness / 2);
  const Vec3 C = {0, wg.y, wg.z};
  // The span is measured from the centre line, so the slab is twice that wide.
  const Vec3 em = sub(C, {wg.span, 0, 0}), ep = add(C, {wg.span, 0, 0});
  const auto quad = [&](const Vec3& v) {
    return std::array<Vec3, 4>{sub(add(em, v), H), sub(add(ep, v), H), add(add(ep, v), H),
                               add(add(em, v), H)};
  };
  push_box(out, look, quad(scale(V, -1)), quad(V));
  for (const float s : {-1.0f, 1.0f}) {
    // The plates stay upright and level whatever the wing's angle. A chord of 0.3 gives 0.18 m to
    // each side of wing.z.
    const float dz = (0.5f + PLATE_OVERHANG) * wg.chord;
    const float xa = s * wg.span - wg.thickness / 2, xb = s * wg.span + wg.thickness / 2;
    const float ya = wg.y - wg.plate / 2, yb = wg.y + wg.plate / 2;
    const float za = wg.z - dz, zb = wg.z + dz;
    push_aabb(out, look, {std::min(xa, xb), std::min(ya, yb), std::min(za, zb)},
              {std::max(xa, xb), std::max(ya, yb), std::max(za, zb)});
  }
  for (const float s : {-1.0f, 1.0f}) {
    const float x0 = s * wg.pylon_x - wg.pylon_thickness / 2;
    const float x1 = s * wg.pylon_x + wg.pylon_thickness / 2;
    const float z0 = wg.z - wg.pylon_width / 2, z1 = wg.z + wg.pylon_width / 2;
    const std::array<Vec3, 4> top = {
        Vec3{x0, wg.y, z0}, {x1, wg.y, z0}, {x1, wg.y, z1}, {x0, wg.y, z1}};
    const auto feet = pylon_feet(top, cage, wg);
    // One corner without ground drops that pylon alone; the other side is still tried.
    if (!std::all_of(feet.begin(), feet.end(), [](const Foot& f) { return f.found; })) continue;
    push_box(out, look, {feet[0].point, feet[1].point, feet[2].point, feet[3].point}, top);
  }
  return out;
}

// ---- fins ---------------------------------------------------------------------------

std::optional<FinSection> fin_section(std::span<const CagePoly> cage, const bodyfile::Fins& fins,
                                      float x, float z) {
  const std::vector<float> hs = cuts::heights_at(cage, x, z);
  if (hs.empty()) return std::nullopt;
  const float c = hs.back();
  // A surface at 0.30 with depth 0.05 gives a bottom of 0.25; with depth 0.1 the floor holds it at
  // 0.23. A surface at or below the floor gives no section.
  const float b = std::max(c - fins.depth, FIN_FLOOR);
  if (!(c > b)) return std::nullopt;
  return FinSection{z, c + BURY, b};
}

std::optional<std::vector<Vertex>> build_fins(const bodyfile::Fins& fins,
                                              std::span<const CagePoly> cage,
                                              std::optional<float> carbon_layer) {
  const PartLook look = part_look(fins.carbon, carbon_layer);
  std::vector<Vertex> out;
  const float z_lo = std::min(fins.z0, fins.z1), z_hi = std::max(fins.z0, fins.z1);
  const double nd = std::max(std::ceil(double(z_hi - z_lo) / double(FIN_STEP)), 1.0);
  std::vector<float> xs;
  for (const float x : fins.xs) {
    // An x off the centre line makes a pair of fins; one on it is made once, as its mirror image
    // would coincide.
    if (std::fabs(x) >= 1e-4f) {
      xs.push_back(x);
      xs.push_back(-x);
    } else {
      xs.push_back(0);
    }
  }
  // All fins share the limit: over 0.995 m there are 100 steps and 101 stations, so 40 fins (4040)
  // pass and 41 (4141) do not.
  if (!(double(xs.size()) * (nd + 1) <= MAX_COUNT)) return std::nullopt;
  const uint32_t n = uint32_t(nd);
  const float h = fins.thickness / 2;
  for (const float X : xs) {
    // The faces whose plan reaches the fin's line (1 mm margin): the others
    // give no height there, and each station scans only these.
    std::vector<CagePoly> near;
    for (const CagePoly& f : cage) {
      float lo = std::numeric_limits<float>::infinity(), hi = -lo;
      for (const Vec3& p : f.points) lo = std::min(lo, p[0]), hi = std::max(hi, p[0]);
      if (!(X < lo - 1e-3f || X > hi + 1e-3f)) near.push_back(f);
    }
    std::vector<FinSection> secs;
    for (uint32_t i = 0; i <= n; ++i) {
      const float z = z_lo + (z_hi - z_lo) * float(i) / float(n);
      if (auto s = fin_section(near, fins, X, z)) secs.push_back(*s);
    }
    // Each pair of sections gets two sides and an underside. No top is made, as it lies BURY above
    // the surface the fin hangs from.
    for (size_t k = 0; k + 1 < secs.size(); ++k) {
      const FinSection &a = secs[k], &b = secs[k + 1];
      for (const float s : {-1.0f, 1.0f}) {
        const float x = X + s * h;
        flat_quad(out, look,
                  {Vec3{x, a.top, a.z}, {x, b.top, b.z}, {x, b.bottom, b.z}, {x, a.bottom, a.z}},
                  {s, 0, 0});
      }
      flat_quad(out, look,
                {Vec3{X - h, b.bottom, b.z},
                 {X + h, b.bottom, b.z},
                 {X + h, a.bottom, a.z},
                 {X - h, a.bottom, a.z}},
                {0, -1, 0});
    }
    // front() and back() need at least one section.
    if (secs.empty()) continue;
    for (const auto& [s, nz] : {std::pair{secs.front(), -1.0f}, std::pair{secs.back(), 1.0f}})
      flat_quad(out, look,
                {Vec3{X - h, s.top, s.z},
                 {X + h, s.top, s.z},
                 {X + h, s.bottom, s.z},
                 {X - h, s.bottom, s.z}},
                {0, 0, nz});
  }
  return out;
}

}  // namespace kelvview::procgen::aero
