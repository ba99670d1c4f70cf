#pragma once
// Contacts between two moving bodies: a car against a prop body, and a car
// against a car (Car::collide_car, declared with Car). Both use an overlap
// test of two convex shapes along a chosen direction and a two-body impulse.

#include <xmmintrin.h>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "kelv-sim/body.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/vec.hpp"
#include "kelv-sim/vec_lanes.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::body {

// Cells of the contact tunables (declared in contact.cpp).
extern kelv_tune::tune::F32Cell SEPARATION, BUMP_RESTITUTION, BUMP_SPIN;

// One side of an overlap test, in its own frame.
struct ConvexSide {
  std::span<const Plane> planes;  // outward; inside when n·q + d <= 0
  std::span<const Vec3> points;   // tested against the other side's planes
  Mat3 rotation;                  // the side's axes in world coordinates
};

// How far a point of one side must travel to leave the other side.
struct Overlap {
  float depth = 0;  // m
  Vec3 point;       // B's frame
  Vec3 normal;      // B's frame, unit

  bool operator==(const Overlap&) const = default;
};

// One side of an impulse; velocity and spin are in the side's own axes.
struct BumpSide {
  Vec3& velocity;
  Vec3& spin;
  const Mat3& rotation;
  Vec3 inertia;    // kg m²
  float mass = 0;  // kg
};

// The deepest point of A inside B or of B inside A, measured along dir (a
// unit vector in B's frame; A's points travel along it, B's against it).
// offset is A's position minus B's position (world). Nothing when no point of
// either lies inside the other. A's points are tested against B's planes
// from b.planes[b_first] on and B's against A's from a.planes[a_first] (each
// below its side's plane count, or 0): which planes go first changes only how
// soon a point is found outside. A car pair tests the planes that face each
// other first.
std::optional<Overlap> overlap(const ConvexSide& a, const ConvexSide& b, Vec3 offset, Vec3 dir,
                               size_t a_first = 0, size_t b_first = 0);

// Applies the impulse -BUMP_RESTITUTION × closing speed / effective mass along
// the world normal n to A and its opposite to B, at the world offsets ra and
// rb of the contact point. Returns the closing speed before the impulse
// (negative when the sides approach). The impulse is applied whatever its sign.
float bump(BumpSide a, BumpSide b, Vec3 ra, Vec3 rb, Vec3 n);

// collide_car past its distance test: car_radius is the car's bounding radius
// and d the car's position less the body's.
bool prop_contact(const PropShape& shape, Body& body, Pose& pose, car::Car& car, float car_radius,
                  Vec3 d);

// A car against a prop body: when they overlap, wakes the body, pushes it out
// of the car (never into the surfaces it rests on), gives both the impulse and
// records the knock in the car's bump. True when they overlapped. The distance
// test is inline: most cars are far from most bodies.
inline bool collide_car(const PropShape& shape, Body& body, Pose& pose, car::Car& car) {
  const float car_radius = kelv_tune::tune::load_f32(CAR_RADIUS) * car.params.size;
  const Vec3 d = car.pos - pose.position;
  if (vec::length(d) - car_radius > vec::length(shape.centre) + shape.radius) return false;
  return prop_contact(shape, body, pose, car, car_radius, d);
}

// The distance tests of collide_car for one car against up to CAPACITY
// bodies at once, the bodies' positions and reaches in the lanes of SSE
// registers. A lane does exactly the scalar test's operations in its order
// (car.pos - position, (x x + y y) + z z, the square root, less CAR_RADIUS ×
// size, against |centre| + radius), so a body is near exactly when
// collide_car would go past its distance test, a NaN distance included. No
// allocation.
class NearBodies {
 public:
  static constexpr size_t CAPACITY = 64;

  // Takes body i's shape and position as they are now (i < CAPACITY).
  void place(size_t i, const PropShape& shape, const Pose& pose) {
    reach_[i] = vec::length(shape.centre) + shape.radius;
    move(i, pose);
  }
  // Takes body i's position again, after it was pushed.
  void move(size_t i, const Pose& pose) {
    x_[i] = pose.position.x;
    y_[i] = pose.position.y;
    z_[i] = pose.position.z;
  }
  // Bit i set for each placed body i < count (count <= CAPACITY) that
  // collide_car(that body, car) does not pass over as too far away.
  uint64_t near(const car::Car& car, size_t count) const {
    const __m128 car_radius = _mm_set1_ps(kelv_tune::tune::load_f32(CAR_RADIUS) * car.params.size);
    const __m128 cx = _mm_set1_ps(car.pos.x), cy = _mm_set1_ps(car.pos.y);
    const __m128 cz = _mm_set1_ps(car.pos.z);
    uint64_t out = 0;
    for (size_t i = 0; i < count; i += 4) {
      const __m128 length = vec::distances(cx, cy, cz, &x_[i], &y_[i], &z_[i]);
      const __m128 far = _mm_cmpgt_ps(_mm_sub_ps(length, car_radius), _mm_load_ps(&reach_[i]));
      out |= uint64_t(~_mm_movemask_ps(far) & 15) << i;
    }
    return count == CAPACITY ? out : out & ((uint64_t{1} << count) - 1);
  }

 private:
  alignas(16) std::array<float, CAPACITY> x_{}, y_{}, z_{}, reach_{};
};

}  // namespace kelv_sim::body

namespace kelv_sim::car {

// Car::collide_car past its distance test: reach is the pair's bounding radii
// together and d the first car's position less the second's.
bool car_contact(Car& a, Car& b, float reach, vec::Vec3 d);

// a.collide_car(b) with the distance test inline, for the race's loop over
// its car pairs: most pairs are far apart.
inline bool collide_cars(Car& a, Car& b) {
  const float reach = kelv_tune::tune::load_f32(body::CAR_RADIUS) * (a.params.size + b.params.size);
  const vec::Vec3 d = a.pos - b.pos;
  if (vec::length(d) > reach) return false;
  return car_contact(a, b, reach, d);
}

// collide_cars for a pair that NearCars has found near, from the positions
// the cars have now: the distance test is passed already (NearCars makes the
// very same one), so only the contact is left.
inline bool collide_near_cars(Car& a, Car& b) {
  const float reach = kelv_tune::tune::load_f32(body::CAR_RADIUS) * (a.params.size + b.params.size);
  return car_contact(a, b, reach, a.pos - b.pos);
}

// The distance tests of collide_cars for one car against up to CAPACITY
// others at once: each car's position and size in the lanes of SSE
// registers, four cars to a register. A lane does exactly the scalar test's
// operations in its order (a.pos - b.pos, (x x + y y) + z z, the square root,
// CAR_RADIUS × (a.size + b.size), each rounded on its own; IEEE addition is
// commutative), so a car is near exactly when collide_cars would go past its
// distance test, a NaN distance included. No allocation.
class NearCars {
 public:
  static constexpr size_t CAPACITY = 16;

  // Takes car i's position and size as they are now (i < CAPACITY).
  void place(size_t i, const Car& c) {
    x_[i] = c.pos.x;
    y_[i] = c.pos.y;
    z_[i] = c.pos.z;
    size_[i] = c.params.size;
  }
  // Bit i set for each placed car i < count (count <= CAPACITY) that
  // collide_cars(a, that car) does not pass over as too far away.
  uint32_t near(const Car& a, size_t count) const {
    const __m128 radius = _mm_set1_ps(kelv_tune::tune::load_f32(body::CAR_RADIUS));
    const __m128 ax = _mm_set1_ps(a.pos.x), ay = _mm_set1_ps(a.pos.y), az = _mm_set1_ps(a.pos.z);
    const __m128 size = _mm_set1_ps(a.params.size);
    uint32_t out = 0;
    for (size_t i = 0; i < count; i += 4) {
      const __m128 length = vec::distances(ax, ay, az, &x_[i], &y_[i], &z_[i]);
      const __m128 reach = _mm_mul_ps(radius, _mm_add_ps(size, _mm_load_ps(&size_[i])));
      out |= uint32_t(~_mm_movemask_ps(_mm_cmpgt_ps(length, reach)) & 15) << i;
    }
    return out & ((uint32_t{1} << count) - 1);
  }

 private:
  alignas(16) std::array<float, CAPACITY> x_{}, y_{}, z_{}, size_{};
};

}  // namespace kelv_sim::car
