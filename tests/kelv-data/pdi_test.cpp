/*
 * Tests the PDI1 pack reader: Pdi::parse reads the 28-byte header, the table of 52-byte entries
 * and the data block, find looks up an entry by name, and entry_bytes returns its part of the
 * block. The checks come in two stages. Parsing makes sure that the table and the block lie inside
 * the file, while an entry's own offset and size are checked only when its bytes are asked for.
 */
#include "kelv-data/pdi.hpp"

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/pdi_writer.hpp"

using kelv_data::pdi::Pdi;
using kelv_test::ByteWriter;
using kelv_test::PdiWriter;

namespace {

std::vector<uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

// 28 header bytes, two entries of 52 and 8 + 5 data bytes make 145 (0x91); the data block starts
// at 132 (0x84). The patched offsets and error texts below depend on these numbers.
std::vector<uint8_t> two_entry_pack() {
  return PdiWriter()
      .header_word(0x1234)
      .add("tree01.iff", bytes_of("FORMtree"), {1, 2, 3})
      .add("Road.IFF", bytes_of("road!"))
      .bytes();
}

// A pack that parses gives "parsed", so an unexpected success shows up as a text mismatch and
// error() is never called on a good result.
std::string error_of(const std::vector<uint8_t>& file) {
  auto r = Pdi::parse(file);
  return r ? "parsed" : r.error();
}

}  // namespace

TEST(Pdi, ParsesEntriesAndTheirBytes) {
  std::vector<uint8_t> file = two_entry_pack();
  auto r = Pdi::parse(file);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->header_word, 0x1234u);
  ASSERT_EQ(r->entries.size(), 2u);
  EXPECT_EQ(r->entries[0], (kelv_data::pdi::PdiEntry{"tree01.iff", 0, 8, {1, 2, 3}}));
  EXPECT_EQ(r->entries[1].name, "Road.IFF");
  EXPECT_EQ(r->data.size(), 13u);

  const auto* tree = r->find("TREE01.IFF");
  ASSERT_NE(tree, nullptr);
  auto b = r->entry_bytes(*tree);
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(std::string(b->begin(), b->end()), "FORMtree");
  // Case is ignored but the length must match: a shorter name or a trailing space finds nothing.
  EXPECT_EQ(r->find("road.iff"), &r->entries[1]);
  EXPECT_EQ(r->find("road.if"), nullptr);
  EXPECT_EQ(r->find("tree01.iff "), nullptr);
}

TEST(Pdi, FindGivesTheFirstOfEqualNames) {
  std::vector<uint8_t> file =
      PdiWriter().add("a.iff", bytes_of("1")).add("A.IFF", bytes_of("2")).bytes();
  auto r = Pdi::parse(file);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->find("a.IFF"), &r->entries[0]);
}

TEST(Pdi, NameField) {
  std::string full(32, 'n');
  // All 32 bytes are used with no terminator, so the name has to end with its field. The last
  // byte, Latin-1, becomes two bytes in UTF-8.
  full[31] = '\xe9';  // Latin-1 e acute
  // The explicit length 5 keeps the zero byte and what follows it in the string; the reader must
  // stop at that zero.
  std::vector<uint8_t> file = PdiWriter().add(full, {}).add(std::string("ab\0cd", 5), {}).bytes();
  auto r = Pdi::parse(file);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->entries[0].name, std::string(31, 'n') + "\xc3\xa9");
  EXPECT_EQ(r->entries[1].name, "ab");
}

TEST(Pdi, EmptyPackStillChecksTheDataBlock) {
  std::vector<uint8_t> file = PdiWriter().bytes();
  auto r = Pdi::parse(file);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->entries.empty());
  ByteWriter w;
  w.bytes(file).put_u32(24, 1);  // data block of one byte past the 28-byte file
  EXPECT_EQ(error_of(w.data()), "read of 1 bytes at 0x1c past end (0x1c)");
}

TEST(Pdi, ParseFailures) {
  std::vector<uint8_t> pack = two_entry_pack();
  auto patched = [&](size_t off, uint32_t v) {
    return ByteWriter().bytes(pack).put_u32(off, v).data();
  };
  // The second entry's name field cut after 3 bytes: read up to the end.
  std::vector<uint8_t> cut_name(pack.begin(), pack.begin() + 28 + 52 + 23);
  // The data block is gone as well, so its size and offset are set to 0; otherwise parsing would
  // fail there and never show the short name.
  cut_name = ByteWriter().bytes(cut_name).put_u32(24, 0).put_u32(20, 0).data();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // Header words used here: entry count at 8, table offset at 16, data offset at 20 and data size
  // at 24. The third entry would start at 132, so its offset field at 144 (0x90) needs bytes up to
  // 148.
  const Case cases[] = {
      {"three bytes", bytes_of("PDI"), "not a PDI1 pack"},
      {"other magic", bytes_of("PDI2 and more bytes than a header holds"), "not a PDI1 pack"},
      {"twenty bytes", ByteWriter().text("PDI1").zeros(16).data(),
       "read of 4 bytes at 0x14 past end (0x14)"},
      // The 145-byte pack has room for 2 entries; the third fails at its offset field.
      {"huge count", patched(8, UINT32_MAX), "read of 4 bytes at 0x90 past end (0x91)"},
      {"table past end", patched(16, 0xfffffff0), "read of 2 bytes at 0xfffffff0 past end (0x91)"},
      {"data block past end", patched(24, 200), "read of 200 bytes at 0x84 past end (0x91)"},
      {"data offset past end", patched(20, UINT32_MAX),
       "read of 13 bytes at 0xffffffff past end (0x91)"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes), c.message) << c.what;

  auto r = Pdi::parse(cut_name);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->entries[1].name, "Roa");
}

TEST(Pdi, EntryBytesAreMeasuredAgainstTheDataBlock) {
  // The second entry claims 6 bytes at 10 of a 13-byte block; the file itself is longer.
  std::vector<uint8_t> file = ByteWriter()
                                  .bytes(two_entry_pack())
                                  .put_u32(28 + 52 + 12, 10)
                                  .put_u32(28 + 52 + 16, 6)
                                  .zeros(50)
                                  .data();
  auto r = Pdi::parse(file);
  ASSERT_TRUE(r) << r.error();
  auto b = r->entry_bytes(r->entries[1]);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error(), "read of 6 bytes at 0xa past end (0xd)");
  // UINT64_MAX + 2 would wrap around to 1 and look like a valid end, so the sum itself has to be
  // checked.
  kelv_data::pdi::PdiEntry far{"x", UINT64_MAX, 2, {}};
  EXPECT_EQ(r->entry_bytes(far).error(), "offset overflow");
}
