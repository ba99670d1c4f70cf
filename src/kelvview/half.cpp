#include "kelvview/half.hpp"

#include <bit>

namespace kelvview::half {

uint16_t to_half(float f) {
  const uint32_t x = std::bit_cast<uint32_t>(f);
  const uint16_t sign = uint16_t((x >> 16) & 0x8000);
  uint32_t ax = x & 0x7fffffff;
  if (ax > 0x7f800000) return sign | 0x7e00;   // not a number
  if (ax >= 0x47800000) return sign | 0x7c00;  // 65536 and up (and infinity)
  if (ax < 0x38800000) {
    // Below the smallest normal half: let the FPU round the shifted-out bits
    // (to nearest even) by adding 0.5, whose exponent aligns them.
    const float t = std::bit_cast<float>(ax) + 0.5f;
    return sign | uint16_t(std::bit_cast<uint32_t>(t) - 0x3f000000u);
  }
  const uint32_t odd = (ax >> 13) & 1;
  ax += 0xc8000fffu;  // rebias the exponent (15 - 127) and add half an ulp minus one
  ax += odd;          // ties go to even
  return sign | uint16_t(ax >> 13);
}

}  // namespace kelvview::half
