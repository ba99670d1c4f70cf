/*
 * Checks the sprite sheet reader by building sheets in memory, parsing them and comparing decoded
 * frames with the pictures they came from. Each row of a frame is stored as a short piece of x86
 * code whose stores, relative to eax, write colour indices; pixels that nothing writes stay
 * transparent. Parsing covers the directory, sprite heads and palette, while row code is decoded
 * only when a frame is asked for. So a broken sheet gives an error message from parse, but a
 * broken row gives no frame from a sheet that parsed well.
 */
#include "kelv-data/spr.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"
#include "support/spr_writer.hpp"

using kelv_data::spr::Spr;
using kelv_data::spr::SprPixel;
using kelv_test::SprCode;
using kelv_test::SprRow;
using kelv_test::SprSpriteFile;

namespace {

// A frame of rows, each an index or transparent, varied by seed.
std::vector<SprRow> picture(uint32_t width, uint32_t height, unsigned seed) {
  std::vector<SprRow> rows(height, SprRow(width));
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // About a fifth of the pixels stay transparent. At x = 1, y = 0 and seed 0, v is 7 and the
      // index 77. The largest index is 22 * 11 + seed, so the seeds up to 5 used here don't wrap
      // around.
      const unsigned v = (x * 7 + y * 13 + seed * 31) % 23;
      if (v > 4) rows[y][x] = uint8_t(v * 11 + seed);
    }
  return rows;
}

kelv_test::SprFrameFile encode(const std::vector<SprRow>& rows) {
  kelv_test::SprFrameFile f;
  for (const SprRow& r : rows) f.rows.push_back(kelv_test::encode_spr_row(r));
  return f;
}

std::vector<SprPixel> expected(const std::vector<SprRow>& rows) {
  std::vector<SprPixel> out;
  for (const SprRow& r : rows)
    for (auto px : r) out.push_back(px ? SprPixel{1, *px} : SprPixel{0, 0});
  return out;
}

// A sheet of one sprite "ROW" of one frame and one row of the given code.
std::vector<uint8_t> row_sheet(std::vector<uint8_t> code, uint32_t width = 8) {
  // The row code forms the last bytes of the file, with its 4-byte row offset just before it. The
  // cases for code that runs off the end depend on this.
  return kelv_test::write_spr(
      {{.name = "ROW", .width = width, .height = 1, .frames = {{.rows = {std::move(code)}}}}},
      std::nullopt);
}

std::optional<std::vector<SprPixel>> decode_row(std::vector<uint8_t> code, uint32_t width = 8) {
  auto sheet = Spr::parse(row_sheet(std::move(code), width));
  EXPECT_TRUE(sheet) << sheet.error();
  return sheet->frame_pixels(sheet->sprites.at(0), 0);
}

}  // namespace

TEST(Spr, SheetRoundTrip) {
  const auto a0 = picture(13, 4, 0), a1 = picture(13, 4, 1), a2 = picture(13, 4, 2);
  // A width of 250 goes beyond what a signed byte displacement can reach from the row's start, 127
  // at most, so the row needs an add or 32-bit displacements.
  const auto b0 = picture(250, 3, 5);
  const auto bytes = kelv_test::write_spr(
      {{.name = "DIAL", .width = 13, .height = 4, .frames = {encode(a0), encode(a1), encode(a2)}},
       {.name = "GAUGEBAR", .width = 250, .height = 3, .frames = {encode(b0)}}},
      kelv_test::spr_test_palette());
  auto sheet = Spr::parse(bytes);
  ASSERT_TRUE(sheet) << sheet.error();
  ASSERT_EQ(sheet->sprites.size(), 2u);
  const auto& dial = sheet->sprites[0];
  EXPECT_EQ(dial.name, "DIAL");
  EXPECT_EQ(dial.frame_count, 3u);
  EXPECT_EQ(dial.width, 13u);
  EXPECT_EQ(dial.height, 4u);
  EXPECT_EQ(dial.frames.size(), 3u);
  EXPECT_EQ(sheet->sprites[1].name, "GAUGEBAR");  // eight letters, no NUL
  ASSERT_TRUE(sheet->palette);
  EXPECT_EQ((*sheet->palette)[10], (kelv_data::spr::Rgb{10, 245, 5}));

  EXPECT_EQ(sheet->frame_pixels(dial, 0), expected(a0));
  EXPECT_EQ(sheet->frame_pixels(dial, 2), expected(a2));
  EXPECT_EQ(sheet->frame_pixels(sheet->sprites[1], 0), expected(b0));
  EXPECT_FALSE(sheet->frame_pixels(dial, 3));

  auto rgba = sheet->frame_rgba(dial, 1);
  ASSERT_TRUE(rgba);
  ASSERT_EQ(rgba->size(), 13u * 4 * 4);
  // i counts pixels row by row. The test palette maps index p to p, 255 - p, p / 2, so an opaque
  // pixel can be worked out from its index, while a transparent one is zero in all four bytes.
  for (size_t i = 0; i < 13 * 4; ++i) {
    const auto px = a1[i / 13][i % 13];
    const std::array<uint8_t, 4> want =
        px ? std::array<uint8_t, 4>{*px, uint8_t(255 - *px), uint8_t(*px / 2), 255}
           : std::array<uint8_t, 4>{0, 0, 0, 0};
    EXPECT_EQ((std::array<uint8_t, 4>{(*rgba)[4 * i], (*rgba)[4 * i + 1], (*rgba)[4 * i + 2],
                                      (*rgba)[4 * i + 3]}),
              want)
        << i;
  }
}

TEST(Spr, WithoutPaletteThereAreNoRgbaFrames) {
  const auto rows = picture(5, 2, 3);
  auto sheet = Spr::parse(
      kelv_test::write_spr({{.name = "A", .width = 5, .height = 2, .frames = {encode(rows)}},
                            {.name = "B", .width = 5, .height = 2, .frames = {encode(rows)}}},
                           std::nullopt));
  ASSERT_TRUE(sheet) << sheet.error();
  EXPECT_EQ(sheet->sprites.size(), 2u);
  EXPECT_FALSE(sheet->palette);
  // The second sprite is the one read, so its own directory entry has to be followed. Indices need
  // no palette; only the conversion to colours does.
  EXPECT_EQ(sheet->frame_pixels(sheet->sprites[1], 0), expected(rows));
  EXPECT_FALSE(sheet->frame_rgba(sheet->sprites[1], 0));
}

TEST(Spr, RowCodeForms) {
  using V = std::vector<uint8_t>;
  using Row = std::vector<SprPixel>;
  const SprPixel o{0, 0};
  auto p = [](uint8_t i) { return SprPixel{1, i}; };
  struct Case {
    const char* what;
    V code;
    std::optional<Row> want;
  };
  // A store goes to the sum of earlier adds and its displacement. Adding 3 and storing at -1
  // writes pixel 2. A dword at 5 would cover 5 to 8, one past a row of 8, and this refuses the
  // whole row instead of clipping it. Without a ret the row is refused too, even if its last
  // instruction is complete.
  const Case cases[] = {
      {"ret only", {0xC3}, Row(8, o)},
      {"dword with byte displacement",
       {0xC7, 0x40, 0x02, 1, 2, 3, 4, 0xC3},
       Row{o, o, p(1), p(2), p(3), p(4), o, o}},
      {"byte store, no displacement", {0xC6, 0x00, 9, 0xC3}, Row{p(9), o, o, o, o, o, o, o}},
      {"66 before C6 changes nothing", {0x66, 0xC6, 0x00, 9, 0xC3}, Row{p(9), o, o, o, o, o, o, o}},
      {"word with 32-bit displacement",
       {0x66, 0xC7, 0x80, 6, 0, 0, 0, 0xAA, 0xBB, 0xC3},
       Row{o, o, o, o, o, o, p(0xAA), p(0xBB)}},
      {"add then negative displacement",
       {0x05, 3, 0, 0, 0, 0xC6, 0x40, 0xFF, 5, 0xC3},
       Row{o, o, p(5), o, o, o, o, o}},
      {"later store overwrites",
       {0xC6, 0x00, 1, 0xC6, 0x00, 2, 0xC3},
       Row{p(2), o, o, o, o, o, o, o}},
      {"store at position -1", {0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xC6, 0x00, 7, 0xC3}, std::nullopt},
      {"last byte at column width", {0xC7, 0x40, 0x05, 1, 2, 3, 4, 0xC3}, std::nullopt},
      {"word ending at column width", {0x66, 0xC7, 0x40, 0x07, 1, 2, 0xC3}, std::nullopt},
      {"huge positive position", {0x05, 0xFF, 0xFF, 0xFF, 0x7F, 0xC6, 0x00, 7, 0xC3}, std::nullopt},
      {"unknown opcode", {0x90, 0xC3}, std::nullopt},
      {"66 66 C6", {0x66, 0x66, 0xC6, 0x00, 1, 0xC3}, std::nullopt},
      {"66 before add", {0x66, 0x05, 0, 0, 0, 0, 0xC3}, std::nullopt},
      {"register ModRM", {0xC6, 0xC0, 1, 0xC3}, std::nullopt},
      {"ModRM with a base other than eax", {0xC6, 0x41, 0, 1, 0xC3}, std::nullopt},
      {"no ret", {0xC6, 0x00, 1}, std::nullopt},
      {"immediate cut by the file's end", {0xC7, 0x00, 1, 2}, std::nullopt},
      {"add cut by the file's end", {0x05, 1, 0}, std::nullopt},
      {"add ending at the file's end", {0x05, 1, 0, 0, 0}, std::nullopt},
      {"empty row code", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_row(c.code), c.want) << c.what;
}

TEST(Spr, UndecodableFrames) {
  // A second row whose offset points past the end of the file.
  auto bytes = row_sheet({0xC3});
  auto sheet = Spr::parse(bytes);
  ASSERT_TRUE(sheet);
  // This is a copy, so the sheet stays as parsed. frame_pixels takes the height and frame offsets
  // from the sprite it is given, so changed values reach its own bounds checks.
  auto sprite = sheet->sprites[0];
  sprite.height = 2;  // the table of row offsets now runs past the file
  EXPECT_FALSE(sheet->frame_pixels(sprite, 0));
  sprite.height = 1;
  sprite.frames[0] = 1u << 30;
  EXPECT_FALSE(sheet->frame_pixels(sprite, 0));

  // A row offset past the end of the file.
  auto with_bad_row = row_sheet({0xC3});
  // The code is the single ret byte at the end, and the 4-byte row offset comes before it. The new
  // offset reads as 65535, far beyond this small file.
  const size_t row_table = with_bad_row.size() - 1 - 4;
  std::memcpy(with_bad_row.data() + row_table, "\xff\xff\x00\x00", 4);
  sheet = Spr::parse(with_bad_row);
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->frame_pixels(sheet->sprites[0], 0));

  // Sides past the cap give no frame instead of a huge allocation.
  for (uint32_t width : {16384u, 16385u, 0xFFFFFFFFu}) {
    auto wide = Spr::parse(row_sheet({0xC3}, width));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->frame_pixels(wide->sprites[0], 0).has_value(), width <= 16384) << width;
  }
}

TEST(Spr, FrameWithoutRowsReadsNothing) {
  // Height 0: no row offset is read, so even a frame offset past the end of
  // the file gives the (empty) frame.
  auto sheet = Spr::parse(row_sheet({0xC3}));
  ASSERT_TRUE(sheet);
  auto sprite = sheet->sprites[0];
  sprite.height = 0;
  sprite.frames[0] = 1u << 30;
  auto pixels = sheet->frame_pixels(sprite, 0);
  // An empty frame must count as a result, distinct from the missing value that marks a frame that
  // can't be decoded.
  ASSERT_TRUE(pixels);
  EXPECT_TRUE(pixels->empty());
}

TEST(Spr, ParseFailures) {
  auto good = kelv_test::write_spr(
      {{.name = "ONE", .width = 1, .height = 1, .frames = {{.rows = {{0xC3}}}}}},
      kelv_test::spr_test_palette());
  auto sheet = Spr::parse(good);
  ASSERT_TRUE(sheet) << sheet.error();
  const uint64_t s = sheet->sprites[0].base;
  // The sprite starts after the 4-byte count, one directory entry of 8 name bytes and a 4-byte
  // offset, and 256 palette colours of 3 bytes. That makes 784, or 0x310.
  ASSERT_EQ(s, 4u + 12 + 768);

  auto patched = [&](size_t off, uint32_t v) {
    auto b = good;
    // The value is copied in the host's byte order, which matches the file's fields on a
    // little-endian machine.
    std::memcpy(b.data() + off, &v, 4);
    return b;
  };
  auto cut = [&](size_t len) { return std::vector<uint8_t>(good.begin(), good.begin() + len); };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string message;
  };
  // A sprite head holds the frame count, width, height and then the frame offsets, which start at
  // 0x31c. With 64 frames the offsets at 0x31c and 0x320 still fit, but the one at 0x324 would end
  // at 0x328, past 0x325. The short palette is reported at 0x310 because the sprite's head is read
  // before the palette.
  const Case cases[] = {
      {"no header", {1, 0, 0}, "read of 4 bytes at 0x0 past end (0x3)"},
      {"no frames", patched(s, 0), "sprite ONE: 0 frames"},
      {"65 frames", patched(s, 65), "sprite ONE: 65 frames"},
      // The second entry is read from palette bytes 4-15: its offset is
      // bytes 8-11 of the test palette (1, 3, 252, 1).
      {"count beyond the directory", patched(0, 0x80000002u),
       "read of 4 bytes at 0x1fc0301 past end (0x325)"},
      {"huge count", patched(0, 0x7FFFFFFFu), "read of 4 bytes at 0x1fc0301 past end (0x325)"},
      {"sprite offset past the end", patched(12, 5000),
       "read of 4 bytes at 0x1388 past end (0x325)"},
      {"short directory name", cut(10), "read of 8 bytes at 0x4 past end (0xa)"},
      {"short palette", cut(4 + 12 + 700), "read of 4 bytes at 0x310 past end (0x2cc)"},
      {"frame table cut", patched(s, 64), "read of 4 bytes at 0x324 past end (0x325)"},
      // The frame offsets are read before the width and height.
      {"cut after the count", cut(s + 4), "read of 4 bytes at 0x31c past end (0x314)"},
  };
  for (const Case& c : cases) {
    auto r = Spr::parse(c.file);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.message) << c.what;
  }

  // Without the palette flag, a count that fits parses.
  auto no_palette = patched(0, 1);
  auto np = Spr::parse(no_palette);
  ASSERT_TRUE(np) << np.error();
  EXPECT_FALSE(np->palette);
}
