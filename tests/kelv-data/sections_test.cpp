/*
 * Checks the readers that turn a run of fixed-size records or consecutive strings into a list,
 * given an offset and a count. ByteWriter lays out the bytes, and the cases cut or overrun them at
 * chosen points. A reader returns the whole list or an error naming the offset of the failed read
 * and the length of the data, with no partial list.
 */
#include "kelv-data/sections.hpp"

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/myo_writer.hpp"

using namespace kelv_data;
using kelv_test::ByteWriter;

// The records start at 4 and take 12 bytes each. The second begins at 16 and has floats at 16 and
// 20, so the read at 24 = 0x18 meets the end. Asking for one record from the same bytes succeeds.
TEST(Records, Vec3ArrayCutShortGivesNoPartialList) {
  ByteWriter w;
  w.zeros(4).vec3(1, 2, 3).f32(4).f32(5);  // the second record lacks its third float
  auto r = bytes::vec3_records(w.data(), 4, 2);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "read of 4 bytes at 0x18 past end (0x18)");
  auto one = bytes::vec3_records(w.data(), 4, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, (std::vector<Vec3>{{1, 2, 3}}));
}

// word_records steps 12 bytes but keeps the first word of each record; the 0xEEEEEEEE filler must
// not appear. The start at offset 2 also shows that no alignment is needed.
TEST(Records, Vec4AndWordArrays) {
  ByteWriter w;
  w.zeros(2);
  for (uint32_t i = 0; i < 3; ++i) w.u32(100 + i).u32(0xEEEEEEEE).u32(0xEEEEEEEE);
  auto words = bytes::word_records(w.data(), 2, 3);
  ASSERT_TRUE(words);
  EXPECT_EQ(*words, (std::vector<uint32_t>{100, 101, 102}));
  // The last record needs only its first word.
  auto cut = std::vector<uint8_t>(w.data().begin(), w.data().end() - 8);
  EXPECT_EQ(bytes::word_records(cut, 2, 3)->size(), 3u);

  ByteWriter p;
  p.f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(8);
  EXPECT_EQ(*bytes::vec4_records(p.data(), 0, 2), (std::vector<Vec4>{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  EXPECT_EQ(bytes::vec4_records(p.data(), 0, 3).error(), "read of 4 bytes at 0x20 past end (0x20)");
  // A count of 0 reads nothing, wherever it points; a huge count fails at the
  // first missing record without reserving anything.
  EXPECT_TRUE(bytes::vec4_records(p.data(), 1000, 0)->empty());
  EXPECT_EQ(bytes::vec4_records(p.data(), 0, UINT32_MAX).error(),
            "read of 4 bytes at 0x20 past end (0x20)");
}

// The strings lie back to back, each starting after the previous zero byte. An offset equal to the
// length counts as an unterminated string, while one beyond it is past the end. Offset 3 points at
// the zero after xyz and so yields an empty string first.
TEST(Records, StringLists) {
  ByteWriter w;
  w.text("xyz").u8(0).text("ab").u8(0).text("c").u8(0);  // ab at 4, c at 7, end 9
  struct Case {
    uint64_t off, n;
    std::vector<std::string> texts;
    std::string error;
  };
  const std::vector<Case> cases = {
      {4, 2, {"ab", "c"}, ""},
      {4, 3, {}, "unterminated string at 0x9"},
      {0, 0, {}, ""},
      {9, 0, {}, ""},
      {9, 1, {}, "unterminated string at 0x9"},
      {10, 1, {}, "string at 0xa past end"},
      {3, 2, {"", "ab"}, ""},
  };
  for (const Case& c : cases) {
    auto r = bytes::cstrs_at(w.data(), c.off, c.n);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, c.texts);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    }
  }
  ByteWriter l;
  l.text("Caf\xe9").u8(0).text("\xe9t\xe9").u8(0);
  EXPECT_EQ(*bytes::cstrs_at(l.data(), 0, 2),
            (std::vector<std::string>{"Caf\u00e9", "\u00e9t\u00e9"}));
}

// Entry i starts at 4 + 12 * i, behind the four-byte tag. The data is 30 bytes long, so entry 2
// starts inside it at 28 but lacks two bytes, and entry 3 would start at 40.
TEST(Records, SectionEntries) {
  ByteWriter w;
  w.text("2OYM").u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u16(7);
  EXPECT_EQ(*myo::section_entry(w.data(), 0), (myo::SectionEntry{1, 2, 3}));
  EXPECT_EQ(*myo::section_entry(w.data(), 1), (myo::SectionEntry{4, 5, 6}));
  EXPECT_EQ(myo::section_entry(w.data(), 2).error(), "read of 4 bytes at 0x1c past end (0x1e)");
  EXPECT_EQ(myo::section_entry(w.data(), 3).error(), "read of 4 bytes at 0x28 past end (0x1e)");
}

// Records are 120 bytes apart, so a third would start at 8 + 240 = 0xf8. The values 0xEE and 0x77
// passed to the writer must not show in the halos read back.
TEST(Records, HalosReadOnlyTheirFields) {
  const myo::Halo h{0x02, 17, {1, 2, 3}, {-4, 5.5f, 6}, {10, 20, 30}};
  ByteWriter w;
  w.zeros(8);
  kelv_test::write_halo(w, h, 0xEE);
  kelv_test::write_halo(w, myo::Halo{}, 0x77);
  auto r = myo::read_halos(w.data(), 8, 2);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (std::vector<myo::Halo>{h, myo::Halo{}}));
  EXPECT_EQ(myo::read_halos(w.data(), 8, 3).error(), "read of 4 bytes at 0xf8 past end (0xf8)");
  // A record that ends right after its blue byte is whole enough.
  std::vector<uint8_t> cut(w.data().begin(), w.data().begin() + 8 + 51);
  EXPECT_EQ(myo::read_halos(cut, 8, 1)->at(0), h);
  // The blue byte is at 8 + 50 = 0x3a, so dropping one more byte removes the last field that is
  // needed.
  cut.pop_back();
  EXPECT_EQ(myo::read_halos(cut, 8, 1).error(), "read of 1 bytes at 0x3a past end (0x3a)");
}
