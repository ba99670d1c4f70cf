#pragma once
// Builds raw demo files for tests, field by field, so the reader is checked
// against bytes laid out independently of the writer.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelv_test {

class QdeFixture {
 public:
  // A 4012-byte header of version 2.5 with every field zero.
  QdeFixture() : bytes_(4012, 0) { f32(0, 2.5f); }

  QdeFixture& f32(size_t off, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(off, u);
  }
  QdeFixture& u32(size_t off, uint32_t v) {
    grow(off + 4);
    for (int i = 0; i < 4; ++i) bytes_[off + i] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
  }
  QdeFixture& u16(size_t off, uint16_t v) {
    grow(off + 2);
    bytes_[off] = static_cast<uint8_t>(v);
    bytes_[off + 1] = static_cast<uint8_t>(v >> 8);
    return *this;
  }
  QdeFixture& u8(size_t off, uint8_t v) {
    grow(off + 1);
    bytes_[off] = v;
    return *this;
  }
  // Raw bytes of s at off (no terminator added).
  QdeFixture& text(size_t off, const std::string& s) {
    grow(off + s.size());
    std::memcpy(bytes_.data() + off, s.data(), s.size());
    return *this;
  }
  QdeFixture& car_count(uint32_t n) { return u32(28, n); }
  // Field offset inside slot i.
  static size_t slot(size_t i, size_t field) { return 36 + 65 * i + field; }
  // Appends one record: mask, time, then the car records as given.
  QdeFixture& record(uint32_t mask, uint32_t time_ms,
                     const std::vector<std::vector<uint8_t>>& cars) {
    size_t off = bytes_.size();
    u32(off, mask);
    u32(off + 4, time_ms);
    for (const auto& c : cars) bytes_.insert(bytes_.end(), c.begin(), c.end());
    return *this;
  }
  QdeFixture& resize(size_t n) {
    bytes_.resize(n, 0);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void grow(size_t n) {
    if (bytes_.size() < n) bytes_.resize(n, 0);
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace kelv_test
