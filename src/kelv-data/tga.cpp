/*
 * Decodes a TGA image to RGBA bytes, top row first, and keeps the palette and pixel indexes of
 * colour-mapped images. Tga::parse reads the header, takes the colour map and then the pixels as
 * slices that follow the id field, and converts pixel by pixel. The pixel slice is taken before
 * image type and depth are judged, so a short file gives the read error first.
 */
#include "kelv-data/tga.hpp"

#include <fmt/format.h>

namespace kelv_data::tga {
namespace {

// Filled field by field, not laid over the file, where 16-bit fields sit at odd offsets.
// read_header sets it by position, so the member order must match its list.
struct Header {
  uint8_t id_length, map_type, image_type;
  uint16_t first_index, map_length;
  uint8_t entry_size;
  uint16_t width, height;
  uint8_t depth, descriptor;
};

Result<Header> read_header(Bytes f) {
  Header h{};
  // Fields in file order, so a short file names the first one missing.
  auto id = bytes::u8_at(f, 0);
  if (!id) return std::unexpected(id.error());
  auto map_type = bytes::u8_at(f, 1);
  if (!map_type) return std::unexpected(map_type.error());
  auto type = bytes::u8_at(f, 2);
  if (!type) return std::unexpected(type.error());
  auto first = bytes::u16_at(f, 3);
  if (!first) return std::unexpected(first.error());
  auto len = bytes::u16_at(f, 5);
  if (!len) return std::unexpected(len.error());
  auto entry = bytes::u8_at(f, 7);
  if (!entry) return std::unexpected(entry.error());
  auto w = bytes::u16_at(f, 12);
  if (!w) return std::unexpected(w.error());
  auto hh = bytes::u16_at(f, 14);
  if (!hh) return std::unexpected(hh.error());
  auto depth = bytes::u8_at(f, 16);
  if (!depth) return std::unexpected(depth.error());
  auto desc = bytes::u8_at(f, 17);
  if (!desc) return std::unexpected(desc.error());
  h = {*id, *map_type, *type, *first, *len, *entry, *w, *hh, *depth, *desc};
  return h;
}

// Red is the lowest byte, so shifting right by 0, 8, 16 and 24 yields R, G, B, A.
uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// One true-colour value of `bits` bits (at least 9, so two bytes are there):
// 24 = B G R, 32 = B G R A, anything else = a little-endian u16 with 5-bit
// red (bits 10-14), green (5-9) and blue (0-4), bit 15 ignored.
uint32_t convert(const uint8_t* p, unsigned bits) {
  if (bits == 24) return pack(p[2], p[1], p[0], 255);
  if (bits == 32) return pack(p[2], p[1], p[0], p[3]);
  unsigned v = unsigned(p[0]) | unsigned(p[1]) << 8;
  // Scales 0-31 to 0-255, rounding down: 16 becomes 131 and 31 becomes 255.
  auto widen = [](unsigned x) { return uint8_t(x * 255 / 31); };
  return pack(widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31), 255);
}

// Rounds up to whole bytes: 15 bits take 2, and 0 bits take none.
uint64_t bytes_per(unsigned bits) {
  return (bits + 7) / 8;
}

}  // namespace

Result<Tga> Tga::parse(Bytes file) {
  auto hr = read_header(file);
  if (!hr) return std::unexpected(hr.error());
  const Header& h = *hr;

  Tga out;
  uint64_t pos = 18 + uint64_t(h.id_length);
  // The map is read whatever the image type, because the pixels start behind it.
  if (h.map_type == 1) {
    const uint64_t entry_bytes = bytes_per(h.entry_size);
    auto map = bytes::slice_at(file, pos, uint64_t(h.map_length) * entry_bytes);
    if (!map) return std::unexpected(map.error());
    // Entries of 0 to 8 bits are too short for any of the conversions.
    if (h.map_length > 0 && h.entry_size <= 8)
      return std::unexpected(fmt::format("unsupported TGA colour map entry size {}", h.entry_size));
    out.palette.reserve(h.map_length);
    for (uint64_t i = 0; i < h.map_length; ++i)
      out.palette.push_back(convert(map->data() + i * entry_bytes, h.entry_size));
    pos += map->size();
  }

  // Widened first, since the product of two 16-bit sizes can overflow an int.
  const uint64_t count = uint64_t(h.width) * h.height;
  const uint64_t pixel_bytes = bytes_per(h.depth);
  auto pixels = bytes::slice_at(file, pos, count * pixel_bytes);
  if (!pixels) return std::unexpected(pixels.error());

  out.width = h.width;
  out.height = h.height;
  // An empty image succeeds with its palette, whatever its type or depth.
  if (count == 0) return out;
  if (h.image_type < 1 || h.image_type > 3)
    return std::unexpected(fmt::format("unsupported TGA image type {}", h.image_type));
  // Depth 0 would leave the pixel count unbacked by file bytes; true-colour
  // pixels need at least two bytes.
  if (h.depth == 0 || (h.image_type == 2 && h.depth <= 8))
    return std::unexpected(fmt::format("unsupported TGA pixel depth {}", h.depth));

  out.rgba.assign(count * 4, 0);
  if (h.image_type == 1) out.indexes.assign(count, 0);
  const bool top_first = (h.descriptor & 0x20) != 0;
  const uint8_t* src = pixels->data();
  for (uint64_t i = 0; i < count; ++i, src += pixel_bytes) {
    uint32_t colour;
    switch (h.image_type) {
      case 1: {
        // Signed, because a pixel may lie below the first index. With first index 16, byte 20 is
        // entry 4, while byte 10 gives -6 and so opaque black.
        int64_t k = int64_t(src[0]) - int64_t(h.first_index);
        colour = (k >= 0 && k < int64_t(out.palette.size())) ? out.palette[k] : pack(0, 0, 0, 255);
        break;
      }
      case 2:
        colour = convert(src, h.depth);
        break;
      // Only type 3 is left here: the byte is a grey level, used for all three colours.
      default:
        colour = pack(src[0], src[0], src[0], 255);
        break;
    }
    // Bottom-first rows are flipped: in a 3 x 2 image, pixel 4 is in file row 1, so it goes to row
    // 0, position 1.
    const uint64_t row = top_first ? i / h.width : h.height - 1 - i / h.width;
    const uint64_t at = row * h.width + i % h.width;
    for (int c = 0; c < 4; ++c) out.rgba[at * 4 + c] = uint8_t(colour >> (8 * c));
    if (h.image_type == 1) out.indexes[at] = src[0];
  }
  return out;
}

}  // namespace kelv_data::tga
