/*
 * Turns a font file into pixel masks by walking each glyph's machine code as plain data. The parse
 * takes the 256 table entries in turn: it sizes the glyph's rows, has the interpreter mark the
 * pixels its stores would touch, and derives the final width from those marks. The first failure
 * ends the whole parse.
 */
#include "kelv-data/fnt.hpp"

#include <bit>

#include <fmt/format.h>

namespace kelv_data::fnt {
namespace {

std::unexpected<std::string> fail(std::string m) {
  return std::unexpected(std::move(m));
}

// The store forms by their first two bytes: opcode bytes before the signed
// column byte d, and the bytes stored. 66 89 is followed by 58.
struct Store {
  uint8_t b0, b1;
  uint64_t head, stored;
};
constexpr Store STORES[] = {
    {0x88, 0x58, 2, 1},  // mov byte [eax+d], bl
    {0x66, 0x89, 3, 2},  // mov word [eax+d], bx
    {0x89, 0x58, 2, 4},  // mov dword [eax+d], ebx
    {0xDD, 0x50, 2, 8},  // fst qword [eax+d]
};

// Interprets glyph code from `at` into g.rows (height masks, all zero).
Result<void> interpret(Bytes file, uint64_t at, uint32_t bpp, FntGlyph& g) {
  const uint64_t len = file.size();
  const uint8_t* b = file.data();
  uint64_t row = 0;
  uint64_t q = at;
  for (;;) {
    if (q >= len) return fail("glyph code past end");
    const uint8_t b0 = b[q];
    // Past the last byte b1 reads as 0, which no form uses, so an end opcode in the file's final
    // byte still closes its glyph.
    const uint8_t b1 = q + 1 < len ? b[q + 1] : 0;
    if (b0 == 0xE9) return {};
    if (b0 == 0x01 && (b1 == 0xF0 || b1 == 0xF8)) {
      row += b1 == 0xF0 ? 2 : 1;
      q += 2;
      continue;
    }
    const Store* form = nullptr;
    for (const Store& st : STORES)
      if (st.b0 == b0 && st.b1 == b1) form = &st;
    if (!form) return fail(fmt::format("glyph code {:02x} {:02x} at {:#x}", b0, b1, q));
    const uint64_t head = form->head, stored = form->stored;
    // The instruction is head opcode bytes plus d, and all must be present before b[q + 2] and d
    // are read.
    if (len - q < head + 1) return fail("glyph code past end");
    if (head == 3 && b[q + 2] != 0x58)
      return fail(fmt::format("glyph code {:02x} {:02x} at {:#x}", b0, b1, q));
    const int d = int8_t(b[q + head]);
    if (row >= g.rows.size())
      return fail(fmt::format("glyph row {} past height {}", row, g.rows.size()));
    if (d < 0) return fail(fmt::format("glyph store at x = {}", d));
    for (uint64_t k = 0; k < stored; ++k) {
      // With 2 bytes per pixel, a 4-byte store at d = 6 covers byte columns 6 to 9 and marks
      // pixels 3 and 4.
      const uint64_t x = (d + k) / bpp;
      // d + k can reach 134, while a row mask has only 32 bits to shift into.
      if (x > 31) return fail(fmt::format("glyph store at x = {}", d + k));
      g.rows[row] |= 1u << x;
    }
    q += head + 1;
  }
}

}  // namespace

Result<FntFont> FntFont::parse(Bytes file, uint32_t bytes_per_pixel) {
  if (bytes_per_pixel != 1 && bytes_per_pixel != 2)
    return fail(fmt::format("bytes per pixel {}", bytes_per_pixel));
  auto height = bytes::u32_at(file, 0);
  if (!height) return fail(height.error());
  if (*height < 1 || *height > 64) return fail(fmt::format("font height {}", *height));

  FntFont font;
  font.height = *height;
  for (uint64_t c = 0; c < 256; ++c) {
    auto offset = bytes::u32_at(file, 4 + 8 * c);
    if (!offset) return fail(offset.error());
    auto width = bytes::u32_at(file, 8 + 8 * c);
    if (!width) return fail(width.error());
    if (*offset >= file.size()) return fail(bytes::past_end(1, *offset, file.size()));
    FntGlyph& g = font.glyphs[c];
    g.entry_width = *width / bytes_per_pixel;
    g.rows.assign(font.height, 0);
    if (auto r = interpret(file, *offset, bytes_per_pixel, g); !r) return fail(r.error());
    // bit_width gives the highest set bit plus one: masks 0x05 and 0x10 give 3 and 5, so an entry
    // width of 4 becomes 5.
    uint32_t drawn = 0;
    for (uint32_t m : g.rows) drawn = std::max<uint32_t>(drawn, std::bit_width(m));
    g.width = std::max(g.entry_width, drawn);
  }
  return font;
}

}  // namespace kelv_data::fnt
