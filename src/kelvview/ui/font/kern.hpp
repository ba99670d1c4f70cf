#pragma once
// The TrueType `kern` table, in both of its header forms. All numbers
// big-endian.
//
// Microsoft form:  u16 version 0, u16 subtable count; each subtable:
//   u16 version, u16 length (bytes, header included), u16 coverage
//   (bits 8-15 format, bit 0 horizontal), then the format's data.
// Apple form:      u32 version 0x00010000, u32 subtable count; each subtable:
//   u32 length, u16 coverage (bits 0-7 format, 0x8000 vertical,
//   0x4000 cross-stream, 0x2000 variation), u16 tuple index, then the data.
//
// Format data (offsets are from the start of the subtable, header included):
//   0  u16 pair count, u16 x 3 search fields, pairs of
//      {u16 left glyph, u16 right glyph, i16 value} sorted by (left, right)
//   1  a state machine: gives no pair values
//   2  u16 row width, u16 left class table, u16 right class table,
//      u16 array offset; a class table is u16 first glyph, u16 count,
//      u16 values. The value of (l, r) is the i16 at left value + right value,
//      where the left values already include the array offset.
//   3  u16 glyph count, u8 value count, u8 left class count, u8 right class
//      count, u8 flags, i16 values[value count], u8 left classes[glyph
//      count], u8 right classes[glyph count], u8 indices[left x right class
//      count]
//
// Every read is checked against the table's bytes: a damaged subtable gives
// no values rather than reading outside the table.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvview::ui::font {

struct KernSubtable {
  bool horizontal = false;
  bool variable = false;
  uint8_t format = 0;
  std::span<const uint8_t> bytes;  // the subtable, header included
  size_t header = 0;               // header length in bytes (6 or 8)
  bool sorted = true;              // format 0: pairs in ascending order

  // The kerning value of the glyph pair in font units; nothing when the
  // subtable has no value for it (or is format 1).
  std::optional<int16_t> lookup(uint16_t left, uint16_t right) const;
};

// The subtables in table order; empty for a table that is not a kern table.
// The returned spans point into `table`.
std::vector<KernSubtable> parse_kern(std::span<const uint8_t> table);

}  // namespace kelvview::ui::font
