/*
 * Pins down the bounds-checked readers that work on a byte buffer and an offset, including the
 * exact text of their errors. Scalars, vectors and slices share one message form giving byte
 * count, offset and buffer length, with a separate one for offsets that wrap. Strings and lists
 * have their own stopping rules, tested at and just past the end of the buffer.
 */
#include "kelv-data/bytes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kelv_data;

namespace {
// Byte i holds i + 1, so a value read back reveals the offset it came from.
std::vector<uint8_t> iota_bytes(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i + 1);
  return b;
}
}  // namespace

TEST(Bytes, ScalarsReadLittleEndian) {
  const std::vector<uint8_t> b = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                  0x07, 0x08, 0x00, 0x00, 0x80, 0x3f};
  EXPECT_EQ(*bytes::u8_at(b, 1), 0x02);
  EXPECT_EQ(*bytes::u16_at(b, 0), 0x0201);
  EXPECT_EQ(*bytes::u32_at(b, 0), 0x04030201u);
  EXPECT_EQ(*bytes::u64_at(b, 0), 0x0807060504030201ull);
  // The last four bytes form 0x3f800000, the IEEE 754 encoding of 1.0.
  EXPECT_EQ(*bytes::f32_at(b, 8), 1.0f);
  const std::vector<uint8_t> neg = {0xfe, 0xff, 0xff, 0xff};
  EXPECT_EQ(*bytes::i32_at(neg, 0), -2);
}

struct Failure {
  const char* what;
  size_t len;
  uint64_t off;
  int reader;  // 0 u8, 1 u32, 2 slice(0), 3 vec3, 4 vec4
  const char* message;
};

// Vectors fail at the component that does not fit, not at their start: a vec3 at 10 in 20 bytes
// reads floats at 10 and 14, then fails at 18 (0x12). An end that wraps past 64 bits, such as
// UINT64_MAX - 2 plus 4, must be caught before the length comparison, where it would look like 1.
TEST(Bytes, FailuresNameCountOffsetAndLength) {
  const Failure cases[] = {
      {"u32 one past", 10, 7, 1, "read of 4 bytes at 0x7 past end (0xa)"},
      {"u32 near max", 10, UINT64_MAX - 2, 1, "offset overflow"},
      {"u8 at max", 10, UINT64_MAX, 0, "offset overflow"},
      {"u8 at length", 10, 10, 0, "read of 1 bytes at 0xa past end (0xa)"},
      {"empty slice past", 10, 11, 2, "read of 0 bytes at 0xb past end (0xa)"},
      {"vec3 third float", 20, 10, 3, "read of 4 bytes at 0x12 past end (0x14)"},
      {"vec4 fourth float", 20, 8, 4, "read of 4 bytes at 0x14 past end (0x14)"},
      {"u8 on empty", 0, 0, 0, "read of 1 bytes at 0x0 past end (0x0)"},
  };
  for (const Failure& c : cases) {
    const std::vector<uint8_t> b = iota_bytes(c.len);
    std::string msg;
    switch (c.reader) {
      // clang-format off
      case 0: msg = bytes::u8_at(b, c.off).error(); break;
      case 1: msg = bytes::u32_at(b, c.off).error(); break;
      case 2: msg = bytes::slice_at(b, c.off, 0).error(); break;
      case 3: msg = bytes::vec3_at(b, c.off).error(); break;
      case 4: msg = bytes::vec4_at(b, c.off).error(); break;
        // clang-format on
    }
    EXPECT_EQ(msg, c.message) << c.what;
  }
}

TEST(Bytes, ReadsAtTheVeryEnd) {
  const std::vector<uint8_t> b = iota_bytes(10);
  EXPECT_EQ(*bytes::u32_at(b, 6), 0x0a090807u);
  // An offset equal to the length is valid for zero bytes; one further is an error even then.
  auto empty = bytes::slice_at(b, 10, 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto s = bytes::slice_at(b, 2, 3);
  ASSERT_TRUE(s);
  EXPECT_EQ((std::vector<uint8_t>(s->begin(), s->end())), (std::vector<uint8_t>{3, 4, 5}));
  EXPECT_EQ(bytes::slice_at(b, 1, UINT64_MAX).error(), "offset overflow");
}

TEST(Bytes, FixedStrings) {
  std::vector<uint8_t> sixteen(16, 'A');
  EXPECT_EQ(*bytes::fixed_str_at(sixteen, 0, 16), std::string(16, 'A'));
  // A field cut short by the end of the buffer is not an error.
  EXPECT_EQ(*bytes::fixed_str_at(sixteen, 12, 16), "AAAA");
  EXPECT_EQ(*bytes::fixed_str_at(sixteen, 16, 16), "");
  // Without a maximum length a terminator is required, so the same offset that gave an empty
  // string above now fails.
  EXPECT_EQ(bytes::fixed_str_at(sixteen, 16, std::nullopt).error(), "unterminated string at 0x10");
  EXPECT_EQ(bytes::fixed_str_at(sixteen, 17, 16).error(), "string at 0x11 past end");
  EXPECT_EQ(bytes::fixed_str_at(sixteen, 17, std::nullopt).error(), "string at 0x11 past end");

  const std::vector<uint8_t> named = {'C', 'a', 'r', 0, 'x', 'y', 0};
  EXPECT_EQ(*bytes::fixed_str_at(named, 0, 6), "Car");
  EXPECT_EQ(*bytes::fixed_str_at(named, 0, std::nullopt), "Car");
  EXPECT_EQ(*bytes::fixed_str_at(named, 4, std::nullopt), "xy");
  EXPECT_EQ(*bytes::fixed_str_at(named, 3, std::nullopt), "");
}

TEST(Bytes, Latin1DecodesEveryByte) {
  const std::vector<uint8_t> cafe = {0x43, 0x61, 0x66, 0xe9};
  EXPECT_EQ(bytes::latin1_string(cafe), "Caf\xc3\xa9");
  EXPECT_EQ(bytes::latin1_string({}), "");
  const std::vector<uint8_t> high = {0x80, 0xff, 0x00};
  // The explicit length keeps the final zero byte, which is data here and not a terminator: 2 + 2
  // + 1 = 5 bytes.
  EXPECT_EQ(bytes::latin1_string(high), std::string("\xc2\x80\xc3\xbf\x00", 5));
}

TEST(Bytes, ListRuleStopsAtFirstFailureWithoutReserving) {
  const std::vector<uint8_t> b = iota_bytes(10);
  auto read = [&](uint64_t i) { return bytes::u32_at(b, i * 4); };
  auto two = bytes::read_list(2, read);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->size(), 2u);
  // A count far beyond the buffer ends with the first record that does not fit.
  auto huge = bytes::read_list(UINT64_MAX / 8, read);
  // Records 0 and 1 use bytes 0 to 7; record 2 needs bytes 8 to 11 of 10, so the reader's own
  // error comes back unchanged.
  EXPECT_EQ(huge.error(), "read of 4 bytes at 0x8 past end (0xa)");
  // A zero count must not call the reader even once, hence the failure raised inside it.
  auto none = bytes::read_list(0, [](uint64_t) -> Result<int> {
    ADD_FAILURE();
    return 0;
  });
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}
