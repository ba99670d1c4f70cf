#pragma once
// SPR sprite sheets: named sprites whose frames are stored as x86 code that
// writes palette indexes into a row buffer. The code is never run: each row is
// interpreted, and only the instruction forms below are accepted.
//
//   offset 0        u32  bits 0-30 sprite count n; bit 31 = a palette follows
//   offset 4        n x {8-byte Latin-1 name (NUL-ended or all 8 bytes),
//                        u32 sprite offset s from the start of the file}
//   offset 4 + 12n  768 bytes: 256 RGB triples (only with bit 31)
//
// A sprite at s:
//   s       u32  frame count, 1 to 64
//   s + 4   u32  width (pixels)
//   s + 8   u32  height (rows)
//   s + 12  frame count x u32: frame offsets relative to s
// A frame at f: height x u32 row offsets relative to f; row r's code at f +
// row offset r.
//
// Row code (eax = the row buffer, one byte per pixel; operands little-endian):
//   05 d32            add eax, d             position += d (signed)
//   [66] C6 m disp b  mov byte [eax+disp]    1 pixel
//   66 C7 m disp w    mov word [eax+disp]    2 pixels, immediate bytes in order
//   C7 m disp d32     mov dword [eax+disp]   4 pixels, immediate bytes in order
//   C3                ret                    end of row
// ModRM m: 00 = no displacement, 40 = signed byte, 80 = signed 32-bit value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::spr {

using Rgb = std::array<uint8_t, 3>;

// Largest frame width or height decoded; a bigger frame gives no pixels rather
// than a huge allocation.
inline constexpr uint32_t MAX_SIDE = 16384;

struct SprSprite {
  std::string name;
  std::vector<uint32_t> frames;  // frame offsets relative to base
  uint64_t base = 0;             // the sprite's offset in the file
  uint32_t frame_count = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// One decoded pixel; a pixel no instruction stores is {0, 0}.
struct SprPixel {
  uint8_t opaque = 0;
  uint8_t index = 0;
  bool operator==(const SprPixel&) const = default;
};

struct Spr {
  std::vector<SprSprite> sprites;           // in directory order
  std::optional<std::vector<Rgb>> palette;  // 256 entries, when bit 31 is set
  std::vector<uint8_t> data;                // the file, which frames are decoded from

  // Fails with "sprite {name}: {count} frames" for a frame count outside
  // 1-64, and with the byte readers' messages for reads past the end.
  static Result<Spr> parse(Bytes file);

  // width x height pixels, top row first; nothing when the frame number is
  // out of range, the code is malformed, runs past the file, stores outside
  // its row, or the frame is larger than MAX_SIDE on a side.
  std::optional<std::vector<SprPixel>> frame_pixels(const SprSprite& sprite, uint64_t frame) const;

  // R, G, B, A per pixel (palette colour and 255, or all zero where nothing
  // is stored); nothing without a palette or when frame_pixels gives nothing.
  std::optional<std::vector<uint8_t>> frame_rgba(const SprSprite& sprite, uint64_t frame) const;
};

// The 768 palette bytes as 256 RGB entries, used as they are.
std::vector<Rgb> palette(Bytes bytes768);

}  // namespace kelv_data::spr
