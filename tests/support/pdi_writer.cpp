/*
 * Collects named byte blocks in the order added and serialises them as a pack, with table and data
 * positions computed before anything is written.
 */
#include "support/pdi_writer.hpp"

#include "support/byte_writer.hpp"

namespace kelv_test {

PdiWriter& PdiWriter::add(std::string name, std::span<const uint8_t> bytes,
                          std::array<uint16_t, 3> head) {
  entries_.push_back(Entry{std::move(name), {bytes.begin(), bytes.end()}, head});
  return *this;
}

std::vector<uint8_t> PdiWriter::bytes() const {
  const size_t table = HEADER_SIZE;
  const size_t data = table + ENTRY_SIZE * entries_.size();
  size_t data_len = 0;
  for (const Entry& e : entries_) data_len += e.bytes.size();

  ByteWriter w;
  w.text("PDI1").u32(header_word_).u32(uint32_t(entries_.size())).u32(0);
  w.u32(uint32_t(table)).u32(uint32_t(data)).u32(uint32_t(data_len));
  // Entry offsets count from the start of the data block, not of the pack: blocks of 5 and 3 bytes
  // get 0 and 5.
  size_t offset = 0;
  for (const Entry& e : entries_) {
    w.u16(e.head[0]).u16(e.head[1]).u16(e.head[2]).zeros(6);
    w.u32(uint32_t(offset)).u32(uint32_t(e.bytes.size())).fixed(e.name, 32);
    offset += e.bytes.size();
  }
  for (const Entry& e : entries_) w.bytes(e.bytes);
  return std::move(w).data();
}

}  // namespace kelv_test
