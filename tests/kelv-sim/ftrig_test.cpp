#include "kelv-sim/ftrig.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

uint32_t bits(float v) {
  return std::bit_cast<uint32_t>(v);
}

// The shortcut gives the library's bits: re-simulated races depend on every
// bit of each turn. Checked at the edges of the tiny range, past it, at
// special values and at random tiny angles of every exponent (a C library
// whose sinf or cosf differed there would fail here, not in a race).
TEST(FTrig, SameBitsAsTheLibrary) {
  using L = std::numeric_limits<float>;
  const float below = std::nextafter(kelv_sim::ftrig::TINY_ANGLE, 0.0f);
  // clang-format off
  std::vector<float> xs = {0.0f,  -0.0f, L::denorm_min(), -L::denorm_min(), L::min(), 1e-30f,
                           below, -below, kelv_sim::ftrig::TINY_ANGLE, -kelv_sim::ftrig::TINY_ANGLE,
                           0.01f, -0.3f, 3.0f, 1e6f, L::infinity(), -L::infinity(), L::quiet_NaN()};
  // clang-format on
  std::mt19937 rng(12);
  std::uniform_int_distribution<uint32_t> tiny(0, bits(below));
  for (int i = 0; i < 200000; ++i) xs.push_back(std::bit_cast<float>(tiny(rng) | (i % 2u) << 31));
  for (float x : xs) {
    // Through volatile, so the compiler cannot fold the library calls.
    volatile float vx = x;
    const float s = std::sin(vx), c = std::cos(vx);
    const kelv_sim::ftrig::SinCos got = kelv_sim::ftrig::sin_cos(x);
    ASSERT_EQ(bits(got.s), bits(s)) << x;
    ASSERT_EQ(bits(got.c), bits(c)) << x;
  }
}

}  // namespace
