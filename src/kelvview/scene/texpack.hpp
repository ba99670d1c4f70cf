#pragma once
// Remaster texture packs: upscaled replacements of the classic textures with
// normal and roughness maps, found in the game folder's remaster folders and
// resampled into a second texture array of one square side.
//
// Files, below the game folder (folder and file names matched ignoring
// case), each looked for in the track folder first, then the shared one,
// file by file:
//   remaster/textures/trackNN/   replacements for track NN (two digits)
//   remaster/textures/           replacements for every track
// For a classic texture the stem is its name after the last '/' or '\',
// lowercased, a trailing ".iff" removed; the files are
//   stem.png     colour, RGBA; its alpha is the cut-out
//   stem_n.png   tangent-space normal in R, G, B
//   stem_r.png   roughness in R
//   stem_nr.png  normal in R, G, B, roughness in A
//
// The scene textures ask companion_maps for every classic texture they add
// (while the pack is enabled and remaster/textures exists); TexturePack::load
// runs once at the end of the scene load, after the last scene texture.
// Everything runs on the scene's loading thread. Nothing here prints or
// fails a load: a file that exists but does not decode becomes the warning
// "{file} unreadable", entries past MAX_PACK_LAYERS the one warning
// "layer limit reached".

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvview::scene {

/// Layers of the pack's array (colour and normal+roughness maps together).
inline constexpr uint32_t MAX_PACK_LAYERS = 192;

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

  // The pack of the entries over the scene's texture layers (256 x 256 RGBA8
  // each; a fully opaque colour replacement takes its cut-out from there),
  // with the track's 3DAccBrightness on the colours. No entries: an empty
  // pack of side 0 with empty ids (the warnings kept).
  static TexturePack load(std::span<const std::vector<uint8_t>> scene_layers,
                          std::span<const PackEntry> entries, std::span<const std::string> warnings,
                          const std::array<float, 3>& brightness);

  bool operator==(const TexturePack&) const = default;
};

namespace texpack {

/// Bytes the pack's layers may take with their mip levels (768 MiB of RGBA8).
inline constexpr uint64_t BUDGET = uint64_t{768} << 20;
/// The flat tangent-space normal with roughness 1.
inline constexpr std::array<uint8_t, 4> FLAT_NORMAL = {128, 128, 255, 255};

// What the pack holds for one classic texture (PackEntry without its layer).
struct CompanionMaps {
  std::optional<RgbaImage> colour;
  std::optional<RgbaImage> normal;
  bool has_roughness = false;
};

// The texture name's file stem: after the last '/' or '\', ASCII lowercased,
// a trailing ".iff" removed.
std::string stem(std::string_view texture_name);

// The four files of a classic texture (colour, "_n", "_r", "_nr"): an "_n"
// map beats an "_nr" one (its alpha set to 255); an "_r" map fills the
// normal's alpha (resampled to the normal's size first), on a flat normal of
// its own size when there is none.
CompanionMaps companion_maps(const std::filesystem::path& game, uint32_t track,
                             std::string_view name, std::vector<std::string>& warnings);

// stem + suffix + ".png" from the track folder, else the shared folder
// (paths below the game folder). A file that reads but does not decode ends
// the search; when nothing decoded and the file exists in either folder,
// "{file} unreadable" joins the warnings.
std::optional<RgbaImage> load_file(const std::filesystem::path& game, std::string_view stem,
                                   std::string_view suffix, std::string_view track_folder,
                                   std::string_view shared_folder,
                                   std::vector<std::string>& warnings);

// Any PNG expanded to RGBA8 (palette, grey, 16-bit samples reduced), sides up
// to the 2D layer's decoder limit; none on any error.
std::optional<RgbaImage> decode_png(std::span<const uint8_t> bytes);

// The image at width x height (both at least 1; the image must have pixels):
// halved by 2 x 2 means while it is at least twice the target both ways
// with even sides, then bilinear with tiling edges. Same size: a copy.
RgbaImage resample(const RgbaImage& image, uint32_t width, uint32_t height);

// The pack's side for `images` pictures whose largest side is `largest`:
// 256, 512 or 1024, the largest that holds min(images, MAX_PACK_LAYERS)
// layers with their mips within BUDGET.
uint32_t side_for(uint64_t images, uint32_t largest);

}  // namespace texpack

}  // namespace kelvview::scene
