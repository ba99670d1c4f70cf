#pragma once
// IEEE half floats, for the 16-bit float textures (the sky's faces and the
// baked light probe atlas).

#include <cstdint>

namespace kelvview::half {

// A float as an IEEE half, rounded to nearest even (overflow gives infinity).
uint16_t to_half(float f);

}  // namespace kelvview::half
