#pragma once
// Builds PDI1 packs: a 28-byte header, the entry table right after it, then
// the data block holding every entry's bytes in order.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelv_test {

class PdiWriter {
 public:
  PdiWriter& header_word(uint32_t v) {
    header_word_ = v;
    return *this;
  }
  // An entry whose bytes are appended to the data block. name is written as
  // its bytes (Latin-1), cut at 32.
  PdiWriter& add(std::string name, std::span<const uint8_t> bytes,
                 std::array<uint16_t, 3> head = {0, 0, 0});
  std::vector<uint8_t> bytes() const;

  // Offsets inside the pack that bytes() produces, for fixtures that patch it.
  static constexpr size_t HEADER_SIZE = 28;
  static constexpr size_t ENTRY_SIZE = 52;

 private:
  struct Entry {
    std::string name;
    std::vector<uint8_t> bytes;
    std::array<uint16_t, 3> head;
  };
  uint32_t header_word_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace kelv_test
