#pragma once
// Readers shared by the object, world and collision formats: the 12-byte
// section entry, arrays of fixed-size records, NUL-terminated string lists and
// the 120-byte halo record.
//
// Section entry (12 bytes):      Halo record (120 bytes):
//   0  u32  count of records       0   u32      flags
//   4  u32  size in bytes          4   u32      index
//   8  u32  offset from file start 8   3 x f32  pos
//                                  20  3 x f32  aux
//                                  32  16 bytes (unused)
//                                  48  u8 x 3   red, green, blue
//                                  51  69 bytes (unused)
//
// Every array follows the list rule of bytes::read_list: records in order, the
// first read past the end is the whole answer, nothing reserved from a count.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::bytes {

// count records of 3 x f32, 12 bytes apart, from off.
Result<std::vector<Vec3>> vec3_records(Bytes buf, uint64_t off, uint64_t count);
// count records of 4 x f32, 16 bytes apart, from off.
Result<std::vector<Vec4>> vec4_records(Bytes buf, uint64_t off, uint64_t count);
// The first u32 of count 12-byte records from off (bytes 4..11 are not read).
Result<std::vector<uint32_t>> word_records(Bytes buf, uint64_t off, uint64_t count);

// n NUL-terminated Latin-1 strings one after the other from off. Fails with
// "string at {:#x} past end" or "unterminated string at {:#x}" (the string's
// start offset).
Result<std::vector<std::string>> cstrs_at(Bytes buf, uint64_t off, uint64_t n);

}  // namespace kelv_data::bytes

namespace kelv_data::myo {

struct SectionEntry {
  uint32_t count = 0;   // number of records
  uint32_t size = 0;    // byte size of the section
  uint32_t offset = 0;  // from the start of the file

  bool operator==(const SectionEntry&) const = default;
};

struct Halo {
  uint32_t flags = 0;  // bit 0x02: the scene builder keeps the halo
  uint32_t index = 0;  // looked up in the scene builder's own list
  Vec3 pos{};
  Vec3 aux{};
  std::array<uint8_t, 3> rgb{};

  bool operator==(const Halo&) const = default;
};

// The three u32 of entry i of a MYO header, at 4 + 12 i.
Result<SectionEntry> section_entry(Bytes buf, uint64_t i);
// Reads the entry at an arbitrary offset (a MYW header keeps its entries at 92).
Result<SectionEntry> section_entry_at(Bytes buf, uint64_t off);

// count halo records, 120 bytes apart, from off.
Result<std::vector<Halo>> read_halos(Bytes buf, uint64_t off, uint64_t count);

}  // namespace kelv_data::myo
