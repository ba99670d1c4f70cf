#pragma once
// Single-precision vector maths of the simulation: 3-vectors, rotations held as
// three axes, and planes.
//
// Everything is f32 and every operation is written out in a fixed order, so
// that a race re-simulated from its recorded inputs gives the same bits (the
// build keeps floating-point contraction off: no fused multiply-adds). When a
// formula has to match a documented order of terms, write it with these
// helpers term by term rather than rearranging it.
//
// Frames: world x to the right, y up, z forward, metres. A body's or car's
// own frame has the same handedness; its orientation is a Mat3 below.

#include <array>
#include <cmath>

namespace kelv_sim::vec {

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  constexpr Vec3& operator+=(Vec3 b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  constexpr Vec3& operator-=(Vec3 b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  constexpr Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }

  // Exact comparison of the three components (a NaN is never equal).
  constexpr bool operator==(const Vec3&) const = default;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vec3 operator-(Vec3 a) {
  return {-a.x, -a.y, -a.z};
}
constexpr Vec3 operator*(Vec3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
constexpr Vec3 operator*(float s, Vec3 a) {
  return {s * a.x, s * a.y, s * a.z};
}
constexpr Vec3 operator/(Vec3 a, float s) {
  return {a.x / s, a.y / s, a.z / s};
}

// Component by component.
constexpr Vec3 mul(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
constexpr Vec3 div(Vec3 a, Vec3 b) {
  return {a.x / b.x, a.y / b.y, a.z / b.z};
}

// (a.x b.x + a.y b.y) + a.z b.z
constexpr float dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Right-handed: cross({1,0,0}, {0,1,0}) = {0,0,1}.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float length_sq(Vec3 a) {
  return dot(a, a);
}
inline float length(Vec3 a) {
  return std::sqrt(length_sq(a));
}
// a / |a|; a zero vector gives NaNs (callers that can meet one check first).
inline Vec3 normalize(Vec3 a) {
  return a / length(a);
}

// Conversions from and to the readers' plain arrays (kelv_data::Vec3).
constexpr Vec3 from_array(const std::array<float, 3>& a) {
  return {a[0], a[1], a[2]};
}
constexpr std::array<float, 3> to_array(Vec3 a) {
  return {a.x, a.y, a.z};
}

// A 3x3 matrix given by its rows, for the turn matrices of the integrators.
using Rows = std::array<Vec3, 3>;

// Row i of m dotted with v: the product m v.
constexpr Vec3 mul(const Rows& m, Vec3 v) {
  return {dot(m[0], v), dot(m[1], v), dot(m[2], v)};
}

// An orientation held as the three axes of a local frame, each written in
// world coordinates: axis[0] the local x (a car's right), axis[1] the local y
// (up), axis[2] the local z (forward).
//
// Seen as the matrix that takes local vectors to world vectors these are its
// columns; seen as the matrix that takes world vectors into the frame they are
// its rows. The rigid-body code speaks of rows R0, R1, R2 and the car code of
// columns right, up, forward: both are axis[0], axis[1], axis[2].
struct Mat3 {
  std::array<Vec3, 3> axis{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};

  // axis[0] l.x + axis[1] l.y + axis[2] l.z, summed in that order.
  constexpr Vec3 to_world(Vec3 l) const {
    return {axis[0].x * l.x + axis[1].x * l.y + axis[2].x * l.z,
            axis[0].y * l.x + axis[1].y * l.y + axis[2].y * l.z,
            axis[0].z * l.x + axis[1].z * l.y + axis[2].z * l.z};
  }
  // (axis[0]·w, axis[1]·w, axis[2]·w): the local components of a world vector.
  constexpr Vec3 to_local(Vec3 w) const {
    return {dot(axis[0], w), dot(axis[1], w), dot(axis[2], w)};
  }
  // The frame turned by t, given in the frame's own axes: new axis i =
  // t[i].x axis[0] + t[i].y axis[1] + t[i].z axis[2].
  constexpr Mat3 turned(const Rows& t) const {
    Mat3 r;
    for (int i = 0; i < 3; ++i) r.axis[i] = to_world(t[i]);
    return r;
  }

  constexpr bool operator==(const Mat3&) const = default;
};

// An oriented plane: outward normal n and offset d. A point q is inside when
// n·q + d <= 0, outside (in front) when it is greater.
struct Plane {
  Vec3 n;
  float d = 0;

  constexpr float distance(Vec3 q) const { return dot(n, q) + d; }
  constexpr bool operator==(const Plane&) const = default;
};

// Conversions from and to the readers' (nx, ny, nz, d) arrays.
constexpr Plane plane_from_array(const std::array<float, 4>& a) {
  return {{a[0], a[1], a[2]}, a[3]};
}
constexpr std::array<float, 4> to_array(const Plane& p) {
  return {p.n.x, p.n.y, p.n.z, p.d};
}

}  // namespace kelv_sim::vec
