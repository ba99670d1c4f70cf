#pragma once
// LOB object lists: a track's line object, a list of points with opaque
// record tails and a list of number pairs.
//
// Layout (little-endian, offsets from the start of the file):
//   0          u32        n, number of records
//   4          u32        m, number of pairs
//   8          32 x n     records: f32 x, y, z, then 20 raw bytes
//   8 + 32n    8 x m      pairs: two f32
// The file is exactly 8 + 32n + 8m bytes long.

#include <array>
#include <cstdint>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::lob {

struct Lob {
  std::vector<Vec3> points;                   // one per record, as stored
  std::vector<std::array<uint8_t, 20>> rest;  // the uninterpreted tail of each record
  std::vector<std::array<float, 2>> pairs;    // file order

  bool operator==(const Lob&) const = default;

  // Bytes after the TBL container has been unpacked. Fails with the byte
  // reader's message when the two counts do not fit, and with
  // "size mismatch: not a LOB" when the length is not exactly what they say.
  static Result<Lob> parse(Bytes data);
};

}  // namespace kelv_data::lob
