#include "kelv-sim/fclamp.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "kelv-tune/tune.hpp"

namespace {

// The inline clamp gives the bits of tune::clamp_f32 for every combination of
// signed zeros, infinities, NaNs and ordinary values: re-simulated races
// depend on every bit.
TEST(FClamp, SameBitsAsTuneClamp) {
  using L = std::numeric_limits<float>;
  const float values[] = {
      0.0f,          -0.0f,          1.0f,           -1.0f,           0.5f,
      L::infinity(), -L::infinity(), L::quiet_NaN(), -L::quiet_NaN(), L::denorm_min(),
      L::max()};
  for (float x : values)
    for (float lo : values)
      for (float hi : values) {
        const float want = kelv_tune::tune::clamp_f32(x, lo, hi);
        const float got = kelv_sim::fclamp::clamp(x, lo, hi);
        EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want))
            << x << " " << lo << " " << hi;
      }
}

}  // namespace
