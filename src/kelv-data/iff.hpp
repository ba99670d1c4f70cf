#pragma once
// IFF ILBM pictures (EA IFF 85, FORM type ILBM). All numbers big-endian.
//
//   offset 0   "FORM"
//   offset 4   u32 form size: the form ends at size + 8, or at the end of the
//              file when that comes first
//   offset 8   "ILBM"
//   offset 12  chunks: 4-byte id, u32 size, size bytes, a pad byte when odd
//
// Chunks read (the last of each id counts, all others are skipped):
//   BMHD  >= 20 bytes: width u16 @0, height u16 @2, planes u8 @8,
//         masking u8 @9, compression u8 @10, transparent colour u16 @12
//   CMAP  RGB byte triples in palette order
//   BODY  per row: one line per plane (plane 0 first), then a mask line when
//         masking is 1; each line 2 x ceil(width / 16) bytes. Compression 1 =
//         ByteRun1, any other value = stored.

#include <array>
#include <cstdint>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::iff {

using Rgb = std::array<uint8_t, 3>;

// Largest width or height accepted; a larger picture is refused rather than
// allocated.
inline constexpr uint32_t MAX_SIDE = 16384;

struct Ilbm {
  std::vector<uint8_t> indexes;  // width x height palette indexes, top row first
  std::vector<Rgb> palette;      // the CMAP, or 256 greys without one
  bool transparent = false;      // masking 2: transparent_colour is see-through
  uint16_t transparent_colour = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t planes = 0;

  // Messages: "not an ILBM", "ILBM missing BMHD or BODY", "short BMHD",
  // "ILBM with {} planes" (0 or above 8), "ILBM of {} x {} pixels is too
  // large" (a side above MAX_SIDE), "ILBM body too short".
  static Result<Ilbm> parse(Bytes file);

  // R, G, B, A per index: indexes past the palette are magenta; alpha 0 only
  // for the transparent colour when `transparent` is set (a mask plane gives
  // no transparency).
  std::vector<uint8_t> to_rgba() const;
};

// ByteRun1: 0-127 copy the next n + 1 bytes, 128 nothing, 129-255 repeat the
// next byte 257 - n times. Stops when `wanted` bytes are made or the body is
// used up; never gives more than `wanted`.
std::vector<uint8_t> unpack_byterun1(Bytes body, uint64_t wanted);

}  // namespace kelv_data::iff
