#pragma once
// Builds TBL containers and packed bodies for tests.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelv_test {

inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// "TBL", the flags byte, then the body.
inline std::vector<uint8_t> tbl_container(uint8_t flags, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out = {'T', 'B', 'L', flags};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A packed body: the method word (size, method, delta flag) and the payload.
inline std::vector<uint8_t> packed_body(uint32_t method, uint32_t size, bool delta,
                                        const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> out;
  put_u32(out, (size & 0x7FFFFFF) | (method << 27) | (delta ? 0x80000000u : 0));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A Huffman payload: tree word, entries of the given width, then the bit stream.
inline std::vector<uint8_t> huffman_payload(uint32_t base, uint32_t width,
                                            const std::vector<uint32_t>& entries,
                                            const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> out;
  const uint32_t stream_off = 4 + uint32_t(entries.size()) * width;
  put_u32(out, stream_off | (base << 22) | ((width - 1) << 30));
  for (uint32_t e : entries)
    for (uint32_t k = 0; k < width; ++k) out.push_back(uint8_t(e >> (8 * k)));
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

inline std::vector<uint8_t> text_bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

}  // namespace kelv_test
