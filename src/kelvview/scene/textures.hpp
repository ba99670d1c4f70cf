#pragma once
// The scene's texture array while a scene loads: layers of TEX x TEX RGBA8
// pixels (rows from the top), at most MAX_LAYERS, with an index from a
// texture's key to its layer so every texture is read, converted and stored
// once however many meshes use it.
//
// Four kinds of source, each under its own kind of key:
//   classic texture by name (texture_layer)   key: the name lowercased;
//       palette index 0 see-through when asked; 3DAccBrightness applied
//   classic picture file by path (file_layer) key: "file:" + path lowercased;
//       the picture's own transparent colour
//   built-in material pair (asset_layers)     key: "asset:" + name
//   a decoded RGBA image (image_layer)        key: the caller's text
//
// Owned and used by the one thread that loads the scene; no locks. Nothing
// here fails a load or prints: a classic texture found nowhere gets the
// checkerboard and counts as missing; a full array answers layer 0 for
// classic textures (remembered) and none for files and pairs.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kelv-data/iff.hpp"
#include "kelv-data/pdi.hpp"
#include "kelv-data/sheet.hpp"
#include "kelvview/scene/scene.hpp"
#include "kelvview/scene/texpack.hpp"

namespace kelvview::scene {

// Every texture is resampled into a 256 x 256 array layer.
inline constexpr uint32_t TEX = 256;
// Layers of the scene texture array at most.
inline constexpr uint32_t MAX_LAYERS = 512;
// Polygon flag bit: palette index 0 of the texture is see-through.
inline constexpr uint8_t ZERO_TRANSPARENT = 4;
// Bytes of one layer.
inline constexpr size_t LAYER_BYTES = size_t{TEX} * TEX * 4;

using Layer = std::vector<uint8_t>;

struct LayerInfo {
  uint32_t layer = 0;
  uint32_t width = TEX;  // of the source picture before resampling
  uint32_t height = TEX;

  bool operator==(const LayerInfo&) const = default;
};

struct SceneTextures {
  std::vector<Layer> layers;
  std::vector<std::string> zero_transparent;  // lowercased ZeroTransparent names
  std::vector<PackEntry> pack_entries;
  std::vector<std::string> pack_warnings;
  std::optional<std::filesystem::path> pack_root;
  uint32_t track = 0;
  uint64_t missing = 0;  // classic textures found in no container
  Vec3 brightness{1, 1, 1};

  // Index key: the key text and the zero-transparent flag.
  struct Key {
    std::string text;
    bool zero = false;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<std::string>{}(k.text) * 2 + size_t(k.zero);
    }
  };
  std::unordered_map<Key, LayerInfo, KeyHash> index;

  // An empty set: 3DAccBrightness (first three numbers, else 1, 1, 1), the
  // ZeroTransparent names and, with the pack enabled, the pack root when the
  // game folder holds remaster/textures.
  static SceneTextures create(const std::filesystem::path& root, const kelv_data::Sheet& sheet,
                              uint32_t track, bool pack_enabled);
};

// The placeholder: 32-pixel squares, magenta (255, 0, 255) where both band
// numbers have the same parity, dark magenta (40, 0, 40) elsewhere.
const Layer& missing_texture();

// A decoded ILBM resampled to TEX x TEX: bilinear, tiling at the edges,
// alpha-weighted colours so see-through pixels lend their neighbours no
// colour. The picture must have a width and height of at least 1.
Layer convert_texture(const kelv_data::iff::Ilbm& picture, std::optional<uint16_t> transparent);

// The layer of a classic texture by name, searched in the containers in
// order. Always answers. With the pack root set, a texture added now is
// looked up in the pack (texpack::companion_maps); what it finds joins the
// pack entries, its problems the pack warnings.
LayerInfo texture_layer(SceneTextures& t, const std::vector<kelv_data::pdi::Pdi>& containers,
                        std::string_view name, bool zero_transparent);

// The layer of a picture file below the game folder, or none.
std::optional<uint32_t> file_layer(SceneTextures& t, const std::filesystem::path& root,
                                   std::string_view path);

// A built-in material pair: the colour layer, the normal + roughness layer
// right after it. None when the images do not decode as 256 x 256 RGBA or
// fewer than two layers are free.
std::optional<float> asset_layers(SceneTextures& t, std::string_view name,
                                  std::span<const uint8_t> colour_png,
                                  std::span<const uint8_t> normal_png);

// One entry per sheet line of the key that has a value, in line order: the
// file_layer of its first value.
std::vector<std::optional<uint32_t>> layers_of_key(SceneTextures& t,
                                                   const std::filesystem::path& root,
                                                   const kelv_data::Sheet& sheet,
                                                   std::string_view key);

// A decoded RGBA8 picture under a key of its own (no brightness, no pack):
// the key's layer when it is registered, else the picture resampled to a new
// layer (texpack::resample); none when the array is full or the picture has
// no pixels.
std::optional<float> image_layer(SceneTextures& t, std::string_view key, const RgbaImage& image);

// The particle and flare pictures of the game folder.
EffectTextures effect_textures(SceneTextures& t, const std::filesystem::path& root);

// The brightness-weighted mean colour of RGBA8 pixels, its largest channel 1:
// each pixel weighs max(r, g, b). (1, 1, 1) for no pixels or all black.
Vec3 weighted_mean_colour(std::span<const uint8_t> rgba);

}  // namespace kelvview::scene
