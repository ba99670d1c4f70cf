/*
 * Holds each thread's table of powers; a miss overwrites whatever pair occupied the slot.
 */
#include "kelv-sim/fpow.hpp"

#include <cmath>

namespace kelv_sim::fpow::detail {

thread_local constinit std::array<Slot, size_t{1} << SLOT_BITS> table{};

float keep(Slot& s, uint64_t key, float b, float e) {
  s = {key, std::pow(b, e), true};
  return s.value;
}

}  // namespace kelv_sim::fpow::detail
