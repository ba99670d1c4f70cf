#pragma once
// The built-in material pairs the scene textures add as two layers: the
// colour picture, then the normal (R, G, B) with roughness (A). Both are PNG
// files of 256 x 256 RGBA pixels drawn at build time (assets/make_materials.py)
// and carried in the program.

#include <cstdint>
#include <span>

namespace kelvview::scene {

enum class Material : uint8_t { Tyre, Carbon };

struct MaterialPair {
  std::span<const uint8_t> colour;  // PNG file bytes
  std::span<const uint8_t> normal;  // PNG file bytes
};

MaterialPair material_pair(Material m);

}  // namespace kelvview::scene
