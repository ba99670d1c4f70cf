/*
 * Tests the MYO mesh loader at three levels: whole files through load_object, bare polygon records
 * through read_polygons, and texture lookup through poly_texture on meshes built in memory. The
 * failure tests start from a valid file, change one header field or cut the end, and compare the
 * full error text, so they also pin the order in which the loader reads. Header offsets are
 * written as plain numbers: from byte 4 on, each of the first seven sections has a 12-byte entry
 * of count, size and offset.
 */
#include "kelv-data/myo.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <fmt/format.h>

#include "support/byte_writer.hpp"
#include "support/myo_writer.hpp"

using namespace kelv_data;
using namespace kelv_data::myo;
using kelv_test::ByteWriter;

namespace {

// Overwrites four bytes in the host's byte order, which has to be little-endian to match the
// format. There is no bounds check: off + 4 must not exceed f.size().
void poke_u32(std::vector<uint8_t>& f, size_t off, uint32_t v) {
  std::memcpy(f.data() + off, &v, 4);
}

}  // namespace

TEST(Myo, RoundTripsEveryPolygonKind) {
  const Myo m = kelv_test::sample_myo();
  auto r = load_object(kelv_test::myo_file(m));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, m);
  EXPECT_EQ(r->version, 2);
  EXPECT_EQ(r->texture_names[1], "Caf\u00e9.tga");
}

TEST(Myo, PolygonLayoutsSkipUnnamedBytes) {
  // Every kind with its unnamed bytes set to 0xAA: nothing of them shows.
  ByteWriter w;
  std::vector<MyoPoly> polys;
  for (uint8_t kind = 0; kind < 10; ++kind) {
    polys.push_back(kelv_test::sample_polygon(kind, uint16_t(kind * 7)));
    kelv_test::write_myo_polygon(w, polys.back(), 0xAA);
  }
  // Passing w.size() as the expected size also proves that the ten record lengths add up to
  // exactly what was written.
  auto r = read_polygons(w.data(), 0, 10, w.size());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, polys);
  // Kind 1: one colour, four corners, a trailer; the next record 20 bytes on.
  EXPECT_EQ((*r)[1].colours.size(), 1u);
  EXPECT_EQ((*r)[1].corners.size(), 4u);
  EXPECT_TRUE((*r)[1].trailer);
  EXPECT_FALSE((*r)[1].texture_ref);
  EXPECT_EQ(w.data()[16 + 20], 2);  // kind 0 is 16 bytes, kind 1 is 20
  EXPECT_EQ((*r)[9].corner_normals.size(), 4u);
  EXPECT_FALSE((*r)[9].trailer);
  // Without an expected size the records are not compared with anything.
  EXPECT_TRUE(read_polygons(w.data(), 0, 10, std::nullopt));
}

TEST(Myo, PolygonFailures) {
  ByteWriter w;
  // The records start at 0x1a4 rather than 0, so the messages show that offsets count from the
  // start of the file. A kind 2 record takes 24 bytes, which puts the next one at 0x1bc.
  w.zeros(0x1a4);
  kelv_test::write_myo_polygon(w, kelv_test::sample_polygon(2, 0));
  // 10 is the first kind past the valid 0 to 9. With 23 filler bytes the data ends at 0x1d4.
  w.u8(10).zeros(23);
  EXPECT_EQ(read_polygons(w.data(), 0x1a4, 2, std::nullopt).error(),
            "unknown polygon type 10 at 0x1bc");
  EXPECT_EQ(read_polygons(w.data(), 0x1bc, 1, std::nullopt).error(),
            "unknown polygon type 10 at 0x1bc");
  // The size is compared after decoding: one kind 2 record used 24 bytes where the caller
  // announced 4.
  EXPECT_EQ(read_polygons(w.data(), 0x1a4, 1, 4).error(), "polygon section size mismatch 24 != 4");
  // Records past the end: the kind byte, then a whole record that does not fit.
  EXPECT_EQ(read_polygons(w.data(), 0x1a4, 1000000, std::nullopt).error(),
            "unknown polygon type 10 at 0x1bc");
  EXPECT_EQ(read_polygons(w.data(), 0x1d4, 1, std::nullopt).error(),
            "read of 1 bytes at 0x1d4 past end (0x1d4)");
  // One byte short of the record: its kind byte can still be read, so the error names the full 24
  // bytes.
  std::vector<uint8_t> cut(w.data().begin(), w.data().begin() + 0x1a4 + 23);
  EXPECT_EQ(read_polygons(cut, 0x1a4, 1, std::nullopt).error(),
            "read of 24 bytes at 0x1a4 past end (0x1bb)");
}

TEST(Myo, LoadFailures) {
  const Myo m = kelv_test::sample_myo();
  const auto good = kelv_test::myo_file(m);
  const auto layout = kelv_test::myo_layout(m);
  // Each case edits its own copy, so the changes never add up and good keeps the right offsets for
  // the expected messages.
  auto with = [&](auto edit) {
    std::vector<uint8_t> f = good;
    edit(f);
    return f;
  };
  const size_t poly_bytes = layout.planes - layout.polygons;
  // Vertices are read float by float, so the failing read is the first 4-byte step from the
  // section start that no longer fits.
  size_t first_float_past_end = layout.vertices;
  while (first_float_past_end + 4 <= good.size()) first_float_past_end += 4;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::string message;
  };
  // The loader reads a section's data before it moves on to later header fields. That is why the
  // file cut at 30 bytes fails at 0x78, where the vertices start, and not at a header entry. For
  // names, an offset equal to the file size counts as a string without its end, and one byte more
  // as past the end.
  const std::vector<Case> cases = {
      {"3 bytes", {'!', 'O', 'Y'}, "not a MYO mesh"},
      {"3OYM", with([](auto& f) { f[0] = 0x33; }), "not a MYO mesh"},
      {"cut at 30 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 30),
       "read of 4 bytes at 0x78 past end (0x1e)"},
      {"section entry past end", with([](auto& f) {
         // Entry 1 starts at 16: its count still fits in 22 bytes, its size at 20 (0x14) does not.
         poke_u32(f, 4, 0);  // no vertices, so entry 1 is read next
         f.resize(22);
       }),
       "read of 4 bytes at 0x14 past end (0x16)"},
      {"vertices past end", with([](auto& f) { poke_u32(f, 4, 1000); }),
       fmt::format("read of 4 bytes at {:#x} past end ({:#x})", first_float_past_end, good.size())},
      {"polygon size", with([&](auto& f) { poke_u32(f, 20, uint32_t(poly_bytes - 20)); }),
       fmt::format("polygon section size mismatch {} != {}", poly_bytes, poly_bytes - 20)},
      {"texels past end", with([&](auto& f) { poke_u32(f, 68, uint32_t(good.size())); }),
       fmt::format("read of {} bytes at {:#x} past end ({:#x})", good.size(), layout.texels,
                   good.size())},
      {"names unterminated", with([&](auto& f) { poke_u32(f, 84, uint32_t(good.size())); }),
       fmt::format("unterminated string at {:#x}", good.size())},
      {"names past end", with([&](auto& f) { poke_u32(f, 84, uint32_t(good.size() + 1)); }),
       fmt::format("string at {:#x} past end", good.size() + 1)},
      {"halos past end", with([&](auto& f) { poke_u32(f, 92, 2); }),
       fmt::format("read of 4 bytes at {:#x} past end ({:#x})", good.size(), good.size())},
  };
  for (const Case& c : cases) {
    auto r = load_object(c.file);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
  }
}

TEST(Myo, VersionOneIgnoresHaloFieldsAndNeedsTheWholeHeader) {
  Myo m;
  m.version = 1;
  m.vertices = {{1, 2, 3}};
  m.radius = 4;
  m.centre = {1, 1, 1};
  auto f = kelv_test::myo_file(m);
  std::memset(f.data() + 88, 0xFF, 16);  // halo count and offset would be nonsense
  auto r = load_object(f);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, m);
  EXPECT_TRUE(r->halos.empty());

  // Every section in front of byte 100, yet radius at 104 is missing.
  Myo empty;
  empty.version = 1;
  auto e = kelv_test::myo_file(empty);
  // 12 + 12 * s is the offset field of section s, from 12 up to 84.
  for (int s = 0; s < 7; ++s) poke_u32(e, 12 + 12 * s, 0);
  e.resize(100);
  EXPECT_EQ(load_object(e).error(), "read of 4 bytes at 0x68 past end (0x64)");
  // Now radius at 104 fits, and the first float of centre at 108 (0x6c) is cut.
  e.resize(110);
  EXPECT_EQ(load_object(e).error(), "read of 4 bytes at 0x6c past end (0x6e)");
}

TEST(Myo, PolyTexture) {
  Myo m;
  // texture_ref is a byte offset into 12-byte table records, so 24 to 35 all mean record 2, which
  // holds name index 1, "b.tga".
  m.texture_table = {1, 0, 1, 7};
  m.texture_names = {"a.tga", "b.tga"};
  // Three corners need three (u, v) byte pairs. From offset 1 they fill bytes 1 to 6 of these 7;
  // from offset 2 they would need byte 7.
  m.texels = {0, 255, 10, 20, 30, 40, 50};
  MyoPoly p = kelv_test::sample_polygon(6, 0);  // three corners
  struct Case {
    uint32_t ref;
    uint16_t texel;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {24, 0, "b.tga"},      {25, 0, "b.tga"},      {35, 0, "b.tga"},
      {12, 0, "a.tga"},      {36, 0, std::nullopt},  // name index 7 is past the names
      {48, 0, std::nullopt},                         // table record 4 does not exist
      {0, 1, "b.tga"},                               // the last pair ends at byte 6, the last one
      {0, 2, std::nullopt},                          // the last v is one past the texels
  };
  for (const Case& c : cases) {
    p.texture_ref = c.ref;
    p.texel_offset = c.texel;
    auto t = poly_texture(m, p);
    ASSERT_EQ(t.has_value(), c.name.has_value()) << c.ref << " " << c.texel;
    if (t) {
      EXPECT_EQ(t->name, *c.name);
    }
  }
  p.texture_ref = 0;
  p.texel_offset = 0;
  auto t = poly_texture(m, p);
  ASSERT_TRUE(t);
  // Each byte comes back with 0.5 added, so 255 gives 255.5; nothing is scaled to 0..1.
  EXPECT_EQ(t->texels,
            (std::vector<std::array<float, 2>>{{0.5f, 255.5f}, {10.5f, 20.5f}, {30.5f, 40.5f}}));
  EXPECT_FALSE(poly_texture(m, kelv_test::sample_polygon(4, 0)));  // untextured
}
