#include "kelv-sim/fpow.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace kelv_sim::fpow {

namespace {

// Enough for eight cars' friction factors and the fixed constants.
constexpr unsigned SLOT_BITS = 6;

struct Slot {
  uint64_t key = 0;  // the base's bits, then the exponent's
  float value = 0;
  bool used = false;
};

thread_local std::array<Slot, size_t{1} << SLOT_BITS> table;

}  // namespace

float pow(float b, float e) {
  const uint64_t key =
      uint64_t{std::bit_cast<uint32_t>(b)} << 32 | uint64_t{std::bit_cast<uint32_t>(e)};
  Slot& s = table[(key * 0x9E3779B97F4A7C15ull) >> (64 - SLOT_BITS)];
  if (s.used && s.key == key) return s.value;
  s = {key, std::pow(b, e), true};
  return s.value;
}

}  // namespace kelv_sim::fpow
