#pragma once
// Builds small TrueType fonts for the font tests: head, hhea, maxp, OS/2
// (optional, any version), hmtx, cmap (format 4), loca, glyf, name, post and
// an optional kern table given as raw bytes. All numbers big-endian.

#include <cstdint>
#include <optional>
#include <vector>

namespace kelv_test {

struct TtfPoint {
  int16_t x = 0, y = 0;
  bool on = true;  // false: a quadratic control point
};

struct TtfGlyph {
  char32_t ch = 0;  // 0: mapped by no character (the .notdef slot is added anyway)
  uint16_t advance = 0;
  std::vector<std::vector<TtfPoint>> contours = {};
};

struct TtfOs2 {
  uint16_t version = 4;
  uint16_t fs_selection = 0;  // bit 7: USE_TYPO_METRICS
  int16_t typo_ascender = 0, typo_descender = 0;
  uint16_t win_ascent = 0, win_descent = 0;
  int16_t x_height = 0, cap_height = 0;  // written for version 2 and later
};

struct TtfFont {
  uint16_t units_per_em = 1000;
  int16_t ascender = 800, descender = -200;  // hhea
  std::optional<TtfOs2> os2 = {};
  std::vector<TtfGlyph> glyphs = {};  // glyph ids 1, 2, ... in this order
  std::vector<uint8_t> kern = {};     // the whole kern table, empty for none
};

std::vector<uint8_t> write_ttf(const TtfFont& f);

// A Microsoft-form kern table with one format 0 subtable of (left glyph id,
// right glyph id, value) pairs, sorted as the format demands.
struct KernPair {
  uint16_t left, right;
  int16_t value;
};
std::vector<uint8_t> kern_format0(std::vector<KernPair> pairs, uint16_t coverage = 0x0001);

// A closed rectangle contour, clockwise in y-up font units.
std::vector<TtfPoint> ttf_rect(int16_t x0, int16_t y0, int16_t x1, int16_t y1);

}  // namespace kelv_test
