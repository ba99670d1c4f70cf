#pragma once
// The signed-distance-field atlas as the drawing code reads it: a texture of
// two-channel distance texels (R: silhouette, G: fill), WIDTH texels wide, and
// the tiles of every glyph and "map:" image packed into it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvview::ui::sdf {

inline constexpr float RANGE = 3.0f;   // distance range of a channel, source pixels each way
inline constexpr uint32_t BORDER = 3;  // empty margin around every tile's shape, source pixels
inline constexpr uint32_t WIDTH = 2048;
inline constexpr uint32_t SCALE = 4;      // stored texels per source pixel
inline constexpr uint32_t BIG = 64 * 64;  // images of more pixels are stored at SCALE / 2
inline constexpr uint32_t PAD = 1;        // empty texels between tiles and between shelves

struct SdfTile {
  uint32_t x = 0, y = 0;          // top-left texel in the atlas
  uint32_t w = 0, h = 0;          // size in texels
  uint32_t src_w = 0, src_h = 0;  // the shape's size in source pixels (without the border)
  std::array<float, 3> fill{};
  std::array<float, 3> outline{};
};

struct PairHash {
  size_t operator()(const std::pair<uint8_t, char32_t>& k) const {
    return std::hash<uint64_t>{}((uint64_t(k.first) << 32) | uint64_t(k.second));
  }
};

// Accepts string_view, so image lookups by name do not allocate.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct SdfAtlas {
  std::vector<uint8_t> texels;  // width x height texels of (R, G), rows of width * 2 bytes
  std::unordered_map<std::string, SdfTile, NameHash, std::equal_to<>> images;
  std::unordered_map<uint32_t, SdfTile> hud_glyphs;
  std::unordered_map<uint32_t, SdfTile> menu_glyphs;
  std::unordered_map<std::pair<uint8_t, char32_t>, SdfTile, PairHash> font_glyphs;  // (font, char)
  uint32_t width = WIDTH;
  uint32_t height = 1;

  // The tile of an embedded-font glyph by the font that supplies it (a
  // fallback glyph under the fallback font); nullptr when absent.
  const SdfTile* glyph_tile(uint8_t font, char32_t ch) const {
    auto it = font_glyphs.find({font, ch});
    return it == font_glyphs.end() ? nullptr : &it->second;
  }
};

}  // namespace kelvview::ui::sdf
