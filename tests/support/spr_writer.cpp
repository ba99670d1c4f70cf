/*
 * Turns pixel rows into x86 store instructions and packs row code into a sprite sheet in memory.
 * SprCode appends instruction bytes to one growing buffer, encode_spr_row drives it across a row,
 * and write_spr copies finished row code without looking inside it. Offsets in the sheet are first
 * reserved as zeros, then patched once the position they point to is known.
 */
#include "support/spr_writer.hpp"

#include "support/byte_writer.hpp"

namespace kelv_test {

SprCode& SprCode::raw(std::vector<uint8_t> b) {
  code_.insert(code_.end(), b.begin(), b.end());
  return *this;
}

SprCode& SprCode::add(int32_t d) {
  code_.push_back(0x05);
  ByteWriter w;
  w.i32(d);
  return raw(w.data());
}

void SprCode::modrm_disp(int32_t disp, std::optional<uint8_t> modrm) {
  // The ModRM byte decides what follows it: 0x00 nothing, 0x40 one signed byte, 0x80 four bytes.
  // Disp 100 picks 0x40 and disp 200 picks 0x80; forcing 0x80 with disp 5 gives the long form of a
  // short offset.
  uint8_t m = modrm.value_or(disp == 0 ? 0x00 : (disp >= -128 && disp <= 127) ? 0x40 : 0x80);
  code_.push_back(m);
  if (m == 0x40) code_.push_back(uint8_t(int8_t(disp)));
  if (m == 0x80) {
    ByteWriter w;
    w.i32(disp);
    raw(w.data());
  }
}

SprCode& SprCode::byte(int32_t disp, uint8_t b, std::optional<uint8_t> modrm) {
  code_.push_back(0xC6);
  modrm_disp(disp, modrm);
  return raw({b});
}

SprCode& SprCode::word(int32_t disp, uint8_t b0, uint8_t b1, std::optional<uint8_t> modrm) {
  // The 0x66 prefix narrows the 0xC7 store to 16 bits; without it the instruction would take four
  // immediate bytes.
  code_.insert(code_.end(), {0x66, 0xC7});
  modrm_disp(disp, modrm);
  return raw({b0, b1});
}

SprCode& SprCode::dword(int32_t disp, std::array<uint8_t, 4> b, std::optional<uint8_t> modrm) {
  code_.push_back(0xC7);
  modrm_disp(disp, modrm);
  return raw({b[0], b[1], b[2], b[3]});
}

std::vector<uint8_t> encode_spr_row(const SprRow& row) {
  // Stores are relative to a moving position: every 100 pixels the position
  // advances with an add, so all three displacement sizes and adds appear.
  SprCode c;
  // Sum of the adds emitted so far, so pos + disp is the pixel a store hits.
  int32_t pos = 0;
  size_t x = 0;
  auto opaque_run = [&](size_t from) {
    size_t n = 0;
    while (from + n < row.size() && row[from + n]) ++n;
    return n;
  };
  while (x < row.size()) {
    if (!row[x]) {
      ++x;
      continue;
    }
    if (int32_t(x) - pos >= 100) {
      c.add(int32_t(x) - pos);
      pos = int32_t(x);
    }
    const int32_t disp = int32_t(x) - pos;
    const size_t run = opaque_run(x);
    // The widest store that fits the run goes first: 7 opaque pixels become a dword, a word and a
    // byte. No store may reach a transparent pixel.
    if (run >= 4) {
      c.dword(disp, {*row[x], *row[x + 1], *row[x + 2], *row[x + 3]});
      x += 4;
    } else if (run >= 2) {
      c.word(disp, *row[x], *row[x + 1]);
      x += 2;
    } else {
      c.byte(disp, *row[x]);
      x += 1;
    }
  }
  return c.ret().bytes();
}

std::vector<uint8_t> write_spr(const std::vector<SprSpriteFile>& sprites,
                               const std::optional<std::vector<uint8_t>>& palette) {
  ByteWriter w;
  w.u32(uint32_t(sprites.size()) | (palette ? 0x80000000u : 0));
  const size_t dir = w.size();
  for (const SprSpriteFile& s : sprites) w.fixed(s.name, 8).u32(0);
  if (palette) w.bytes(*palette);
  for (size_t i = 0; i < sprites.size(); ++i) {
    const SprSpriteFile& s = sprites[i];
    const size_t base = w.size();
    // A directory entry is 12 bytes, 8 of name and 4 of offset, hence the + 8.
    w.put_u32(dir + 12 * i + 8, uint32_t(base));
    w.u32(s.frame_count.value_or(uint32_t(s.frames.size()))).u32(s.width).u32(s.height);
    const size_t table = w.size();
    w.zeros(4 * s.frames.size());
    for (size_t k = 0; k < s.frames.size(); ++k) {
      const size_t f = w.size();
      // Frame offsets count from the sprite's start, while the row offsets below count from their
      // frame's start.
      w.put_u32(table + 4 * k, uint32_t(f - base));
      const auto& rows = s.frames[k].rows;
      w.zeros(4 * rows.size());
      for (size_t r = 0; r < rows.size(); ++r) {
        w.put_u32(f + 4 * r, uint32_t(w.size() - f));
        w.bytes(rows[r]);
      }
    }
  }
  return std::move(w).data();
}

std::vector<uint8_t> spr_test_palette() {
  std::vector<uint8_t> p;
  for (unsigned i = 0; i < 256; ++i)
    p.insert(p.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
  return p;
}

}  // namespace kelv_test
