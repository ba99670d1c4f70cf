#pragma once
// Text helpers of the league files: the program keeps names as UTF-8, the
// league and profile files hold Latin-1 (one byte per character).

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvrun::league::text {

// The first n characters (code points) of UTF-8 text.
inline std::string first_chars(std::string_view s, size_t n) {
  size_t i = 0, count = 0;
  for (; i < s.size(); ++i) {
    if ((uint8_t(s[i]) & 0xC0) == 0x80) continue;  // a continuation byte
    if (count == n) break;
    ++count;
  }
  return std::string(s.substr(0, i));
}

// Whether a code point is white space: ASCII space and controls 0x09-0x0D,
// NEL, no-break space and the Unicode space separators.
inline bool is_space(uint32_t cp) {
  return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Decodes the code point at s[i] and advances i past it; a byte that starts
// no valid sequence gives U+FFFD and advances by one.
uint32_t next_code_point(std::string_view s, size_t& i);

// UTF-8 text trimmed of white space at both ends.
std::string trim(std::string_view s);

// UTF-8 text as Latin-1 bytes for a league file: every control character
// (C0, DEL, C1) becomes a space, so no value can start a line or a key, and
// a character Latin-1 cannot hold becomes '?'.
std::string to_latin1_line(std::string_view s);

}  // namespace kelvrun::league::text
