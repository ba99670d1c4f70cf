#pragma once
// Remaster texture packs: upscaled replacements of the classic textures with
// normal and roughness maps, found in the game folder's remaster/textures
// folders and resampled into a second texture array of one square side.
// Built once at the end of a scene load, after the last scene texture.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvview::scene {

// An RGBA8 picture, rows from the top.
struct RgbaImage {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const RgbaImage&) const = default;
};

// What the pack found for one scene texture layer.
struct PackEntry {
  uint32_t layer = 0;               // the scene texture layer it serves
  std::optional<RgbaImage> colour;  // replacement colour; alpha is the cut-out
  std::optional<RgbaImage> normal;  // normal in R, G, B, roughness in A
  bool has_roughness = false;       // the normal's alpha came from a roughness source

  bool operator==(const PackEntry&) const = default;
};

struct TexturePack {
  std::vector<std::vector<uint8_t>> layers;  // side x side RGBA8 each
  // Per scene texture layer (or empty when nothing was found): the pack layer
  // of the colour (x) and of the normal + roughness (y), -1 for none.
  std::vector<std::array<int32_t, 2>> ids;
  std::vector<std::string> warnings;
  uint64_t colour_count = 0;
  uint64_t normal_count = 0;
  uint64_t roughness_count = 0;
  uint32_t side = 0;  // 0 without entries

  bool operator==(const TexturePack&) const = default;
};

}  // namespace kelvview::scene
