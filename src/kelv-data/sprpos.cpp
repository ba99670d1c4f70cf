#include "kelv-data/sprpos.hpp"

#include <cstring>

#include <fmt/format.h>

namespace kelv_data::sprpos {
namespace {

// v0 + ((v1 - v0) * t >> 8), every step wrapping in 32 bits; the shift
// rounds toward minus infinity.
int32_t lerp(int32_t v0, int32_t v1, int32_t t) {
  const int32_t scaled = int32_t((uint32_t(v1) - uint32_t(v0)) * uint32_t(t));
  return int32_t(uint32_t(v0) + uint32_t(scaled >> 8));
}

}  // namespace

Result<SpritePos> SpritePos::parse(Bytes file) {
  if (file.size() != FILE_BYTES)
    return std::unexpected(
        fmt::format("sprpos.dta is {} bytes, expected {}", file.size(), FILE_BYTES));
  SpritePos p;
  std::memcpy(p.values.data(), file.data(), FILE_BYTES);  // the host is little-endian
  return p;
}

SpritePos SpritePos::empty() {
  return SpritePos{};
}

int32_t SpritePos::x_at(int32_t t, uint32_t set, uint32_t slot) const {
  return lerp(value(set, slot, 0), value(set, slot, 1), t);
}

int32_t SpritePos::y_at(int32_t t, uint32_t set, uint32_t slot) const {
  return lerp(value(set, slot, 2), value(set, slot, 3), t);
}

}  // namespace kelv_data::sprpos
