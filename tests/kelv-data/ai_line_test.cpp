/*
 * Checks the ai.dat parser from two sides. Sample data written by the support writer must parse
 * back equal, while hand-laid bytes pin the field order, which a round trip alone would not notice
 * if writer and parser shared a mistake. Short, padded or overstated inputs must fail with an
 * exact message.
 */
#include "kelv-data/ai_line.hpp"

#include <gtest/gtest.h>

#include "support/ai_line_writer.hpp"
#include "support/byte_writer.hpp"

using namespace kelv_data::ai_line;
using kelv_test::ByteWriter;

namespace {

AiLineFile sample() {
  AiLineFile f;
  f.points = {{1, 2, 3, 4, 0.5f, 0.25f, -1, 120, 0}, {-5, 6.5f, 7, 8, 0, 0, 1, -40, -3}};
  f.sections = {{30}, {-12.5f}, {0}};
  return f;
}

}  // namespace

TEST(AiLine, RoundTripsEveryField) {
  AiLineFile f = sample();
  auto r = AiLineFile::parse(kelv_test::ai_line_bytes(f));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, f);
  EXPECT_EQ(r->points[1].section, -3);  // negative sections are kept as stored
}

TEST(AiLine, FieldOrderWithinRecords) {
  ByteWriter w;
  w.u32(1);
  for (int k = 0; k < 8; ++k) w.f32(float(k + 1));
  // The 9 ends the 36-byte point and the 1 is the section count. A section record takes 12 bytes,
  // but only its final float shows up in the result.
  w.i32(9).u32(1).u32(0xdeadbeef).u32(0xffffffff).f32(-2);
  auto r = AiLineFile::parse(w.data());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->points[0], (AiLinePoint{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(r->sections, (std::vector<AiSection>{{-2}}));
}

TEST(AiLine, EmptyLine) {
  auto r = AiLineFile::parse(ByteWriter().u32(0).u32(0).data());
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->points.empty());
  EXPECT_TRUE(r->sections.empty());
}

TEST(AiLine, Failures) {
  std::vector<uint8_t> good = kelv_test::ai_line_bytes(sample());  // 8 + 72 + 36 = 116 bytes
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  // The 111 bytes left still hold the whole section count, so a size mismatch is expected here,
  // not a failed read.
  std::vector<uint8_t> shorter(good.begin(), good.end() - 5);
  std::vector<uint8_t> huge = ByteWriter().u32(UINT32_MAX).zeros(96).data();
  // Leaves 78 bytes (0x4e), so the section count at 76 (0x4c) has two of its four bytes.
  std::vector<uint8_t> no_m(good.begin(), good.begin() + 4 + 72 + 2);
  struct Case {
    const char* what;
    const std::vector<uint8_t>& bytes;
    std::string message;
  };
  const std::vector<uint8_t> empty;
  const Case cases[] = {
      {"empty", empty, "read of 4 bytes at 0x0 past end (0x0)"},
      {"trailing byte", longer, "ai.dat size mismatch"},
      {"ends inside the sections", shorter, "ai.dat size mismatch"},
      // 100 bytes hold two points and 24 bytes of a third; its seventh field is the first missing.
      {"huge point count", huge, "read of 4 bytes at 0x64 past end (0x64)"},
      {"section count cut short", no_m, "read of 4 bytes at 0x4c past end (0x4e)"},
  };
  for (const Case& c : cases) {
    auto r = AiLineFile::parse(c.bytes);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
  }
}
