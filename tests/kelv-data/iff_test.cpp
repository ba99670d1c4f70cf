/*
 * Checks the reader for ILBM pictures and its ByteRun1 unpacker against files built in memory.
 * Ilbm::parse walks the chunks of a FORM, takes the size and depth from BMHD, and joins the bit
 * planes in BODY into one index per pixel; to_rgba then applies the palette and transparency. The
 * tests cover line padding, chunk order, sizes that do not match the file, and the text of each
 * refusal. The last two run the unpacker alone, once on hand-written codes and once on the output
 * of the test packer.
 */
#include "kelv-data/iff.hpp"

#include <gtest/gtest.h>

#include "support/ilbm_writer.hpp"

using kelv_data::iff::Ilbm;
using kelv_data::iff::unpack_byterun1;
using kelv_test::IffChunk;
using kelv_test::IlbmFile;

namespace {

// Values are cut to the bits that the planes can hold; a larger index would lose its upper bits in
// the file and the comparison would fail. For 4 planes, i = 7 gives 259 + 1 = 260, and 260 & 15 =
// 4.
std::vector<uint8_t> pattern(size_t n, uint8_t planes) {
  std::vector<uint8_t> v(n);
  const unsigned mask = (1u << planes) - 1;
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * 37 + i / 5) & mask);
  return v;
}

using Px = std::array<uint8_t, 4>;
Px rgba_at(const std::vector<uint8_t>& rgba, size_t i) {
  return {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]};
}

}  // namespace

TEST(Ilbm, DecodesPlanesForEverySizeDepthAndCompression) {
  // Lines are padded to 16 bits: width 16 fills one word exactly, 17 needs a second and 33 a
  // third.
  for (auto [w, h] : {std::pair{1, 1}, {16, 2}, {17, 3}, {33, 5}}) {
    for (uint8_t planes : {1, 4, 5, 8}) {
      for (uint8_t compression : {0, 1, 7}) {
        // Masking 1 puts an extra mask plane in the body. The indexes must come out the same, so
        // the reader has to step over it.
        for (uint8_t masking : {0, 1, 2}) {
          IlbmFile f{.width = uint16_t(w),
                     .height = uint16_t(h),
                     .planes = planes,
                     .masking = masking,
                     .compression = compression,
                     .indexes = pattern(size_t(w) * h, planes)};
          auto bytes = kelv_test::write_ilbm(f);
          auto img = Ilbm::parse(bytes);
          ASSERT_TRUE(img) << img.error();
          SCOPED_TRACE(testing::Message()
                       << w << "x" << h << " planes " << int(planes) << " compression "
                       << int(compression) << " masking " << int(masking));
          EXPECT_EQ(img->width, uint32_t(w));
          EXPECT_EQ(img->height, uint32_t(h));
          EXPECT_EQ(img->planes, planes);
          EXPECT_EQ(img->transparent, masking == 2);
          EXPECT_EQ(img->indexes, f.indexes);
        }
      }
    }
  }
}

TEST(Ilbm, LinesAreWholeWords) {
  // Width 17 needs lines of 4 bytes: a raw body of 3 bytes per line is short.
  std::vector<uint8_t> body(4 * 2, 0);
  body[0] = 0x80;  // row 0 pixel 0
  // A line takes 4 bytes, so row 1 starts at byte 4 and its pixel 16 is in byte 6.
  body[6] = 0x80;  // row 1 (second line) pixel 16 is bit 7 of byte 2
  auto file = kelv_test::write_iff({{"BMHD", kelv_test::bmhd(17, 2, 1)}, {"BODY", body}});
  auto img = Ilbm::parse(file);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->indexes[0], 1);
  // The decoded indexes have no padding: row 1 starts at 17, not at 32.
  EXPECT_EQ(img->indexes[17 + 16], 1);
  EXPECT_EQ(std::count(img->indexes.begin(), img->indexes.end(), 1), 2);

  // The removed byte covers pixels 24 to 31 of the last line and holds nothing but padding, yet
  // the body still counts as short.
  body.pop_back();
  auto shorter = kelv_test::write_iff({{"BMHD", kelv_test::bmhd(17, 2, 1)}, {"BODY", body}});
  EXPECT_EQ(Ilbm::parse(shorter).error(), "ILBM body too short");
}

TEST(Ilbm, PaletteAndTransparency) {
  IlbmFile f{.width = 4,
             .height = 1,
             .planes = 8,
             .masking = 2,
             .transparent = 10,
             .indexes = {10, 1, 2, 10},
             .cmap = std::vector<uint8_t>{0, 0, 0, 1, 2, 3, 4, 5}};
  auto img = Ilbm::parse(kelv_test::write_ilbm(f));
  ASSERT_TRUE(img) << img.error();
  // Eight CMAP bytes hold two whole triples.
  EXPECT_EQ(img->palette, (std::vector<kelv_data::iff::Rgb>{{0, 0, 0}, {1, 2, 3}}));
  // Alpha depends only on the index: 10 is the transparent colour and gets 0. The colour depends
  // on the palette, which has two entries, so both 10 and 2 lie past it and become magenta, while
  // 2 stays opaque.
  auto rgba = img->to_rgba();
  ASSERT_EQ(rgba.size(), 16u);
  EXPECT_EQ(rgba_at(rgba, 0), (Px{255, 0, 255, 0}));  // past the palette, transparent
  EXPECT_EQ(rgba_at(rgba, 1), (Px{1, 2, 3, 255}));
  EXPECT_EQ(rgba_at(rgba, 2), (Px{255, 0, 255, 255}));
  EXPECT_EQ(rgba_at(rgba, 3), (Px{255, 0, 255, 0}));

  // A transparent colour above 255 matches nothing; masking 1 (a mask plane)
  // and masking 3 give no transparency.
  for (auto [masking, colour] : {std::pair<uint8_t, uint16_t>{2, 266}, {1, 10}, {3, 10}}) {
    f.masking = masking;
    f.transparent = colour;
    auto other = Ilbm::parse(kelv_test::write_ilbm(f));
    ASSERT_TRUE(other) << other.error();
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(other->to_rgba()[4 * i + 3], 255);
  }
}

TEST(Ilbm, WithoutCmapIndexesAreGreys) {
  IlbmFile f{.width = 3, .height = 1, .planes = 8, .indexes = {0, 128, 255}};
  auto img = Ilbm::parse(kelv_test::write_ilbm(f));
  ASSERT_TRUE(img) << img.error();
  // Index i stands for the grey (i, i, i) when the file brings no colours.
  EXPECT_EQ(img->palette.size(), 256u);
  auto rgba = img->to_rgba();
  EXPECT_EQ(rgba_at(rgba, 0), (Px{0, 0, 0, 255}));
  EXPECT_EQ(rgba_at(rgba, 1), (Px{128, 128, 128, 255}));
  EXPECT_EQ(rgba_at(rgba, 2), (Px{255, 255, 255, 255}));
}

TEST(Ilbm, ChunkWalk) {
  // Eight pixels fit in one 2-byte line, and four planes make a body of 8 bytes. Each plane adds
  // one bit to the index, plane 0 the lowest.
  const auto hd = kelv_test::bmhd(8, 1, 4);
  const std::vector<uint8_t> body{0xFF, 0, 0, 0, 0, 0, 0, 0};  // plane 0 set: index 1
  const std::vector<uint8_t> other_body(8, 0xFF);              // every plane: index 15

  // Unknown chunks (odd size, padded) are skipped; the last CMAP counts.
  auto file = kelv_test::write_iff({{"ANNO", {'h', 'i', '!'}},
                                    {"CMAP", {1, 1, 1, 2, 2, 2}},
                                    {"BMHD", hd},
                                    {"CMAP", {9, 9, 9, 8, 8, 8, 7, 7, 7}},
                                    {"BODY", body}});
  auto img = Ilbm::parse(file);
  ASSERT_TRUE(img) << img.error();
  // Three colours can come only from the second CMAP; the first has two.
  EXPECT_EQ(img->palette.size(), 3u);
  EXPECT_EQ(img->indexes, std::vector<uint8_t>(8, 1));

  // A second BODY after the form's end is not read.
  auto extra = file;
  auto tail = kelv_test::write_iff({{"BODY", other_body}});
  // Skips the 12 bytes of FORM, size and type, so that a bare BODY chunk follows the first form.
  extra.insert(extra.end(), tail.begin() + 12, tail.end());
  img = Ilbm::parse(extra);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->indexes, std::vector<uint8_t>(8, 1));
  // With the form size covering it, the later BODY wins.
  auto covered = kelv_test::write_iff({{"BMHD", hd}, {"BODY", body}, {"BODY", other_body}});
  img = Ilbm::parse(covered);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->indexes, std::vector<uint8_t>(8, 15));

  // A form size past the end of the file ends the form at the file's end,
  // and a BODY whose size runs past the end is used as far as the file goes.
  auto lying = kelv_test::write_iff({{"BMHD", hd}, {"BODY", body, 5000}}, 100000);
  img = Ilbm::parse(lying);
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->indexes, std::vector<uint8_t>(8, 1));
}

TEST(Ilbm, Refusals) {
  const auto hd = kelv_test::bmhd(8, 2, 1);
  const std::vector<uint8_t> body{1, 2};
  auto with = [](std::vector<IffChunk> c, std::optional<uint32_t> form = std::nullopt) {
    return kelv_test::write_iff(c, form);
  };
  auto bmhd_with = [](uint16_t w, uint16_t h, uint8_t planes) {
    return kelv_test::bmhd(w, h, planes);
  };
  auto not_ilbm = with({{"BMHD", hd}, {"BODY", body}});
  // Byte 8 is the first letter of the form type, after FORM and the 4-byte size.
  not_ilbm[8] = 'P';
  auto not_form = with({{"BMHD", hd}, {"BODY", body}});
  not_form[0] = 'f';
  auto short_hd = hd;
  // One byte less than a full BMHD.
  short_hd.resize(19);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string message;
  };
  // The shared body has 2 bytes where the shared 8 x 2 header needs 4, so the refusals for planes
  // and size also show that the header is checked before the body. A form size of 4 + 28 + 7
  // covers the type, the whole BMHD chunk and 7 bytes, one too few for the next chunk header. In
  // the packed case 0xFD repeats the 7 four times, but two rows of two planes need 8 bytes.
  const Case cases[] = {
      {"empty", {}, "not an ILBM"},
      {"11 bytes", {'F', 'O', 'R', 'M', 0, 0, 0, 3, 'I', 'L', 'B'}, "not an ILBM"},
      {"PBM form", not_ilbm, "not an ILBM"},
      {"lower-case FORM", not_form, "not an ILBM"},
      {"bare form", with({}), "ILBM missing BMHD or BODY"},
      {"no body", with({{"BMHD", hd}}), "ILBM missing BMHD or BODY"},
      {"no header", with({{"BODY", body}}), "ILBM missing BMHD or BODY"},
      {"lower-case id", with({{"bmhd", hd}, {"BODY", body}}), "ILBM missing BMHD or BODY"},
      {"form below 20", with({{"BMHD", hd}, {"BODY", body}}, 11), "ILBM missing BMHD or BODY"},
      {"form ends before body", with({{"BMHD", hd}, {"BODY", body}}, 4 + 28 + 7),
       "ILBM missing BMHD or BODY"},
      {"short header", with({{"BMHD", short_hd}, {"BODY", body}}), "short BMHD"},
      {"no planes", with({{"BMHD", bmhd_with(8, 2, 0)}, {"BODY", body}}), "ILBM with 0 planes"},
      {"nine planes", with({{"BMHD", bmhd_with(8, 2, 9)}, {"BODY", body}}), "ILBM with 9 planes"},
      {"too wide", with({{"BMHD", bmhd_with(16385, 1, 1)}, {"BODY", body}}),
       "ILBM of 16385 x 1 pixels is too large"},
      {"too high", with({{"BMHD", bmhd_with(1, 65535, 8)}, {"BODY", body}}),
       "ILBM of 1 x 65535 pixels is too large"},
      {"short raw body", with({{"BMHD", bmhd_with(8, 3, 1)}, {"BODY", body}}),
       "ILBM body too short"},
      {"short packed body", with({{"BMHD", kelv_test::bmhd(8, 2, 2, 0, 1)}, {"BODY", {0xFD, 7}}}),
       "ILBM body too short"},
  };
  for (const Case& c : cases) {
    auto img = Ilbm::parse(c.file);
    ASSERT_FALSE(img) << c.what;
    EXPECT_EQ(img.error(), c.message) << c.what;
  }
}

TEST(Ilbm, ByteRun1) {
  using V = std::vector<uint8_t>;
  struct Case {
    const char* what;
    V body;
    uint64_t wanted;
    V want;
  };
  // A code n below 128 copies the next n + 1 bytes, and one above 128 repeats the next byte 257 -
  // n times: 0xFE gives 3 and 0x81 gives 128. 0xF0 would give 17 but is cut at the 5 wanted. Input
  // that ends early is no error here; the caller sees it only from the shorter result.
  const Case cases[] = {
      {"literal", {2, 1, 2, 3}, 10, {1, 2, 3}},
      {"repeat", {0xFE, 9}, 10, {9, 9, 9}},
      {"longest repeat", {0x81, 4}, 1000, V(128, 4)},
      {"128 does nothing", {0x80, 0x80, 0, 5}, 10, {5}},
      {"literal cut by the body's end", {5, 1, 2}, 10, {1, 2}},
      {"repeat code as the last byte stops", {0, 1, 0xFF}, 10, {1}},
      {"stops at wanted", {0xF0, 3, 0, 8}, 5, {3, 3, 3, 3, 3}},
      {"nothing wanted", {0, 1}, 0, {}},
      {"empty body", {}, 4, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(unpack_byterun1(c.body, c.wanted), c.want) << c.what;
}

TEST(Ilbm, PackerRoundTrip) {
  std::vector<uint8_t> raw;
  // The 300 equal bytes exceed the longest repeat of 128 and need at least three codes. After
  // them, runs of four ones alternate with changing bytes, so the packer has to switch between
  // repeats and literals.
  for (int i = 0; i < 700; ++i) raw.push_back(uint8_t(i < 300 ? 7 : i % 13 < 4 ? 1 : i));
  auto packed = kelv_test::pack_byterun1(raw);
  EXPECT_LT(packed.size(), raw.size());
  EXPECT_EQ(unpack_byterun1(packed, raw.size()), raw);
}
