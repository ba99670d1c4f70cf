#pragma once
// Sprite positions of the classic menus (sprpos.dta): exactly 32,768 bytes,
// 8,192 little-endian i32 values = 32 sets x 32 slots x 8 values. Value j of
// slot s in set n is number 256 n + 8 s + j.
//
// A slot: 0 x at phase 0, 1 x at phase 256, 2 y at phase 0, 3 y at phase 256,
// 4 unused, 5 width, 6 unused, 7 height. Items slide between the two ends as
// the phase goes from 0 to 256.

#include <cstdint>
#include <utility>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::sprpos {

struct SpritePos {
  static constexpr uint64_t FILE_BYTES = 32768;
  static constexpr uint64_t VALUES = FILE_BYTES / 4;

  std::vector<int32_t> values = std::vector<int32_t>(VALUES);  // in file order

  // "sprpos.dta is {} bytes, expected {}" for any other length.
  static Result<SpritePos> parse(Bytes file);
  // All zero: what the menus use when the file is missing or refused.
  static SpritePos empty();

  // Set and slot numbers use only their low 5 bits (set 33 is set 1).
  int32_t x(uint32_t set, uint32_t slot) const { return value(set, slot, 0); }
  int32_t y(uint32_t set, uint32_t slot) const { return value(set, slot, 2); }
  // v0 + ((v1 - v0) * t) >> 8 with 32-bit wrap-around and an arithmetic
  // shift; t is the phase, 0 to 256 in use.
  int32_t x_at(int32_t t, uint32_t set, uint32_t slot) const;
  int32_t y_at(int32_t t, uint32_t set, uint32_t slot) const;
  // (width, height): values 5 and 7.
  std::pair<int32_t, int32_t> size(uint32_t set, uint32_t slot) const {
    return {value(set, slot, 5), value(set, slot, 7)};
  }

 private:
  int32_t value(uint32_t set, uint32_t slot, uint32_t j) const {
    return values[256 * (set & 31) + 8 * (slot & 31) + j];
  }
};

}  // namespace kelv_data::sprpos
