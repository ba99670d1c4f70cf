#include "kelv-sim/contact.hpp"

#include <xmmintrin.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace kelv_sim::body {

namespace tune = kelv_tune::tune;

// Share of the overlap depth by which a car and what it hit are pushed apart
// in one contact.
// range: 0..3
KELV_TUNABLE_F32(SEPARATION, 1.2f);

// Impulse factor of a car contact: the impulse is -restitution × closing
// speed over the pair's effective mass; it also scales the knock a car records.
// range: 0..4
KELV_TUNABLE_F32(BUMP_RESTITUTION, 2.0f);

// Share of a car contact's impulse that turns into spin.
// range: 0..1
KELV_TUNABLE_F32(BUMP_SPIN, 0.1f);

namespace {

// Smallest facing a plane must have to count as an exit along a direction.
constexpr float MIN_FACING = 0.01f;

struct Exit {
  float distance;
  Vec3 normal;  // the exit plane's normal, in the planes' frame
};

// How far q, inside every plane, travels along dir to leave the shape: the
// nearest plane facing dir. Nothing when no plane faces dir.
std::optional<Exit> exit_from_inside(std::span<const Plane> planes, Vec3 q, Vec3 dir) {
  std::optional<Exit> best;
  for (const Plane& p : planes) {
    const float s = vec::dot(p.n, dir);
    if (!(s > 0)) continue;
    const float dist = -p.distance(q) / std::max(s, MIN_FACING);
    if (!best || dist < best->distance) best = Exit{dist, p.n};
  }
  return best;
}

// The velocity of a body's point at world offset r, world coordinates.
Vec3 point_velocity(const BumpSide& s, Vec3 r) {
  return s.rotation.to_world(s.velocity) + vec::cross(r, s.rotation.to_world(s.spin));
}

// The world vector whose local components are those of rb × n over the
// side's inertia.
Vec3 spin_gain(const BumpSide& s, Vec3 rb, Vec3 n) {
  return s.rotation.to_world(vec::div(s.rotation.to_local(vec::cross(rb, n)), s.inertia));
}

// v less its parts that point into the given surfaces (normals c): for each
// c in turn, when v·c < 0, v -= c (v·c).
template <typename Normals>
Vec3 along_surfaces(Vec3 v, const Normals& normals) {
  for (const auto& c : normals) {
    const Vec3 n = c;
    const float k = vec::dot(v, n);
    if (k < 0) v -= n * k;
  }
  return v;
}

// The filled contact slots of a body as a list of normals.
struct SlotNormals {
  const ContactSlots& slots;
  struct It {
    const std::optional<Vec3>* p;
    const std::optional<Vec3>* end;
    void skip() {
      while (p != end && !p->has_value()) ++p;
    }
    Vec3 operator*() const { return **p; }
    It& operator++() {
      ++p;
      skip();
      return *this;
    }
    bool operator!=(const It& o) const { return p != o.p; }
  };
  It begin() const {
    It i{slots.data(), slots.data() + slots.size()};
    i.skip();
    return i;
  }
  It end() const { return {slots.data() + slots.size(), slots.data() + slots.size()}; }
};

// A car's present ground contacts as a list of normals.
struct ContactNormals {
  const std::vector<car::PointContact>& contacts;
  struct It {
    const car::PointContact* p;
    Vec3 operator*() const { return p->normal; }
    It& operator++() {
      ++p;
      return *this;
    }
    bool operator!=(const It& o) const { return p != o.p; }
  };
  It begin() const { return {contacts.data()}; }
  It end() const { return {contacts.data() + contacts.size()}; }
};

// min(cap, depth), the depth when cap is not a number.
float capped_depth(float cap, float depth) {
  return std::isnan(cap) ? depth : std::min(cap, depth);
}

// The knock a car records: the larger of its earlier strength (0 without one)
// and s; an s that is not a number keeps the earlier strength.
void record_bump(car::Car& car, float s, uint16_t id) {
  float strength = car.bump ? car.bump->strength : 0.0f;
  if (s > strength) strength = s;
  car.bump = car::Bump{.strength = strength, .id = id};
}

Vec3 car_inertia(const car::Car& c) {
  return Vec3{tune::load_f32(car::INERTIA_X), tune::load_f32(car::INERTIA_Y),
              tune::load_f32(car::INERTIA_Z)} *
         c.params.size * c.params.feel;
}

// A car as one side of an overlap test.
ConvexSide car_side(const car::Car& c) {
  return ConvexSide{.planes = c.params.hull_planes, .points = c.probe_points, .rotation = c.rot};
}

// The unit direction of d in the frame r; nothing for a zero or non-finite length.
std::optional<Vec3> local_direction(const Mat3& r, Vec3 d) {
  const Vec3 l = r.to_local(d);
  const float len = vec::length(l);
  if (len == 0 || !std::isfinite(len)) return std::nullopt;
  return l / len;
}

}  // namespace

namespace {

using vec::spread;

// The nine entries of a rotation, each in every lane of a register: e[i][c]
// is component c of axis i. An overlap test carries points both ways between
// the same two frames, so each side's entries are spread once for both.
struct RotationLanes {
  __m128 e[3][3];

  [[gnu::always_inline]] explicit RotationLanes(const Mat3& m) {
    static_assert(sizeof(Mat3) == 9 * sizeof(float));
    const float* f = &m.axis[0].x;
    // Entries 0..3, 4..7 and 5..8: three loads inside the nine floats.
    const __m128 r0 = _mm_loadu_ps(f), r1 = _mm_loadu_ps(f + 4), r2 = _mm_loadu_ps(f + 5);
    e[0][0] = spread<0>(r0);
    e[0][1] = spread<1>(r0);
    e[0][2] = spread<2>(r0);
    e[1][0] = spread<3>(r0);
    e[1][1] = spread<0>(r1);
    e[1][2] = spread<1>(r1);
    e[2][0] = spread<2>(r1);
    e[2][1] = spread<3>(r1);
    e[2][2] = spread<3>(r2);
  }
};

// One side of the overlap test as the test reads it: the rotation by
// reference, so that a car's own axes are read where they are kept.
struct SideRef {
  std::span<const Plane> planes;
  std::span<const Vec3> points;
  const Mat3& rotation;
};

// Up to four points of one side carried into the other side's frame, as
// to.to_local(from.to_world(p) ± shift), and which of them lie inside every
// plane of the other side (p.distance(q) > 0 for none). The points go
// through the lanes of SSE registers; each lane does the scalar formula's
// operations in its order (products and sums rounded one by one, no fused
// steps), so every q has the bits the scalar formula gives, and a compare is
// false for NaN as the scalar test is.
struct Carried {
  alignas(16) float x[4], y[4], z[4];
  int inside = 0;  // bit i: point i lies inside every plane
};

// carry_four tests planes[first] first, then all the planes in their order (that
// one again), until every point is found outside one: which points lie
// inside hangs neither on the order nor on a plane tested twice, so `first`
// only picks the plane likeliest to leave every point outside at once.
template <bool Subtract>
[[gnu::always_inline]] inline Carried carry_four(const RotationLanes& from, const RotationLanes& to,
                                                 const __m128 (&shift)[3],
                                                 std::span<const Plane> planes, size_t first,
                                                 const Vec3* points, size_t count) {
  __m128 lx, ly, lz;
  if (count == 4) {
    const vec::AxisLanes l = vec::axis_lanes(points);
    lx = l.x;
    ly = l.y;
    lz = l.z;
  } else {
    alignas(16) float px[4] = {}, py[4] = {}, pz[4] = {};
    for (size_t i = 0; i < count; ++i) {
      px[i] = points[i].x;
      py[i] = points[i].y;
      pz[i] = points[i].z;
    }
    lx = _mm_load_ps(px), ly = _mm_load_ps(py), lz = _mm_load_ps(pz);
  }
  // to_world: component c is (axis0.c l.x + axis1.c l.y) + axis2.c l.z.
  auto world = [&](int c) {
    const __m128 w =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(from.e[0][c], lx), _mm_mul_ps(from.e[1][c], ly)),
                   _mm_mul_ps(from.e[2][c], lz));
    return Subtract ? _mm_sub_ps(w, shift[c]) : _mm_add_ps(w, shift[c]);
  };
  const __m128 wx = world(0), wy = world(1), wz = world(2);
  // to_local: component r is (axis_r.x w.x + axis_r.y w.y) + axis_r.z w.z.
  auto local = [&](int r) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(to.e[r][0], wx), _mm_mul_ps(to.e[r][1], wy)),
                      _mm_mul_ps(to.e[r][2], wz));
  };
  const __m128 qx = local(0), qy = local(1), qz = local(2);
  Carried out;
  _mm_store_ps(out.x, qx);
  _mm_store_ps(out.y, qy);
  _mm_store_ps(out.z, qz);
  const int lanes = (1 << count) - 1;
  int outside = 0;
  static_assert(sizeof(Plane) == 4 * sizeof(float));
  // Whether every point is outside once plane p is tested too.
  auto all_out = [&](const Plane& p) {
    // n.x, n.y, n.z and d in one load; distance(q) = ((n.x q.x + n.y q.y) + n.z q.z) + d.
    const __m128 nd = _mm_loadu_ps(&p.n.x);
    const __m128 d = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(spread<0>(nd), qx), _mm_mul_ps(spread<1>(nd), qy)),
                   _mm_mul_ps(spread<2>(nd), qz)),
        spread<3>(nd));
    outside |= _mm_movemask_ps(_mm_cmpgt_ps(d, _mm_setzero_ps()));
    return (outside & lanes) == lanes;
  };
  if (planes.empty() || !all_out(planes[first]))
    for (const Plane& p : planes)
      if (all_out(p)) break;
  out.inside = ~outside & lanes;
  return out;
}

// Of two boxes' planes (box_planes: +x, -x, +y, -y, +z, -z), the upright
// plane of B that faces most nearly along v and the one of A that faces
// against it: where v points from B to A and the two stand about alike (as
// cars on a track do), the planes likeliest to leave every point of the other
// side outside at once. Hulls of other planes start at their first plane
// (which points lie inside hangs not on the order of the planes).
struct FacingPlanes {
  size_t a = 0, b = 0;
};
[[gnu::always_inline]] inline FacingPlanes facing_planes(Vec3 v, size_t a_count, size_t b_count) {
  if (a_count != 6 || b_count != 6) return {};
  const bool z = std::fabs(v.z) > std::fabs(v.x);
  const size_t base = z ? 4 : 0;
  const bool back = (z ? v.z : v.x) < 0;
  return {base + !back, base + back};
}

// overlap with the direction given by dir(), called only once a point is
// found inside the other side (most pairs that come this close still do not
// touch, and the direction costs divisions); it answers the same whenever it
// is called. A's points meet B's planes from b_first on, B's points A's
// from a_first (see carry_four).
template <class DirFn>
std::optional<Overlap> overlap_of(const SideRef& a, const SideRef& b, Vec3 offset, DirFn&& dir,
                                  size_t a_first = 0, size_t b_first = 0) {
  // Each point of A in B's frame, then each point of B in A's frame: a point
  // inside every plane of the other side gives its exit, and the deepest
  // exit (the first on a tie) is the answer.
  std::optional<Overlap> best;
  const RotationLanes ra(a.rotation), rb(b.rotation);
  const __m128 shift[3] = {_mm_set1_ps(offset.x), _mm_set1_ps(offset.y), _mm_set1_ps(offset.z)};
  // The points of `from` carried four at a time into the frame of `into`
  // (Subtract: the offset taken off instead of added), each inside point's
  // exit along d() kept when deeper; `answer` makes the overlap of point i,
  // carried to q, from that exit.
  auto deepest = [&]<bool Subtract>(const SideRef& from, const RotationLanes& rf,
                                    const SideRef& into, const RotationLanes& ri, size_t first,
                                    auto&& d, auto answer) {
    for (size_t i = 0; i < from.points.size(); i += 4) {
      const size_t count = std::min<size_t>(4, from.points.size() - i);
      const Carried c =
          carry_four<Subtract>(rf, ri, shift, into.planes, first, &from.points[i], count);
      for (int inside = c.inside; inside != 0; inside &= inside - 1) {
        const int k = std::countr_zero(unsigned(inside));
        const Vec3 q{c.x[k], c.y[k], c.z[k]};
        const std::optional<Exit> e = exit_from_inside(into.planes, q, d());
        if (e && (!best || e->distance > best->depth)) best = answer(i + size_t(k), q, *e);
      }
    }
  };
  deepest.template operator()<false>(a, ra, b, rb, b_first, dir, [](size_t, Vec3 q, const Exit& e) {
    return Overlap{.depth = e.distance, .point = q, .normal = e.normal};
  });
  std::optional<Vec3> dir_a;
  auto along_a = [&]() -> const Vec3& {
    if (!dir_a) dir_a = -a.rotation.to_local(b.rotation.to_world(dir()));
    return *dir_a;
  };
  deepest.template operator()<true>(
      b, rb, a, ra, a_first, along_a, [&](size_t i, Vec3, const Exit& e) {
        return Overlap{.depth = e.distance,
                       .point = b.points[i],
                       .normal = b.rotation.to_local(a.rotation.to_world(-e.normal))};
      });
  return best;
}

}  // namespace

std::optional<Overlap> overlap(const ConvexSide& a, const ConvexSide& b, Vec3 offset, Vec3 dir,
                               size_t a_first, size_t b_first) {
  return overlap_of(
      SideRef{a.planes, a.points, a.rotation}, SideRef{b.planes, b.points, b.rotation}, offset,
      [&]() -> const Vec3& { return dir; }, a_first, b_first);
}

float bump(BumpSide a, BumpSide b, Vec3 ra, Vec3 rb, Vec3 n) {
  const Vec3 ka = spin_gain(a, rb, n);
  const Vec3 kb = spin_gain(b, rb, n);
  const float inv_mass = 1.0f / a.mass + 1.0f / b.mass;
  float den = vec::dot(vec::cross(ka + kb, rb), n) + 1.0f / a.mass + 1.0f / b.mass;
  if (!(den > 1e-9f)) den = inv_mass;
  const float vrel = vec::dot(point_velocity(a, ra) - point_velocity(b, rb), n);
  const float j = -tune::load_f32(BUMP_RESTITUTION) * vrel / den;
  const float spin_share = tune::load_f32(BUMP_SPIN);
  a.velocity += a.rotation.to_local(n * (j / a.mass));
  a.spin += a.rotation.to_local(ka * (spin_share * j));
  b.velocity -= b.rotation.to_local(n * (j / b.mass));
  b.spin -= b.rotation.to_local(kb * (spin_share * j));
  return vrel;
}

bool prop_contact(const PropShape& shape, Body& body, Pose& pose, car::Car& car, float car_radius,
                  Vec3 d) {
  const std::optional<Vec3> dir = local_direction(pose.rotation, d);
  if (!dir) return false;
  const ConvexSide body_side{
      .planes = shape.planes, .points = shape.corners, .rotation = pose.rotation};
  const std::optional<Overlap> ov = overlap(car_side(car), body_side, d, *dir);
  if (!ov) return false;

  body.awake = true;
  const float depth = capped_depth(shape.radius + car_radius, ov->depth);
  const SlotNormals slots{body.contacts};
  const Vec3 push =
      along_surfaces(pose.rotation.to_world(*dir) * (-tune::load_f32(SEPARATION) * depth), slots);
  pose.position += push;

  const Vec3 rb = pose.rotation.to_world(ov->point) - push;
  const Vec3 ra = rb - d;
  const Vec3 n = along_surfaces(pose.rotation.to_world(ov->normal), slots);
  const float vrel =
      bump(BumpSide{car.vel, car.ang_vel, car.rot, car_inertia(car), car.params.weight},
           BumpSide{body.velocity, body.spin, pose.rotation, shape.inertia, shape.mass}, ra, rb, n);
  record_bump(car, -tune::load_f32(BUMP_RESTITUTION) * vrel, shape.impact_id);
  return true;
}

}  // namespace kelv_sim::body

namespace kelv_sim::car {

namespace tune = kelv_tune::tune;

bool car_contact(Car& a, Car& b, float reach, Vec3 d) {
  // local_direction(b.rot, d), its division made only once the hulls are
  // found to overlap (the same quotient whenever it is made).
  const Vec3 l = b.rot.to_local(d);
  const float len = vec::length(l);
  if (len == 0 || !std::isfinite(len)) return false;
  std::optional<Vec3> unit;
  auto dir = [&]() -> const Vec3& {
    if (!unit) unit = l / len;
    return *unit;
  };
  // A lies along l from B (in B's frame): the planes that face that way
  // are tested first.
  const std::span<const Plane> a_planes = a.params.hull_planes, b_planes = b.params.hull_planes;
  const body::FacingPlanes first = body::facing_planes(l, a_planes.size(), b_planes.size());
  const std::optional<body::Overlap> ov =
      body::overlap_of(body::SideRef{a_planes, a.probe_points, a.rot},
                       body::SideRef{b_planes, b.probe_points, b.rot}, d, dir, first.a, first.b);
  if (!ov) return false;

  // Only the second car's ground contacts limit the push; the pair shares it.
  const float depth = body::capped_depth(reach, ov->depth);
  const body::ContactNormals ground{b.contacts};
  const Vec3 push = body::along_surfaces(
      b.rot.to_world(dir()) * (-tune::load_f32(body::SEPARATION) * depth), ground);
  b.pos += push * 0.5f;
  a.pos -= push * 0.5f;

  const Vec3 rb = b.rot.to_world(ov->point) - push;
  const Vec3 ra = rb - d;
  const Vec3 n = body::along_surfaces(b.rot.to_world(ov->normal), ground);
  const float vrel = body::bump(
      body::BumpSide{a.vel, a.ang_vel, a.rot, body::car_inertia(a), a.params.weight},
      body::BumpSide{b.vel, b.ang_vel, b.rot, body::car_inertia(b), b.params.weight}, ra, rb, n);
  const float s = -tune::load_f32(body::BUMP_RESTITUTION) * vrel;
  body::record_bump(a, s, 0);
  body::record_bump(b, s, 0);
  return true;
}

bool Car::collide_car(Car& b) {
  return collide_cars(*this, b);
}

}  // namespace kelv_sim::car
