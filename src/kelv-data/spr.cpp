/*
 * Reads sprite files whose frame rows are stored as short runs of x86 store instructions, and
 * turns them into pixels by interpreting those bytes, never by running them. Spr::parse reads the
 * directory, the sprite headers and an optional palette, and keeps a copy of the file. Frame
 * offsets and row code are checked only when frame_pixels decodes a frame, so a file can parse and
 * still have frames that give nullopt. frame_rgba adds the palette on top of that.
 */
#include "kelv-data/spr.hpp"

#include <fmt/format.h>

namespace kelv_data::spr {
namespace {

constexpr uint32_t PALETTE_FLAG = 0x80000000u;
constexpr uint64_t PALETTE_BYTES = 768;

// A directory entry is an 8-byte name and a u32 file offset: entry 2 starts at 28 with its offset
// at 36. At that offset lie frame count, width, height and then one u32 per frame, relative to the
// same base.
Result<SprSprite> read_sprite(Bytes file, uint64_t i) {
  auto name = bytes::slice_at(file, 4 + 12 * i, 8);
  if (!name) return std::unexpected(name.error());
  auto s = bytes::u32_at(file, 12 + 12 * i);
  if (!s) return std::unexpected(s.error());
  SprSprite sp;
  sp.name = bytes::fixed_str_at(*name, 0, 8).value();
  sp.base = *s;
  auto count = bytes::u32_at(file, sp.base);
  if (!count) return std::unexpected(count.error());
  if (*count < 1 || *count > 64)
    return std::unexpected(fmt::format("sprite {}: {} frames", sp.name, *count));
  sp.frame_count = *count;
  auto frames = bytes::read_list(
      sp.frame_count, [&](uint64_t k) { return bytes::u32_at(file, sp.base + 12 + 4 * k); });
  if (!frames) return std::unexpected(frames.error());
  sp.frames = std::move(*frames);
  auto w = bytes::u32_at(file, sp.base + 4);
  if (!w) return std::unexpected(w.error());
  auto h = bytes::u32_at(file, sp.base + 8);
  if (!h) return std::unexpected(h.error());
  sp.width = *w;
  sp.height = *h;
  return sp;
}

int32_t le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

// Interprets one row's code from q into `row` (width pixels). False when the
// row cannot be decoded.
bool decode_row(Bytes file, uint64_t q, std::span<SprPixel> row) {
  const uint64_t len = file.size();
  const uint8_t* d = file.data();
  // Plays the part of the eax register. It may leave the row between stores, even below zero; only
  // the target of a store is checked.
  int64_t p = 0;
  while (q < len) {
    uint8_t op = d[q];
    if (op == 0xC3) return true;
    // 05 is an add of a signed 32-bit immediate, moving the position past pixels that stay
    // transparent.
    if (op == 0x05) {
      if (len - q < 5) return false;
      if (__builtin_add_overflow(p, int64_t(le32(d + q + 1)), &p)) return false;
      q += 5;
      continue;
    }
    // [66] C6 / 66 C7 / C7: the immediate is 1, 2 or 4 bytes.
    uint64_t imm = 0;
    // The 66 prefix halves the C7 immediate from 4 bytes to 2 and has no effect on the size for
    // C6.
    if (op == 0x66) {
      if (++q >= len) return false;
      op = d[q];
      if (op == 0xC6)
        imm = 1;
      else if (op == 0xC7)
        imm = 2;
      else
        return false;
    } else if (op == 0xC6) {
      imm = 1;
    } else if (op == 0xC7) {
      imm = 4;
    } else {
      return false;
    }
    if (++q >= len) return false;
    // Three address forms are accepted: 00 for the position itself, 40 with a signed 8-bit
    // displacement, 80 with a 32-bit one. The displacement applies to this store alone.
    const uint8_t modrm = d[q++];
    int64_t disp = 0;
    if (modrm == 0x40) {
      if (q >= len) return false;
      disp = int8_t(d[q++]);
    } else if (modrm == 0x80) {
      if (len - q < 4) return false;
      disp = le32(d + q);
      q += 4;
    } else if (modrm != 0x00) {
      return false;
    }
    int64_t t;
    if (__builtin_add_overflow(p, disp, &t) || t < 0 || len - q < imm) return false;
    // Comparing with the space left avoids an overflowing sum. A store must fit the row entirely,
    // or the row fails.
    if (uint64_t(t) >= row.size() || imm > row.size() - uint64_t(t)) return false;
    // At position 4, C7 40 02 and four bytes fill pixels 6 to 9.
    for (uint64_t k = 0; k < imm; ++k) row[t + k] = {1, d[q + k]};
    q += imm;
  }
  return false;  // ran off the file without its C3
}

}  // namespace

// The result has 256 entries whatever the input size, so a byte index always fits. A trailing
// incomplete triple is ignored.
std::vector<Rgb> palette(Bytes b) {
  std::vector<Rgb> out(256);
  for (size_t i = 0; i < 256 && 3 * i + 2 < b.size(); ++i)
    out[i] = {b[3 * i], b[3 * i + 1], b[3 * i + 2]};
  return out;
}

Result<Spr> Spr::parse(Bytes file) {
  auto head = bytes::u32_at(file, 0);
  if (!head) return std::unexpected(head.error());
  // The top bit only announces a palette. 0x80000003 means 3 sprites, with the palette right after
  // the directory at 4 + 36 = 40.
  const uint64_t n = *head & ~PALETTE_FLAG;
  Spr out;
  auto sprites = bytes::read_list(n, [&](uint64_t i) { return read_sprite(file, i); });
  if (!sprites) return std::unexpected(sprites.error());
  out.sprites = std::move(*sprites);
  if (*head & PALETTE_FLAG) {
    auto pal = bytes::slice_at(file, 4 + 12 * n, PALETTE_BYTES);
    if (!pal) return std::unexpected(pal.error());
    out.palette = spr::palette(*pal);
  }
  out.data.assign(file.begin(), file.end());
  return out;
}

std::optional<std::vector<SprPixel>> Spr::frame_pixels(const SprSprite& sprite,
                                                       uint64_t frame) const {
  // The sprite comes from the caller, so its count and its offset list are both checked.
  if (frame >= sprite.frame_count || frame >= sprite.frames.size()) return std::nullopt;
  if (sprite.width > MAX_SIDE || sprite.height > MAX_SIDE) return std::nullopt;
  // A frame without rows reads nothing, not even its own offset.
  if (sprite.height == 0) return std::vector<SprPixel>{};
  const Bytes file = data;
  const uint64_t f = sprite.base + sprite.frames[frame];
  // The row offset table must be in the file before anything is allocated.
  auto table = bytes::slice_at(file, f, 4 * uint64_t(sprite.height));
  if (!table) return std::nullopt;
  std::vector<SprPixel> pixels(uint64_t(sprite.width) * sprite.height);
  for (uint64_t r = 0; r < sprite.height; ++r) {
    // Row offsets are unsigned and relative to the frame, not the file; the 64-bit sum cannot
    // wrap, and decode_row rejects one past the end.
    const uint64_t q = f + uint32_t(le32(table->data() + 4 * r));
    std::span<SprPixel> row(pixels.data() + r * sprite.width, sprite.width);
    // One bad row discards the whole frame.
    if (!decode_row(file, q, row)) return std::nullopt;
  }
  return pixels;
}

std::optional<std::vector<uint8_t>> Spr::frame_rgba(const SprSprite& sprite, uint64_t frame) const {
  if (!palette) return std::nullopt;
  auto pixels = frame_pixels(sprite, frame);
  if (!pixels) return std::nullopt;
  std::vector<uint8_t> out(pixels->size() * 4, 0);
  for (size_t i = 0; i < pixels->size(); ++i) {
    const SprPixel px = (*pixels)[i];
    // Pixels no store has touched keep the zeros from the allocation, which makes them fully
    // transparent.
    if (!px.opaque) continue;
    const Rgb c = (*palette)[px.index];
    out[4 * i] = c[0];
    out[4 * i + 1] = c[1];
    out[4 * i + 2] = c[2];
    out[4 * i + 3] = 255;
  }
  return out;
}

}  // namespace kelv_data::spr
