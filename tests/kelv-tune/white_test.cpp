#include "kelv-tune/white.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelv_tune::white;

// Words are cut at every White_Space character in its UTF-8 form, and at
// nothing else: not at look-alikes, not inside an invalid sequence.
TEST(White, WordsSplitAtUnicodeWhiteSpace) {
  struct Case {
    std::string_view text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"Body  car01\t x=1 ", {"Body", "car01", "x=1"}},
      {"a\xC2\xA0"
       "b\xC2\x85"
       "c",
       {"a", "b", "c"}},  // U+00A0, U+0085
      {"a\xE3\x80\x80"
       "b\xE2\x80\xA8"
       "c\xE2\x80\x8A"
       "d",
       {"a", "b", "c", "d"}},  // U+3000, U+2028, U+200A
      {"a\xE2\x80\x8B"
       "b",
       {"a\xE2\x80\x8B"
        "b"}},  // U+200B is not white space
      {"\xC2\xA0\xE3\x80\x80", {}},
      {"\xC2 x", {"\xC2", "x"}},  // a lone lead byte is a word byte
      {"\xE3\x80 x", {"\xE3\x80", "x"}},
  };
  for (const Case& c : cases) {
    const auto got = words(c.text);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.words)
        << testing::PrintToString(c.text);
  }
}
