#pragma once
// A clamp for the physics' inner loops with exactly the bits of
// tune::clamp_f32, which is fmaxf(x, lo) then fminf(.., hi) from the C
// library. Ordered, unequal operands have one plain answer; for equal ones
// (+0 against -0) the library returns its second operand; NaN operands go to
// the library itself, out of line.

namespace kelv_sim::fclamp {

// The C library's fmaxf(x, y) and fminf(x, y), called with the operands in
// this order (never as a compiler builtin, which may swap them).
float library_fmax(float x, float y);
float library_fmin(float x, float y);

inline float clamp(float x, float lo, float hi) {
  float m;
  if (x > lo)
    m = x;
  else if (x <= lo)
    m = lo;
  else
    m = library_fmax(x, lo);
  if (m < hi) return m;
  if (m >= hi) return hi;
  return library_fmin(m, hi);
}

}  // namespace kelv_sim::fclamp
