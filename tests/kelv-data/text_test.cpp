#include "kelv-data/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace kelv_data::text;

namespace {

using Numbered = std::vector<std::pair<size_t, std::string>>;

Numbered walk(std::string_view text) {
  Numbered out;
  for (const Line& line : lines(text)) out.emplace_back(line.number, std::string(line.text));
  return out;
}

std::vector<std::string> strings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

// A two-byte white space, as UTF-8 no-break space is.
size_t space_or_pair(std::string_view s, size_t i) {
  if (s[i] == ' ') return 1;
  return s.substr(i).starts_with("\xC2\xA0") ? 2 : 0;
}

}  // namespace

TEST(Text, LowerFoldsOnlyAsciiCapitals) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"Track01.TGA", "track01.tga"},
      {"@[`{", "@[`{"},                            // the bytes either side of A-Z and a-z
      {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},  // UTF-8 capitals stay
      {"\xC9", "\xC9"},                            // a Latin-1 capital stays
      {std::string_view("A\0B", 3), std::string_view("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(lower(c.in), c.out) << c.in;
}

TEST(Text, UpperFoldsOnlyAsciiSmallLetters) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"Lap record!", "LAP RECORD!"},
      {"@[`{", "@[`{"},                            // the bytes either side of A-Z and a-z
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"},  // UTF-8 small letters stay
      {"\xE9", "\xE9"},                            // a Latin-1 small letter stays
      {std::string_view("a\0b", 3), std::string_view("A\0B", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(upper(c.in), c.out) << c.in;
}

TEST(Text, TrimDropsAsciiWhiteSpaceAtBothEnds) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  a b\t", "a b"},  // white space inside stays
      {"\ra\r\n", "a"},
      {"\xC2\xA0"
       "a\xC2\xA0",
       "\xC2\xA0"
       "a\xC2\xA0"},  // no-break space is not ASCII
      {"\x1F"
       "a\x1C",
       "\x1F"
       "a\x1C"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Text, LinesAreNumberedWithoutTheirEndings) {
  struct Case {
    std::string_view text;
    Numbered lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {{1, "a"}}},
      {"a\n", {{1, "a"}}},
      {"a\nb", {{1, "a"}, {2, "b"}}},
      {"a\r\nb\r\n", {{1, "a"}, {2, "b"}}},
      {"a\r\nb\r", {{1, "a"}, {2, "b"}}},  // the last line's CR goes too
      {"a\n\n", {{1, "a"}, {2, ""}}},
      {"\n", {{1, ""}}},
      {"\r\n\r\nx", {{1, ""}, {2, ""}, {3, "x"}}},
      {"a\r\r\nb", {{1, "a\r"}, {2, "b"}}},  // only one CR is the ending
      {"a\rb\n", {{1, "a\rb"}}},             // a CR inside a line stays
      {" a \t\n", {{1, " a \t"}}},           // no trimming
  };
  for (const Case& c : cases) EXPECT_EQ(walk(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(Text, LinesLeaveTheLoopEarly) {
  size_t seen = 0;
  for (const Line& line : lines("one\ntwo\nthree\n")) {
    ++seen;
    if (line.text == "two") break;
  }
  EXPECT_EQ(seen, 2u);
}

TEST(Text, WordsSplitAtRunsOfWhiteSpace) {
  struct Case {
    std::string_view text;
    std::vector<std::string> ascii, two_byte;
  };
  const Case cases[] = {
      {"", {}, {}},
      {" \t\r\n\v\f", {}, {"\t\r\n\v\f"}},
      {"one", {"one"}, {"one"}},
      {"  one \t two  ", {"one", "two"}, {"one", "\t", "two"}},
      {"a\tb\nc\rd\ve\ff", {"a", "b", "c", "d", "e", "f"}, {"a\tb\nc\rd\ve\ff"}},
      {"x\xC2\xA0y", {"x\xC2\xA0y"}, {"x", "y"}},
      {"x\xC2 y", {"x\xC2", "y"}, {"x\xC2", "y"}},  // half a pair is a word byte
      {"\xC2\xA0\xC2\xA0", {"\xC2\xA0\xC2\xA0"}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strings(words(c.text)), c.ascii) << testing::PrintToString(c.text);
    EXPECT_EQ(strings(words(c.text, space_or_pair)), c.two_byte) << testing::PrintToString(c.text);
  }
}

TEST(Text, WordsPointIntoTheText) {
  const std::string_view text = " ab  cd";
  const auto w = words(text);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].data(), text.data() + 1);
  EXPECT_EQ(w[1].data(), text.data() + 5);
}

// Texts from files and file names on their way to a terminal: every byte that
// could steer it is spelled out, the printable rest is left as it is.
TEST(TextPrintable, SpellsOutWhatCouldSteerATerminal) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Oval Park.qde", "Oval Park.qde"},
      {"\x1b[2Jclear", "\\x1b[2Jclear"},       // a clear-screen sequence
      {"bell\a", "bell\\x07"},                 // BEL
      {"\xff\xfe name", "\\xff\\xfe name"},    // bytes no UTF-8 text holds
      {"two\nlines\r", "two\\x0alines\\x0d"},  // a name cannot start a line
      {"csi\xc2\x9bJ", "csi\\xc2\\x9bJ"},      // the C1 control sequence introducer
      {"\xc2\xa0\xc3\xa9\xe2\x82\xac",
       "\xc2\xa0\xc3\xa9\xe2\x82\xac"},  // no-break space, e acute, euro
      {"back\\x1b", "back\\x1b"},        // a backslash stays
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(printable(in), want) << in;
    EXPECT_EQ(printable(printable(in)), want) << in;  // escaping twice changes nothing
  }
}
