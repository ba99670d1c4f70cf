/*
 * Recognises white space by matching its UTF-8 bytes directly, without decoding code points.
 * space_at looks forward from an offset and space_before looks back from an end; both return the
 * matched length, and their 0 ends the trimming loops. words passes space_at to the shared
 * splitter, so splitting and trimming agree on what a space is. valid_utf8 stands apart and checks
 * one sequence at a time.
 */
#include "kelv-tune/white.hpp"

#include <cstdint>

#include "kelv-data/text.hpp"

namespace kelv_tune::white {
namespace {

// The cast matters where char is signed: 0xc2 would be negative there and match none of the
// ranges.
uint8_t byte(std::string_view s, size_t i) {
  return static_cast<uint8_t>(s[i]);
}

bool ascii_space(uint8_t b) {
  return (b >= 0x09 && b <= 0x0d) || b == 0x20;
}

// Two-byte forms: U+0085, U+00A0.
bool space2(uint8_t a, uint8_t b) {
  return a == 0xc2 && (b == 0x85 || b == 0xa0);
}

// Three-byte forms: U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool space3(uint8_t a, uint8_t b, uint8_t c) {
  if (a == 0xe1) return b == 0x9a && c == 0x80;
  if (a == 0xe2 && b == 0x80)
    return (c >= 0x80 && c <= 0x8a) || c == 0xa8 || c == 0xa9 || c == 0xaf;
  if (a == 0xe2 && b == 0x81) return c == 0x9f;
  if (a == 0xe3) return b == 0x80 && c == 0x80;
  return false;
}

}  // namespace

size_t space_at(std::string_view s, size_t i) {
  size_t n = s.size();
  if (i >= n) return 0;
  if (ascii_space(byte(s, i))) return 1;
  if (i + 1 < n && space2(byte(s, i), byte(s, i + 1))) return 2;
  if (i + 2 < n && space3(byte(s, i), byte(s, i + 1), byte(s, i + 2))) return 3;
  return 0;
}

size_t space_before(std::string_view s, size_t end) {
  if (end == 0 || end > s.size()) return 0;
  if (ascii_space(byte(s, end - 1))) return 1;
  if (end >= 2 && space2(byte(s, end - 2), byte(s, end - 1))) return 2;
  if (end >= 3 && space3(byte(s, end - 3), byte(s, end - 2), byte(s, end - 1))) return 3;
  return 0;
}

std::string_view trim_start(std::string_view s) {
  // Moves by whole characters: for U+00A0, a space and "x", i goes 0, 2, 3. On a blank text i ends
  // at s.size(), where substr still gives an empty view.
  size_t i = 0;
  while (size_t k = space_at(s, i)) i += k;
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  size_t end = s.size();
  while (size_t k = space_before(s, end)) end -= k;
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) {
  return trim_end(trim_start(s));
}

size_t find_space(std::string_view s) {
  // Stepping by bytes cannot match inside a valid character, since continuation bytes are neither
  // ASCII spaces nor 0xc2, 0xe1, 0xe2 or 0xe3.
  for (size_t i = 0; i < s.size(); ++i)
    if (space_at(s, i)) return i;
  return std::string_view::npos;
}

std::vector<std::string_view> words(std::string_view s) {
  return kelv_data::text::words(s, space_at);
}

bool valid_utf8(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    uint8_t a = byte(s, i);
    if (a < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint8_t lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (a >= 0xc2 && a <= 0xdf) {
      len = 2;
    } else if (a >= 0xe0 && a <= 0xef) {
      len = 3;
      if (a == 0xe0) lo = 0xa0;  // overlong
      if (a == 0xed) hi = 0x9f;  // surrogates
    } else if (a >= 0xf0 && a <= 0xf4) {
      len = 4;
      if (a == 0xf0) lo = 0x90;  // overlong
      if (a == 0xf4) hi = 0x8f;  // above U+10FFFF
    } else {
      return false;
    }
    // i < n keeps the subtraction from wrapping, and passing this test puts the reads up to i +
    // len - 1 in bounds.
    if (n - i < len) return false;
    uint8_t b = byte(s, i + 1);
    if (b < lo || b > hi) return false;
    for (size_t k = 2; k < len; ++k) {
      uint8_t c = byte(s, i + k);
      if (c < 0x80 || c > 0xbf) return false;
    }
    i += len;
  }
  return true;
}

std::string_view last_component(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace kelv_tune::white
