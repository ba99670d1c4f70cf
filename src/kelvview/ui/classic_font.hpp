#pragma once
// The installed game's two bitmap fonts as the UI atlas holds them, and the
// digit sprites of the classic HUD sheet.
//
// Text is UTF-8; each Unicode character is one glyph. The glyph code of a
// character c is 32 when c < 33 (control characters and the space draw as the
// space glyph), min(c, 255) otherwise; both fonts keep glyphs for codes 32 to
// 255, at table index code - 32.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kelvview/ui/atlas.hpp"

namespace kelvview::ui {

inline constexpr size_t CLASSIC_GLYPHS = 224;  // codes 32 to 255

// The glyph code of a character.
inline uint32_t glyph_code(char32_t c) {
  return c < 33 ? 32u : (c > 255 ? 255u : uint32_t(c));
}

struct ClassicHudGlyph {
  uint32_t x = 0, y = 0;  // inside the font picture
  uint32_t w = 0;         // width in pixels
};

// The classic HUD font: a picture of 16 x 12 cells, code 0 at the top left.
struct ClassicHudFont {
  std::string key = "font";
  std::array<ClassicHudGlyph, CLASSIC_GLYPHS> glyphs{};
  uint32_t cell_w = 16;
  uint32_t line_h = 12;

  const ClassicHudGlyph& glyph(char32_t c) const { return glyphs[glyph_code(c) - 32]; }
};

struct ClassicMenuGlyph {
  uint32_t x = 0, y = 0;  // inside the font picture
  uint32_t w = 0;         // drawn width in pixels
  uint32_t adv = 0;       // advance from the font file
};

// The classic menu font, drawn into a grid of 16 x 14 cells.
struct ClassicMenuFont {
  std::string key = "fnt1";
  std::array<ClassicMenuGlyph, CLASSIC_GLYPHS> glyphs{};
  uint32_t line_h = 0;

  const ClassicMenuGlyph& glyph(char32_t c) const { return glyphs[glyph_code(c) - 32]; }
};

// "Data/d3d/myfont.iff": the dark background turns transparent, the picture
// is stored as "font" and each code's glyph is the span of its cell's
// non-transparent columns. Nothing when the file is missing or unreadable.
std::optional<ClassicHudFont> load_hud_font(const std::filesystem::path& game, Atlas& atlas);

// "Data/FONT1.FNT": the glyphs are drawn in white into a 16 x 14 cell picture
// stored as "fnt1". Nothing when the file is missing, unreadable or cannot be
// stored.
std::optional<ClassicMenuFont> load_menu_font(const std::filesystem::path& game, Atlas& atlas);

// The digit sprite key of a character ("h:snum{}00" / "h:bnum{}00" for
// digits, shared keys for + - / : R), nothing for any other character.
std::optional<std::string> digit_sprite_name(char32_t c, bool big);

}  // namespace kelvview::ui
