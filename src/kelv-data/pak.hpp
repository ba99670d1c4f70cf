#pragma once
// The movie archive (movies/movies.pak): a directory, then the movies stored
// whole, each a Smacker stream.
//
//   0          4 bytes  "QOBA"
//   4          u32      entry count, 0..64
//   8          u32      not interpreted
//   12 + 12i   entry i:
//     +0  u32  word0, kept, not interpreted
//     +4  u32  start: offset of the entry's first byte in the archive
//     +8  u32  flags; bit 20: the movie's rows are shown doubled
// An entry ends where the next one starts; the last ends at the file's end.

#include <cstdint>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::pak {

inline constexpr uint32_t MAX_ENTRIES = 64;
// The longest directory: how much of the archive's head parse needs.
inline constexpr uint64_t HEAD_LEN = 12 + 12 * MAX_ENTRIES;
inline constexpr uint32_t FLAG_DOUBLE_ROWS = 1u << 20;

struct PakEntry {
  uint64_t index = 0;  // position in the directory
  uint64_t start = 0;  // offset from the start of the archive
  uint64_t size = 0;   // bytes
  uint32_t word0 = 0;
  uint32_t flags = 0;
};

struct Pak {
  // In directory order; starts never decrease and every entry lies inside the file.
  std::vector<PakEntry> entries;

  // head: the archive's first min(file_len, HEAD_LEN) bytes; file_len: its length.
  static Result<Pak> parse(Bytes head, uint64_t file_len);
};

}  // namespace kelv_data::pak
