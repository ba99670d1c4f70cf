#pragma once
// Powers for the physics' decay factors, with exactly the bits of std::pow on
// floats. A substep raises the same few factors (fixed damping constants, the
// grip of the surface a car is on) to the same step length again and again,
// so each thread keeps recent answers in a small table keyed by the operands'
// bits and calls the library only for a pair it has not kept.

namespace kelv_sim::fpow {

// std::pow(b, e) for floats, bit for bit, NaN and infinities included.
float pow(float b, float e);

}  // namespace kelv_sim::fpow
