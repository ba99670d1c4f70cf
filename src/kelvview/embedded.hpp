#pragma once
// The asset files built into the program (see assets.cmake): fonts and
// pictures, as the bytes of the files themselves.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvview::embedded {

enum class Blob : uint8_t {
  TekoBold,          // Teko 700, WOFF
  RajdhaniMedium,    // Rajdhani 500, WOFF
  RajdhaniSemiBold,  // Rajdhani 600, WOFF
  RajdhaniBold,      // Rajdhani 700, WOFF
  Audiowide,         // Audiowide 400, WOFF
  Orbitron,          // Orbitron 400, WOFF
  OrbitronBlack,     // Orbitron 900, WOFF: the title font
  DejaVuSansBold,    // TrueType with a kern table
  Prompts,           // the generated controller-prompt font, TrueType
  Lucide,            // icon font, TrueType
  Countdown0,        // 1024 x 1024 RGBA PNG: GO
  Countdown1,
  Countdown2,
  Countdown3,
  Icon256,      // 256 x 256 RGBA PNG: the window icon
  Tyre,         // 256 x 256 RGBA PNG: tyre rubber colour
  TyreNr,       // 256 x 256 RGBA PNG: tyre normal (R, G, B) and roughness (A)
  Carbon,       // 256 x 256 RGBA PNG: carbon weave colour
  CarbonNr,     // 256 x 256 RGBA PNG: carbon normal and roughness
  WaterNormal,  // 512 x 512 RGBA PNG: tiling water ripple normals
  WaterFoam,    // 512 x 512 RGBA PNG: tiling foam (R deep, G shore)
  Trees,        // glTF 2.0 text: the vegetation library (assets/make_trees.py)
  Count,
};

std::span<const uint8_t> bytes(Blob b);

}  // namespace kelvview::embedded
