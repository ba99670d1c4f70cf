#pragma once
// In-place UTF-8 decoding: each call yields the next Unicode scalar value.
// A malformed or truncated sequence yields U+FFFD and skips one byte;
// surrogates and overlong forms count as malformed.

#include <cstdint>
#include <string_view>

namespace kelvview::ui {

class Utf8 {
 public:
  explicit Utf8(std::string_view s) : s_(s) {}
  bool done() const { return i_ >= s_.size(); }

  char32_t next() {
    auto b = [&](size_t k) { return uint8_t(s_[i_ + k]); };
    uint8_t c = b(0);
    if (c < 0x80) return ++i_, c;
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || c > 0xF4 || i_ + n > s_.size()) return ++i_, 0xFFFD;
    char32_t v = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      if ((b(k) & 0xC0) != 0x80) return ++i_, 0xFFFD;
      v = (v << 6) | (b(k) & 0x3F);
    }
    static constexpr char32_t MIN[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < MIN[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return ++i_, 0xFFFD;
    i_ += n;
    return v;
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

// The UTF-8 form of one scalar value, written into buf.
inline std::string_view encode_utf8(char32_t c, char (&buf)[4]) {
  if (c < 0x80) {
    buf[0] = char(c);
    return {buf, 1};
  }
  if (c < 0x800) {
    buf[0] = char(0xC0 | (c >> 6)), buf[1] = char(0x80 | (c & 0x3F));
    return {buf, 2};
  }
  if (c < 0x10000) {
    buf[0] = char(0xE0 | (c >> 12)), buf[1] = char(0x80 | ((c >> 6) & 0x3F));
    buf[2] = char(0x80 | (c & 0x3F));
    return {buf, 3};
  }
  buf[0] = char(0xF0 | (c >> 18)), buf[1] = char(0x80 | ((c >> 12) & 0x3F));
  buf[2] = char(0x80 | ((c >> 6) & 0x3F)), buf[3] = char(0x80 | (c & 0x3F));
  return {buf, 4};
}

}  // namespace kelvview::ui
