// Wheel-arch rounding, one hub at a time: tunnel, rims, circle, angle list,
// then the re-cut cage with its lip and strip faces.

#include "kelvview/procgen/body/arches.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/smooth.hpp"

namespace kelvview::procgen::body {

namespace {

constexpr float PI = 3.14159265358979f;
using KeySet = std::unordered_set<GridKey, smooth::KeyHash>;

// Moves atan2's range from [-PI, PI] to [-PI/2, 3PI/2), so the jump lies straight down instead of
// at -z. Angles over the top of a wheel then rise without a break: 0 is +z, PI/2 is up, PI is -z,
// and -3.0 becomes about 3.28.
float wrap(float a) {
  return a < -PI / 2 ? a + 2 * PI : a;
}

// Divides by the point count, so the face must have points; find_tunnel skips empty faces first.
Vec3 mean_of(const CagePoly& f) {
  Vec3 s{};
  for (const Vec3& p : f.points) s = add(s, p);
  return scale(s, 1.0f / float(f.points.size()));
}

// Accepts a difference of up to 2 in each channel. The channels are widened to int so that the
// difference can be negative before abs.
bool near_tag(const Rgb& a, const Rgb& b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(a[c]) - int(b[c])) > 2) return false;
  return true;
}

struct RimPoint {
  Vec3 p;
  // Stays 0 until plan_angles fills it, so Rim::x_at is meaningful only after that step.
  float phi = 0;  // the snapped rim angle
};

struct Rim {
  std::vector<RimPoint> pts;

  // Interpolates x linearly over phi, and relies on phi rising along pts and on at least two
  // points. With x 0.80 at phi 0 and x 0.90 at phi 1, theta 0.25 gives 0.825. Outside the rim's
  // range, the clamp on t returns the x of the nearest end point.
  float x_at(float theta) const {
    const size_t k = pts.size();
    size_t c = k - 1;
    for (size_t i = 0; i < k; ++i)
      if (theta <= pts[i].phi) {
        c = i;
        break;
      }
    // A theta at or before the first point still needs a segment, so it uses points 0 and 1.
    const size_t i = std::max<size_t>(c, 1);
    // The floor keeps two points with the same phi from dividing by zero.
    float t = (theta - pts[i - 1].phi) / std::max(pts[i].phi - pts[i - 1].phi, 1e-6f);
    t = std::clamp(t, 0.0f, 1.0f);
    return pts[i - 1].p[0] + t * (pts[i].p[0] - pts[i - 1].p[0]);
  }
};

// The destination of one original rim point; RimMap finds it by the grid key of the position
// before the move.
struct RimEntry {
  int rim = 0;  // 0 outer, 1 inner
  Vec3 pos{};
  float theta = 0;
};

// Everything one hub's rounding works with.
struct Arch {
  // Centre, radius, lip width and end angles of the arch circle in the y-z plane; s is the sign of
  // x on this side of the car. place_circle sets the circle and its ends, round_one sets lip and s
  // afterwards, and the point functions below need all of them.
  float cy = 0, cz = 0, r = 0, lip = 0, a0 = 0, a1 = 0, s = 1;
  Rim outer, inner;
  std::vector<float> angles;

  Vec2 circle(float th) const { return {cy + r * std::sin(th), cz + r * std::cos(th)}; }
  // Between the ends this is the circle of radius r + lip. At either end the foot keeps its height
  // on the inner circle and moves only along z until it meets the larger one, so the lip does not
  // change the height where the arch stops. With r = 4, lip = 1 and a foot 3 above the centre, z
  // ends up 4 from the centre instead of about 2.65.
  Vec2 lip_point(float th) const {
    if (lip == 0) return circle(th);
    th = std::clamp(th, a0, a1);
    if (th - a0 >= 1e-4f && a1 - th >= 1e-4f)
      return {cy + (r + lip) * std::sin(th), cz + (r + lip) * std::cos(th)};
    const float y = cy + r * std::sin(th);
    const float sigma = std::cos(th) < 0 ? -1.0f : 1.0f;
    const float R = r + lip;
    return {y, cz + sigma * std::sqrt(std::max(R * R - (y - cy) * (y - cy), 0.0f))};
  }
  Vec3 outer_at(float th) const {
    const Vec2 l = lip_point(th);
    return {outer.x_at(th), l[0], l[1]};
  }
  Vec3 inner_at(float th) const {
    const Vec2 c = circle(th);
    return {inner.x_at(th), c[0], c[1]};
  }
  // The lip's inner edge: on the circle itself, half a lip width from the outer rim towards x = 0.
  // On the negative side, outer x -0.90 with lip 0.04 gives -0.88.
  Vec3 ring_at(float th) const {
    const float t = std::clamp(th, a0, a1);
    const Vec2 c = circle(t);
    return {outer.x_at(t) - s * lip / 2, c[0], c[1]};
  }
  // Slides p horizontally onto the circle and returns the angle there, so height decides the angle
  // and z only picks the side. With r = 5 and a height of 3 above the centre, it gives about 0.64
  // on the +z side and 2.50 on the other. A height beyond the radius is held at straight up or
  // down by the max.
  float projected(const Vec3& p) const {
    const float dy = p[1] - cy;
    const float sigma = std::signbit(p[2] - cz) ? -1.0f : 1.0f;
    return wrap(std::atan2(dy, sigma * std::sqrt(std::max(r * r - dy * dy, 0.0f))));
  }
};

// The tunnel of a hub: its faces, which of the cage's faces they are, and the
// template face its strips copy.
struct Tunnel {
  // In ascending cage order and never empty once find_tunnel returns a value; round_one takes the
  // first as the strips' template.
  std::vector<size_t> faces;
  // One flag per cage face, valid only for the cage it was built from.
  std::vector<bool> is_tunnel;
};

// 1-3: candidates, tunnel tag, tunnel faces. None without candidates.
std::optional<Tunnel> find_tunnel(const std::vector<CagePoly>& cage, const Vec3& W, float R) {
  std::vector<size_t> cand;
  for (size_t f = 0; f < cage.size(); ++f) {
    const CagePoly& face = cage[f];
    if (face.points.empty()) continue;
    const Vec3 m = mean_of(face);
    // The mean must lie on the hub's side of x = 0. The negated comparisons here and below also
    // reject NaN.
    if (!(m[0] * W[0] > 0)) continue;
    const float dy = W[1] - m[1], dz = W[2] - m[2];
    if (!(std::sqrt(dy * dy + dz * dz) < R + 0.3f)) continue;
    // The normal must point within 60 degrees of the direction to the hub, which leaves out outer
    // panels that are merely close to the wheel. A zero normal gives 0 and fails.
    if (!(dot(unit_or_zero({0, dy, dz}), unit_or_zero(face.normal)) > 0.5f)) continue;
    cand.push_back(f);
  }
  if (cand.empty()) return std::nullopt;
  std::map<Rgb, size_t> counts;
  for (size_t f : cand) ++counts[cage[f].tag];
  Rgb tunnel_tag{};
  size_t best = 0;
  // The most frequent tag among the candidates wins. The map is ordered and the test is >=, so a
  // tie goes to the last tag in order and the result does not depend on face order.
  for (const auto& [tag, n] : counts)
    if (n >= best) {
      best = n;
      tunnel_tag = tag;
    }
  Tunnel t{.faces = {}, .is_tunnel = std::vector<bool>(cage.size(), false)};
  for (size_t f : cand)
    if (near_tag(cage[f].tag, tunnel_tag)) {
      t.faces.push_back(f);
      t.is_tunnel[f] = true;
    }
  return t;
}

// 4-8: tunnel points, sides, rim edges, rim points and the two rims, each
// sorted by its angle about the hub. False when a rim has fewer than three
// points.
bool gather_rims(const std::vector<CagePoly>& cage, const Vec3& W, const Tunnel& tunnel,
                 Arch& arch) {
  std::vector<Vec3> points;
  KeySet seen;
  for (size_t f : tunnel.faces)
    for (const Vec3& p : cage[f].points)
      if (seen.insert(grid_key(p)).second) points.push_back(p);
  // The halfway |x| of the tunnel points divides outer rim from inner: with |x| from 0.6 to 0.9,
  // points at 0.75 or more are outer.
  float lo = INFINITY, hi = -INFINITY;
  for (const Vec3& p : points) {
    lo = min_num(lo, std::fabs(p[0]));
    hi = max_num(hi, std::fabs(p[0]));
  }
  const float mid = (lo + hi) / 2;
  const auto outer_side = [&](const Vec3& p) { return std::fabs(p[0]) >= mid; };
  std::vector<std::pair<Vec3, Vec3>> rim_edges;
  for (size_t f : tunnel.faces) {
    const auto& pts = cage[f].points;
    for (size_t i = 0; i < pts.size(); ++i) {
      const Vec3 &a = pts[i], &b = pts[(i + 1) % pts.size()];
      // An edge with both ends on one side runs along a rim; the others cross the tunnel from rim
      // to rim.
      if (outer_side(a) == outer_side(b)) rim_edges.push_back({a, b});
    }
  }

  // Neighbouring faces may have points partway along a rim edge that the tunnel faces lack. They
  // must join the rims too, or they would stay behind when the rim moves.
  for (size_t f = 0; f < cage.size(); ++f) {
    if (tunnel.is_tunnel[f]) continue;
    for (const Vec3& p : cage[f].points) {
      if (!(p[0] * W[0] > 0) || seen.contains(grid_key(p))) continue;
      for (const auto& [a, b] : rim_edges) {
        const Vec3 e = sub(b, a);
        const float len = length(e), L = std::max(len, 1e-6f);
        // s is a distance along the edge, not a fraction: the middle of an edge 0.5 long has s =
        // 0.25. The point must be more than RIM_T from both ends and less than RIM_T from the
        // line.
        const float s = dot(e, sub(p, a)) / L;
        if (!(RIM_T < s && s < len - RIM_T)) continue;
        if (!(length(sub(p, add(a, scale(e, s / L)))) < RIM_T)) continue;
        // Marks the point as taken, so another face sharing it does not add it again.
        seen.insert(grid_key(p));
        points.push_back(p);
        break;
      }
    }
  }
  const auto hub_angle = [&](const RimPoint& q) {
    return wrap(std::atan2(q.p[1] - W[1], q.p[2] - W[2]));
  };
  for (const Vec3& p : points) (outer_side(p) ? arch.outer : arch.inner).pts.push_back({p});
  // Sorted about the hub because the arch circle is not known yet. The first and last points of
  // each rim then serve as the arch's feet.
  sort_total(arch.outer.pts, hub_angle);
  sort_total(arch.inner.pts, hub_angle);
  return arch.outer.pts.size() >= 3 && arch.inner.pts.size() >= 3;
}

// 9-11: the arch circle, its end angles and the feet tests; false when the
// rims do not stand on the circle.
bool place_circle(Arch& arch, const Vec3& W, float R, float clearance, float drop) {
  const auto& O = arch.outer.pts;
  const auto& I = arch.inner.pts;
  // A positive clearance puts the circle around the hub, shifted vertically by drop. Otherwise the
  // circle is fitted through the outer rim's first, highest and last points, and drop is not used.
  if (clearance > 0) {
    arch.cy = W[1] + drop;
    arch.cz = W[2];
    arch.r = R + clearance;
  } else {
    size_t top = 0;
    for (size_t i = 0; i < O.size(); ++i)
      if (O[i].p[1] >= O[top].p[1]) top = i;
    const Vec2 f{O.front().p[1], O.front().p[2]};
    const Vec2 b{O.back().p[1] - f[0], O.back().p[2] - f[1]};
    const Vec2 c{O[top].p[1] - f[0], O[top].p[2] - f[1]};
    const float d = 2 * (b[0] * c[1] - b[1] * c[0]);
    // d is zero when the three points are in line, and also when the highest point is one of the
    // feet; neither defines a circle.
    if (!(std::fabs(d) >= 1e-8f)) return false;
    const float bb = b[0] * b[0] + b[1] * b[1], cc = c[0] * c[0] + c[1] * c[1];
    // Circumcentre relative to the first foot. For (y, z) points (0, 1), (1, 0) and (0, -1), b =
    // (0, -2), c = (1, -1) and d = 4, which gives centre (0, 0) and radius 1.
    arch.cy = f[0] + (c[1] * bb - b[1] * cc) / d;
    arch.cz = f[1] + (b[0] * cc - c[0] * bb) / d;
    const float dy = f[0] - arch.cy, dz = f[1] - arch.cz;
    arch.r = std::sqrt(dy * dy + dz * dz);
  }

  arch.a0 = arch.projected(O.front().p);
  arch.a1 = arch.projected(O.back().p);
  // Both feet must be strictly within the circle's height, since projected would otherwise clamp
  // them to straight up or down.
  if (!(arch.r > std::fabs(O.front().p[1] - arch.cy) &&
        arch.r > std::fabs(O.back().p[1] - arch.cy)))
    return false;
  // The inner feet may differ from the outer ones by at most 0.02 rad, about 1.1 degrees, so that
  // both rims can share one angle range.
  if (!(std::fabs(arch.projected(I.front().p) - arch.a0) <= 0.02f)) return false;
  // The clamps to [a0, a1] and the even steps in plan_angles depend on this order.
  if (!(arch.a0 < arch.a1)) return false;
  if (!(std::fabs(arch.projected(I.back().p) - arch.a1) <= 0.02f)) return false;
  return true;
}

// 12-17: the rim angles, snapped onto the outer rim's, and the angle list
// (steps of delta with the rim angles merged in); false for a list too long.
bool plan_angles(Arch& arch, float delta) {
  auto& O = arch.outer.pts;
  auto& I = arch.inner.pts;
  KeySet feet = {grid_key(O.front().p), grid_key(O.back().p), grid_key(I.front().p),
                 grid_key(I.back().p)};
  // Feet keep their height through projected; the other points use their direction from the
  // circle's centre, held between the end angles.
  const auto rho = [&](const Vec3& p) {
    if (feet.contains(grid_key(p))) return arch.projected(p);
    return std::clamp(wrap(std::atan2(p[1] - arch.cy, p[2] - arch.cz)), arch.a0, arch.a1);
  };
  std::vector<float> outer_angles;
  for (const RimPoint& q : O) outer_angles.push_back(rho(q.p));
  const float snap = delta * 0.1f;
  // Takes the nearest outer angle closer than a tenth of a step, so inner points nearly opposite
  // an outer one share its angle and no sliver is cut between them. With delta 0.1, an inner 0.507
  // moves to an outer 0.500, while 0.515 stays.
  const auto snapped = [&](float th) {
    std::optional<float> best_a;
    float best_d = 0;
    for (const float a : outer_angles) {
      const float d = std::fabs(a - th);
      if (!(d < snap)) continue;
      if (!best_a || d < best_d) {
        best_a = a;
        best_d = d;
      }
    }
    return best_a ? *best_a : th;
  };
  std::vector<float> rim_angles;
  for (RimPoint& q : O) rim_angles.push_back(q.phi = snapped(rho(q.p)));
  for (RimPoint& q : I) rim_angles.push_back(q.phi = snapped(rho(q.p)));

  const double steps = std::ceil(double(arch.a1 - arch.a0) / double(delta));
  // Bounds the list before anything is allocated, and rejects NaN as well.
  if (!(steps <= smooth::MAX_PLAN)) return false;
  const uint64_t n = std::max<uint64_t>(1, kelv_data::num::sat_cast<uint64_t>(steps));
  std::vector<float> list;
  for (uint64_t j = 0; j <= n; ++j) {
    const float th = arch.a0 + float(j) * (arch.a1 - arch.a0) / float(n);
    bool clear = true;
    // An even step within 0.4 delta of a rim angle gives way to it. From 0 to 1 with delta 0.1 and
    // a rim angle at 0.33, the step at 0.3 is dropped and the one at 0.4 stays. The steps at the
    // ends yield to the feet in the same way.
    for (const float a : rim_angles) clear = clear && std::fabs(a - th) > delta * 0.4f;
    if (clear) list.push_back(th);
  }
  list.insert(list.end(), rim_angles.begin(), rim_angles.end());
  sort_total(list, [](float a) { return a; });
  // The list is sorted, so comparing with the last kept angle is enough to drop those less than
  // 0.001 after it.
  for (const float a : list)
    if (arch.angles.empty() || !(a - arch.angles.back() < 0.001f)) arch.angles.push_back(a);
  return true;
}

using RimMap = std::unordered_map<GridKey, RimEntry, smooth::KeyHash>;

// 18-23: where each rim point goes: onto the lip for the outer rim, onto the
// circle for the inner.
RimMap rim_map_of(const Arch& arch) {
  RimMap rim_map;
  for (const RimPoint& q : arch.outer.pts) {
    const Vec2 l = arch.lip_point(q.phi);
    rim_map[grid_key(q.p)] = {0, {q.p[0], l[0], l[1]}, q.phi};
  }
  for (const RimPoint& q : arch.inner.pts) {
    const Vec2 c = arch.circle(q.phi);
    rim_map[grid_key(q.p)] = {1, {q.p[0], c[0], c[1]}, q.phi};
  }
  return rim_map;
}

// 24: the re-cut cage: the faces besides the tunnel with their rim points
// moved and the arch's angles cut into their rim edges.
std::vector<CagePoly> recut(const std::vector<CagePoly>& cage, const Tunnel& tunnel,
                            const Arch& arch, const RimMap& rim_map) {
  std::vector<CagePoly> rebuilt;
  rebuilt.reserve(cage.size());
  for (size_t f = 0; f < cage.size(); ++f) {
    if (tunnel.is_tunnel[f]) continue;
    const CagePoly& src = cage[f];
    CagePoly out = src;
    out.points.clear();
    out.colours.clear();
    out.uvs.clear();
    const size_t k = src.points.size();
    for (size_t i = 0; i < k; ++i) {
      const size_t j = (i + 1) % k;
      const auto ei = rim_map.find(grid_key(src.points[i]));
      // Every remaining face that shares a rim point looks up the same entry, so neighbours stay
      // joined after the move.
      out.points.push_back(ei != rim_map.end() ? ei->second.pos : src.points[i]);
      out.colours.push_back(src.colours[i]);
      out.uvs.push_back(src.uvs[i]);
      const auto ej = rim_map.find(grid_key(src.points[j]));
      if (ei == rim_map.end() || ej == rim_map.end()) continue;
      const RimEntry &a = ei->second, &b = ej->second;
      const Vec2 &uvi = src.uvs[i], &uvj = src.uvs[j];
      if (a.rim == b.rim) {
        // The margin keeps the edge's own end angles from being inserted a second time.
        const float lo_t = std::min(a.theta, b.theta) + 0.001f,
                    hi_t = std::max(a.theta, b.theta) - 0.001f;
        const Rim& rim = a.rim == 0 ? arch.outer : arch.inner;
        bool spans = false;
        // An edge that passes over the angle of another point on its rim is a chord, not a piece
        // of the rim, and is left straight.
        for (const RimPoint& q : rim.pts) spans = spans || (lo_t < q.phi && q.phi < hi_t);
        if (spans) continue;
        std::vector<float> inside;
        for (const float th : arch.angles)
          if (lo_t < th && th < hi_t) inside.push_back(th);
        // arch.angles ascends, so an edge running the other way needs the new points reversed to
        // keep the face's winding.
        if (b.theta < a.theta) std::reverse(inside.begin(), inside.end());
        for (const float th : inside) {
          out.points.push_back(a.rim == 0 ? arch.outer_at(th) : arch.inner_at(th));
          out.colours.push_back(src.colours[i]);
          // Works in both directions: from 1.0 to 0.6, th = 0.9 gives t = 0.25. The divisor cannot
          // be zero, because an angle inside the margins means the ends differ by more than 0.002.
          const float t = (th - a.theta) / (b.theta - a.theta);
          out.uvs.push_back({uvi[0] + (uvj[0] - uvi[0]) * t, uvi[1] + (uvj[1] - uvi[1]) * t});
        }
      } else if (arch.lip > 0) {
        const float th = a.rim == 0 ? a.theta : b.theta;
        out.points.push_back(arch.ring_at(th));
        out.colours.push_back(src.colours[i]);
        out.uvs.push_back({(uvi[0] + uvj[0]) / 2, (uvi[1] + uvj[1]) / 2});
      }
    }
    rebuilt.push_back(std::move(out));
  }
  return rebuilt;
}

// 25: the lip's look: the face on the moved outer rim that faces most
// sideways, and its corner there. Null for none.
std::pair<const CagePoly*, size_t> lip_look(const std::vector<CagePoly>& rebuilt, const Arch& arch,
                                            const RimMap& rim_map) {
  KeySet outer_cells;
  for (const RimPoint& q : arch.outer.pts)
    outer_cells.insert(grid_key(rim_map.at(grid_key(q.p)).pos));
  const CagePoly* look = nullptr;
  size_t look_corner = 0;
  for (const CagePoly& f : rebuilt) {
    for (size_t c = 0; c < f.points.size(); ++c) {
      if (!outer_cells.contains(grid_key(f.points[c]))) continue;
      // Compares |normal x|; on a tie the later face wins. Only a face's first corner on the rim
      // is considered.
      if (!look || !(std::fabs(f.normal[0]) < std::fabs(look->normal[0]))) {
        look = &f;
        look_corner = c;
      }
      break;
    }
  }
  return {look, look_corner};
}

// 26-27: the lip and strip faces between the arch's angles, added to
// `rebuilt` (lips first); the strips take the tunnel face tmpl's look.
void add_lips_and_strips(std::vector<CagePoly>& rebuilt, const Arch& arch, const CagePoly& tmpl,
                         const CagePoly* look, size_t look_corner) {
  const float lip = arch.lip;
  // Collected apart and appended at the end, because look points into rebuilt and a push_back
  // there could move its faces.
  std::vector<CagePoly> lips, strips;
  const size_t na = arch.angles.size();
  // Each pair of neighbouring angles makes one segment. Written as k + 1 < na so that an empty
  // list does not wrap around.
  for (size_t k = 0; k + 1 < na; ++k) {
    const float t0 = arch.angles[k], t1 = arch.angles[k + 1];
    const Vec3 L0 = arch.ring_at(t0), L1 = arch.ring_at(t1);
    const Vec3 O0 = arch.outer_at(t0), O1 = arch.outer_at(t1);
    if (lip > 0 && look) {
      std::vector<Vec3> q = {O0, O1, L1, L0};
      Vec3 m{};
      for (const Vec3& p : q) m = add(m, p);
      m = scale(m, 0.25f);
      const Vec3 u = unit_or_zero({0, arch.cy - m[1], arch.cz - m[2]});
      // Mostly sideways out of the car, with half as much tilt towards the arch centre; its length
      // scales with lip, so it is not a unit vector.
      const Vec3 facing = scale(Vec3{arch.s, u[1] / 2, u[2] / 2}, lip);
      // Reverses the corner order when the polygon's own normal opposes the intended one, so
      // winding and stored normal agree on both sides of the car.
      if (dot(newell(q), facing) < 0) q = {L0, L1, O1, O0};
      CagePoly f;
      f.points = q;
      f.colours.assign(4, look->colours[look_corner]);
      f.uvs.assign(4, look->uvs[look_corner]);
      f.normal = facing;
      f.layer = look->layer;
      f.env = look->env;
      f.tag = look->tag;
      lips.push_back(std::move(f));
    }
    // With a lip the strip begins at the ring, where the lip ends; without one it begins directly
    // at the outer rim.
    const Vec3 A0 = lip > 0 ? L0 : O0, A1 = lip > 0 ? L1 : O1;
    const Vec3 I0 = arch.inner_at(t0), I1 = arch.inner_at(t1);
    CagePoly f;
    f.points = {A0, A1, I1, I0};
    Vec3 m{};
    for (const Vec3& p : f.points) m = add(m, p);
    m = scale(m, 0.25f);
    // Points from the strip's middle to the arch centre in the y-z plane, and is not normalised.
    f.normal = {0, arch.cy - m[1], arch.cz - m[2]};
    f.colours.assign(4, tmpl.colours.empty() ? Vec4{} : tmpl.colours[0]);
    f.uvs.assign(4, Vec2{0, 0});
    f.layer = -1;
    f.env = tmpl.env;
    f.tag = tmpl.tag;
    strips.push_back(std::move(f));
  }
  for (CagePoly& f : lips) rebuilt.push_back(std::move(f));
  for (CagePoly& f : strips) rebuilt.push_back(std::move(f));
}

// One hub; false (cage untouched) when its tunnel does not read as an arch.
bool round_one(std::vector<CagePoly>& cage, const Vec3& W, float R, float delta, float clearance,
               float lip, float drop) {
  const std::optional<Tunnel> tunnel = find_tunnel(cage, W, R);
  if (!tunnel) return false;
  Arch arch;
  if (!gather_rims(cage, W, *tunnel, arch)) return false;
  if (!place_circle(arch, W, R, clearance, drop)) return false;
  if (!plan_angles(arch, delta)) return false;
  // Must be set before rim_map_of, which places the outer points with lip; the ring points need s
  // as well.
  arch.lip = lip;
  arch.s = arch.outer.pts.front().p[0] < 0 ? -1.0f : 1.0f;

  const RimMap rim_map = rim_map_of(arch);
  std::vector<CagePoly> rebuilt = recut(cage, *tunnel, arch, rim_map);
  // Has to follow recut, because look points at a face of rebuilt and is found by moved positions.
  const auto [look, look_corner] = lip_look(rebuilt, arch, rim_map);
  add_lips_and_strips(rebuilt, arch, cage[tunnel->faces[0]], look, look_corner);
  // The cage is replaced only here, after the template face has been read from it, so each earlier
  // return leaves it as it was.
  cage = std::move(rebuilt);
  return true;
}

}  // namespace

void round_arches(std::vector<CagePoly>& cage, std::span<const Vec3> hubs, float tyre_radius,
                  const bodyfile::BodyRecipe& recipe) {
  // Zero, negative and NaN steps all turn rounding off, so delta is positive from here on.
  if (!(recipe.arch_step_deg > 0)) return;
  const float delta = recipe.arch_step_deg * 0.0174532924f;
  // A negative or NaN lip counts as no lip.
  const float lip = recipe.arch_lip > 0 ? recipe.arch_lip : 0.0f;
  // A hub that fails is skipped and the rest still run. Each hub searches the cage as the previous
  // ones left it, so face indices are not carried over.
  for (const Vec3& W : hubs)
    round_one(cage, W, tyre_radius, delta, recipe.arch_clearance, lip, recipe.drop);
}

}  // namespace kelvview::procgen::body
