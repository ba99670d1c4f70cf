/*
 * Tests the directory parser of a pak, which gets the head bytes and the length of the whole file
 * as separate arguments, so no entry data is needed here. The directory stores starts but no
 * sizes: an entry runs to the start of the next one, and the last to the end of the file.
 */
#include "kelv-data/pak.hpp"

#include <gtest/gtest.h>

#include "support/pak_fixture.hpp"

using namespace kelv_data;
using namespace kelv_data::pak;
using kelv_test::pak_head;
using kelv_test::PakFixtureEntry;

TEST(Pak, SizesRunToTheNextStartOrTheFileEnd) {
  // Sizes follow by subtraction: 48 - 48 = 0, 100 - 48 = 52 and 1000 - 100 = 900. Equal starts are
  // valid and give an empty entry.
  auto head = pak_head({{7, 48, FLAG_DOUBLE_ROWS}, {8, 48, 0}, {9, 100, 3}});
  auto pak = Pak::parse(head, 1000);
  ASSERT_TRUE(pak) << pak.error();
  ASSERT_EQ(pak->entries.size(), 3u);
  const auto& e = pak->entries;
  EXPECT_EQ(e[0].index, 0u);
  EXPECT_EQ(e[0].size, 0u);  // same start as the next entry
  EXPECT_EQ(e[0].word0, 7u);
  EXPECT_EQ(e[0].flags, FLAG_DOUBLE_ROWS);
  EXPECT_EQ(e[1].start, 48u);
  EXPECT_EQ(e[1].size, 52u);
  EXPECT_EQ(e[2].index, 2u);
  EXPECT_EQ(e[2].start, 100u);
  EXPECT_EQ(e[2].size, 900u);
  EXPECT_EQ(e[2].flags, 3u);
}

TEST(Pak, AcceptsEmptyAndFullDirectories) {
  auto empty = Pak::parse(pak_head({}), 12);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->entries.empty());

  std::vector<PakFixtureEntry> full;
  // 64 is the most a directory can hold. The starts run from 780 to 1410 in steps of 10, and the
  // file ends at 1420, which leaves 10 bytes for the last entry.
  for (uint32_t i = 0; i < 64; ++i) full.push_back({0, 780 + 10 * i, 0});
  auto head = pak_head(full);
  ASSERT_EQ(head.size(), HEAD_LEN);
  auto pak = Pak::parse(head, 780 + 640);
  ASSERT_TRUE(pak) << pak.error();
  EXPECT_EQ(pak->entries.size(), 64u);
  EXPECT_EQ(pak->entries.back().size, 10u);
}

TEST(Pak, RefusesBrokenDirectories) {
  struct Case {
    const char* name;
    std::vector<uint8_t> head;
    uint64_t file_len;
    std::string message;
  };
  auto wrong_magic = pak_head({});
  wrong_magic[3] = 'B';
  // The count says 1 but no record follows, so reading fails at byte 12.
  auto head_12_count_1 = pak_head({}, 1);
  // The count is checked against 64 before any record is read: the heads claiming 65 and
  // 4294967295 entries contain none, yet the error is about the count.
  std::vector<Case> cases = {
      {"three bytes", {'Q', 'O', 'B'}, 3, "read of 4 bytes at 0x0 past end (0x3)"},
      {"wrong magic", wrong_magic, 12, "not a QOBA pak"},
      {"no count", {'Q', 'O', 'B', 'A', 1}, 5, "read of 4 bytes at 0x4 past end (0x5)"},
      {"65 entries", pak_head({}, 65), 10000, "pak lists 65 entries, the directory holds 64"},
      {"huge count", pak_head({}, 0xffffffff), 10000,
       "pak lists 4294967295 entries, the directory holds 64"},
      {"directory cut short", head_12_count_1, 12, "read of 4 bytes at 0xc past end (0xc)"},
      {"start past the next", pak_head({{0, 200, 0}, {0, 100, 0}}), 300,
       "pak entry 0 ends at 0x64, before it starts at 0xc8"},
      {"next start past the file", pak_head({{0, 40, 0}, {0, 400, 0}}), 300,
       "pak entry 0 ends at 0x190, before it starts at 0x28"},
      {"last start past the file", pak_head({{0, 40, 0}, {0, 400, 0}}), 399,
       "pak entry 0 ends at 0x190, before it starts at 0x28"},
      {"only start past the file", pak_head({{0, 0x1000, 0}}), 0x800,
       "pak entry 0 ends at 0x800, before it starts at 0x1000"},
  };
  for (const Case& c : cases) {
    auto r = Pak::parse(c.head, c.file_len);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
}
