/*
 * Builds FNT glyph code from row bitmasks and lays it out behind a table of 256 offset and width
 * pairs.
 */
#include "support/fnt_writer.hpp"

#include "support/byte_writer.hpp"

namespace kelv_test {

std::vector<uint8_t> fnt_code(std::initializer_list<std::vector<uint8_t>> pieces) {
  std::vector<uint8_t> out;
  for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> encode_fnt_glyph(const std::vector<uint32_t>& rows, unsigned bytes_per_pixel) {
  std::vector<uint8_t> out;
  size_t pending = 0;  // rows to advance before the next store
  auto put = [&](const std::vector<uint8_t>& p) { out.insert(out.end(), p.begin(), p.end()); };
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r] != 0) {
      // Blank rows only add to pending, so trailing ones emit nothing. Rows {1, 0, 0, 1} reach the
      // last with pending 3: one double skip, then one single.
      for (; pending >= 2; pending -= 2) put(fnt_op::skip_two_rows());
      if (pending == 1) put(fnt_op::next_row());
      pending = 0;
      for (unsigned x = 0; x < 32; ++x) {
        if (!((rows[r] >> x) & 1)) continue;
        // The largest offset at 2 bytes per pixel is 31 x 2 = 62, within int8_t.
        const int8_t d = int8_t(x * bytes_per_pixel);
        put(bytes_per_pixel == 2 ? fnt_op::store2(d) : fnt_op::store1(d));
      }
    }
    ++pending;
  }
  put(fnt_op::end());
  return out;
}

std::vector<uint8_t> write_fnt(uint32_t height, const std::vector<FntGlyphFile>& glyphs) {
  ByteWriter w;
  w.u32(height).zeros(8 * 256);
  const uint32_t shared_end = uint32_t(w.size());
  w.bytes(fnt_op::end());
  for (size_t c = 0; c < 256; ++c) {
    // Characters without code share the single end op placed after the table, at byte 4 + 2048 =
    // 2052, but keep a width if one was given.
    uint32_t offset = shared_end, width = 0;
    if (c < glyphs.size()) {
      width = glyphs[c].width_bytes;
      if (!glyphs[c].code.empty()) {
        offset = uint32_t(w.size());
        w.bytes(glyphs[c].code);
      }
    }
    w.put_u32(4 + 8 * c, offset).put_u32(8 + 8 * c, width);
  }
  return std::move(w).data();
}

}  // namespace kelv_test
