#pragma once
// Vectors in the lanes of an SSE register, for the physics' inner loops.
// Each lane does the scalar formula's operations in its order (IEEE products
// and sums rounded one by one, no fused steps), so a result has the bits of
// the component-by-component code.

#include <emmintrin.h>
#include <xmmintrin.h>

#include "kelv-sim/vec.hpp"

namespace kelv_sim::vec {

// Lane by lane, a where the mask is set, else b.
inline __m128 select(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// All bits set in lane i for bit i of `bits` (its low four), else zero.
inline __m128 lane_mask(unsigned bits) {
  const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
  return _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int(bits)), bit), bit));
}

// Lane L of v in every lane: an integer shuffle of a register already
// loaded, one instruction and no second load (the bits move unchanged).
template <int L>
inline __m128 spread(__m128 v) {
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(L, L, L, L)));
}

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
// The same with l in lanes (x, y, z in the low three).
inline __m128 combine(__m128 a, __m128 b, __m128 c, __m128 l) {
  const __m128 ab = _mm_add_ps(_mm_mul_ps(a, _mm_shuffle_ps(l, l, _MM_SHUFFLE(0, 0, 0, 0))),
                               _mm_mul_ps(b, _mm_shuffle_ps(l, l, _MM_SHUFFLE(1, 1, 1, 1))));
  return _mm_add_ps(ab, _mm_mul_ps(c, _mm_shuffle_ps(l, l, _MM_SHUFFLE(2, 2, 2, 2))));
}

// Four vectors in a row (x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3) as one
// register per axis, by three loads and shuffles.
struct AxisLanes {
  __m128 x, y, z;
};
inline AxisLanes axis_lanes(const Vec3* four) {
  static_assert(sizeof(Vec3) == 3 * sizeof(float));
  const float* p = &four[0].x;
  const __m128 r0 = _mm_loadu_ps(p), r1 = _mm_loadu_ps(p + 4), r2 = _mm_loadu_ps(p + 8);
  const __m128 x23 = _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(1, 1, 2, 2));
  const __m128 y01 = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(0, 0, 1, 1));
  const __m128 y23 = _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(2, 2, 3, 3));
  const __m128 z01 = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(1, 1, 2, 2));
  const __m128 z23 = _mm_shuffle_ps(r2, r2, _MM_SHUFFLE(3, 3, 0, 0));
  return {_mm_shuffle_ps(r0, x23, _MM_SHUFFLE(2, 0, 3, 0)),
          _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0)),
          _mm_shuffle_ps(z01, z23, _MM_SHUFFLE(2, 0, 2, 0))};
}

// length(p - q) for a point p (each coordinate in every lane) and the four
// points q whose coordinates are x[0..3], y[0..3], z[0..3] (16-byte aligned):
// per lane the differences, ((dx dx + dy dy) + dz dz) and its square root.
inline __m128 distances(__m128 px, __m128 py, __m128 pz, const float* x, const float* y,
                        const float* z) {
  const __m128 dx = _mm_sub_ps(px, _mm_load_ps(x));
  const __m128 dy = _mm_sub_ps(py, _mm_load_ps(y));
  const __m128 dz = _mm_sub_ps(pz, _mm_load_ps(z));
  return _mm_sqrt_ps(
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)));
}

}  // namespace kelv_sim::vec
