#pragma once
// A little-endian byte buffer builder for fixtures: tests and the sample game
// generator assemble the classic binary formats with it field by field.

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kelv_test {

class ByteWriter {
 public:
  ByteWriter& u8(uint8_t v) { return raw(&v, 1); }
  ByteWriter& u16(uint16_t v) { return raw(&v, 2); }
  ByteWriter& u32(uint32_t v) { return raw(&v, 4); }
  ByteWriter& i32(int32_t v) { return raw(&v, 4); }
  ByteWriter& u64(uint64_t v) { return raw(&v, 8); }
  ByteWriter& f32(float v) { return raw(&v, 4); }
  ByteWriter& vec3(float x, float y, float z) { return f32(x).f32(y).f32(z); }

  // The bytes of text as they are (Latin-1 fixtures spell high bytes as "\xe9").
  ByteWriter& text(std::string_view s) { return raw(s.data(), s.size()); }
  // text then a NUL.
  ByteWriter& cstr(std::string_view s) { return text(s).u8(0); }
  // text cut or NUL-padded to exactly width bytes.
  ByteWriter& fixed(std::string_view s, size_t width) {
    size_t n = s.size() < width ? s.size() : width;
    text(s.substr(0, n));
    return zeros(width - n);
  }
  ByteWriter& zeros(size_t n) {
    buf_.insert(buf_.end(), n, uint8_t{0});
    return *this;
  }
  ByteWriter& bytes(std::span<const uint8_t> b) { return raw(b.data(), b.size()); }

  // Overwrites 4 bytes at off (for counts and offsets known only later).
  ByteWriter& put_u32(size_t off, uint32_t v) {
    std::memcpy(buf_.data() + off, &v, 4);
    return *this;
  }

  size_t size() const { return buf_.size(); }
  const std::vector<uint8_t>& data() const& { return buf_; }
  std::vector<uint8_t> data() && { return std::move(buf_); }

 private:
  ByteWriter& raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);  // the host is little-endian
    return *this;
  }
  std::vector<uint8_t> buf_;
};

}  // namespace kelv_test
