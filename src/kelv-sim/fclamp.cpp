#include "kelv-sim/fclamp.hpp"

#include <cmath>

namespace kelv_sim::fclamp {

namespace {
// Through pointers so the calls keep their operand order.
float (*volatile const FMAX)(float, float) = ::fmaxf;
float (*volatile const FMIN)(float, float) = ::fminf;
}  // namespace

float library_fmax(float x, float y) {
  return FMAX(x, y);
}
float library_fmin(float x, float y) {
  return FMIN(x, y);
}

}  // namespace kelv_sim::fclamp
