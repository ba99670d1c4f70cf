#pragma once
// The remaster HDRI sky of a track: the picture's mip chain in half floats,
// the direction of its sun and its irradiance as nine spherical-harmonic
// terms. Loaded once per scene load from the remaster folder's sky files;
// absent when the track has none.
//
// Frames: directions in the picture's own frame (y up, the middle column
// looks along -z); angles in radians.

#include <array>
#include <cstdint>
#include <vector>

namespace kelvview::scene {

struct Sky {
  // The whole mip chain, level 0 first, rows from the top, 8 bytes a texel
  // (R, G, B, A as little-endian IEEE half floats, A 1.0). Level k is
  // max(width >> k, 1) x max(height >> k, 1).
  std::vector<uint8_t> mips;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;
  float sun_azimuth = 0;           // radians, the picture's sun in its own frame
  float sun_elevation = 0;         // radians above the horizon
  std::array<float, 3> horizon{};  // linear colour just above the horizon
  // Irradiance terms (R, G, B) of the polynomials 1, y, z, x, xy, yz,
  // 3z^2 - 1, xz, x^2 - y^2, in that order, the clipped sun left out.
  std::array<std::array<float, 3>, 9> sh{};
  float yaw = 0;  // the settings as read
  float exposure = 0;
  bool sun = true;

  bool operator==(const Sky&) const = default;
};

}  // namespace kelvview::scene
