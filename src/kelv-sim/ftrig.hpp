#pragma once
// Sine and cosine of the small turn angles of the integrators, with exactly
// the bits of the C library's sinf and cosf. For an angle below 2^-12 in size
// the correctly rounded sine is the angle itself and the cosine 1, and the
// library gives those (a test checks it): such angles skip the calls. Every
// other angle, NaN and infinities included, goes to the library.

#include <cmath>

namespace kelv_sim::ftrig {

// Below this size an angle's sine is itself and its cosine 1.
inline constexpr float TINY_ANGLE = 0x1p-12f;

struct SinCos {
  float s = 0, c = 1;
};

inline SinCos sin_cos(float x) {
  if (std::fabs(x) < TINY_ANGLE) return {x, 1.0f};
  return {std::sin(x), std::cos(x)};
}

}  // namespace kelv_sim::ftrig
