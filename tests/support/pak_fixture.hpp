#pragma once
// Builds movie archive heads (the "QOBA" directory) for tests.

#include <cstdint>
#include <vector>

namespace kelv_test {

struct PakFixtureEntry {
  uint32_t word0 = 0;
  uint32_t start = 0;
  uint32_t flags = 0;
};

// "QOBA", the count (entries.size() unless count is given), a zero word, then
// the entries, 12 bytes each.
inline std::vector<uint8_t> pak_head(const std::vector<PakFixtureEntry>& entries,
                                     int64_t count = -1) {
  std::vector<uint8_t> out{'Q', 'O', 'B', 'A'};
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  u32(count < 0 ? static_cast<uint32_t>(entries.size()) : static_cast<uint32_t>(count));
  u32(0);
  for (const auto& e : entries) {
    u32(e.word0);
    u32(e.start);
    u32(e.flags);
  }
  return out;
}

}  // namespace kelv_test
