#pragma once
// Builds FNT bitmap fonts for the font reader's tests: the glyph table and
// glyph code assembled from the accepted instruction forms.

#include <cstdint>
#include <vector>

namespace kelv_test {

// Glyph code pieces (d = byte column, a signed byte).
namespace fnt_op {
inline std::vector<uint8_t> next_row() {
  return {0x01, 0xF8};
}
inline std::vector<uint8_t> skip_two_rows() {
  return {0x01, 0xF0};
}
inline std::vector<uint8_t> store1(int8_t d) {
  return {0x88, 0x58, uint8_t(d)};
}
inline std::vector<uint8_t> store2(int8_t d) {
  return {0x66, 0x89, 0x58, uint8_t(d)};
}
inline std::vector<uint8_t> store4(int8_t d) {
  return {0x89, 0x58, uint8_t(d)};
}
inline std::vector<uint8_t> store8(int8_t d) {
  return {0xDD, 0x50, uint8_t(d)};
}
inline std::vector<uint8_t> end() {
  return {0xE9, 0, 0, 0, 0};
}
}  // namespace fnt_op

// Concatenates code pieces.
std::vector<uint8_t> fnt_code(std::initializer_list<std::vector<uint8_t>> pieces);

// Code that draws the given row masks (bit x = pixel x) at bytes_per_pixel
// (1 or 2): 1-byte stores per pixel (2-byte stores at 2 bytes per pixel),
// 01 F8 / 01 F0 between rows, then the end.
std::vector<uint8_t> encode_fnt_glyph(const std::vector<uint32_t>& rows, unsigned bytes_per_pixel);

struct FntGlyphFile {
  std::vector<uint8_t> code;  // empty = share a lone end instruction
  uint32_t width_bytes = 0;
};

// The height, the 256-entry table and the code of each glyph; glyphs beyond
// the list get the shared end instruction and width 0.
std::vector<uint8_t> write_fnt(uint32_t height, const std::vector<FntGlyphFile>& glyphs);

}  // namespace kelv_test
