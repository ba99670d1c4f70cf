/*
 * Reads a PDI1 pack into a list of named entries and a view of the block that holds their bytes.
 * parse reads the table and cuts out the block without copying it; a caller then looks up a name
 * with find and passes the result to entry_bytes. Entry offsets count from the block, not from the
 * file.
 */
#include "kelv-data/pdi.hpp"

#include <cstring>

#include "kelv-data/num.hpp"

namespace kelv_data::pdi {

namespace {

constexpr uint64_t ENTRY_SIZE = 52;
constexpr uint64_t NAME_WIDTH = 32;

Result<PdiEntry> read_entry(Bytes data, uint64_t at) {
  PdiEntry e;
  for (uint64_t k = 0; k < 3; ++k) {
    auto h = bytes::u16_at(data, at + 2 * k);
    if (!h) return std::unexpected(std::move(h.error()));
    e.head[k] = *h;
  }
  auto off = bytes::u32_at(data, at + 12);
  if (!off) return std::unexpected(std::move(off.error()));
  auto size = bytes::u32_at(data, at + 16);
  if (!size) return std::unexpected(std::move(size.error()));
  auto name = bytes::fixed_str_at(data, at + 20, NAME_WIDTH);
  if (!name) return std::unexpected(std::move(name.error()));
  e.offset = *off;
  e.size = *size;
  e.name = std::move(*name);
  return e;
}

}  // namespace

// The table is read before the block is cut out, so when both are bad the table's error is the one
// returned.
Result<Pdi> Pdi::parse(Bytes data) {
  if (data.size() < 4 || std::memcmp(data.data(), "PDI1", 4) != 0)
    return std::unexpected("not a PDI1 pack");
  uint32_t fields[4];  // entry count, table offset, data offset, data length
  const uint64_t at[4] = {8, 16, 20, 24};
  for (int k = 0; k < 4; ++k) {
    auto v = bytes::u32_at(data, at[k]);
    if (!v) return std::unexpected(std::move(v.error()));
    fields[k] = *v;
  }
  const uint64_t count = fields[0], table = fields[1];
  // Offsets stay below 2^32 + 52 * 2^32, far inside 64 bits. Entries are
  // appended one by one: a huge count ends at the first entry past the end.
  auto entries =
      bytes::read_list(count, [&](uint64_t i) { return read_entry(data, table + ENTRY_SIZE * i); });
  if (!entries) return std::unexpected(std::move(entries.error()));
  auto word = bytes::u32_at(data, 4);
  if (!word) return std::unexpected(std::move(word.error()));
  auto block = bytes::slice_at(data, fields[2], fields[3]);
  if (!block) return std::unexpected(std::move(block.error()));
  return Pdi{std::move(*entries), *block, *word};
}

// The pointer leads into entries, so it dies with the Pdi or when that vector reallocates. Returns
// null when no name matches.
const PdiEntry* Pdi::find(std::string_view name) const {
  for (const PdiEntry& e : entries)
    if (num::eq_ignore_ascii_case(e.name, name)) return &e;
  return nullptr;
}

Result<Bytes> Pdi::entry_bytes(const PdiEntry& entry) const {
  return bytes::slice_at(data, entry.offset, entry.size);
}

}  // namespace kelv_data::pdi
