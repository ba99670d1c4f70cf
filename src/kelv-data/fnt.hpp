#pragma once
// FNT bitmap fonts: 256 glyphs stored as x86 code that stores a colour
// register into the rows of a destination bitmap. The code is never run: it is
// interpreted into one bit mask per row.
//
//   offset 0       u32  height: rows of every glyph, 1 to 64
//   offset 4 + 8c  u32  glyph c's code offset from the start of the file
//   offset 8 + 8c  u32  glyph c's width in destination bytes
//
// Glyph code (eax = the current row's start; d = signed byte):
//   01 F0        add eax, esi             row += 2
//   01 F8        add eax, edi             row += 1
//   88 58 d      mov [eax+d], bl          1 byte at byte column d
//   66 89 58 d   mov [eax+d], bx          2 bytes
//   89 58 d      mov [eax+d], ebx         4 bytes
//   DD 50 d      fst qword [eax+d]        8 bytes
//   E9           jmp                      end of the glyph (operand unread)
// A byte stored at byte column b sets pixel b / (bytes per pixel).

#include <array>
#include <cstdint>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::fnt {

struct FntGlyph {
  std::vector<uint32_t> rows;  // one mask per row, bit x = pixel x drawn
  uint32_t entry_width = 0;    // the table's width in bytes / bytes per pixel
  uint32_t width = 0;          // max(entry_width, highest drawn pixel + 1)
};

struct FntFont {
  std::array<FntGlyph, 256> glyphs;  // by character code
  uint32_t height = 0;

  // bytes_per_pixel is the destination's (1 or 2) that the code was made for.
  // Messages: "bytes per pixel {}", "font height {}", "glyph row {} past
  // height {}", "glyph store at x = {}", "glyph code {:02x} {:02x} at {:#x}",
  // "glyph code past end", and the byte readers' past-end message for the
  // glyph table or a code offset outside the file.
  static Result<FntFont> parse(Bytes file, uint32_t bytes_per_pixel);

  // The glyph of `code`; codes above 255 give glyph 255.
  const FntGlyph& glyph(uint32_t code) const { return glyphs[code > 255 ? 255 : code]; }
};

}  // namespace kelv_data::fnt
