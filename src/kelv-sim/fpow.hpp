#pragma once
// Powers for the physics' decay factors, with exactly the bits of std::pow on
// floats. A substep raises the same few factors (fixed damping constants, the
// grip of the surface a car is on) to the same step length again and again,
// so each thread keeps recent answers in a small table keyed by the operands'
// bits and calls the library only for a pair it has not kept. The look-up is
// inline: it is most of the calls.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace kelv_sim::fpow {

namespace detail {

// Enough for eight cars' friction factors and the fixed constants.
inline constexpr unsigned SLOT_BITS = 6;

struct Slot {
  uint64_t key = 0;  // the base's bits, then the exponent's
  float value = 0;
  bool used = false;
};

extern thread_local constinit std::array<Slot, size_t{1} << SLOT_BITS> table;

// Keeps std::pow(b, e) in s under key and returns it.
float keep(Slot& s, uint64_t key, float b, float e);

}  // namespace detail

// std::pow(b, e) for floats, bit for bit, NaN and infinities included.
inline float pow(float b, float e) {
  const uint64_t key =
      uint64_t{std::bit_cast<uint32_t>(b)} << 32 | uint64_t{std::bit_cast<uint32_t>(e)};
  detail::Slot& s = detail::table[(key * 0x9E3779B97F4A7C15ull) >> (64 - detail::SLOT_BITS)];
  if (s.used && s.key == key) return s.value;
  return detail::keep(s, key, b, e);
}

}  // namespace kelv_sim::fpow
