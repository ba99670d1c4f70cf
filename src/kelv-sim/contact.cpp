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

template <bool Subtract>
Carried carry_four(const Mat3& from, const Mat3& to, Vec3 shift, std::span<const Plane> planes,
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
  auto world = [&](float a0, float a1, float a2, float s) {
    const __m128 w =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a0), lx), _mm_mul_ps(_mm_set1_ps(a1), ly)),
                   _mm_mul_ps(_mm_set1_ps(a2), lz));
    return Subtract ? _mm_sub_ps(w, _mm_set1_ps(s)) : _mm_add_ps(w, _mm_set1_ps(s));
  };
  const std::array<Vec3, 3>& f = from.axis;
  const __m128 wx = world(f[0].x, f[1].x, f[2].x, shift.x);
  const __m128 wy = world(f[0].y, f[1].y, f[2].y, shift.y);
  const __m128 wz = world(f[0].z, f[1].z, f[2].z, shift.z);
  // dot(v, w) = (v.x w.x + v.y w.y) + v.z w.z, for to_local and the planes.
  auto dot = [](Vec3 v, __m128 x, __m128 y, __m128 z) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.x), x), _mm_mul_ps(_mm_set1_ps(v.y), y)),
                      _mm_mul_ps(_mm_set1_ps(v.z), z));
  };
  const __m128 qx = dot(to.axis[0], wx, wy, wz);
  const __m128 qy = dot(to.axis[1], wx, wy, wz);
  const __m128 qz = dot(to.axis[2], wx, wy, wz);
  Carried out;
  _mm_store_ps(out.x, qx);
  _mm_store_ps(out.y, qy);
  _mm_store_ps(out.z, qz);
  const int lanes = (1 << count) - 1;
  int outside = 0;
  for (const Plane& p : planes) {
    const __m128 d = _mm_add_ps(dot(p.n, qx, qy, qz), _mm_set1_ps(p.d));
    outside |= _mm_movemask_ps(_mm_cmpgt_ps(d, _mm_setzero_ps()));
    if ((outside & lanes) == lanes) break;
  }
  out.inside = ~outside & lanes;
  return out;
}

}  // namespace

std::optional<Overlap> overlap(const ConvexSide& a, const ConvexSide& b, Vec3 offset, Vec3 dir) {
  // Each point of A in B's frame, then each point of B in A's frame: a point
  // inside every plane of the other side gives its exit, and the deepest
  // exit (the first on a tie) is the answer.
  std::optional<Overlap> best;
  // The points of `from` carried four at a time into the frame of `into`
  // (Subtract: the offset taken off instead of added), each inside point's
  // exit kept when deeper; `answer` makes the overlap of point i, carried to
  // q, from that exit.
  auto deepest = [&]<bool Subtract>(const ConvexSide& from, const ConvexSide& into, Vec3 d,
                                auto answer) {
    for (size_t i = 0; i < from.points.size(); i += 4) {
      const size_t count = std::min<size_t>(4, from.points.size() - i);
      const Carried c =
          carry_four<Subtract>(from.rotation, into.rotation, offset, into.planes, &from.points[i], count);
      for (int inside = c.inside; inside != 0; inside &= inside - 1) {
        const int k = std::countr_zero(unsigned(inside));
        const Vec3 q{c.x[k], c.y[k], c.z[k]};
        const std::optional<Exit> e = exit_from_inside(into.planes, q, d);
        if (e && (!best || e->distance > best->depth)) best = answer(i + size_t(k), q, *e);
      }
    }
  };
  deepest.operator()<false>(a, b, dir, [](size_t, Vec3 q, const Exit& e) {
    return Overlap{.depth = e.distance, .point = q, .normal = e.normal};
  });
  const Vec3 dir_a = -a.rotation.to_local(b.rotation.to_world(dir));
  deepest.operator()<true>(b, a, dir_a, [&](size_t i, Vec3, const Exit& e) {
    return Overlap{.depth = e.distance,
                   .point = b.points[i],
                   .normal = b.rotation.to_local(a.rotation.to_world(-e.normal))};
  });
  return best;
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
  const std::optional<Vec3> dir = body::local_direction(b.rot, d);
  if (!dir) return false;
  const std::optional<body::Overlap> ov =
      body::overlap(body::car_side(a), body::car_side(b), d, *dir);
  if (!ov) return false;

  // Only the second car's ground contacts limit the push; the pair shares it.
  const float depth = body::capped_depth(reach, ov->depth);
  const body::ContactNormals ground{b.contacts};
  const Vec3 push = body::along_surfaces(
      b.rot.to_world(*dir) * (-tune::load_f32(body::SEPARATION) * depth), ground);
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
