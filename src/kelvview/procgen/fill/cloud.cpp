/*
 * Packs a cloud box into four rows: its world centre with the scaled density, then three axes that
 * turn a world offset into box coordinates.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvview/procgen/fill/file.hpp"

namespace kelvview::procgen::fill {

std::array<std::array<float, 4>, 4> Cloud::packed(float k) const {
  // The lower limit avoids a division by zero; a size of 4 gives 0.25, so an offset of 2 along
  // that axis becomes 0.5.
  const float ix = 1.0f / std::max(size[0], 0.001f);
  const float iy = 1.0f / std::max(size[1], 0.001f);
  const float iz = 1.0f / std::max(size[2], 0.001f);
  const float a = yaw * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(a), s = std::sin(a);
  return {{{centre[0], centre[1], -centre[2], density / 100.0f * k},
           {c * ix, 0, s * ix, 0},
           {0, iy, 0, 0},
           {s * iz, 0, -c * iz, 0}}};
}

}  // namespace kelvview::procgen::fill
