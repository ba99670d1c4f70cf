#pragma once
// Rigid bodies: the loose prop bodies of a track (they fall, tumble, come to
// rest and fall asleep) and the collision routines the cars share with them:
// the box shape of a prop, free motion over one substep, the sweep of a
// shape's points against the collision world with an impulse response, the
// world passes of a prop body, and the resting pass that keeps a car's hull
// out of the ground.
//
// Velocities and spins are held in the body's own axes; positions in world
// metres; y is up. The collision world is reached only through a cast
// operation (World::raycast in a race), so these routines work against any
// segment query.

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kelv-sim/fn_ref.hpp"
#include "kelv-sim/vec.hpp"
#include "kelv-sim/world.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::body {

using fn_ref::FnRef;
using vec::Mat3;
using vec::Plane;
using vec::Vec3;
using world::WorldHit;

// The cells of this module's tunables (declared with their documentation in
// body.cpp).
extern kelv_tune::tune::F32Cell GRAVITY_SCALE, FLOOR_Y, SLEEP_AFTER, DAMP_AIR_LIN, DAMP_AIR_ANG,
    DAMP_GROUND_LIN, DAMP_GROUND_ANG, PUSH_OUT, CAR_INERTIA_ADD_X, CAR_INERTIA_ADD_Y,
    CAR_INERTIA_ADD_Z, POST_PUSH, POST_Y, CAR_RADIUS;
extern kelv_tune::tune::UsizeCell COLLIDE_PASSES;

// Where a body is.
struct Pose {
  Vec3 position;        // world position of the body's origin
  Mat3 rotation;        // the body's local axes in world coordinates (rows R0, R1, R2)
  Vec3 scale{1, 1, 1};  // display scale of a prop; the physics never reads it

  // A local point in world coordinates: position + R0 p.x + R1 p.y + R2 p.z.
  Vec3 apply(Vec3 p) const { return position + rotation.to_world(p); }

  bool operator==(const Pose&) const = default;
};

// The fixed box shape of a prop body.
struct PropShape {
  // From box_planes; a prop with its own collision file has that file's face
  // planes instead (any number).
  std::vector<Plane> planes;
  std::array<Vec3, 8> corners{};  // x fastest, then y, then z, from the minimum
  float mass = 0;                 // kg
  Vec3 inertia;                   // kg m² about the local x, y, z axes
  Vec3 centre;                    // local centre of the box
  float radius = 0;               // bounding radius about centre, m
  uint16_t impact_id = 0;         // recorded by a car that hits this body

  // A solid box of the given mass between min and max (local metres).
  static PropShape create(float mass, Vec3 min, Vec3 max, float radius);
};

// One contact slot per box corner: the world normal of the surface the corner
// touched in the latest world collision.
using ContactSlots = std::array<std::optional<Vec3>, 8>;

// The moving state of a prop body.
struct Body {
  ContactSlots contacts{};
  Vec3 velocity;         // m/s, local axes
  Vec3 spin;             // rad/s, local axes, right-handed
  float awake_time = 0;  // s since the body last woke or slept
  bool awake = false;    // a sleeping body neither moves nor collides with the world
  bool touched = false;  // set once any world pass has hit; never cleared here

  // Whether any contact slot is filled.
  bool touches() const;

  // One substep of free motion under gravity (m/s², the world's) with air or
  // ground damping; turns the body by its spin.
  void integrate(Pose& pose, float dt, float gravity);
};

// The six outward planes of the axis-aligned box min..max, in the order +x,
// -x, +y, -y, +z, -z: for each axis a, (a, -a·max) then (-a, a·min).
std::array<Plane, 6> box_planes(Vec3 min, Vec3 max);

// What the sweep needs of a shape.
struct SweepShape {
  std::span<const Vec3> points;  // local points swept against the world
  Vec3 centre;                   // local centre of mass
  float mass = 0;                // kg
  Vec3 inertia;                  // kg m²
  float size = 1;                // 1 for props; a car's size
  bool is_car = false;
};

// The answer of a sweep: the earliest crossing and the response it got.
struct SweepHit {
  uint64_t corner = 0;  // index of the point
  uint64_t material = 0;
  float t = 0;
  Vec3 point;
  Plane plane;
  float impulse = 0;       // the impulse magnitude j of the contact
  float normal_speed = 0;  // contact point velocity along the normal, before the response
  float scrape = 0;        // |local normal x| × local z velocity after the response
};

// A segment query: start, end (world) -> the first crossing.
using CastFn = FnRef<std::optional<WorldHit>(Vec3, Vec3)>;
// Called for every point whose segment hits: index, hit, displacement (the
// point's current minus its previous world position).
using HitFn = FnRef<void(uint64_t, const WorldHit&, Vec3)>;

// Sweeps every point from where `prev` put it to where `pose` puts it; answers
// the earliest crossing (the first point on a tie) with a push-out and, for a
// car or a point closing on the surface, an impulse. Changes the velocity,
// spin and pose in place.
std::optional<SweepHit> sweep(const SweepShape& shape, Vec3& velocity, Vec3& spin, Pose& pose,
                              const Pose& prev, float dt, CastFn cast, HitFn on_hit);

// The response of a sweep to its earliest crossing: point `index` of the
// shape met `hit` after moving by `displacement` (world). Pushes the shape
// out and, for a car or a point closing on the surface, applies the impulse.
// sweep is its casts, then this for the earliest hit.
SweepHit respond(const SweepShape& shape, Vec3& velocity, Vec3& spin, Pose& pose, float dt,
                 uint64_t index, const WorldHit& hit, Vec3 displacement);

// The hit action of a prop body: fills slot `corner` (0..7) with the hit
// plane's normal.
void record_contact(ContactSlots& slots, uint64_t corner, const WorldHit& hit);

// The world collision of one prop body for one substep: up to COLLIDE_PASSES
// sweeps, then for a body that has touched the world a pass that removes the
// normal velocity of every corner that still crosses and pushes it out.
void collide_world(const PropShape& shape, Body& body, Pose& pose, const Pose& prev, float dt,
                   CastFn cast);

// The resting pass of a car hull: every hull point that crossed the world
// since `prev` loses its normal velocity and pushes the hull out. Returns the
// material of the first point that hit, or nothing when none did.
std::optional<uint64_t> resting_pass(std::span<const Vec3> points, Vec3& velocity, Pose& pose,
                                     const Pose& prev, float dt, CastFn cast);
// The answers of a run of at most 32 segment casts kept four to a block, as
// the collision index's four-segment cast writes them: answer i is
// blocks[i / 4][i % 4], for i < count; bit i of `met` is set exactly where
// answer i holds a hit.
struct HitBlocks {
  using Four = std::array<std::optional<WorldHit>, 4>;
  std::span<const Four> blocks;
  size_t count = 0;
  uint32_t met = 0;

  size_t size() const { return count; }
  const std::optional<WorldHit>& operator[](size_t i) const { return blocks[i / 4][i % 4]; }
  // f(i, hit) for each answer that holds a hit, in point order.
  template <class F>
  void each_hit(F&& f) const {
    for (uint32_t m = met; m != 0; m &= m - 1) {
      const size_t i = size_t(std::countr_zero(m));
      f(i, *blocks[i / 4][i % 4]);
    }
  }
};
// The resting pass given the answers of its casts already: hits[i] is what the
// segment of point i gave (nothing where it did not cross). The pass moves
// the hull and never turns it, so it takes the position and the rotation
// apart.
std::optional<uint64_t> resting_pass(const HitBlocks& hits, Vec3& velocity, Vec3& position,
                                     const Mat3& rotation, float dt);
inline std::optional<uint64_t> resting_pass(const HitBlocks& hits, Vec3& velocity, Pose& pose,
                                            float dt) {
  return resting_pass(hits, velocity, pose.position, pose.rotation, dt);
}

}  // namespace kelv_sim::body
