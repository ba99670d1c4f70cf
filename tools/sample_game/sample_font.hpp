#pragma once
// The sample game's own bitmap font: capitals of 5 x 7 pixels in a cell of
// 10 rows, the one pixel font every piece of sample art writes with (the menu
// font FONT1, the labels drawn into the menu sprites).
//
// Cell rows, top to bottom: 0-1 the accent of an accented capital, 2-8 the
// letter, 9 a cedilla or the tail of a comma. Characters are Latin-1 bytes;
// small letters draw as their capitals, the accented small letters as the
// accented capitals. 0x87 and 0x88 are the left and right stepping arrows.
// Glyphs are proportional: a glyph's advance is its inked width plus one
// column of space (the space advances 3).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelv_sample::font {

inline constexpr uint32_t CELL_ROWS = 10;
inline constexpr uint8_t ARROW_LEFT = 0x87, ARROW_RIGHT = 0x88;

struct Glyph {
  std::array<uint8_t, CELL_ROWS> rows{};  // bit 0 the leftmost pixel
  uint32_t advance = 0;                   // 0: the font has no such character
};

// The glyph of a Latin-1 byte.
Glyph glyph(uint8_t code);

// The width of a Latin-1 text at `scale` pixels per font pixel.
uint32_t width(std::string_view latin1, uint32_t scale = 1);

// UTF-8 to Latin-1 bytes; characters beyond Latin-1 become '?'.
std::string latin1(std::string_view utf8);

// Draws a Latin-1 text with its cell's top-left corner at (x, y), calling
// set(px, py) for every inked pixel (scale x scale pixels per font pixel).
template <typename Set>
void draw(std::string_view latin1, int x, int y, uint32_t scale, Set&& set) {
  for (char ch : latin1) {
    const Glyph g = glyph(uint8_t(ch));
    for (uint32_t r = 0; r < CELL_ROWS; ++r)
      for (uint32_t b = 0; b < 8; ++b)
        if ((g.rows[r] >> b) & 1)
          for (uint32_t dy = 0; dy < scale; ++dy)
            for (uint32_t dx = 0; dx < scale; ++dx)
              set(x + int(b * scale + dx), y + int(r * scale + dy));
    x += int(g.advance * scale);
  }
}

}  // namespace kelv_sample::font
