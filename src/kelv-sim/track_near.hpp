#pragma once
// Track::nearest_sample inline, for the progress update, which asks once a
// tick for every car: a car near its hint is answered without a call, and
// only the searches of the whole window stay out of line in track.cpp. The
// same function answers Track::nearest_sample, so both give the same bits.
// Private to kelv-sim (track.cpp and progress.cpp).

#include <emmintrin.h>
#include <xmmintrin.h>

#include <bit>
#include <cstddef>
#include <optional>

#include "kelv-sim/fclamp.hpp"
#include "kelv-sim/track.hpp"

namespace kelv_sim::race::nearest {

// Samples around the hint, looked at four at a time.
inline constexpr size_t NEAR_COUNT = NEAR_BEHIND + 1 + NEAR_AHEAD;
static_assert(NEAR_COUNT % 4 == 0);

// The window's nearest sample when around_hint() gives none: the pruned
// search for a finite pos over finite samples with their bounds, else a look
// at every sample (track.cpp).
size_t away_from_hint(const Track& tr, Vec3 pos, std::optional<size_t> hint);
// Sample i's segment worked out from the samples, for a track put together
// without its segments (track.cpp).
SampleSegment worked_out_segment(const Track& tr, size_t i);

// With a cover of the hint's window, the NEAR_COUNT samples around the hint
// are looked at first. Their window positions are consecutive and in sample
// order (the window is not longer than the loop), so the first of their least
// distances is the least pair among them. When every piece's bound exceeds
// that distance, so does every sample of the pieces, and the pieces hold the
// rest of the window: that sample is the window's answer, as a look at every
// sample of the window gives it for a finite pos. Nothing when a piece may
// hold a nearer sample, and nothing for a pos that is not finite: an infinite
// coordinate makes every distance and every piece's bound infinite, so a
// piece is open; a NaN makes every distance NaN, so none equals their least.
// For a track with its covers (and their lanes).
[[gnu::always_inline]] inline std::optional<size_t> around_hint(const Track& tr, Vec3 pos,
                                                                size_t hint) {
  const size_t n = tr.samples.size();
  const size_t seed = hint < n ? hint : hint % n;
  const __m128 px = _mm_set1_ps(pos.x), py = _mm_set1_ps(pos.y), pz = _mm_set1_ps(pos.z);
  // The squared distances of the samples around the hint four at a time,
  // each lane as length_sq rounds them: v = pos - sample, then
  // (vx vx + vy vy) + vz vz. For a finite pos they are numbers (not NaN,
  // not -0), so _mm_min_ps picks one of them exactly.
  const size_t stride = n + NEAR_COUNT - 1;
  const size_t near0 = seed >= NEAR_BEHIND ? seed - NEAR_BEHIND : seed + n - NEAR_BEHIND;
  const float* const xs = tr.near_lanes.data() + near0;
  constexpr size_t QUADS = NEAR_COUNT / 4;
  __m128 d2[QUADS];
  for (size_t q = 0; q < QUADS; ++q) {
    const __m128 vx = _mm_sub_ps(px, _mm_loadu_ps(xs + 4 * q));
    const __m128 vy = _mm_sub_ps(py, _mm_loadu_ps(xs + stride + 4 * q));
    const __m128 vz = _mm_sub_ps(pz, _mm_loadu_ps(xs + 2 * stride + 4 * q));
    d2[q] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz));
  }
  __m128 least = d2[0];
  for (size_t q = 1; q < QUADS; ++q) least = _mm_min_ps(least, d2[q]);
  least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(1, 0, 3, 2)));
  least = _mm_min_ps(least, _mm_shuffle_ps(least, least, _MM_SHUFFLE(2, 3, 0, 1)));
  unsigned at_least = 0;
  for (size_t q = 0; q < QUADS; ++q)
    at_least |= unsigned(_mm_movemask_ps(_mm_cmpeq_ps(d2[q], least))) << (4 * q);
  // The pieces' bounds, as the pruned search works out its block and run bounds.
  const WindowCover& c = tr.window_covers[seed];
  unsigned open = 0;
  for (size_t h = 0; h < c.lo_x.size(); h += 4) {
    auto gap = [h](const std::array<float, 8>& lo, const std::array<float, 8>& hi, __m128 p) {
      const __m128 above = _mm_sub_ps(p, _mm_load_ps(hi.data() + h));
      const __m128 below = _mm_sub_ps(_mm_load_ps(lo.data() + h), p);
      const __m128 g = _mm_max_ps(_mm_setzero_ps(), _mm_max_ps(below, above));
      return _mm_mul_ps(g, g);
    };
    const __m128 g2 = _mm_add_ps(_mm_add_ps(gap(c.lo_x, c.hi_x, px), gap(c.lo_y, c.hi_y, py)),
                                 gap(c.lo_z, c.hi_z, pz));
    open |= unsigned(_mm_movemask_ps(_mm_cmple_ps(g2, least)));
  }
  if (open != 0 || at_least == 0) return std::nullopt;
  const size_t best = near0 + size_t(std::countr_zero(at_least));
  return best < n ? best : best - n;
}

// What Track::nearest_sample answers.
[[gnu::always_inline]] inline NearestSample search(const Track& tr, Vec3 pos,
                                                   std::optional<size_t> hint) {
  const size_t n = tr.samples.size();
  if (n == 0) return {};
  // A car near its hint is answered by around_hint(), which reads only the
  // covers; the other searches are chosen only when it gives no answer.
  std::optional<size_t> near;
  if (hint && tr.window_covers.size() == n && tr.near_lanes.size() == 3 * (n + NEAR_COUNT - 1))
    near = around_hint(tr, pos, *hint);
  const size_t best = near ? *near : away_from_hint(tr, pos, hint);
  // fclamp::clamp has clamp_f32's bits, inline.
  const SampleSegment g =
      tr.segments.size() == n ? tr.segments[best] : worked_out_segment(tr, best);
  const float u = fclamp::clamp(dot(pos - tr.samples[best], g.s) / g.s2, 0, 1);
  return {best, tr.distances[best] + u * g.length};
}

}  // namespace kelv_sim::race::nearest
