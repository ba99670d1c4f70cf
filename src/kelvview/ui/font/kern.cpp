/*
 * Finds kerning values directly in the raw bytes of a `kern` table, without building a pair map.
 * parse_kern splits the table into KernSubtable views onto the caller's bytes, normalising the two
 * header forms into one set of fields. KernSubtable::lookup then picks the reader for the
 * subtable's format. Reads go through u8, u16 and u32, which give nothing past the end, and the
 * lookups turn that into "no value". The order check made while parsing decides whether format 0
 * may use a binary search.
 */
#include "kelvview/ui/font/kern.hpp"

#include <algorithm>

namespace kelvview::ui::font {

namespace {

std::optional<uint16_t> u16(std::span<const uint8_t> b, size_t off) {
  // The first test keeps the subtraction from wrapping. In a 10-byte span, offset 9 leaves one
  // byte and gives nothing.
  if (off > b.size() || b.size() - off < 2) return std::nullopt;
  return uint16_t((b[off] << 8) | b[off + 1]);
}

std::optional<uint32_t> u32(std::span<const uint8_t> b, size_t off) {
  auto hi = u16(b, off), lo = u16(b, off + 2);
  if (!hi || !lo) return std::nullopt;
  return (uint32_t(*hi) << 16) | *lo;
}

std::optional<uint8_t> u8(std::span<const uint8_t> b, size_t off) {
  if (off >= b.size()) return std::nullopt;
  return b[off];
}

// Format 2: the class value of a glyph, 0 for a glyph outside the table.
std::optional<uint16_t> class2(std::span<const uint8_t> b, uint16_t table, uint16_t glyph) {
  // With first glyph 40 and count 3, glyph 42 reads the value at table + 8, while glyph 43 is
  // outside and gets 0.
  auto first = u16(b, table), count = u16(b, size_t(table) + 2);
  if (!first || !count) return std::nullopt;
  if (glyph < *first || glyph - *first >= *count) return uint16_t(0);
  return u16(b, size_t(table) + 4 + 2 * size_t(glyph - *first));
}

std::optional<int16_t> lookup0(const KernSubtable& s, uint16_t left, uint16_t right) {
  auto b = s.bytes;
  auto n = u16(b, s.header);
  if (!n) return std::nullopt;
  const size_t base = s.header + 8;
  // The stored pair count is cut to the whole 6-byte pairs that are present. This is what allows
  // the unchecked dereferences below.
  const size_t avail = b.size() >= base ? (b.size() - base) / 6 : 0;
  const size_t count = std::min<size_t>(*n, avail);
  // Left glyph in the high half and right in the low half, so comparing keys orders by left, then
  // right: (5, 7) becomes 0x00050007.
  const uint32_t key = (uint32_t(left) << 16) | right;
  auto pair_key = [&](size_t i) { return *u32(b, base + 6 * i); };
  if (s.sorted) {
    size_t lo = 0, hi = count;
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      uint32_t k = pair_key(mid);
      if (k == key) return int16_t(*u16(b, base + 6 * mid + 4));
      if (k < key)
        lo = mid + 1;
      else
        hi = mid;
    }
    return std::nullopt;
  }
  // Unordered pairs would make the binary search miss entries, so they are scanned and the first
  // match wins.
  for (size_t i = 0; i < count; ++i)
    if (pair_key(i) == key) return int16_t(*u16(b, base + 6 * i + 4));
  return std::nullopt;
}

std::optional<int16_t> lookup2(const KernSubtable& s, uint16_t left, uint16_t right) {
  auto b = s.bytes;
  auto left_table = u16(b, s.header + 2), right_table = u16(b, s.header + 4);
  auto array = u16(b, s.header + 6);
  if (!left_table || !right_table || !array) return std::nullopt;
  auto l = class2(b, *left_table, left), r = class2(b, *right_table, right);
  // A left glyph outside its class table has value 0, which falls below the array offset and means
  // no kerning. For the right glyph, 0 is valid and selects the first column.
  if (!l || !r || *l < *array) return std::nullopt;
  // Class values are byte offsets, so they are added, not multiplied. With the array at 100 and
  // rows of 4 bytes, left value 108 and right value 2 read the third row's second entry at 110.
  auto v = u16(b, size_t(*l) + *r);
  if (!v) return std::nullopt;
  return int16_t(*v);
}

std::optional<int16_t> lookup3(const KernSubtable& s, uint16_t left, uint16_t right) {
  auto b = s.bytes;
  size_t h = s.header;
  auto glyphs = u16(b, h);
  auto values = u8(b, h + 2), lefts = u8(b, h + 3), rights = u8(b, h + 4);
  if (!glyphs || !values || !lefts || !rights) return std::nullopt;
  if (left >= *glyphs || right >= *glyphs) return std::nullopt;
  // The arrays follow each other without gaps. With an 8-byte header, 3 values and 10 glyphs, the
  // values start at 14, left classes at 20, right classes at 30 and indices at 40.
  size_t value_at = h + 6;
  size_t left_at = value_at + 2 * size_t(*values);
  size_t right_at = left_at + *glyphs;
  size_t index_at = right_at + *glyphs;
  auto lc = u8(b, left_at + left), rc = u8(b, right_at + right);
  if (!lc || !rc || *lc >= *lefts || *rc >= *rights) return std::nullopt;
  // The indices form a grid with one row per left class: with 4 right classes, left class 2 and
  // right class 1 read entry 9.
  auto idx = u8(b, index_at + size_t(*lc) * *rights + *rc);
  if (!idx || *idx >= *values) return std::nullopt;
  auto v = u16(b, value_at + 2 * size_t(*idx));
  if (!v) return std::nullopt;
  return int16_t(*v);
}

// Equal neighbours count as sorted. Checking stops at the first incomplete pair, matching the
// pairs that lookup0 will search.
bool pairs_sorted(const KernSubtable& s) {
  auto n = u16(s.bytes, s.header);
  if (!n) return true;
  const size_t base = s.header + 8;
  uint32_t prev = 0;
  for (size_t i = 0; i < *n; ++i) {
    auto k = u32(s.bytes, base + 6 * i);
    if (!k || !u16(s.bytes, base + 6 * i + 4)) break;
    if (i > 0 && *k < prev) return false;
    prev = *k;
  }
  return true;
}

}  // namespace

std::optional<int16_t> KernSubtable::lookup(uint16_t left, uint16_t right) const {
  switch (format) {
    // clang-format off
    case 0: return lookup0(*this, left, right);
    case 2: return lookup2(*this, left, right);
    case 3: return lookup3(*this, left, right);
    default: return std::nullopt;
      // clang-format on
  }
}

std::vector<KernSubtable> parse_kern(std::span<const uint8_t> table) {
  std::vector<KernSubtable> out;
  auto v16 = u16(table, 0);
  if (!v16) return out;
  // The first 16 bits tell the forms apart: Apple's 0x00010000 starts with 1, Microsoft's version
  // is 0. Anything else yields an empty list.
  const bool apple = *v16 == 1;
  size_t off;
  uint32_t count;
  if (apple) {
    auto v = u32(table, 0), n = u32(table, 4);
    if (!v || *v != 0x00010000 || !n) return out;
    count = *n;
    off = 8;
  } else {
    auto n = u16(table, 2);
    if (*v16 != 0 || !n) return out;
    count = *n;
    off = 4;
  }
  // A subtable is at least its header long, so the count is bounded by the
  // table's size before anything is allocated.
  for (uint32_t i = 0; i < count && off < table.size(); ++i) {
    KernSubtable s;
    size_t len;
    if (apple) {
      auto l = u32(table, off);
      auto cov = u16(table, off + 4);
      if (!l || !cov) break;
      len = *l;
      s.format = uint8_t(*cov & 0xFF);
      s.horizontal = (*cov & 0x8000) == 0;
      s.variable = (*cov & 0x2000) != 0;
      s.header = 8;
    } else {
      auto l = u16(table, off + 2), cov = u16(table, off + 4);
      if (!l || !cov) break;
      len = *l;
      s.format = uint8_t(*cov >> 8);
      s.horizontal = (*cov & 1) != 0;
      s.header = 6;
      // The 16-bit length overflows for big format 0 subtables: take the
      // length their pair count implies.
      if (s.format == 0) {
        // For example, 10921 pairs need 65540 bytes, which a 16-bit field would store as 4. The 6
        // is the header and the 8 the pair count with its search fields.
        if (auto n = u16(table, off + 6)) len = 6 + 8 + 6 * size_t(*n);
      }
    }
    // A length shorter than the header cannot be stepped over reliably; a zero would keep the loop
    // at the same offset.
    if (len < s.header) break;
    // A truncated last subtable is kept with the bytes that exist, leaving the lookups to handle
    // its missing end.
    len = std::min(len, table.size() - off);
    s.bytes = table.subspan(off, len);
    // Must follow the setting of `bytes` and `header`, which pairs_sorted reads.
    if (s.format == 0) s.sorted = pairs_sorted(s);
    out.push_back(s);
    off += len;
  }
  return out;
}

}  // namespace kelvview::ui::font
