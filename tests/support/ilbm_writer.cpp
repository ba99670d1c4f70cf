/*
 * Builds ILBM pictures from palette indexes in layers. `write_ilbm` makes the header, turns the
 * indexes into bitplane lines with `ilbm_body`, packs them for compression 1, and hands the chunks
 * to `write_iff`, which adds sizes and padding.
 */
#include "support/ilbm_writer.hpp"

namespace kelv_test {
namespace {

void be16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void be32(std::vector<uint8_t>& b, uint32_t v) {
  be16(b, uint16_t(v >> 16));
  be16(b, uint16_t(v));
}

}  // namespace

std::vector<uint8_t> write_iff(const std::vector<IffChunk>& chunks,
                               std::optional<uint32_t> form_size) {
  std::vector<uint8_t> body{'I', 'L', 'B', 'M'};
  for (const IffChunk& c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    // The size leaves out the pad byte, and padding follows the real data even when `size` lies: 3
    // bytes of CMAP are written with size 3 and take 12 bytes in all.
    be32(body, c.size.value_or(uint32_t(c.data.size())));
    body.insert(body.end(), c.data.begin(), c.data.end());
    if (c.data.size() & 1) body.push_back(0);
  }
  std::vector<uint8_t> out{'F', 'O', 'R', 'M'};
  be32(out, form_size.value_or(uint32_t(body.size())));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> bmhd(uint16_t width, uint16_t height, uint8_t planes, uint8_t masking,
                          uint8_t compression, uint16_t transparent) {
  std::vector<uint8_t> b;
  be16(b, width);
  be16(b, height);
  be16(b, 0);  // origin
  be16(b, 0);
  b.insert(b.end(), {planes, masking, compression, 0});
  be16(b, transparent);
  b.insert(b.end(), {10, 11});  // aspect
  be16(b, width);               // page size
  be16(b, height);
  return b;
}

std::vector<uint8_t> ilbm_body(uint16_t width, uint16_t height, uint8_t planes,
                               const std::vector<uint8_t>& indexes, bool mask_plane) {
  // Lines are padded to whole 16-bit words: a width of 17 gives 4 bytes.
  const size_t line = 2 * ((width + 15) / 16);
  std::vector<uint8_t> out;
  for (size_t y = 0; y < height; ++y) {
    // Plane j takes bit j of each index, leftmost pixel in the highest bit: index 5 at x = 9 sets
    // 0x40 in byte 1 of planes 0 and 2.
    for (unsigned j = 0; j < planes; ++j) {
      std::vector<uint8_t> l(line, 0);
      for (size_t x = 0; x < width; ++x)
        if ((indexes[y * width + x] >> j) & 1) l[x / 8] |= uint8_t(0x80 >> (x % 8));
      out.insert(out.end(), l.begin(), l.end());
    }
    if (mask_plane) out.insert(out.end(), line, 0xFF);
  }
  return out;
}

std::vector<uint8_t> pack_byterun1(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < raw.size()) {
    size_t run = 1;
    while (i + run < raw.size() && run < 128 && raw[i + run] == raw[i]) ++run;
    if (run >= 3) {
      // As a signed byte this is 1 - run: 3 gives 254 (-2) and 128 gives 129 (-127), so 128 never
      // occurs as a control byte. {7, 7, 7, 1, 2} packs to 254, 7, 1, 1, 2.
      out.push_back(uint8_t(257 - run));
      out.push_back(raw[i]);
      i += run;
      continue;
    }
    size_t lit = 0;
    while (i + lit < raw.size() && lit < 128) {
      if (i + lit + 2 < raw.size() && raw[i + lit] == raw[i + lit + 1] &&
          raw[i + lit] == raw[i + lit + 2])
        break;
      ++lit;
    }
    // `lit` is at least 1 here, because three equal bytes at i would have been taken as a run
    // above.
    out.push_back(uint8_t(lit - 1));
    out.insert(out.end(), raw.begin() + i, raw.begin() + i + lit);
    i += lit;
  }
  return out;
}

std::vector<uint8_t> write_ilbm(const IlbmFile& f) {
  std::vector<IffChunk> chunks;
  chunks.push_back(
      {"BMHD", bmhd(f.width, f.height, f.planes, f.masking, f.compression, f.transparent)});
  if (f.cmap) chunks.push_back({"CMAP", *f.cmap});
  std::vector<uint8_t> body = ilbm_body(f.width, f.height, f.planes, f.indexes, f.masking == 1);
  if (f.compression == 1) body = pack_byterun1(body);
  chunks.push_back({"BODY", body});
  return write_iff(chunks);
}

}  // namespace kelv_test
