#include "kelv-data/sprpos.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/byte_writer.hpp"

using kelv_data::sprpos::SpritePos;

namespace {

// A file whose value number i is i * 3 - 1000, with one slot set by hand.
std::vector<uint8_t> table_file(uint32_t set, uint32_t slot, std::array<int32_t, 8> slot_values) {
  std::vector<int32_t> v(8192);
  for (size_t i = 0; i < v.size(); ++i) v[i] = int32_t(i) * 3 - 1000;
  for (size_t j = 0; j < 8; ++j) v[256 * set + 8 * slot + j] = slot_values[j];
  kelv_test::ByteWriter w;
  for (int32_t x : v) w.i32(x);
  return std::move(w).data();
}

}  // namespace

TEST(SpritePos, SlotValuesAndWrappedNumbers) {
  auto p = SpritePos::parse(table_file(3, 7, {10, 20, 30, 40, 50, 60, 70, 80}));
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->x(3, 7), 10);
  EXPECT_EQ(p->y(3, 7), 30);
  EXPECT_EQ(p->size(3, 7), std::make_pair(60, 80));
  // Only the low 5 bits of set and slot count.
  EXPECT_EQ(p->x(35, 39), 10);
  EXPECT_EQ(p->y(3 + 32 * 1000, 7 + 64), 30);
  // Set 32 slot 0 is value 0 of the file.
  EXPECT_EQ(p->x(32, 0), -1000);
  EXPECT_EQ(p->x(31, 31), 8184 * 3 - 1000);
}

TEST(SpritePos, Interpolation) {
  struct Case {
    int32_t v0, v1, t, want;
  };
  const Case cases[] = {
      {100, 200, 0, 100},
      {100, 200, 128, 150},
      {100, 200, 256, 200},
      {0, -1, 1, -1},  // the shift rounds toward minus infinity
      {200, 100, 1, 199},
      {0, 100, 512, 200},  // phases outside 0-256 extrapolate
      // (v1 - v0) * t wraps in 32 bits: 0x7fffffff * 256 = -256 -> -1.
      {0, INT32_MAX, 256, -1},
      {INT32_MAX, INT32_MAX, 77, INT32_MAX},
  };
  for (const Case& c : cases) {
    auto p = SpritePos::parse(table_file(5, 9, {c.v0, c.v1, c.v1, c.v0, 0, 0, 0, 0}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x_at(c.t, 5, 9), c.want) << c.v0 << " " << c.v1 << " " << c.t;
    // y interpolates values 2 and 3, here set the other way round.
    auto q = SpritePos::parse(table_file(5, 9, {0, 0, c.v0, c.v1, 0, 0, 0, 0}));
    EXPECT_EQ(q->y_at(c.t, 5 + 32, 9), c.want);
  }
}

TEST(SpritePos, RefusesAnyOtherLength) {
  for (size_t len : {0, 32767, 32769, 65536}) {
    std::vector<uint8_t> b(len, 1);
    auto p = SpritePos::parse(b);
    ASSERT_FALSE(p) << len;
    EXPECT_EQ(p.error(), fmt::format("sprpos.dta is {} bytes, expected 32768", len));
  }
}

TEST(SpritePos, EmptyIsAllZero) {
  const SpritePos e = SpritePos::empty();
  EXPECT_EQ(e.values.size(), 8192u);
  for (uint32_t set : {0u, 17u, 31u}) {
    EXPECT_EQ(e.x_at(128, set, 3), 0);
    EXPECT_EQ(e.size(set, 31), std::make_pair(0, 0));
  }
}
