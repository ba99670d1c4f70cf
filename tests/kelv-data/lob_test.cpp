/*
 * Checks that LOB bytes decode into the right fields and that a file of the wrong length is
 * refused. A written sample has to come back equal, a hand-built buffer pins the byte offsets
 * without help from the LOB writer, and the last test compares exact error texts. A file must be
 * exactly 8 + 32 * n + 8 * m bytes long.
 */
#include "kelv-data/lob.hpp"

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/lob_writer.hpp"

using kelv_data::lob::Lob;
using kelv_test::ByteWriter;

namespace {

Lob sample() {
  Lob lob;
  lob.points = {{1.5f, -2, 3}, {4, 5, -6.25f}};
  std::array<uint8_t, 20> r{};
  for (size_t i = 0; i < r.size(); ++i) r[i] = uint8_t(0xA0 + i);
  // One 20-byte block per point; they differ, so swapping them would break the round trip.
  lob.rest = {r, {}};
  lob.pairs = {{7, 8}};
  return lob;
}

}  // namespace

TEST(Lob, RoundTripsPointsRestAndPairs) {
  Lob lob = sample();
  auto r = Lob::parse(kelv_test::lob_bytes(lob));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, lob);
}

TEST(Lob, ReadsFieldsFromTheirOffsets) {
  // n = 2, m = 1: second point at 40, the pair at 72 and 76, rest at 20.
  ByteWriter w;
  // 8 bytes of counts, 2 * 32 for the points with their rest blocks and 8 for the pair: 80 bytes.
  w.u32(2).u32(1).zeros(64 + 8);
  w.put_u32(40, 0x3f800000).put_u32(72, 0x40000000).put_u32(76, 0x40400000).put_u32(20, 0x04030201);
  auto r = Lob::parse(w.data());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->points[1], (kelv_data::Vec3{1, 0, 0}));
  EXPECT_EQ(r->pairs.at(0), (std::array<float, 2>{2, 3}));
  EXPECT_EQ(r->rest[0][0], 1);
  EXPECT_EQ(r->rest[0][3], 4);
}

TEST(Lob, EmptyFileOfTwoZeroCounts) {
  auto r = Lob::parse(ByteWriter().u32(0).u32(0).data());
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->points.empty() && r->rest.empty() && r->pairs.empty());
}

TEST(Lob, RejectsBadSizes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // Both counts are read before the size is compared, so inputs under 8 bytes give a read error
  // instead. 0x08000000 * 32 is 2^32, which would wrap to 0 and fit this 8-byte file.
  const Case cases[] = {
      {"empty", {}, "read of 4 bytes at 0x0 past end (0x0)"},
      {"six bytes", ByteWriter().u32(0).u16(0).data(), "read of 4 bytes at 0x4 past end (0x6)"},
      {"one byte too many", ByteWriter().u32(1).u32(0).zeros(33).data(),
       "size mismatch: not a LOB"},
      {"one byte short", ByteWriter().u32(0).u32(1).zeros(7).data(), "size mismatch: not a LOB"},
      // Counts whose sizes wrap 32 bits must not match a small file.
      {"huge counts", ByteWriter().u32(0x08000000).u32(0).data(), "size mismatch: not a LOB"},
      {"maximal counts", ByteWriter().u32(UINT32_MAX).u32(UINT32_MAX).data(),
       "size mismatch: not a LOB"},
  };
  for (const Case& c : cases) {
    auto r = Lob::parse(c.bytes);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
  }
}
