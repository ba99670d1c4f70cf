#include "kelv-sim/body.hpp"

#include <cmath>

#include "kelv-sim/ftrig.hpp"

namespace kelv_sim::body {

namespace tune = kelv_tune::tune;

// Share of the world's gravity that pulls a prop body.
// range: 0..2
KELV_TUNABLE_F32(GRAVITY_SCALE, 0.87f);

// A body found below this height has fallen out of the world and freezes.
// range: -1000..0
// unit: m
KELV_TUNABLE_F32(FLOOR_Y, -100.0f);

// Seconds a body stays awake while touching the world before it sleeps.
// range: 0..30
// unit: s
KELV_TUNABLE_F32(SLEEP_AFTER, 6.0f);

// Share of a body's linear speed left after one second in the air.
// range: 0..1
KELV_TUNABLE_F32(DAMP_AIR_LIN, 0.9f);

// Share of a body's spin left after one second in the air.
// range: 0..1
KELV_TUNABLE_F32(DAMP_AIR_ANG, 0.9f);

// Share of a body's linear speed left after one second touching the world.
// range: 0..1
KELV_TUNABLE_F32(DAMP_GROUND_LIN, 0.02f);

// Share of a body's spin left after one second touching the world.
// range: 0..1
KELV_TUNABLE_F32(DAMP_GROUND_ANG, 0.3f);

// Overshoot of the sweep's push-out: a crossing point goes back a little past
// where it met the surface, so the next cast starts in front of it.
// range: 1..1.5
KELV_TUNABLE_F32(PUSH_OUT, 1.03f);

// Sweeps of a prop body's world collision per substep; the passes stop early
// at the first one without a hit.
// range: 1..10
KELV_TUNABLE_USIZE(COLLIDE_PASSES, 3);

// Extra inertia of a car about its x axis in the sweep's impulse, times the
// car's size: it keeps hull knocks from flipping the car.
// range: 0..10000
// unit: kg m²
KELV_TUNABLE_F32(CAR_INERTIA_ADD_X, 2000.0f);

// Extra inertia of a car about its y axis in the sweep's impulse, times its size.
// range: 0..10000
// unit: kg m²
KELV_TUNABLE_F32(CAR_INERTIA_ADD_Y, 3000.0f);

// Extra inertia of a car about its z axis in the sweep's impulse, times its size.
// range: 0..10000
// unit: kg m²
KELV_TUNABLE_F32(CAR_INERTIA_ADD_Z, 2000.0f);

// Push of a car's resting pass per unit of (1 - t) of each crossing hull point.
// range: 0..200
KELV_TUNABLE_F32(POST_PUSH, 50.0f);

// Scale of the upward part of the resting pass's push.
// range: 0..1
KELV_TUNABLE_F32(POST_Y, 0.2f);

// Bounding radius of a full-size car for the early-out tests of car and body
// contacts; a car's radius is this times its size.
// range: 1..10
// unit: m
KELV_TUNABLE_F32(CAR_RADIUS, 2.6f);

namespace {

// The turn of a frame by angle theta about its own unit axis a, as rows in
// the frame's axes (Rodrigues' rotation, transposed for axes held as rows).
vec::Rows axis_turn(Vec3 a, float theta) {
  const auto [s, c] = ftrig::sin_cos(theta);
  const float k = 1.0f - c;
  return {Vec3{c + k * a.x * a.x, k * a.x * a.y + s * a.z, k * a.x * a.z - s * a.y},
          Vec3{k * a.x * a.y - s * a.z, c + k * a.y * a.y, k * a.y * a.z + s * a.x},
          Vec3{k * a.x * a.z + s * a.y, k * a.y * a.z - s * a.x, c + k * a.z * a.z}};
}

// The turn by the small angles (alpha, beta, gamma) about the local x, y, z
// axes: the transpose of Rx(alpha) Ry(beta) Rz(gamma).
vec::Rows euler_turn(Vec3 angles) {
  const auto [sa, ca] = ftrig::sin_cos(angles.x);
  const auto [sb, cb] = ftrig::sin_cos(angles.y);
  const auto [sg, cg] = ftrig::sin_cos(angles.z);
  return {Vec3{cg * cb, cg * sb * sa + sg * ca, sg * sa - cg * sb * ca},
          Vec3{-sg * cb, cg * ca - sg * sb * sa, cg * sa + sg * sb * ca},
          Vec3{sb, -cb * sa, cb * ca}};
}

}  // namespace

PropShape PropShape::create(float mass, Vec3 min, Vec3 max, float radius) {
  PropShape s;
  const std::array<Plane, 6> box = box_planes(min, max);
  s.planes.assign(box.begin(), box.end());
  for (int i = 0; i < 8; ++i)
    s.corners[i] = {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
  s.mass = mass;
  const float dx = max.x - min.x, dy = max.y - min.y, dz = max.z - min.z;
  const float m12 = mass / 12.0f;
  s.inertia = {m12 * (dy * dy + dz * dz), m12 * (dx * dx + dz * dz), m12 * (dx * dx + dy * dy)};
  s.centre = (min + max) / 2.0f;
  s.radius = radius;
  return s;
}

std::array<Plane, 6> box_planes(Vec3 min, Vec3 max) {
  std::array<Plane, 6> p{};
  for (int a = 0; a < 3; ++a) {
    Vec3 n;
    n[a] = 1.0f;
    p[2 * a] = Plane{n, -max[a]};
    p[2 * a + 1] = Plane{-n, min[a]};
  }
  return p;
}

bool Body::touches() const {
  for (const std::optional<Vec3>& c : contacts)
    if (c) return true;
  return false;
}

void Body::integrate(Pose& pose, float dt, float gravity) {
  if (!awake) return;
  if (tune::load_f32(FLOOR_Y) > pose.position.y) {
    awake_time = 0;
    awake = false;
    return;
  }
  const bool touching = touches();
  awake_time += dt;
  if (touching && awake_time > tune::load_f32(SLEEP_AFTER)) {
    awake_time = 0;
    awake = false;  // this step still moves; the next one finds the body asleep
  }
  const float g = -gravity * tune::load_f32(GRAVITY_SCALE) * dt;
  const float lin = std::pow(tune::load_f32(touching ? DAMP_GROUND_LIN : DAMP_AIR_LIN), dt);
  const float ang = std::pow(tune::load_f32(touching ? DAMP_GROUND_ANG : DAMP_AIR_ANG), dt);

  // Gravity's local components are g times the y of each axis.
  for (int i = 0; i < 3; ++i) velocity[i] = lin * (velocity[i] + g * pose.rotation.axis[i].y);
  spin *= ang;
  pose.position += dt * pose.rotation.to_world(velocity);

  const float spin_sq = vec::length_sq(spin);
  if (spin_sq > 0.0f) {
    const float l = std::sqrt(spin_sq);
    const vec::Rows t = axis_turn(spin / l, l * dt);
    pose.rotation = pose.rotation.turned(t);
    velocity = vec::mul(t, velocity);  // the world velocity stays as it was
  }
}

std::optional<SweepHit> sweep(const SweepShape& shape, Vec3& velocity, Vec3& spin, Pose& pose,
                              const Pose& prev, float dt, CastFn cast, HitFn on_hit) {
  struct Best {
    uint64_t index;
    WorldHit hit;
    Vec3 displacement;
  };
  std::optional<Best> best;
  float best_t = 1.1f;
  for (uint64_t i = 0; i < shape.points.size(); ++i) {
    const Vec3 from = prev.apply(shape.points[i]);
    const Vec3 to = pose.apply(shape.points[i]);
    const std::optional<WorldHit> hit = cast(from, to);
    if (!hit) continue;
    const Vec3 d = to - from;
    on_hit(i, *hit, d);
    if (hit->t < best_t) {
      best_t = hit->t;
      best = Best{i, *hit, d};
    }
  }
  if (!best) return std::nullopt;
  return respond(shape, velocity, spin, pose, dt, best->index, best->hit, best->displacement);
}

SweepHit respond(const SweepShape& shape, Vec3& velocity, Vec3& spin, Pose& pose, float dt,
                 uint64_t index, const WorldHit& hit, Vec3 displacement) {
  const Vec3 n = hit.plane.n;
  const Vec3 n_l = pose.rotation.to_local(n);
  const Vec3 r = shape.points[index] - shape.centre;
  Vec3 inertia = shape.inertia;
  if (shape.is_car)
    inertia += Vec3{tune::load_f32(CAR_INERTIA_ADD_X), tune::load_f32(CAR_INERTIA_ADD_Y),
                    tune::load_f32(CAR_INERTIA_ADD_Z)} *
               shape.size;
  const Vec3 k = vec::div(vec::cross(r, n_l), inertia);

  // Push the shape back along the normal to (a little past) the crossing.
  const float push = tune::load_f32(PUSH_OUT) * (hit.t - 1.0f) * vec::dot(displacement, n);
  pose.position += n * push;

  const float vn = vec::dot(velocity + vec::cross(spin, r), n_l);
  const float j = -vn / (1.0f / shape.mass + vec::dot(n_l, vec::cross(k, r)));

  if (shape.is_car || vn < 0.0f) {
    Vec3 dv = n_l * (j / shape.mass);
    Vec3 dw = k * j;
    if (shape.is_car) {
      // A car takes the vertical part of a knock on sloped faces only, and
      // never jumps from it: its suspension carries it on the ground.
      const float ny2 = n.y * n.y;
      dv.y *= ny2;
      dw.x *= ny2;
      dw.z *= ny2;
      if (dv.y > 0.0f) dv.y = std::sqrt(dv.y);
    }
    velocity += dv;
    spin += dw;
    pose.position += pose.rotation.to_world(dv * dt);
    const vec::Rows e = euler_turn(dw * dt);
    pose.rotation = pose.rotation.turned(e);
    velocity = vec::mul(e, velocity);
  }

  return SweepHit{.corner = index,
                  .material = hit.material,
                  .t = hit.t,
                  .point = hit.point,
                  .plane = hit.plane,
                  .impulse = j,
                  .normal_speed = vn,
                  .scrape = std::fabs(n_l.x) * velocity.z};
}

void record_contact(ContactSlots& slots, uint64_t corner, const WorldHit& hit) {
  if (corner < slots.size()) slots[corner] = hit.plane.n;
}

void collide_world(const PropShape& shape, Body& body, Pose& pose, const Pose& prev, float dt,
                   CastFn cast) {
  if (!body.awake) return;
  ContactSlots fresh{};
  const SweepShape sweep_shape{.points = shape.corners,
                               .centre = shape.centre,
                               .mass = shape.mass,
                               .inertia = shape.inertia,
                               .size = 1.0f,
                               .is_car = false};
  auto record = [&fresh](uint64_t i, const WorldHit& hit, Vec3) { record_contact(fresh, i, hit); };
  const uint64_t passes = tune::load_usize(COLLIDE_PASSES);
  for (uint64_t pass = 0; pass < passes; ++pass) {
    if (!sweep(sweep_shape, body.velocity, body.spin, pose, prev, dt, cast, record)) break;
    body.touched = true;
  }

  if (body.touched) {
    Vec3 push;
    for (const Vec3& c : shape.corners) {
      const std::optional<WorldHit> hit = cast(prev.apply(c), pose.apply(c));
      if (!hit) continue;
      const Vec3 n_l = pose.rotation.to_local(hit->plane.n);
      body.velocity -= n_l * vec::dot(body.velocity, n_l);
      push += n_l * (1.0f - hit->t);
    }
    pose.position += pose.rotation.to_world(push * dt);
  }
  body.contacts = fresh;
}

namespace {

// One crossing of the resting pass: takes the normal velocity off and adds
// the point's push (in the car's axes).
void rest_on(const WorldHit& hit, const Mat3& rotation, Vec3& velocity, Vec3& push) {
  const Vec3 n = hit.plane.n;
  const Vec3 n_l = rotation.to_local(n);
  const float ny2 = n.y * n.y;
  velocity -= n_l * vec::dot(velocity, n_l);
  if (velocity.y > 0.0f) velocity.y *= ny2;
  const float f = (1.0f - hit.t) * tune::load_f32(POST_PUSH);
  push.x += f * n_l.x;
  push.y += f * n_l.y * ny2 * tune::load_f32(POST_Y);
  push.z += f * n_l.z;
}

}  // namespace

std::optional<uint64_t> resting_pass(std::span<const Vec3> points, Vec3& velocity, Pose& pose,
                                     const Pose& prev, float dt, CastFn cast) {
  std::optional<uint64_t> first;
  Vec3 push;
  for (const Vec3& p : points) {
    const std::optional<WorldHit> hit = cast(prev.apply(p), pose.apply(p));
    if (!hit) continue;
    if (!first) first = hit->material;
    rest_on(*hit, pose.rotation, velocity, push);
  }
  pose.position += pose.rotation.to_world(push * dt);
  return first;
}

std::optional<uint64_t> resting_pass(const HitBlocks& hits, Vec3& velocity, Vec3& position,
                                     const Mat3& rotation, float dt) {
  // The casts of resting_pass change nothing, so their answers may come first.
  std::optional<uint64_t> first;
  Vec3 push;
  hits.each_hit([&](size_t, const WorldHit& hit) {
    if (!first) first = hit.material;
    rest_on(hit, rotation, velocity, push);
  });
  position += rotation.to_world(push * dt);
  return first;
}

}  // namespace kelv_sim::body
