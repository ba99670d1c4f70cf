/*
 * Walks UTF-8 one code point at a time. trim and to_latin1_line both rely on next_code_point
 * moving at least one byte on, so their loops end on malformed text too.
 */
#include "kelvrun/league/text.hpp"

namespace kelvrun::league::text {

uint32_t next_code_point(std::string_view s, size_t& i) {
  const auto c = uint8_t(s[i]);
  size_t n = 0;
  uint32_t cp = c, min = 0;
  if (c >= 0xC0 && c < 0xE0)
    n = 1, cp = c & 0x1F, min = 0x80;
  else if (c >= 0xE0 && c < 0xF0)
    n = 2, cp = c & 0x0F, min = 0x800;
  else if (c >= 0xF0 && c < 0xF8)
    n = 3, cp = c & 0x07, min = 0x10000;
  else if (c >= 0x80) {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end: "E2 82" needs n = 2 more bytes but has one, so each byte gives
  // its own U+FFFD.
  if (s.size() - i <= n) {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k <= n; ++k) {
    const auto b = uint8_t(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (C0 80 decodes to 0, below min 0x80) and surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += n + 1;
  return cp;
}

std::string trim(std::string_view s) {
  // These starting values mean no visible character yet, so blank text gives an empty string.
  size_t begin = s.size(), end = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    if (!is_space(next_code_point(s, i))) {
      if (begin == s.size()) begin = at;
      end = i;
    }
  }
  return begin < end ? std::string(s.substr(begin, end - begin)) : std::string();
}

std::string to_latin1_line(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const uint32_t cp = next_code_point(s, i);
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
      out += ' ';
    else if (cp <= 0xFF)
      out += char(cp);
    else
      out += '?';
  }
  return out;
}

}  // namespace kelvrun::league::text
