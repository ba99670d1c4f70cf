#pragma once
// PDI1 packs: named byte blobs (a track's textures) in one data block.
//
// Header (little-endian, unsigned):
//   0   4   "PDI1"
//   4   u32 header word, kept, no known meaning
//   8   u32 entry count
//   12  4   not read
//   16  u32 entry table offset (from the start of the file)
//   20  u32 data block offset (from the start of the file)
//   24  u32 data block length
// Entry i, 52 bytes at table offset + 52 i:
//   0   3 x u16  head, kept in file order, unused
//   6   6        not read
//   12  u32      offset of the entry's bytes within the data block
//   16  u32      size of the entry's bytes
//   20  32       Latin-1 name, up to the first NUL (all 32 bytes without one)
// Entries are not checked against the data block when the pack is parsed;
// entry_bytes checks the one asked for.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::pdi {

struct PdiEntry {
  std::string name;     // UTF-8 of the Latin-1 field
  uint64_t offset = 0;  // within the data block
  uint64_t size = 0;
  std::array<uint16_t, 3> head{};

  bool operator==(const PdiEntry&) const = default;
};

struct Pdi {
  std::vector<PdiEntry> entries;  // table order
  Bytes data;                     // the data block, borrowed from the file's bytes
  uint32_t header_word = 0;

  // The pack over data; the caller keeps data alive as long as the Pdi.
  // Fails with "not a PDI1 pack" or the byte readers' messages.
  static Result<Pdi> parse(Bytes data);

  // The first entry whose name equals name ignoring ASCII case.
  const PdiEntry* find(std::string_view name) const;

  // The entry's bytes inside the data block, or the slice reader's message
  // measured against the data block.
  Result<Bytes> entry_bytes(const PdiEntry& entry) const;
};

}  // namespace kelv_data::pdi
