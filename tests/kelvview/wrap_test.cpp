#include "kelvview/ui/wrap.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using kelvview::ui::wrap_words;

namespace {

using Lines = std::vector<std::string>;
constexpr size_t ANY = std::numeric_limits<size_t>::max();

// Ten units a byte: a width of 50 holds five bytes.
float ten_per_byte(std::string_view s) {
  return 10.0f * float(s.size());
}

}  // namespace

TEST(Wrap, BreaksGreedilyAtSingleSpaces) {
  struct Case {
    std::string_view text;
    size_t max_lines;
    Lines lines;
  };
  const Case cases[] = {
      {"", ANY, {""}},
      {"abc", ANY, {"abc"}},
      {"ab cd", ANY, {"ab cd"}},  // exactly the width fits
      {"ab cde", ANY, {"ab", "cde"}},
      {"enormousword", ANY, {"enormousword"}},  // too wide, unbroken
      {"a enormousword b c", ANY, {"a", "enormousword", "b c"}},
      {"abcdef g", ANY, {"abcdef", "g"}},
      {"ab  cd", ANY, {"ab ", "cd"}},  // the empty word between two spaces stays
      {"ab ", ANY, {"ab "}},           // a trailing space stays
      {" ab", ANY, {"ab"}},            // an empty word opening a line leaves nothing
      {"abcde  f", ANY, {"abcde", "f"}},
      {"aa bb cc dd ee", 2, {"aa bb", "cc dd ee"}},  // the last line takes the rest
      {"aa bb cc", 2, {"aa bb", "cc"}},
      {"aa bb cc dd", 1, {"aa bb cc dd"}},
      {"aa bb cc dd", 0, {"aa bb cc dd"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrap_words(c.text, 50, ten_per_byte, c.max_lines), c.lines)
        << testing::PrintToString(c.text) << " in " << c.max_lines;
}

// The measure sees each grown line whole, spaces included, and decides alone:
// here spaces are free, so a line of six letters and any spaces fits in 60.
TEST(Wrap, AsksTheMeasureForTheGrownLine) {
  std::vector<std::string> asked;
  const auto letters = [&](std::string_view s) {
    asked.emplace_back(s);
    float w = 0;
    for (char c : s) w += c == ' ' ? 0.0f : 10.0f;
    return w;
  };
  EXPECT_EQ(wrap_words("ab   cd ef g", 60, letters), (Lines{"ab   cd ef", "g"}));
  EXPECT_EQ(asked, (Lines{"ab ", "ab  ", "ab   cd", "ab   cd ef", "ab   cd ef g"}));
}
