/*
 * Checks how a text sheet is split into lines of a key and its values, and how those are looked up
 * and converted to numbers. Parsing drops comments and blank lines and converts Latin-1 to UTF-8;
 * get finds a line by key, and f32 and i64 convert a value by its index on demand.
 */
#include "kelv-data/sheet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

using namespace kelv_data;

namespace {
Sheet parse(std::string_view text) {
  return Sheet::parse(Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}
}  // namespace

// Two slashes start a comment even inside a word, so data//tex.tga leaves the value data. A key
// without values still makes a line.
TEST(Sheet, CommentsAndBlankLines) {
  Sheet s =
      parse("PhyWeight  1200 // mass\n// PhyWeight 5\n   \t\n  // only\nTex data//tex.tga\nLone\n");
  ASSERT_EQ(s.lines.size(), 3u);
  EXPECT_EQ(s.lines[0].key, "PhyWeight");
  EXPECT_EQ(s.lines[0].values, (std::vector<std::string>{"1200"}));
  EXPECT_EQ(s.lines[1].values, (std::vector<std::string>{"data"}));
  EXPECT_EQ(s.lines[2].key, "Lone");
  EXPECT_TRUE(s.lines[2].values.empty());
}

// The last line counts without a line feed. A carriage return is an ordinary blank, which is why
// it does not stick to the value before a line feed.
TEST(Sheet, LineEndings) {
  Sheet crlf = parse("A 1\r\nB 2\r\nC 3");
  ASSERT_EQ(crlf.lines.size(), 3u);
  EXPECT_EQ(crlf.lines[2].key, "C");
  EXPECT_EQ(crlf.lines[0].values, (std::vector<std::string>{"1"}));
  // Carriage returns alone do not end lines.
  Sheet cr = parse("A 1\rB 2\rC 3\r");
  ASSERT_EQ(cr.lines.size(), 1u);
  EXPECT_EQ(cr.lines[0].key, "A");
  EXPECT_EQ(cr.lines[0].values, (std::vector<std::string>{"1", "B", "2", "C", "3"}));
  EXPECT_TRUE(parse("").lines.empty());
}

// The separators include the Latin-1 blanks 0x85 and 0xA0, so splitting must happen on the raw
// bytes as unsigned values.
TEST(Sheet, BlankSetSeparatesTokens) {
  for (char sep : {'\x0b', '\x1f', '\x85', '\xa0', '\x1c', '\t', '\f'}) {
    std::string text = std::string("Key a") + sep + "b";
    Sheet s = parse(text);
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0].values, (std::vector<std::string>{"a", "b"})) << int(uint8_t(sep));
  }
  // Quotes are ordinary characters; no other character separates.
  Sheet q = parse("Name \"Big Car\" a;b#c");
  EXPECT_EQ(q.lines[0].values, (std::vector<std::string>{"\"Big", "Car\"", "a;b#c"}));
}

TEST(Sheet, GetIgnoresAsciiCaseAndTakesFirst) {
  Sheet s = parse("Laps 3\nlaps 5\nCaf\xe9 1\n");
  for (const char* key : {"laps", "LAPS", "Laps"}) {
    ASSERT_NE(s.get(key), nullptr) << key;
    EXPECT_EQ(s.get(key)->i64(0), 3) << key;
  }
  EXPECT_EQ(s.get("Lap"), nullptr);
  EXPECT_NE(s.get("Caf\xc3\xa9"), nullptr);  // the Latin-1 byte 0xE9
  EXPECT_EQ(s.get("CAF\xc3\x89"), nullptr);  // 0xC9 does not match 0xE9
}

// A token has to convert as a whole: 1,5 does not give 1, and 1.0 is not an integer. Overflow, as
// in 9223372036854775808, and an index past the last value both give no value, whereas nan is a
// valid float.
TEST(Sheet, NumberConversions) {
  Sheet s = parse("V -0.5 1e3 +7 nan 1,5 0x1p3 +42 -9223372036854775808 9223372036854775808 1.0");
  const SheetLine& l = *s.get("v");
  EXPECT_EQ(l.f32(0), -0.5f);
  EXPECT_EQ(l.f32(1), 1000.0f);
  EXPECT_EQ(l.f32(2), 7.0f);
  EXPECT_TRUE(std::isnan(*l.f32(3)));
  EXPECT_EQ(l.f32(4), std::nullopt);
  EXPECT_EQ(l.f32(5), std::nullopt);
  EXPECT_EQ(l.i64(6), 42);
  EXPECT_EQ(l.i64(7), INT64_MIN);
  EXPECT_EQ(l.i64(8), std::nullopt);
  EXPECT_EQ(l.i64(9), std::nullopt);
  EXPECT_EQ(l.f32(l.values.size()), std::nullopt);
  EXPECT_EQ(l.i64(l.values.size()), std::nullopt);
}
