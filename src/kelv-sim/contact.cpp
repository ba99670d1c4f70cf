#include "kelv-sim/contact.hpp"

#include <algorithm>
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

// How far q (inside every plane) travels along dir to leave the shape: the
// nearest plane facing dir. Nothing when q is outside or no plane faces dir.
std::optional<Exit> exit_along(std::span<const Plane> planes, Vec3 q, Vec3 dir) {
  for (const Plane& p : planes)
    if (p.distance(q) > 0) return std::nullopt;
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

std::optional<Overlap> overlap(const ConvexSide& a, const ConvexSide& b, Vec3 offset, Vec3 dir) {
  std::optional<Overlap> best;
  for (const Vec3& p : a.points) {
    const Vec3 q = b.rotation.to_local(a.rotation.to_world(p) + offset);
    const std::optional<Exit> e = exit_along(b.planes, q, dir);
    if (e && (!best || e->distance > best->depth))
      best = Overlap{.depth = e->distance, .point = q, .normal = e->normal};
  }
  const Vec3 dir_a = -a.rotation.to_local(b.rotation.to_world(dir));
  for (const Vec3& p : b.points) {
    const Vec3 q = a.rotation.to_local(b.rotation.to_world(p) - offset);
    const std::optional<Exit> e = exit_along(a.planes, q, dir_a);
    if (e && (!best || e->distance > best->depth))
      best = Overlap{.depth = e->distance,
                     .point = p,
                     .normal = b.rotation.to_local(a.rotation.to_world(-e->normal))};
  }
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

namespace {

// collide_car past its distance test; out of line, so that the test of the
// many far pairs stays a small call.
[[gnu::noinline]] bool prop_contact(const PropShape& shape, Body& body, Pose& pose, car::Car& car,
                                    float car_radius, Vec3 d) {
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

}  // namespace

bool collide_car(const PropShape& shape, Body& body, Pose& pose, car::Car& car) {
  const float car_radius = tune::load_f32(CAR_RADIUS) * car.params.size;
  const Vec3 d = car.pos - pose.position;
  if (vec::length(d) - car_radius > vec::length(shape.centre) + shape.radius) return false;
  return prop_contact(shape, body, pose, car, car_radius, d);
}

}  // namespace kelv_sim::body

namespace kelv_sim::car {

namespace tune = kelv_tune::tune;

namespace {

// Car::collide_car past its distance test; out of line, so that the test of
// the many far pairs stays a small call.
[[gnu::noinline]] bool car_contact(Car& a, Car& b, float reach, Vec3 d) {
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

}  // namespace

bool Car::collide_car(Car& b) {
  const float reach = tune::load_f32(body::CAR_RADIUS) * (params.size + b.params.size);
  const Vec3 d = pos - b.pos;
  if (vec::length(d) > reach) return false;
  return car_contact(*this, b, reach, d);
}

}  // namespace kelv_sim::car
