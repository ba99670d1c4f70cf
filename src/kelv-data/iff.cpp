/*
 * Decodes a planar picture into one palette index per pixel and, on request, into RGBA. Parsing
 * first collects views of the chunks it needs, then checks the header, unpacks or cuts the body to
 * the exact size the header implies, and only then merges the planes. The chunk views point into
 * the caller's bytes, while the finished picture owns its data.
 */
#include "kelv-data/iff.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include <fmt/format.h>

namespace kelv_data::iff {
namespace {

// The first byte is widened before the shift because a promoted int would overflow at 128 << 24.
uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) {
  return uint16_t(p[0] << 8 | p[1]);
}

struct Chunks {
  std::optional<Bytes> bmhd, cmap, body;
};

// Walks the chunks from offset 12 while a whole 8-byte header fits before the
// form's end. A chunk's data is cut at the end of the file, not of the form.
Chunks find_chunks(Bytes file) {
  // Reads bytes 4 to 7, so the caller must have checked the length first. Adding in 64 bits keeps
  // a size near 2^32 from wrapping to a small form.
  const uint64_t form_end = std::min<uint64_t>(uint64_t(be32(&file[4])) + 8, file.size());
  Chunks c;
  uint64_t pos = 12;
  while (pos + 8 <= form_end) {
    const uint8_t* id = &file[pos];
    const uint64_t size = be32(&file[pos + 4]);
    const uint64_t start = pos + 8;
    Bytes data = file.subspan(start, std::min<uint64_t>(size, file.size() - start));
    if (std::memcmp(id, "BMHD", 4) == 0) c.bmhd = data;
    if (std::memcmp(id, "CMAP", 4) == 0) c.cmap = data;
    if (std::memcmp(id, "BODY", 4) == 0) c.body = data;
    // Steps by the declared size, not the cut one: a 5-byte chunk at 12 has its data at 20 and the
    // next header at 26. An oversized chunk ends the walk.
    pos = start + size + (size & 1);
  }
  return c;
}

}  // namespace

std::vector<uint8_t> unpack_byterun1(Bytes body, uint64_t wanted) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (out.size() < wanted && i < body.size()) {
    const uint8_t n = body[i++];
    if (n < 128) {
      const size_t take = std::min<size_t>(size_t(n) + 1, body.size() - i);
      out.insert(out.end(), body.begin() + i, body.begin() + i + take);
      i += take;
    } else if (n > 128) {
      if (i >= body.size()) break;
      // A control byte of 254 writes the next byte 3 times.
      out.insert(out.end(), size_t(257 - n), body[i++]);
    }
  }
  // The last run may overshoot, since the loop tests the length only between runs.
  if (out.size() > wanted) out.resize(wanted);
  return out;
}

Result<Ilbm> Ilbm::parse(Bytes file) {
  if (file.size() < 12 || std::memcmp(file.data(), "FORM", 4) != 0 ||
      std::memcmp(file.data() + 8, "ILBM", 4) != 0)
    return std::unexpected("not an ILBM");
  const Chunks c = find_chunks(file);
  if (!c.bmhd || !c.body) return std::unexpected("ILBM missing BMHD or BODY");
  if (c.bmhd->size() < 20) return std::unexpected("short BMHD");

  const uint8_t* hd = c.bmhd->data();
  Ilbm out;
  out.width = be16(hd);
  out.height = be16(hd + 2);
  out.planes = hd[8];
  const uint8_t masking = hd[9];
  const uint8_t compression = hd[10];
  out.transparent_colour = be16(hd + 12);
  out.transparent = masking == 2;
  // Indexes are 8 bits wide; a picture without planes has no pixels to read.
  if (out.planes == 0 || out.planes > 8)
    return std::unexpected(fmt::format("ILBM with {} planes", out.planes));
  if (out.width > MAX_SIDE || out.height > MAX_SIDE)
    return std::unexpected(
        fmt::format("ILBM of {} x {} pixels is too large", out.width, out.height));

  // Lines are padded to 16-bit words: width 16 takes 2 bytes, width 17 takes 4.
  const uint64_t line = 2 * ((uint64_t(out.width) + 15) / 16);
  // The mask line is counted only so that each row starts at the right place; its bits are not
  // read.
  const uint64_t lines_per_row = out.planes + (masking == 1 ? 1 : 0);
  const uint64_t wanted = out.height * lines_per_row * line;
  std::vector<uint8_t> unpacked;
  Bytes body;
  if (compression == 1) {
    unpacked = unpack_byterun1(*c.body, wanted);
    body = unpacked;
  } else {
    body = c.body->first(std::min<uint64_t>(wanted, c.body->size()));
  }
  // From here every plane line lies within body, so the loops below need no bounds checks.
  if (body.size() < wanted) return std::unexpected("ILBM body too short");

  if (c.cmap) {
    for (size_t i = 0; i + 3 <= c.cmap->size(); i += 3)
      out.palette.push_back({(*c.cmap)[i], (*c.cmap)[i + 1], (*c.cmap)[i + 2]});
  } else {
    for (unsigned i = 0; i < 256; ++i) out.palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
  }

  // Bit j of a pixel's index is bit 7 - (x mod 8) of plane j's line byte x / 8.
  out.indexes.assign(uint64_t(out.width) * out.height, 0);
  for (uint64_t y = 0; y < out.height; ++y) {
    const uint8_t* row = body.data() + y * lines_per_row * line;
    uint8_t* dst = out.indexes.data() + y * out.width;
    for (unsigned j = 0; j < out.planes; ++j) {
      // Pixel 10 in plane 2 is bit 5 of line byte 1; when set, it adds 4 to the index.
      const uint8_t* plane = row + j * line;
      for (uint64_t x = 0; x < out.width; ++x)
        dst[x] |= uint8_t(((plane[x >> 3] >> (7 - (x & 7))) & 1) << j);
    }
  }
  return out;
}

std::vector<uint8_t> Ilbm::to_rgba() const {
  std::vector<uint8_t> out;
  out.reserve(indexes.size() * 4);
  for (uint8_t i : indexes) {
    const Rgb c = i < palette.size() ? palette[i] : Rgb{255, 0, 255};
    // The transparent colour is 16 bits wide, so a value above 255 matches no index and the
    // picture stays opaque.
    const bool clear = transparent && i == transparent_colour;
    out.insert(out.end(), {c[0], c[1], c[2], uint8_t(clear ? 0 : 255)});
  }
  return out;
}

}  // namespace kelv_data::iff
