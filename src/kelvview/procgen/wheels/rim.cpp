/*
 * Builds the triangles of a generated rim and appends them to the caller's vertex list. build_rim
 * gathers the recipe, the look and the face shape into one Rim and runs its pieces in a fixed
 * order; build_rim_piece runs a single one. The face piece also records the face points that
 * groups, rivets and wire spokes later use to find the surface under them, so it has to run before
 * them. Positions are (x, y, z) with x along the axle, and profiles are (x, radius) pairs. Most
 * recipe lengths are fractions, scaled by rr across the wheel and by w along the axle.
 */
#include "kelvview/procgen/wheels/rim.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "kelv-data/num.hpp"
#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/wheels/rimplate.hpp"

namespace kelvview::procgen {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
/// Profile fractions of the centre cap's dome (of its radius).
constexpr std::array<float, 5> CAP_RINGS = {0.0f, 0.35f, 0.6f, 0.8f, 1.0f};
/// Segments of a round lug.
constexpr uint32_t ROUND = 10;
/// Segments round a rivet, and bands of its dome.
constexpr uint32_t DOME_SIDES = 8;
constexpr uint32_t RINGS = 3;
/// Sides of a wire spoke.
constexpr uint32_t WIRE_SIDES = 6;
/// Angular steps of the caliper.
constexpr uint32_t STEPS = 8;
/// Even steps of a spoke's station grid.
constexpr uint32_t DENSE = 32;

using body::add;
using body::cross;
using body::scale;
using body::sub;
using body::unit;
Vec3 unit_or(const Vec3& v, const Vec3& fallback) {
  return unit(v).value_or(fallback);
}

// A point at radius r and angle a round the axle, x along it.
Vec3 polar(float x, float r, float a) {
  // Angle 0 points along +z and a quarter turn along +y. The picture samples use the same
  // convention, which is why look.phase can be added to angles here as it stands.
  return {x, r * std::sin(a), r * std::cos(a)};
}

// Everything one rim build shares.
struct Rim {
  // The references are borrowed: the vertex list, spec and alloy must outlive the Rim.
  std::vector<Vertex>& out;
  const RimRecipe& rc;
  const RimLook& look;
  const AlloyMap& alloy;
  const WheelSpec& spec;
  float rr, w, face_x, sag, floor_x, phase;
  Vec4 metal;
  RimFace face;
  FaceFn face_fn;
  // Empty until rim_face has run. Lookups before that fall back to the plain face or to a fixed
  // value.
  std::vector<Vec2> face_points;  // (x, r), the face's floor for lookups

  // The side is handed on here, so pieces built from tri, quad, strip and loop compute their
  // points without regard to it.
  void tri(const RingVertex& a, const RingVertex& b, const RingVertex& c) {
    push_rim_tri(out, spec.side, a, b, c);
  }
  // The corners must follow one another round the patch, since it is split along the diagonal from
  // a to c.
  void quad(const RingVertex& a, const RingVertex& b, const RingVertex& c, const RingVertex& d) {
    tri(a, b, c);
    tri(a, c, d);
  }
  void revolve(const std::vector<Vec2>& pts, const std::vector<Vec4>& colours) {
    // An empty profile must stop here, because size() - 1 would wrap round; a single point spans
    // no surface.
    if (pts.size() >= 2)
      revolve_profile(out, spec, pts, colours, false, 0, pts.size() - 1, false, 0);
  }
  void revolve(const std::vector<Vec2>& pts) { revolve(pts, std::vector<Vec4>(pts.size(), metal)); }
  // Stitches rings A and B as an open strip.
  void strip(const std::vector<RingVertex>& a, const std::vector<RingVertex>& b) {
    // Written as k + 1 < size so that an empty ring ends the loop at once instead of wrapping
    // round.
    for (size_t k = 0; k + 1 < a.size() && k + 1 < b.size(); ++k)
      quad(a[k], a[k + 1], b[k + 1], b[k]);
  }
  // Stitches rings A and B as a closed loop.
  void loop(const std::vector<RingVertex>& a, const std::vector<RingVertex>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
      // The last point joins back to the first, which is what sets this apart from strip.
      const size_t m = (k + 1) % n;
      tri(a[k], a[m], b[m]);
      tri(a[k], b[m], b[k]);
    }
  }

  void backing();
  void cap();
  void rim_face();
  void star();
  void groups();
  void lugs();
  void rivets();
  void wire();
  void caliper();
};

// Colours the surface behind the spokes from the look's backing rings, tinted by the alloy's face
// colour, then thins the profile before turning it round the axle.
void Rim::backing() {
  const auto pts = backing_profile(floor_x, rc.flange * rr, 0, uint32_t(BACKING_RINGS));
  std::vector<Vec4> colours;
  std::vector<std::array<float, 4>> keyed;
  for (size_t i = 0; i < pts.size(); ++i) {
    // Place on the 0..15 scale of the backing rings. A point at half of rr gives b = 7.5, so it
    // mixes rings 7 and 8 equally. At rr itself k is 15 and f is 0, and the min below keeps the
    // upper index at 15.
    const float b = 15 * std::clamp(pts[i][1] / rr, 0.0f, 1.0f);
    const size_t k = std::min<size_t>(kelv_data::num::sat_cast<uint32_t>(std::floor(b)), 15);
    const float f = b - float(k);
    const Vec3& lo = look.backing[k];
    const Vec3& hi = look.backing[std::min<size_t>(k, 14) + 1];
    Vec4 c{0, 0, 0, 1};
    for (size_t j = 0; j < 3; ++j) c[j] = alloy.face_colour[j] * (lo[j] + f * (hi[j] - lo[j]));
    colours.push_back(c);
    // The key is the point's index and its colour, not its position, so thinning is decided by how
    // the colour changes along the profile.
    keyed.push_back({float(i) / 16, c[0], c[1], c[2]});
  }
  std::vector<Vec2> kept_pts;
  std::vector<Vec4> kept_colours;
  for (uint32_t i : simplify_polyline<4>(keyed, 0.02f)) {
    kept_pts.push_back(pts[i]);
    kept_colours.push_back(colours[i]);
  }
  revolve(kept_pts, kept_colours);
}

// Makes the centre cap in one of three forms: a shallow cover when sides and amount are both 0, a
// turned dome for other counts below 3, and a faceted dome from 3 sides up. The first two are
// profiles revolved round the axle; the last is built facet by facet.
void Rim::cap() {
  const float rho = rc.cap * rr, d = rc.cap_amount * w;
  // The cap's side wall reaches back 0.2 w behind the face, so no gap shows at its edge.
  const float base = face(rho) - 0.2f * w;
  if (rc.cap_sides < 3) {
    std::vector<Vec2> profile;
    if (rc.cap_sides == 0 && rc.cap_amount == 0) {
      profile = {{face(0) + 0.004f, 0}, {face(0.6f * rho) + 0.004f, 0.6f * rho}, {face(rho), rho}};
    } else {
      profile = cap_dome_profile(CAP_RINGS, rho, d, face_fn);
    }
    profile.push_back({base, rho});
    revolve(profile);
    return;
  }
  const uint32_t n = std::min<uint32_t>(rc.cap_sides, 12);
  // The bulge fades with the square of the radius: d at the centre, 0.64 d at f = 0.6 and nothing
  // at the edge, where the 0.004 lift remains.
  const auto corner = [&](float f, float a) {
    const float r = f * rho;
    return polar(face(r) + 0.004f + (1 - f * f) * d, r, a);
  };
  for (uint32_t k = 0; k < n; ++k) {
    const float a0 = phase + 2 * PI * float(k) / float(n);
    const float a1 = phase + 2 * PI * float(k + 1) / float(n);
    for (size_t band = 0; band + 1 < CAP_RINGS.size(); ++band) {
      const float f0 = CAP_RINGS[band], f1 = CAP_RINGS[band + 1];
      const Vec3 A = corner(f0, a0), B = corner(f0, a1), C = corner(f1, a1), D = corner(f1, a0);
      // The normal comes from the diagonals because in the innermost band A and B are both the
      // centre point, and an edge between them would have no direction.
      Vec3 nrm = unit_or(cross(sub(C, A), sub(D, B)), {1, 0, 0});
      if (nrm[0] < 0) nrm = scale(nrm, -1);
      quad({metal, A, nrm}, {metal, B, nrm}, {metal, C, nrm}, {metal, D, nrm});
    }
    const float m = (a0 + a1) / 2;
    // One normal taken at the middle of the side is shared by its four corners, so the wall is
    // shaded flat.
    const Vec3 nrm{0, std::sin(m), std::cos(m)};
    const float top = face(rho) + 0.004f;
    quad({metal, polar(top, rho, a0), nrm}, {metal, polar(top, rho, a1), nrm},
         {metal, polar(base, rho, a1), nrm}, {metal, polar(base, rho, a0), nrm});
  }
}

// Turns the visible face and the wall down to the barrel floor. Without sharp stops in the dish
// profile a fixed five-point line does; otherwise the face is cut into bands at the stops and the
// jumps between them get chamfered steps.
void Rim::rim_face() {
  const float flange = rc.flange * rr;
  const auto fractions = sharp_dish_stops(rc.dish_profile);
  const auto stops = inner_radii(fractions, rr, flange, rr);
  std::vector<std::vector<Vec2>> lines;
  if (stops.empty()) {
    const float lip = rc.lip_ring * rr;
    const std::vector<Vec2> line = {{floor_x, flange},
                                    {face(flange) - 0.25f * w, flange},
                                    {face(lip) + 0.002f - rc.chamfer, lip - rc.chamfer},
                                    {face(lip) + 0.002f, lip},
                                    {face(rr), rr}};
    // The first point belongs to the wall at the flange, not to the face, so lookups must not see
    // it.
    face_points.assign(line.begin() + 1, line.end());
    lines.push_back(line);
  } else {
    std::vector<float> knots = {flange};
    knots.insert(knots.end(), stops.begin(), stops.end());
    knots.push_back(rr);
    auto bands = radial_bands(knots, face_fn, rr, sag);
    // Copied before the loop below moves band ends for the chamfers, so lookups follow the face
    // without its chamfers.
    for (const auto& b : bands) face_points.insert(face_points.end(), b.begin(), b.end());
    lines.push_back({{floor_x, flange}, {bands[0][0][0], flange}});
    std::vector<std::vector<Vec2>> steps(bands.size());
    for (size_t i = 0; i + 1 < bands.size(); ++i) {
      const float s = knots[i + 1];
      const float a = bands[i].back()[0], b = bands[i + 1].front()[0], d = b - a;
      if (!(std::fabs(d) > 1e-4f)) continue;
      // The chamfer takes at most half of the step: with a chamfer of 0.003 and a jump of 0.004, c
      // is 0.002 and the other half stays an upright wall.
      const float c = std::min(rc.chamfer, std::fabs(d) / 2);
      // The cut goes on whichever band stands higher. When the face falls outwards the inner band
      // ends early at s - c; when it rises the outer band starts late at s + c.
      if (d < 0) {
        bands[i].back()[1] = s - c;
        steps[i] = {{a, s - c}, {a - c, s}, {b, s}};
      } else {
        bands[i + 1].front()[1] = s + c;
        steps[i] = {{a, s}, {b - c, s}, {b, s + c}};
      }
    }
    for (size_t i = 0; i < bands.size(); ++i) {
      lines.push_back(bands[i]);
      // The chamfer and the wall go out as separate two-point lines, so no profile runs across the
      // edge between them.
      if (steps[i].size() == 3) {
        lines.push_back({steps[i][0], steps[i][1]});
        lines.push_back({steps[i][1], steps[i][2]});
      }
    }
  }
  for (const auto& line : lines) revolve(line);
}

void Rim::star() {
  const auto outline =
      split_edges(star_outline(rc.spokes, phase, rr, rc.star[0], rc.star[1], rc.star[2]));
  const auto normals = outline_normals(outline);
  if (outline.empty()) return;
  // outline_normals gives a sign that depends on the winding. The first normal is compared with
  // the direction away from the axle, and s turns the whole set outwards.
  const float s = normals[0][0] * outline[0][0] + normals[0][1] * outline[0][1] >= 0 ? 1.0f : -1.0f;
  const size_t n = outline.size();
  std::vector<std::vector<RingVertex>> rings;
  // The flat top: the inset outline scaled to 0, a half and 1, so the first ring collapses to a
  // point on the axle. The steps between let the top follow the face's height.
  for (float f : {0.0f, 0.5f, 1.0f}) {
    std::vector<RingVertex> ring;
    for (size_t k = 0; k < n; ++k) {
      const Vec2 q{f * (outline[k][0] - rc.chamfer * s * normals[k][0]),
                   f * (outline[k][1] - rc.chamfer * s * normals[k][1])};
      ring.push_back({metal, {face(std::hypot(q[0], q[1])), q[0], q[1]}, {1, 0, 0}});
    }
    rings.push_back(std::move(ring));
  }
  // One ring of the star's edge. The normal mixes ax along the axle with out across the edge, and
  // drop lowers the ring below the face.
  const auto side_ring = [&](bool inset, float drop, float ax, float out) {
    std::vector<RingVertex> ring;
    for (size_t k = 0; k < n; ++k) {
      const Vec2 sn{s * normals[k][0], s * normals[k][1]};
      const Vec2 p =
          inset ? Vec2{outline[k][0] - rc.chamfer * sn[0], outline[k][1] - rc.chamfer * sn[1]}
                : outline[k];
      ring.push_back({metal,
                      {face(std::hypot(p[0], p[1])) - drop, p[0], p[1]},
                      unit_or({ax, out * sn[0], out * sn[1]}, {0, 0, 0})});
    }
    return ring;
  };
  // Sits exactly on the last top ring but with a tilted normal. The loop between the two has no
  // area; it lets the shading break where the chamfer starts.
  rings.push_back(side_ring(true, 0, 0.92f, 0.38f));
  rings.push_back(side_ring(false, rc.chamfer, 0.38f, 0.92f));
  rings.push_back(side_ring(false, rc.star_depth * w, 0, 1));
  for (size_t i = 0; i + 1 < rings.size(); ++i) loop(rings[i], rings[i + 1]);
}

// Builds the spoke groups: stations along the spoke are chosen once per mirrored side, then the
// sections are swept out again for each copy round the wheel.
void Rim::groups() {
  const auto stops = sharp_dish_stops(rc.dish_profile);
  // A floor group stands on the higher of the face and the recorded face points, so this needs
  // rim_face to have run.
  const FaceFn floor_fn = [this](float r) { return above_floor(face_fn, face_points, r); };
  for (const RimGroup& g : rc.groups) {
    if (g.points.size() < 2 || g.count == 0) continue;
    const FaceFn& base = g.floor ? floor_fn : face_fn;
    struct SideRecord {
      float side, drop;
      std::vector<float> stations;
    };
    std::vector<SideRecord> sides;
    const std::vector<float> signs =
        g.mirror == Mirror::None ? std::vector<float>{1} : std::vector<float>{-1, 1};
    for (float s : signs) {
      // The arms of a crossed pair overlap, so the -1 side takes a drop of 0.003 against 0.002 and
      // the two do not get the same offset.
      const float drop = s > 0 ? 0.002f : g.mirror == Mirror::Cross ? 0.003f : 0.002f;
      sides.push_back({s, drop, spoke_stations(rr, w, base, g, s, sag, stops)});
    }
    const uint32_t n = g.count * rc.spokes;
    for (uint32_t c = 0; c < n; ++c) {
      float theta = phase + float(c) * 2 * PI / float(n);
      // The offset counts in spoke steps, not in steps of the group. With 5 spokes and a count of
      // 2 the copies stand 36 degrees apart, and an offset of 0.5 also turns them by 36 degrees.
      if (g.offset != 0) theta += g.offset * 2 * PI / float(rc.spokes);
      // u0 points outwards along the spoke and w0 across it, towards growing angle.
      const Vec3 u0{0, std::sin(theta), std::cos(theta)}, w0{0, std::cos(theta), -std::sin(theta)};
      for (const SideRecord& sr : sides) {
        const auto section = [&](float t) { return group_section_at(g, t, sr.side); };
        const auto rings = spoke_section_rings(sr.stations, section, theta, u0, w0, rr, g.section,
                                               g.depth * w, base, sr.drop, w, metal);
        for (size_t i = 0; i + 1 < rings.size(); ++i) strip(rings[i], rings[i + 1]);
        // Floor groups get their outer end closed. At least two rings are needed, since the end's
        // normal runs from the centre of the last ring but one to the centre of the last.
        if (!g.floor || rings.size() < 2) continue;
        const auto mean = [](const std::vector<RingVertex>& ring) {
          Vec3 m{0, 0, 0};
          for (const RingVertex& v : ring) m = add(m, v.pos);
          return scale(m, 1.0f / float(ring.size()));
        };
        const Vec3 nrm = unit_or(sub(mean(rings.back()), mean(rings[rings.size() - 2])), {0, 0, 0});
        std::vector<RingVertex> end = rings.back();
        for (RingVertex& v : end) v.normal = nrm;
        for (size_t k = 1; k + 1 < end.size(); ++k) tri(end[0], end[k], end[k + 1]);
      }
    }
  }
}

void Rim::lugs() {
  if (!rc.lugs || rc.lugs->count == 0) return;
  const RimLugs& l = *rc.lugs;
  const bool round = l.sides < 3;
  // Fewer than 3 sides means a round lug, drawn with ROUND segments; a polygon is held to 12
  // sides.
  const uint32_t s = round ? ROUND : std::min<uint32_t>(l.sides, 12);
  for (uint32_t i = 0; i < l.count; ++i) {
    // The phase is a fraction of the step between lugs: with 5 lugs, 0.5 turns the circle of lugs
    // by 36 degrees on top of the wheel's own phase.
    const float alpha = (float(i) + l.phase) * 2 * PI / float(l.count) + phase;
    const Vec2 c{l.pitch_radius * rr * std::sin(alpha), l.pitch_radius * rr * std::cos(alpha)};
    // The chamfer is held to 0.4 of the lug's radius, so the flat top keeps at least 0.6 of it.
    const float r = l.radius * rr, e = std::min(rc.chamfer, 0.4f * r), h = l.height * w;
    const auto heights = lug_face_heights(c, alpha, r, s, face_fn, face(std::hypot(c[0], c[1])));
    // On a sloping face the top is measured from the highest point under the lug and the foot from
    // the lowest, so the lug stands clear all round and leaves no gap below.
    const float top = *std::max_element(heights.begin(), heights.end()) + h;
    const float foot = *std::min_element(heights.begin(), heights.end()) - 0.002f;
    const float shoulder = top - e;
    const auto at = [&](uint32_t j, float radius, float x) {
      const float b = alpha + 2 * PI * float(j) / float(s);
      return Vec3{x, c[0] + radius * std::sin(b), c[1] + radius * std::cos(b)};
    };
    for (uint32_t j = 0; j < s; ++j) {
      const uint32_t jn = (j + 1) % s;
      const float bj = alpha + 2 * PI * float(j) / float(s);
      const float bn = alpha + 2 * PI * float(j + 1) / float(s);
      // A polygon's side takes the normal at its middle and looks flat; a round lug takes the
      // normal at each corner's own angle and looks smooth.
      const float mid = bj + PI / float(s);
      const Vec3 uj =
          round ? Vec3{0, std::sin(bj), std::cos(bj)} : Vec3{0, std::sin(mid), std::cos(mid)};
      const Vec3 un = round ? Vec3{0, std::sin(bn), std::cos(bn)} : uj;
      const auto chamfer_normal = [](const Vec3& u) {
        return unit_or({0.7f, 0.7f * u[1], 0.7f * u[2]}, {1, 0, 0});
      };
      quad({metal, at(j, r, foot), uj}, {metal, at(jn, r, foot), un},
           {metal, at(jn, r, shoulder), un}, {metal, at(j, r, shoulder), uj});
      quad({metal, at(j, r, shoulder), chamfer_normal(uj)},
           {metal, at(jn, r, shoulder), chamfer_normal(un)},
           {metal, at(jn, r - e, top), chamfer_normal(un)},
           {metal, at(j, r - e, top), chamfer_normal(uj)});
      tri({metal, {top, c[0], c[1]}, {1, 0, 0}}, {metal, at(j, r - e, top), {1, 0, 0}},
          {metal, at(jn, r - e, top), {1, 0, 0}});
    }
  }
}

void Rim::rivets() {
  if (!rc.rivets || rc.rivets->count == 0) return;
  const RimRivets& rv = *rc.rivets;
  // The dome is half an ellipsoid, q across and k = 0.6 q high.
  const float v = rv.ring_radius * rr, q = rv.radius * rr, k = 0.6f * q;
  // The rivets share one radius on a turned surface, so a single lookup serves them all. The foot
  // is sunk by 0.0008, and a radius inside the first face point uses x = 0.
  const float b = face_point_x(face_points, v).value_or(0.0f) - 0.0008f;
  for (uint32_t j = 0; j < rv.count; ++j) {
    const float alpha = (float(j) + 0.5f) * 2 * PI / float(rv.count) + phase;
    const Vec2 c{v * std::sin(alpha), v * std::cos(alpha)};
    const auto corner = [&](uint32_t m, uint32_t l) {
      // m = 0 is the foot and m = RINGS the tip, in steps of 90 / 3 = 30 degrees.
      const float phi = float(m) * (PI / 2) / float(RINGS);
      const float g = alpha + 2 * PI * float(l) / float(DOME_SIDES);
      const float rho = q * std::cos(phi);
      const Vec3 pos{b + k * std::sin(phi), c[0] + rho * std::sin(g), c[1] + rho * std::cos(g)};
      // The normal is the ellipsoid's gradient: straight outwards at the foot, leaning towards +x
      // further up. At the tip it is set outright, because the float cosine of a quarter turn is
      // not exactly 0.
      const Vec3 nrm = m == RINGS ? Vec3{1, 0, 0}
                                  : unit_or({std::sin(phi) / k, std::cos(phi) / q * std::sin(g),
                                             std::cos(phi) / q * std::cos(g)},
                                            {1, 0, 0});
      return RingVertex{metal, pos, nrm};
    };
    for (uint32_t m = 0; m < RINGS; ++m)
      for (uint32_t l = 0; l < DOME_SIDES; ++l)
        quad(corner(m, l), corner(m, l + 1), corner(m + 1, l + 1), corner(m + 1, l));
  }
}

// Builds a hub shell and laces thin six-sided tubes from it to the flange, using two rows of hub
// ends at different depths.
void Rim::wire() {
  if (!rc.wire || rc.wire->count == 0) return;
  const RimWire& wr = *rc.wire;
  const float h = wr.hub_radius * rr, t = wr.thickness * rr;
  // The shell's edge inset is at least 0.001, unless that would exceed 0.3 of the hub radius.
  const float inset = std::min(std::max(0.3f * t, 0.001f), 0.3f * h);
  const float outer = face(h) - t;
  // The inner row lies spacing x w behind the outer one but stays a wire's thickness above the
  // barrel floor.
  const float inner = std::max(outer - wr.spacing * w, floor_x + t);
  constexpr std::array<float, 3> HALVES = {0.0f, 0.5f, 1.0f};
  auto shell = face_follow_profile(HALVES, h, inset, face_fn);
  shell.push_back({face(h) - 0.001f - inset, h});
  // The shell runs on to one thickness behind the inner row, so it covers both rows of hub ends.
  shell.push_back({inner - t, h});
  revolve(shell);
  const float flange = rc.flange * rr;
  // The outer ends go one thickness beyond the flange radius and the hub ends one thickness inside
  // the shell, which is why the tubes have no end faces.
  const float m = flange + t;
  const float x =
      std::max(face_point_x(face_points, flange).value_or(face(flange)) - 2 * t, floor_x + t);
  for (uint32_t j = 0; j < wr.count; ++j) {
    const float alpha = 2 * PI * float(j) / float(wr.count) + phase;
    // The row alternates with each wire and the lean with each pair, so the pattern repeats every
    // four: outer and inner leaning one way, then outer and inner the other. With 32 wires and a
    // lacing of 3 the hub end is turned by 3 x 11.25 = 33.75 degrees.
    const float sigma = (j / 2) % 2 == 0 ? wr.lacing : -wr.lacing;
    const Vec3 H =
        polar(j % 2 == 0 ? outer : inner, h - t, alpha - sigma * 2 * PI / float(wr.count));
    const Vec3 M = polar(x, m, alpha);
    const Vec3 d = unit_or(sub(M, H), {0, 0, 0});
    // e1 is square to the wire and has no x part. For a wire running straight along the axle that
    // vector is zero, so +z stands in.
    const Vec3 e1 = unit_or({0, d[2], -d[1]}, {0, 0, 1});
    const Vec3 e2 = cross(d, e1);
    const auto n_at = [&](uint32_t k) {
      const float psi = 2 * PI * float(k) / float(WIRE_SIDES);
      return add(scale(e1, std::cos(psi)), scale(e2, std::sin(psi)));
    };
    for (uint32_t k = 0; k < WIRE_SIDES; ++k) {
      const Vec3 n0 = n_at(k), n1 = n_at(k + 1);
      quad({metal, add(H, scale(n0, t / 2)), n0}, {metal, add(H, scale(n1, t / 2)), n1},
           {metal, add(M, scale(n1, t / 2)), n1}, {metal, add(M, scale(n0, t / 2)), n0});
    }
  }
}

// The block takes its own tinted colour instead of the rim's metal, and its angle leaves out the
// phase, so turning the spokes does not move it.
void Rim::caliper() {
  Vec4 colour{0, 0, 0, 1};
  for (size_t k = 0; k < 3; ++k)
    colour[k] = std::min(float(rc.caliper_rgb[k]) * spec.tint[k] / 255.0f, 1.0f);
  const auto rings = caliper_rings(rc.caliper_at, rc.caliper_span, rr, w, colour);
  for (size_t i = 0; i + 1 < rings.size(); ++i) strip(rings[i], rings[i + 1]);
  for (const float sign : {-1.0f, 1.0f}) {
    const auto& ring = sign < 0 ? rings.front() : rings.back();
    const float a = rc.caliper_at + sign * rc.caliper_span;
    std::vector<RingVertex> cap = ring;
    // The end faces look along the circle, away from the block: backwards at the start and
    // forwards at the far end.
    for (RingVertex& v : cap) v.normal = {0, sign * std::cos(a), -sign * std::sin(a)};
    for (size_t k = 1; k + 1 < cap.size(); ++k) tri(cap[0], cap[k], cap[k + 1]);
  }
}

}  // namespace

// ---- the rim ----------------------------------------------------------------------

namespace {

Rim make_rim(std::vector<Vertex>& out, const WheelSpec& spec, const AlloyMap& alloy, float rr,
             float w, const RimFace& face) {
  // Both callers check that the recipe is set before coming here.
  const RimRecipe& rc = *spec.recipe;
  // The values follow the member order of Rim. The zeros and empty braces are placeholders, and
  // apart from the face points they are filled in below.
  Rim rim{out, rc, spec.look, alloy, spec, rr, w, 0, 0, 0, 0, {}, face, {}, {}};
  rim.face_x = (1 - rc.face_inset) * w;
  // The gap between a circle and the sides of a 32-sided polygon inside it, about 0.0014 for a
  // radius of 0.3. It serves as the tolerance when bands and stations are thinned.
  rim.sag = spec.radius * (1 - std::cos(PI / 32));
  rim.floor_x = rc.floor * w;
  rim.phase = spec.look.phase;
  rim.metal = {spec.look.shade[0] * alloy.face_colour[0], spec.look.shade[1] * alloy.face_colour[1],
               spec.look.shade[2] * alloy.face_colour[2], 1};
  // Captures a copy of the face and not the Rim, so the function stays valid when the Rim is
  // returned.
  rim.face_fn = [face](float r) { return face(r); };
  return rim;
}

// One step of the rim, left out whole when any of its vertices is not finite.
void run_piece(Rim& rim, RimPiece piece) {
  std::vector<Vertex>& out = rim.out;
  const RimRecipe& rc = rim.rc;
  const size_t at = out.size();
  switch (piece) {
    case RimPiece::Backing:
      rim.backing();
      break;
    case RimPiece::Cap:
      rim.cap();
      break;
    case RimPiece::Face:
      rim.rim_face();
      break;
    case RimPiece::Star:
      rim.star();
      break;
    case RimPiece::Windows: {
      // The radius handed to the window plates is 0.9 of the larger of the star's inner radius and
      // the cap, in the units of rr.
      const float clear = std::fmax(rc.star[0], rc.cap) * 0.9f * rim.rr;
      for (const RimWindow& win : rc.windows) {
        // Each window is checked from its own starting point, so one with a bad vertex does not
        // take the others with it.
        const size_t from = out.size();
        rimplate::window_plates(out, rim.spec.side, rim.rr, rim.w, rim.face_fn, rim.phase, win,
                                rc.chamfer, clear, rim.metal);
        keep_finite(out, from);
      }
      break;
    }
    case RimPiece::Groups:
      rim.groups();
      break;
    case RimPiece::Lugs:
      rim.lugs();
      break;
    case RimPiece::Rivets:
      rim.rivets();
      break;
    case RimPiece::Wire:
      rim.wire();
      break;
    case RimPiece::Caliper:
      if (rc.caliper_span > 0) rim.caliper();
      break;
  }
  keep_finite(out, at);
}

}  // namespace

void build_rim(std::vector<Vertex>& out, const WheelSpec& spec, const AlloyMap& alloy, float rr,
               float w, const RimFace& face) {
  if (!spec.recipe) return;
  Rim rim = make_rim(out, spec, alloy, rr, w, face);
  run_piece(rim, RimPiece::Backing);
  // Taken after the backing, so the metal env below leaves the backing's vertices alone.
  const size_t mark = out.size();
  // Face comes before Groups, Rivets and Wire because those read the face points it records.
  for (RimPiece p : {RimPiece::Cap, RimPiece::Face, RimPiece::Star, RimPiece::Windows,
                     RimPiece::Groups, RimPiece::Lugs, RimPiece::Rivets, RimPiece::Wire})
    run_piece(rim, p);
  for (size_t k = mark; k < out.size(); ++k) out[k].env = METAL_ENV;
  const size_t at = out.size();
  run_piece(rim, RimPiece::Caliper);
  for (size_t k = at; k < out.size(); ++k) out[k].env = CALIPER_ENV;
}

void build_rim_piece(std::vector<Vertex>& out, const WheelSpec& spec, const AlloyMap& alloy,
                     float rr, float w, const RimFace& face, RimPiece piece) {
  if (!spec.recipe) return;
  Rim rim = make_rim(out, spec, alloy, rr, w, face);
  // The groups, rivets and wire spokes stand on the face points.
  if (piece != RimPiece::Face) {
    // The probe builds the face into a throwaway list just to obtain its points. The Face piece
    // skips this, as it records them itself and would otherwise append to a filled list.
    std::vector<Vertex> scratch;
    Rim probe = make_rim(scratch, spec, alloy, rr, w, face);
    probe.rim_face();
    rim.face_points = std::move(probe.face_points);
  }
  run_piece(rim, piece);
}

// ---- spoke groups ----------------------------------------------------------------

float group_column_at(const RimGroup& g, float t, size_t j) {
  // Reads column j at t, where t runs from 0 at the first row's radius to 1 at the last row's and
  // column 0 holds the radii.
  const auto& rows = g.points;
  if (rows.empty()) return 0;
  if (rows.size() == 1) return rows[0][j];
  const float r0 = rows.front()[0], rn = rows.back()[0], d = rn - r0;
  if (g.smooth) {
    std::vector<Vec2> pts;
    for (const auto& row : rows) pts.push_back({row[0], row[j]});
    return smooth_curve_at(pts, r0 + t * d);
  }
  // With the first and last radius equal, positions cannot be divided by d, so a row's value is
  // returned without blending.
  if (!(std::fabs(d) >= 1e-9f)) return t <= 0 ? rows[0][j] : rows[rows.size() - 2][j];
  const auto pos = [&](size_t k) { return (rows[k][0] - r0) / d; };
  // Starts on the last segment, so a t beyond the last row extends that segment's line. With radii
  // 0.2, 0.5 and 0.8, t = 0.75 falls in the second segment with f = 0.5.
  size_t a = rows.size() - 2;
  for (size_t k = 0; k + 1 < rows.size(); ++k)
    if (pos(k + 1) >= t) {
      a = k;
      break;
    }
  const float diff = pos(a + 1) - pos(a);
  // Two rows at the same radius form a step; taking f = 0 avoids dividing by zero.
  const float f = diff < 1e-9f ? 0.0f : (t - pos(a)) / diff;
  return rows[a][j] + f * (rows[a + 1][j] - rows[a][j]);
}

std::array<float, 7> group_section_at(const RimGroup& g, float t, float s) {
  // A crossed mirror flips the sweep as well. Other mirrored groups flip just the sideways shift
  // and the twist, so both halves follow the same swept line.
  const float k = g.mirror == Mirror::Cross ? s : 1.0f;
  const float r0 = g.points.front()[0], rn = g.points.back()[0];
  const float radius = r0 + t * (rn - r0);
  // Columns that are zero throughout give an exact 0, which lets spoke_section_rings skip the
  // turning and lifting for them. The points must not be empty here.
  const auto all_zero = [&](size_t j) {
    return std::all_of(g.points.begin(), g.points.end(), [j](const auto& p) { return p[j] == 0; });
  };
  float sweep = 0, slope = 0;
  if (!all_zero(1)) {
    sweep = k * group_column_at(g, t, 1);
    // The slope comes from the sweep a little before and after t, and from one side at the ends. A
    // sweep growing evenly by 0.4 radians from radius 0.2 to 0.8 gives, at 0.5, atan(0.5 x 0.4 /
    // 0.6), about 18.4 degrees.
    const float lo = std::max(t - 0.001f, 0.0f), hi = std::min(t + 0.001f, 1.0f);
    const float span = (hi - lo) * (rn - r0);
    if (std::fabs(span) >= 1e-9f)
      slope =
          std::atan(k * radius * (group_column_at(g, hi, 1) - group_column_at(g, lo, 1)) / span);
  }
  return {radius,
          sweep,
          s * group_column_at(g, t, 2),
          group_column_at(g, t, 3),
          all_zero(4) ? 0.0f : group_column_at(g, t, 4),
          slope,
          all_zero(5) ? 0.0f : s * group_column_at(g, t, 5)};
}

// Returns the cross-section as (across, height, normal across, normal height) from the left foot
// over the top to the right foot. c is half the width, e the depth, the top lies at height 0 and
// the underside stays open.
std::vector<Vec4> section_outline(Section kind, float c, float e) {
  switch (kind) {
    case Section::Flat: {
      // The bevel is 0.35 of the half width up to 0.006: a half width of 0.01 gives 0.0035, while
      // 0.02 would give 0.007 and is held to 0.006.
      const float g = std::min(0.35f * c, 0.006f);
      return {{-c, -e, -1, 0},          {-c, -g, -0.92f, 0.38f}, {g - c, 0, -0.38f, 0.92f},
              {c - g, 0, 0.38f, 0.92f}, {c, -g, 0.92f, 0.38f},   {c, -e, 1, 0}};
    }
    case Section::Round: {
      const float r = std::isnan(0.8f * e) ? c : std::min(c, 0.8f * e);
      std::vector<Vec4> out = {{-c, -e, -1, 0}};
      for (int i = 0; i <= 6; ++i) {
        // Runs from 180 degrees down to 0 in steps of 30, left to right like the other sections.
        // Subtracting r below brings the crown to height 0.
        const float th = (1 - float(i) / 6) * PI;
        const float nx = std::cos(th) / c, ny = std::sin(th) / r;
        const float l = std::hypot(nx, ny);
        out.push_back({c * std::cos(th), r * std::sin(th) - r, nx / l, ny / l});
      }
      out.push_back({c, -e, 1, 0});
      return out;
    }
    case Section::Ridge: {
      // The corners of the ridge are listed twice with different normals, one for each face they
      // touch, which keeps the edges sharp.
      const float m = std::min(0.6f * c, 0.8f * e);
      const float l = std::sqrt(m * m + c * c);
      const float nx = m / l, ny = c / l;
      return {{-c, -e, -1, 0}, {-c, -m, -1, 0}, {-c, -m, -nx, ny}, {0, 0, -nx, ny},
              {0, 0, nx, ny},  {c, -m, nx, ny}, {c, -m, 1, 0},     {c, -e, 1, 0}};
    }
    case Section::Facet: {
      // The cut takes the same g across and down, so it lies at 45 degrees and h is the sine of
      // that angle.
      const float g = std::min(0.35f * c, 0.8f * e), h = 0.7071068f;
      return {{-c, -e, -1, 0},  {-c, -g, -1, 0},  {-c, -g, -h, h},  {g - c, 0, -h, h},
              {g - c, 0, 0, 1}, {c - g, 0, 0, 1}, {c - g, 0, h, h}, {c, -g, h, h},
              {c, -g, 1, 0},    {c, -e, 1, 0}};
    }
  }
  return {};
}

float above_floor(const FaceFn& inner, std::span<const Vec2> floor, float r) {
  // Stands for no floor: with an empty list, or a radius inside its first point, the face wins the
  // maximum below.
  float value = -std::numeric_limits<float>::max();
  if (!floor.empty() && floor[0][1] <= r) {
    // Finds the last point at or inside r. Where two bands meet at one radius this picks the outer
    // band's point.
    size_t k = 0;
    for (size_t i = 0; i < floor.size(); ++i)
      if (floor[i][1] <= r) k = i;
    value = floor[k][0];
    if (k + 1 < floor.size() && floor[k + 1][1] > floor[k][1])
      value +=
          (floor[k + 1][0] - floor[k][0]) * (r - floor[k][1]) / (floor[k + 1][1] - floor[k][1]);
  }
  // The floor counts 0.004 higher than recorded: between (0.05, 0.2) and (0.07, 0.3), r = 0.25
  // gives 0.06 + 0.004. fmax also returns the other value when one is NaN.
  return std::fmax(inner(r), value + 0.004f);
}

std::optional<float> face_point_x(std::span<const Vec2> points, float v) {
  // Radii inside the first point have no answer, and neither does a NaN, so the callers bring
  // their own fallback.
  if (points.empty() || !(v >= points[0][1])) return std::nullopt;
  size_t l = 0;
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i][1] <= v) l = i;
  // Past the last point, or at a step where the next point is no further out, the found point's
  // own x is used.
  if (l + 1 >= points.size() || points[l][1] >= points[l + 1][1]) return points[l][0];
  return points[l][0] +
         (points[l + 1][0] - points[l][0]) * (v - points[l][1]) / (points[l + 1][1] - points[l][1]);
}

// Turns each station into a ring of vertices by placing the section outline in a frame that
// follows the spoke. f scales the radius, shift and width, k the lift.
std::vector<std::vector<RingVertex>> spoke_section_rings(
    std::span<const float> ts, const std::function<std::array<float, 7>(float)>& section,
    float angle, const Vec3& u0, const Vec3& w0, float f, Section kind, float depth,
    const FaceFn& base, float drop, float k, const Vec4& colour) {
  std::vector<std::vector<RingVertex>> out;
  for (float t : ts) {
    const auto S = section(t);
    Vec3 u = u0, w = w0;
    // The sweep turns both axes round the axle, so the section moves along the circle instead of
    // sideways.
    if (S[1] != 0) {
      const float a = angle + S[1];
      u = {0, std::sin(a), std::cos(a)};
      w = {0, std::cos(a), -std::sin(a)};
    }
    // Leans the across axis by the slope, which keeps the section square to the swept line and
    // stops the spoke from thinning where it curves.
    if (S[5] != 0) w = sub(scale(w, std::cos(S[5])), scale(u, std::sin(S[5])));
    Station st;
    st.twist = S[6];
    st.dir = u;
    st.across = w;
    st.radius = S[0] * f;
    st.shift = S[2] * f;
    st.face0 = drop;
    st.lift = S[4] != 0 ? S[4] * k : 0.0f;
    out.push_back(
        spoke_station_ring(section_outline(kind, 0.5f * f * S[3], depth), st, base, colour));
  }
  return out;
}

std::vector<float> spoke_stations(float rr, float w, const FaceFn& base, const RimGroup& g,
                                  float side, float tol, std::span<const float> stops) {
  std::vector<float> ts;
  // Starts from 33 even stations, far more than a straight spoke needs; the thinning at the end
  // removes the surplus.
  for (uint32_t i = 0; i <= DENSE; ++i) ts.push_back(float(i) / float(DENSE));
  const float g0 = group_section_at(g, 0, side)[0], g1 = group_section_at(g, 1, side)[0];
  if (std::fabs(g1 - g0) > 1e-6f)
    for (float u : stops) {
      const float d = (u - g0) / (g1 - g0);
      if (d > 0 && d < 1) {
        // A sharp stop gets a station on either side, so a jump in the face is not smeared over a
        // whole grid step. On a group from 0.2 to 0.8, a stop at 0.5 adds 0.498 and 0.502.
        ts.push_back(std::max(d - 0.002f, 0.0f));
        ts.push_back(std::min(d + 0.002f, 1.0f));
      }
    }
  std::sort(ts.begin(), ts.end());
  ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
  if (ts.size() <= 2) return ts;
  // Everything is expressed as a length so that one tolerance fits all: the sweep as an arc, the
  // twist as the movement of the spoke's edge. The face height counts three times, so it is
  // followed three times as closely.
  std::vector<std::array<float, 7>> features;
  for (float t : ts) {
    const auto S = group_section_at(g, t, side);
    const float b = base(S[0] * rr);
    features.push_back(
        {S[0] * rr, S[2] * rr, S[3] * rr, 3 * b, rr * S[0] * S[1], w * S[4], rr * S[3] * S[6] / 2});
  }
  std::vector<float> kept;
  for (uint32_t i : simplify_polyline<7>(features, tol)) kept.push_back(ts[i]);
  return kept;
}

// ---- face ---------------------------------------------------------------------------

std::vector<std::vector<Vec2>> radial_bands(std::span<const float> knots, const FaceFn& face,
                                            float l, float tol) {
  // Samples each band between two knots at 13 even radii and thins it, without letting a band run
  // across a knot.
  std::vector<std::vector<Vec2>> out;
  for (size_t k = 0; k + 1 < knots.size(); ++k) {
    const float a = knots[k], b = knots[k + 1];
    std::array<Vec2, 13> pts;
    for (uint32_t i = 0; i <= 12; ++i) {
      // The face is read 1e-5 inside the band's ends, because it may jump at the knot, but the
      // point keeps the radius g so neighbouring bands still meet.
      const float g = a + float(i) * (b - a) / 12;
      // A band narrower than the clamp range is read at its middle.
      const float at = b - a > 2e-5f ? std::clamp(g, a + 1e-5f, b - 1e-5f) : (a + b) / 2;
      // The 0.002 lift fades out over the last 3 percent of the radius: with l = 0.3 it is down to
      // 0.001 at g = 0.2955 and gone at the edge.
      pts[i] = {face(at) + 0.002f * std::clamp((l - g) / (0.03f * l), 0.0f, 1.0f), g};
    }
    std::vector<Vec2> band;
    for (uint32_t i : simplify_polyline<2>(pts, tol)) band.push_back(pts[i]);
    out.push_back(std::move(band));
  }
  return out;
}

// ---- spoke star ----------------------------------------------------------------------

std::vector<Vec2> star_outline(uint32_t spokes, float phase, float rr, float a, float b, float c) {
  // Three points per spoke: the valley half a step before it at radius a, then the two tip corners
  // at reach b, c apart. Five spokes give 15 points, with the first valley 36 degrees before the
  // phase.
  std::vector<Vec2> out;
  if (spokes == 0) return out;
  const float step = 2 * PI / float(spokes);
  for (uint32_t i = 0; i < spokes; ++i) {
    const float th = phase + float(i) * step, st = std::sin(th), ct = std::cos(th);
    out.push_back({a * rr * std::sin(th - step / 2), a * rr * std::cos(th - step / 2)});
    out.push_back({rr * (b * st - c / 2 * ct), rr * (b * ct + c / 2 * st)});
    out.push_back({rr * (b * st + c / 2 * ct), rr * (b * ct - c / 2 * st)});
  }
  return out;
}

// Adds the unit normals of the two edges at each corner and scales the sum back to length 1. The
// direction depends on the winding.
std::vector<Vec2> outline_normals(std::span<const Vec2> p) {
  const size_t n = p.size();
  std::vector<Vec2> out;
  const auto edge = [](const Vec2& a, const Vec2& b, Vec2& sum) {
    const float dy = b[0] - a[0], dz = b[1] - a[1], l = std::hypot(dy, dz);
    // Repeated points make an edge without direction, so it adds nothing and the neighbouring edge
    // decides.
    if (l > 0 && std::isfinite(l)) sum = {sum[0] + dz / l, sum[1] - dy / l};
  };
  for (size_t k = 0; k < n; ++k) {
    Vec2 sum{0, 0};
    edge(p[(k + n - 1) % n], p[k], sum);
    edge(p[k], p[(k + 1) % n], sum);
    const float l = std::hypot(sum[0], sum[1]);
    // Opposite edges cancel out and leave a zero normal, which the caller has to cope with.
    out.push_back(l > 0 && std::isfinite(l) ? Vec2{sum[0] / l, sum[1] / l} : Vec2{0, 0});
  }
  return out;
}

// ---- details ---------------------------------------------------------------------------

std::vector<float> lug_face_heights(const Vec2& centre, float angle, float radius, uint32_t sides,
                                    const FaceFn& face, float centre_height) {
  // The centre's height comes first, so the list is not empty and the caller can take its largest
  // and smallest. The corner angles match those used for the lug's own corners.
  std::vector<float> out = {centre_height};
  for (uint32_t j = 0; j < sides; ++j) {
    const float b = angle + 2 * PI * float(j) / float(sides);
    out.push_back(
        face(std::hypot(centre[0] + radius * std::sin(b), centre[1] + radius * std::cos(b))));
  }
  return out;
}

std::vector<std::vector<RingVertex>> caliper_rings(float at, float span, float rr, float w,
                                                   const Vec4& colour) {
  // The section as (x, radius), from 0.48 to 0.72 of rr with the front corners cut by 0.004. It
  // starts and ends at x = 0.08 w, leaving the back open.
  const std::array<Vec2, 6> pts = {
      Vec2{0.08f * w, 0.48f * rr},      {0.45f * w - 0.004f, 0.48f * rr},
      {0.45f * w, 0.48f * rr + 0.004f}, {0.45f * w, 0.72f * rr - 0.004f},
      {0.45f * w - 0.004f, 0.72f * rr}, {0.08f * w, 0.72f * rr}};
  const std::array<Vec2, 6> nrm = {Vec2{0, -1},    {0.38f, -0.92f}, {0.92f, -0.38f},
                                   {0.92f, 0.38f}, {0.38f, 0.92f},  {0, 1}};
  std::vector<std::vector<RingVertex>> out;
  // The span is half the block's angle: at 90 degrees with a span of 20 the nine rings run from 70
  // to 110 in steps of 5.
  for (uint32_t i = 0; i <= STEPS; ++i)
    out.push_back(caliper_ring(at - span + 2 * span * float(i) / float(STEPS), pts, nrm, colour));
  return out;
}

}  // namespace kelvview::procgen
