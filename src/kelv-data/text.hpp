#pragma once
// Plain-text helpers of the text readers: ASCII case folding of a whole
// string either way, ASCII trimming, a line cut into words, and a text walked
// line by line with line numbers. They work on bytes: UTF-8 and Latin-1 texts
// pass through unchanged but for the ASCII bytes named here. Views point into the caller's text.

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kelv_data::text {

// s with A-Z folded to a-z; every other byte as it is.
std::string lower(std::string_view s);
// s with a-z folded to A-Z; every other byte as it is.
std::string upper(std::string_view s);

// s safe to print on a terminal, for every text that comes from a file or a
// file name: C0 control bytes (line feed and tab too), DEL, the C1 controls
// (U+0080 to U+009F) and bytes that are not part of valid UTF-8 become
// "\\xNN" (two lower-case hex digits, one per byte); printable ASCII and
// the rest of valid UTF-8 stay. A backslash stays too, so that a printable
// text comes out as it went in and escaping twice changes nothing.
std::string printable(std::string_view s);

// ASCII white space: space, tab, line feed, vertical tab, form feed, carriage
// return (what std::isspace gives in the "C" locale).
constexpr bool is_ascii_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// s without ASCII white space at either end.
std::string_view trim(std::string_view s);

// The byte length of the white-space character starting at s[i], or 0 when
// s[i] starts none.
using SpaceAt = size_t (*)(std::string_view s, size_t i);

// The words of s in order: the non-empty runs between white space. A blank
// text has none. The first form cuts at ASCII white space; the second at the
// characters space_at finds, which may be longer than one byte.
std::vector<std::string_view> words(std::string_view s);
std::vector<std::string_view> words(std::string_view s, SpaceAt space_at);

// One line of a text: its bytes without the line feed that ends it and
// without a carriage return at its end, and its number counting from 1.
struct Line {
  size_t number = 0;
  std::string_view text;
};

// The lines of a text, for a range-for:
//
//   for (const text::Line& line : text::lines(file)) ...
//
// A line feed ends a line; a carriage return ending a line is dropped, so LF
// and CRLF texts read alike (the last line too, with or without a line feed).
// A final line feed starts no further line: "a\n" and "a" are one line "a",
// "a\n\n" is "a" and "", and an empty text has no lines.
class Lines {
 public:
  class iterator {
   public:
    using value_type = Line;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    const Line& operator*() const { return line_; }
    const Line* operator->() const { return &line_; }
    iterator& operator++() {
      next();
      return *this;
    }
    void operator++(int) { next(); }
    bool operator==(std::default_sentinel_t) const { return done_; }

   private:
    friend class Lines;
    explicit iterator(std::string_view text) : rest_(text) { next(); }
    void next();

    std::string_view rest_;
    Line line_;
    bool done_ = false;
  };

  explicit Lines(std::string_view text) : text_(text) {}
  iterator begin() const { return iterator(text_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::string_view text_;
};

inline Lines lines(std::string_view text) {
  return Lines(text);
}

}  // namespace kelv_data::text
