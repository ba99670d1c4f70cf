/*
 * Folds, trims, cuts and escapes text byte by byte, and walks it line by line. Functions that
 * change bytes return new strings, while trim, words and the line iterator return views, so the
 * caller's text must outlive them. printable copies what passes the UTF-8 check and escapes the
 * rest.
 */
#include "kelv-data/text.hpp"

#include <algorithm>
#include <cstdint>

#include "kelv-data/num.hpp"

namespace kelv_data::text {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = num::ascii_lower(c);
  return out;
}

namespace {

// The length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8_len(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = b(i);
  // C0 and C1 could only start overlong two-byte forms, so they get 0, as do stray continuation
  // bytes and F5 upward.
  size_t len = b0 >= 0xC2 && b0 <= 0xDF   ? 2
               : (b0 & 0xF0) == 0xE0      ? 3
               : b0 >= 0xF0 && b0 <= 0xF4 ? 4
                                          : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  // Overlong three- and four-byte forms, surrogates and code points past U+10FFFF.
  const uint8_t b1 = b(i + 1);
  if (b0 == 0xE0 && b1 < 0xA0) return 0;
  if (b0 == 0xED && b1 >= 0xA0) return 0;
  if (b0 == 0xF0 && b1 < 0x90) return 0;
  if (b0 == 0xF4 && b1 >= 0x90) return 0;
  return len;
}

// The C1 controls U+0080..U+009F (C2 80..C2 9F): a terminal may take U+009B
// as the start of a control sequence, as it takes ESC [.
bool c1_control(std::string_view s, size_t i, size_t len) {
  return len == 2 && static_cast<uint8_t>(s[i]) == 0xC2 && static_cast<uint8_t>(s[i + 1]) < 0xA0;
}

void escape(std::string& out, uint8_t c) {
  constexpr char HEX[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(HEX[c >> 4]);
  out.push_back(HEX[c & 15]);
}

}  // namespace

std::string printable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(char(c));
      ++i;
      continue;
    }
    const size_t len = c >= 0x80 ? utf8_len(s, i) : 0;
    if (len > 0 && !c1_control(s, i, len)) {
      out.append(s.substr(i, len));
      i += len;
      continue;
    }
    // An invalid byte is escaped alone and the scan resumes right after it, so E2 82 41 gives
    // \xe2\x82A. A C1 control has length 2 and both its bytes are escaped.
    for (size_t k = 0; k < std::max<size_t>(len, 1); ++k)
      escape(out, static_cast<uint8_t>(s[i + k]));
    i += std::max<size_t>(len, 1);
  }
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = num::ascii_upper(c);
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
  return s;
}

namespace {

size_t ascii_space_at(std::string_view s, size_t i) {
  return is_ascii_space(s[i]) ? 1 : 0;
}

}  // namespace

std::vector<std::string_view> words(std::string_view s) {
  return words(s, ascii_space_at);
}

// space_at is asked at every byte offset, inside multi-byte characters too, so it must return 0
// for a position that starts no space.
std::vector<std::string_view> words(std::string_view s, SpaceAt space_at) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    if (const size_t n = space_at(s, i)) {
      i += n;
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && space_at(s, j) == 0) ++j;
    out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

void Lines::iterator::next() {
  if (rest_.empty()) {
    done_ = true;
    return;
  }
  const size_t lf = rest_.find('\n');
  std::string_view line = rest_.substr(0, lf);
  rest_ = lf == std::string_view::npos ? std::string_view() : rest_.substr(lf + 1);
  // Drops one carriage return at most: "a\r\r\n" gives "a\r".
  if (line.ends_with('\r')) line.remove_suffix(1);
  line_ = {line_.number + 1, line};
}

}  // namespace kelv_data::text
