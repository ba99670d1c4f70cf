#pragma once
// Uncompressed Truevision TGA pictures (image types 1, 2 and 3).
//
//   offset 0   u8    id length (bytes of the id field, skipped)
//   offset 1   u8    colour map type: 1 = a map follows the id field; any
//                    other value: no map is read and no bytes are skipped
//   offset 2   u8    image type: 1 colour-mapped, 2 true-colour, 3 grey
//   offset 3   u16   colour map first index (subtracted from a pixel's index)
//   offset 5   u16   colour map length (entries)
//   offset 7   u8    colour map entry size (bits)
//   offset 8   4     origin (not read)
//   offset 12  u16   width (pixels)
//   offset 14  u16   height (pixels)
//   offset 16  u8    pixel depth (bits)
//   offset 17  u8    descriptor: bit 5 = rows stored top first; the rest,
//                    right-to-left included, is ignored
//   offset 18  id length bytes of image id
//   then       colour map: length x ceil(entry size / 8) bytes (map type 1)
//   then       pixels: width x height x ceil(depth / 8) bytes, rows of width
// Bytes after the pixels (a footer) are ignored.

#include <cstdint>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::tga {

struct Tga {
  // width x height pixels of R, G, B, A bytes, top row first.
  std::vector<uint8_t> rgba;
  // Image type 1 only: each pixel's raw index byte (before the map's first
  // index is subtracted), same top-down layout; empty for the other types.
  std::vector<uint8_t> indexes;
  // The converted colour map in file order, each entry packed as
  // R + 256 G + 65536 B + 16777216 A; empty when no map is read.
  std::vector<uint32_t> palette;
  uint32_t width = 0;
  uint32_t height = 0;

  // Fails with the byte readers' past-end message on a short file,
  // "unsupported TGA image type {}" for a kind other than 1-3 (only once there
  // is a pixel to decode), and refuses depths and map entry sizes that have no
  // defined decoding: "unsupported TGA pixel depth {}",
  // "unsupported TGA colour map entry size {}".
  static Result<Tga> parse(Bytes file);
};

}  // namespace kelv_data::tga
