#include "kelv-sim/fpow.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

uint32_t bits(float v) {
  return std::bit_cast<uint32_t>(v);
}

// Kept answers are the library's: every pair is asked twice (once new, once
// kept) among many more pairs than the table holds, so slots are taken over
// and a stale or mixed-up answer would show. Special values on both sides.
TEST(FPow, SameBitsAsTheLibraryNewAndKept) {
  using L = std::numeric_limits<float>;
  // clang-format off
  const std::vector<float> specials = {0.0f,  -0.0f, 1.0f,          -1.0f, 0.5f,       0.99999f,
                                       1e-5f, 2.0f,  L::infinity(), -L::infinity(), L::quiet_NaN(),
                                       -L::quiet_NaN(), L::denorm_min(), L::max(), -3.0f};
  // clang-format on
  std::vector<std::pair<float, float>> pairs;
  for (float b : specials)
    for (float e : specials) pairs.emplace_back(b, e);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> base(0.0f, 1.0f), step(0.0f, 0.05f);
  for (int i = 0; i < 2000; ++i) pairs.emplace_back(base(rng), step(rng));
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < pairs.size(); ++i) {
      // Each pair right after its first answer, then again after many others.
      for (int again = 0; again < (round == 0 ? 2 : 1); ++again) {
        const auto [b, e] = pairs[i];
        volatile float vb = b, ve = e;  // so the compiler cannot fold the library call
        ASSERT_EQ(bits(kelv_sim::fpow::pow(b, e)), bits(std::pow(vb, ve))) << b << " ^ " << e;
      }
    }
}

}  // namespace
