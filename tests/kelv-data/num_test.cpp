/*
 * Pins the number helpers: floats to text, floats to integers, strict parsing of text, and ASCII
 * case folding. The parsers accept a text only as a whole and answer nullopt otherwise, while
 * sat_cast has a result for every input.
 */
#include "kelv-data/num.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelv_data::num;

TEST(Num, FloatTextIsShortestWithoutExponent) {
  struct Case {
    double v;
    const char* text;
  };
  const Case cases[] = {
      {5.0, "5"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e20, "100000000000000000000"},
      {0.0001, "0.0001"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(fmt_f64(c.v), c.text) << c.v;
  // The digits must be the shortest for a float. Widened to double first, 0.1f would print as
  // 0.10000000149011612.
  EXPECT_EQ(fmt_f32(0.1f), "0.1");
  EXPECT_EQ(fmt_f32(16777216.0f), "16777216");
  EXPECT_EQ(fmt_f32(1e-7f), "0.0000001");
}

TEST(Num, SaturatingConversions) {
  // Fractions are cut toward zero, NaN gives 0 and values out of range stop at the nearest limit.
  // The limits have to be tested before the cast, as C++ leaves an out-of-range conversion
  // undefined.
  EXPECT_EQ(sat_cast<int32_t>(2.9f), 2);
  EXPECT_EQ(sat_cast<int32_t>(-2.9f), -2);
  EXPECT_EQ(sat_cast<int32_t>(std::nanf("")), 0);
  EXPECT_EQ(sat_cast<int32_t>(1e20f), INT32_MAX);
  EXPECT_EQ(sat_cast<int32_t>(-1e20f), INT32_MIN);
  EXPECT_EQ(sat_cast<uint32_t>(-5.0f), 0u);
  EXPECT_EQ(sat_cast<uint32_t>(4294967296.0), UINT32_MAX);
  EXPECT_EQ(sat_cast<uint32_t>(4294967295.0), UINT32_MAX);
  EXPECT_EQ(sat_cast<int64_t>(9.3e18f), INT64_MAX);
  EXPECT_EQ(sat_cast<uint8_t>(300.0f), 255);
  EXPECT_EQ(sat_cast<int32_t>(std::numeric_limits<float>::infinity()), INT32_MAX);
}

TEST(Num, StrictIntegers) {
  EXPECT_EQ(parse_i64("+42"), 42);
  EXPECT_EQ(parse_i64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(parse_i64("9223372036854775808"), std::nullopt);
  for (const char* bad : {"", "+", "-", "1.0", "0x10", "12a", " 1", "1 ", "++1"})
    EXPECT_EQ(parse_i64(bad), std::nullopt) << bad;
  // The second argument turns off the leading plus sign, which is accepted by default.
  EXPECT_EQ(parse_i64("+1", false), std::nullopt);
  EXPECT_EQ(parse_u32("4294967295"), UINT32_MAX);
  EXPECT_EQ(parse_u32("4294967296"), std::nullopt);
  EXPECT_EQ(parse_u32("-1"), std::nullopt);
  EXPECT_EQ(parse_i32("-2147483648"), INT32_MIN);
}

TEST(Num, StrictFloats) {
  EXPECT_EQ(parse_f32("-0.5"), -0.5f);
  EXPECT_EQ(parse_f32("1e3"), 1000.0f);
  EXPECT_EQ(parse_f32("+7"), 7.0f);
  EXPECT_EQ(parse_f32(".5"), 0.5f);
  EXPECT_EQ(parse_f32("5."), 5.0f);
  EXPECT_EQ(parse_f32("0.1"), 0.1f);
  // NaN is not equal to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(*parse_f32("nan")));
  EXPECT_TRUE(std::isnan(*parse_f32("-NaN")));
  EXPECT_EQ(parse_f32("-Infinity"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32("INF"), std::numeric_limits<float>::infinity());
  // Too large becomes infinity and too small becomes zero; neither is a parse failure.
  EXPECT_EQ(parse_f32("1e50"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(parse_f32("-1e-50"), -0.0f);
  for (const char* bad :
       {"", ".", "1,5", "0x1p3", "1.5x", "e5", "1e", "1e+", "+-1", "nan(1)", "infin"})
    EXPECT_EQ(parse_f32(bad), std::nullopt) << bad;
}

TEST(Num, AsciiCaseFolding) {
  EXPECT_TRUE(eq_ignore_ascii_case("Laps", "lAPS"));
  EXPECT_FALSE(eq_ignore_ascii_case("Lap", "Laps"));
  // The UTF-8 bytes of e acute in both cases: 0xa9 and 0x89 differ only in bit 0x20, so folding
  // that ignored the A to Z range would call them equal.
  EXPECT_FALSE(eq_ignore_ascii_case("\xc3\xa9", "\xc3\x89"));
}
