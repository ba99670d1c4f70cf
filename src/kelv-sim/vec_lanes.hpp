#pragma once
// Vectors in the lanes of an SSE register, for the physics' inner loops.
// Each lane does the scalar formula's operations in its order (IEEE products
// and sums rounded one by one, no fused steps), so a result has the bits of
// the component-by-component code.

#include <xmmintrin.h>

#include "kelv-sim/vec.hpp"

namespace kelv_sim::vec {

// The three components of v in the low lanes, 0 in the top one: x and y in
// one 8-byte load, z in another.
inline __m128 lanes(const Vec3& v) {
  const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v.x));
  return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
}
inline Vec3 from_lanes(__m128 v) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return {f[0], f[1], f[2]};
}
// Stores the low three lanes into v: x and y in one 8-byte store, z in another.
inline void store(Vec3& v, __m128 l) {
  _mm_storel_pi(reinterpret_cast<__m64*>(&v.x), l);
  _mm_store_ss(&v.z, _mm_movehl_ps(l, l));
}
// a l.x + b l.y + c l.z, lane by lane in that order: Mat3::to_world on the
// axes a, b, c.
inline __m128 combine(__m128 a, __m128 b, __m128 c, const Vec3& l) {
  const __m128 ab = _mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(l.x)), _mm_mul_ps(b, _mm_set1_ps(l.y)));
  return _mm_add_ps(ab, _mm_mul_ps(c, _mm_set1_ps(l.z)));
}

}  // namespace kelv_sim::vec
