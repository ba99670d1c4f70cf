/*
 * Writes small TGA files field by field, parses them and checks the RGBA pixels, the kept indexes
 * and palette, or the exact error text. Tests of good files go through the local parse, which
 * encodes a TgaFile for Tga::parse; pixel then reads one texel with y = 0 as the top row, whatever
 * order the file stores. The refusal tests call Tga::parse themselves, because they shorten the
 * bytes first.
 */
#include "kelv-data/tga.hpp"

#include <gtest/gtest.h>

#include "support/tga_writer.hpp"

using kelv_data::Result;
using kelv_data::tga::Tga;
using kelv_test::TgaFile;
using kelv_test::write_tga;

namespace {

using Px = std::array<uint8_t, 4>;

// rgba holds four bytes per pixel, row after row: (1, 1) of a 2-wide image starts at 4 * (1 * 2 +
// 1) = 12. x and y must lie inside the image.
Px pixel(const Tga& t, uint32_t x, uint32_t y) {
  const size_t i = 4 * (size_t(y) * t.width + x);
  return {t.rgba[i], t.rgba[i + 1], t.rgba[i + 2], t.rgba[i + 3]};
}

Result<Tga> parse(const TgaFile& f) {
  // The encoded bytes live only until this function returns, so a Tga that kept pointers into them
  // would dangle.
  auto bytes = write_tga(f);
  return Tga::parse(bytes);
}

// 2 x 2, 24-bit: stored pixels are red, green, blue, white (B, G, R order).
TgaFile four_colours(uint8_t descriptor) {
  return {.width = 2,
          .height = 2,
          .depth = 24,
          .descriptor = descriptor,
          .pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}};
}

}  // namespace

TEST(Tga, BottomUpByDefaultTopDownWithBit5) {
  auto up = parse(four_colours(0));
  ASSERT_TRUE(up) << up.error();
  EXPECT_EQ(up->width, 2u);
  EXPECT_EQ(up->height, 2u);
  EXPECT_EQ(pixel(*up, 0, 1), (Px{255, 0, 0, 255}));  // first stored: bottom-left
  EXPECT_EQ(pixel(*up, 1, 1), (Px{0, 255, 0, 255}));
  EXPECT_EQ(pixel(*up, 0, 0), (Px{0, 0, 255, 255}));
  EXPECT_EQ(pixel(*up, 1, 0), (Px{255, 255, 255, 255}));
  EXPECT_TRUE(up->indexes.empty());
  EXPECT_TRUE(up->palette.empty());

  // Bit 5 = top first; the right-to-left bit (4) and the others are ignored.
  auto down = parse(four_colours(0x20 | 0x10 | 0x08));
  ASSERT_TRUE(down) << down.error();
  EXPECT_EQ(pixel(*down, 0, 0), (Px{255, 0, 0, 255}));
  EXPECT_EQ(pixel(*down, 1, 0), (Px{0, 255, 0, 255}));
  EXPECT_EQ(pixel(*down, 0, 1), (Px{0, 0, 255, 255}));
}

TEST(Tga, ThirtyTwoBitPixelsKeepAlpha) {
  auto t = parse({.width = 1, .height = 1, .depth = 32, .pixels = {10, 20, 30, 40}});
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(pixel(*t, 0, 0), (Px{30, 20, 10, 40}));
}

TEST(Tga, SixteenBitPixels) {
  struct Case {
    uint16_t v;
    Px want;
  };
  // Red is in bits 10-14, green in 5-9 and blue in 0-4. A field of 1 widens to 8 and a full 31 to
  // 255, so a plain shift by 3, which ends at 248, would fail here.
  const Case cases[] = {
      {0x7FFF, {255, 255, 255, 255}}, {0x8000, {0, 0, 0, 255}},  // bit 15 ignored, alpha always 255
      {0x0421, {8, 8, 8, 255}},       {0x7C00, {255, 0, 0, 255}},
      {0x03E0, {0, 255, 0, 255}},     {0x001F, {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    // Depth 15 also takes two bytes a pixel, low byte first.
    for (uint8_t depth : {15, 16}) {
      auto t = parse(
          {.width = 1, .height = 1, .depth = depth, .pixels = {uint8_t(c.v), uint8_t(c.v >> 8)}});
      ASSERT_TRUE(t) << t.error();
      EXPECT_EQ(pixel(*t, 0, 0), c.want) << std::hex << c.v << " depth " << int(depth);
    }
  }
}

TEST(Tga, ColourMappedImage) {
  // Map of three 24-bit entries starting at index 2; an id field before it
  // and a footer after the pixels.
  TgaFile f{.map_type = 1,
            .image_type = 1,
            .first_index = 2,
            .map_length = 3,
            .entry_size = 24,
            .width = 5,
            .height = 1,
            .depth = 8,
            .descriptor = 0x20,
            .id = {'h', 'e', 'l', 'l', 'o'},
            .map = {1, 2, 3, 4, 5, 6, 7, 8, 9},
            .pixels = {2, 3, 4, 1, 5},
            .footer = {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N'}};
  auto t = parse(f);
  ASSERT_TRUE(t) << t.error();
  // A palette value has red in its low byte, then green, blue and alpha: stored 1 2 3 is blue 1,
  // green 2, red 3 and gives 0xFF010203.
  EXPECT_EQ(t->palette, (std::vector<uint32_t>{0xFF010203u, 0xFF040506u, 0xFF070809u}));
  // Indexes are kept as stored, without taking off the first index, even where they miss the map.
  // Index 2 uses entry 2 - 2 = 0; 1 lies below the map and 5 - 2 = 3 equals its length, so both
  // turn black.
  EXPECT_EQ(t->indexes, (std::vector<uint8_t>{2, 3, 4, 1, 5}));
  EXPECT_EQ(pixel(*t, 0, 0), (Px{3, 2, 1, 255}));
  EXPECT_EQ(pixel(*t, 2, 0), (Px{9, 8, 7, 255}));
  EXPECT_EQ(pixel(*t, 3, 0), (Px{0, 0, 0, 255}));  // below the first index
  EXPECT_EQ(pixel(*t, 4, 0), (Px{0, 0, 0, 255}));  // past the map's end
}

TEST(Tga, ColourMapEntriesOfOtherSizes) {
  // 32-bit entries keep alpha; 15-bit entries take two bytes each.
  auto t32 = parse({.map_type = 1,
                    .image_type = 1,
                    .map_length = 1,
                    .entry_size = 32,
                    .width = 1,
                    .height = 1,
                    .depth = 8,
                    .map = {1, 2, 3, 4},
                    .pixels = {0}});
  ASSERT_TRUE(t32) << t32.error();
  EXPECT_EQ(pixel(*t32, 0, 0), (Px{3, 2, 1, 4}));
  auto t15 = parse({.map_type = 1,
                    .image_type = 1,
                    .map_length = 2,
                    .entry_size = 15,
                    .width = 1,
                    .height = 1,
                    .depth = 8,
                    .map = {0, 0, 0xFF, 0x7F},
                    .pixels = {1}});
  ASSERT_TRUE(t15) << t15.error();
  EXPECT_EQ(t15->palette, (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu}));
  EXPECT_EQ(pixel(*t15, 0, 0), (Px{255, 255, 255, 255}));
}

TEST(Tga, MapTypeOtherThanOneReadsNoMap) {
  // Map type 2 with a length: nothing is skipped, the pixels follow the id.
  auto t = parse({.map_type = 2,
                  .image_type = 3,
                  .map_length = 4,
                  .entry_size = 24,
                  .width = 2,
                  .height = 1,
                  .depth = 8,
                  .pixels = {7, 200}});
  // Four 24-bit entries would be 12 bytes, but only the two pixel bytes follow the header, so
  // skipping a map would make the parse fail.
  ASSERT_TRUE(t) << t.error();
  EXPECT_TRUE(t->palette.empty());
  EXPECT_EQ(pixel(*t, 0, 0), (Px{7, 7, 7, 255}));
  EXPECT_EQ(pixel(*t, 1, 0), (Px{200, 200, 200, 255}));
}

TEST(Tga, ColourMappedWithoutMapIsBlack) {
  auto t = parse({.image_type = 1, .width = 2, .height = 1, .depth = 8, .pixels = {0, 9}});
  // A missing map is no error: each index falls back to the same opaque black as one outside a
  // map.
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->indexes, (std::vector<uint8_t>{0, 9}));
  EXPECT_EQ(pixel(*t, 0, 0), (Px{0, 0, 0, 255}));
  EXPECT_EQ(pixel(*t, 1, 0), (Px{0, 0, 0, 255}));
}

TEST(Tga, GreyUsesFirstByteOfWiderPixels) {
  auto t = parse({.image_type = 3, .width = 1, .height = 1, .depth = 16, .pixels = {99, 1}});
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(pixel(*t, 0, 0), (Px{99, 99, 99, 255}));
}

TEST(Tga, ZeroPixelsGiveAnEmptyImageOfAnyType) {
  // Depth 0 is refused below for an image with pixels, so an image without any must be accepted
  // before that check.
  auto t = parse({.image_type = 9, .width = 0, .height = 5, .depth = 0});
  ASSERT_TRUE(t) << t.error();
  EXPECT_TRUE(t->rgba.empty());
  EXPECT_EQ(t->height, 5u);
}

TEST(Tga, Refusals) {
  struct Case {
    const char* what;
    TgaFile file;
    size_t cut;  // bytes removed from the end
    std::string message;
  };
  // Offset 0x12 is the end of the 18-byte header. The pixel bytes are read before the type is
  // judged: 4 * 3 = 12 bytes are asked for while the run-length file ends at 18 + 4 = 0x16, so the
  // short read is reported, not type 10. Depth 0 needs no bytes, so no read can stop it; it has to
  // be refused before 60000 * 60000 pixels of four bytes, about 14 GB, are made.
  const Case cases[] = {
      {"short pixels", four_colours(0), 1, "read of 12 bytes at 0x12 past end (0x1d)"},
      {"short map",
       {.map_type = 1,
        .image_type = 1,
        .map_length = 2,
        .entry_size = 24,
        .width = 1,
        .height = 1,
        .depth = 8,
        .map = {1, 2, 3, 4, 5, 6},
        .pixels = {0}},
       2,
       "read of 6 bytes at 0x12 past end (0x17)"},
      {"run-length kind at full size",
       {.image_type = 10, .width = 1, .height = 1, .depth = 24, .pixels = {1, 2, 3}},
       0,
       "unsupported TGA image type 10"},
      {"run-length kind shorter than raw",
       {.image_type = 10, .width = 4, .height = 1, .depth = 24, .pixels = {0x83, 1, 2, 3}},
       0,
       "read of 12 bytes at 0x12 past end (0x16)"},
      {"depth 0",
       {.image_type = 3, .width = 60000, .height = 60000, .depth = 0},
       0,
       "unsupported TGA pixel depth 0"},
      {"true colour of 8 bits",
       {.image_type = 2, .width = 1, .height = 1, .depth = 8, .pixels = {1}},
       0,
       "unsupported TGA pixel depth 8"},
      {"map entries of 8 bits",
       {.map_type = 1,
        .image_type = 1,
        .map_length = 1,
        .entry_size = 8,
        .width = 1,
        .height = 1,
        .depth = 8,
        .map = {1},
        .pixels = {0}},
       0,
       "unsupported TGA colour map entry size 8"},
  };
  for (const Case& c : cases) {
    auto bytes = write_tga(c.file);
    bytes.resize(bytes.size() - c.cut);
    auto t = Tga::parse(bytes);
    ASSERT_FALSE(t) << c.what;
    EXPECT_EQ(t.error(), c.message) << c.what;
  }
}

TEST(Tga, ShortHeaderNamesTheFirstMissingField) {
  const std::vector<uint8_t> ten(10, 0);
  // The two bytes at 0xa are not read, so a file of ten bytes fails first at the width, 0xc.
  EXPECT_EQ(Tga::parse(ten).error(), "read of 2 bytes at 0xc past end (0xa)");
  EXPECT_EQ(Tga::parse({}).error(), "read of 1 bytes at 0x0 past end (0x0)");
  const std::vector<uint8_t> seventeen(17, 0);
  EXPECT_EQ(Tga::parse(seventeen).error(), "read of 1 bytes at 0x11 past end (0x11)");
}
