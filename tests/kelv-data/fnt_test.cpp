/*
 * Builds font files in memory and checks what FntFont::parse makes of them. Each glyph is a short
 * piece of machine code that stores pixels; parse turns it into one 32-bit mask per row, with bit
 * x standing for column x, plus a width. The good cases compare masks and widths, and the bad ones
 * pin the exact error text, including file offsets, so a change to the layout written by write_fnt
 * also moves the expected messages.
 */
#include "kelv-data/fnt.hpp"

#include <bit>
#include <cstring>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "support/fnt_writer.hpp"

using kelv_data::fnt::FntFont;
using kelv_test::FntGlyphFile;
namespace op = kelv_test::fnt_op;

namespace {

// Where write_fnt puts the first glyph with code of its own: after the
// height, the 256-entry table and the shared 5-byte end instruction.
constexpr uint32_t FIRST_CODE = 4 + 8 * 256 + 5;

// A font of the given height whose glyph 'A' has this code and entry width.
std::vector<uint8_t> font_with(uint32_t height, std::vector<uint8_t> code,
                               uint32_t width_bytes = 0) {
  // 'A' is 65, so the list has 66 entries and only the last has code. That code therefore starts
  // at FIRST_CODE (2057, 0x809) and is the last thing in the file, which the cases with cut code
  // depend on.
  std::vector<FntGlyphFile> glyphs('A' + 1);
  glyphs['A'] = {std::move(code), width_bytes};
  return kelv_test::write_fnt(height, glyphs);
}

}  // namespace

TEST(Fnt, RoundTripAtOneAndTwoBytesPerPixel) {
  for (unsigned bpp : {1u, 2u}) {
    const uint32_t height = 11;
    std::vector<std::vector<uint32_t>> masks(256);
    std::vector<FntGlyphFile> glyphs(256);
    for (unsigned c = 0; c < 256; ++c) {
      masks[c].resize(height);
      // Varied masks, some rows empty, some glyphs blank, widths up to 32.
      for (uint32_t r = 0; r < height; ++r) {
        // Unsigned arithmetic wraps at 32 bits, so the masks are the same on every run.
        const uint32_t v = (c * 2654435761u) ^ (r * 40503u);
        // The multiplication binds before the shift: v moves right by 0, 3, 6 and so on up to 21
        // bits, which varies the glyph widths. Rows 1, 4, 7 and 10 are empty, and so is each glyph
        // whose code divides by 17.
        masks[c][r] = (r % 3 == 1 || c % 17 == 0) ? 0 : v >> (c % 8) * 3;
      }
      glyphs[c] = {kelv_test::encode_fnt_glyph(masks[c], bpp), uint32_t(c % 40)};
    }
    auto font = FntFont::parse(kelv_test::write_fnt(height, glyphs), bpp);
    ASSERT_TRUE(font) << font.error();
    EXPECT_EQ(font->height, height);
    for (unsigned c = 0; c < 256; ++c) {
      const auto& g = font->glyph(c);
      EXPECT_EQ(g.rows, masks[c]) << c;
      uint32_t drawn = 0;
      // bit_width is the highest set column plus one: a mask with only bit 5 gives 6, and an empty
      // row gives 0.
      for (uint32_t m : masks[c]) drawn = std::max<uint32_t>(drawn, std::bit_width(m));
      // The file holds the entry width in bytes and the font reports pixels, rounded down: 39
      // bytes at 2 bytes per pixel are 19 pixels.
      EXPECT_EQ(g.entry_width, (c % 40) / bpp) << c;
      EXPECT_EQ(g.width, std::max<uint32_t>(drawn, (c % 40) / bpp)) << c;
    }
  }
}

TEST(Fnt, GlyphCode) {
  using V = std::vector<uint8_t>;
  using Rows = std::vector<uint32_t>;
  struct Case {
    const char* what;
    V code;
    unsigned bpp;
    uint32_t width_bytes;
    Rows rows;       // expected masks (height 4)
    uint32_t width;  // expected width
  };
  // Store offsets count bytes, not pixels. At 2 bytes per pixel, store2(5) touches bytes 5 and 6,
  // which belong to pixels 2 and 3, hence 3 << 2 and width 4. store8(0x1C) starts at byte 28,
  // pixel 14, and covers four pixels, so the width is 18. The width is the larger of the drawn
  // columns and the entry width: 10 bytes at 2 per pixel give 5 with nothing drawn. Moving below
  // the last row is allowed as long as nothing is stored there.
  const Case cases[] = {
      {"just the end", {0xE9}, 2, 10, {0, 0, 0, 0}, 5},
      {"one byte", kelv_test::fnt_code({op::store1(5), op::end()}), 1, 0, {1u << 5, 0, 0, 0}, 6},
      {"entry wider than the drawing",
       kelv_test::fnt_code({op::store1(5), op::end()}),
       1,
       9,
       {1u << 5, 0, 0, 0},
       9},
      {"a word is one pixel at 2 bytes per pixel",
       kelv_test::fnt_code({op::store2(4), op::end()}),
       2,
       0,
       {1u << 2, 0, 0, 0},
       3},
      {"a word at an odd column spans two pixels",
       kelv_test::fnt_code({op::store2(5), op::end()}),
       2,
       0,
       {3u << 2, 0, 0, 0},
       4},
      {"dword and qword on later rows",
       kelv_test::fnt_code(
           {op::next_row(), op::store4(0), op::skip_two_rows(), op::store8(24), op::end()}),
       1,
       0,
       {0, 0xFu, 0, 0xFF000000u},
       32},
      {"qword at 2 bytes per pixel",
       kelv_test::fnt_code({op::store8(0x1C), op::end()}),
       2,
       0,
       {0xFu << 14, 0, 0, 0},
       18},
      {"rows past the height without a store",
       kelv_test::fnt_code(
           {op::skip_two_rows(), op::skip_two_rows(), op::skip_two_rows(), op::end()}),
       1,
       0,
       {0, 0, 0, 0},
       0},
  };
  for (const Case& c : cases) {
    auto font = FntFont::parse(font_with(4, c.code, c.width_bytes), c.bpp);
    ASSERT_TRUE(font) << c.what << ": " << font.error();
    EXPECT_EQ(font->glyph('A').rows, c.rows) << c.what;
    EXPECT_EQ(font->glyph('A').width, c.width) << c.what;
  }
}

TEST(Fnt, GlyphCodeFailures) {
  using V = std::vector<uint8_t>;
  // Messages name the file offset of the failing instruction: 0x809 for the first, and 0x80b after
  // the 2-byte row step 01 f8.
  const std::string at = fmt::format("{:#x}", FIRST_CODE);
  const std::string at2 = fmt::format("{:#x}", FIRST_CODE + 2);
  struct Case {
    const char* what;
    V code;
    unsigned bpp;
    std::string message;
  };
  // A store is reported at its first column outside 0 to 31: store8(0x1C) covers 28 to 35 and
  // fails at 32, and store2(31) fails at 32 as well. Two double row skips lead to row 4, one past
  // the last row of height 4. Where the file ends right after an unknown opcode, the message shows
  // 00 for the second byte, as in "c3 00".
  const Case cases[] = {
      {"qword past pixel 31", kelv_test::fnt_code({op::store8(0x1C), op::end()}), 1,
       "glyph store at x = 32"},
      {"word past pixel 31", kelv_test::fnt_code({op::store2(31), op::end()}), 1,
       "glyph store at x = 32"},
      {"negative column", kelv_test::fnt_code({op::store1(-1), op::end()}), 1,
       "glyph store at x = -1"},
      {"store below the last row",
       kelv_test::fnt_code({op::skip_two_rows(), op::skip_two_rows(), op::store1(0), op::end()}), 1,
       "glyph row 4 past height 4"},
      {"row checked before the column",
       kelv_test::fnt_code({op::skip_two_rows(), op::skip_two_rows(), op::store1(-3), op::end()}),
       1, "glyph row 4 past height 4"},
      {"unknown opcode", {0x90, 0xE9}, 1, "glyph code 90 e9 at " + at},
      {"add with another register", {0x01, 0xC0, 0xE9}, 1, "glyph code 01 c0 at " + at},
      {"store from another register", {0x88, 0x59, 0x00, 0xE9}, 1, "glyph code 88 59 at " + at},
      {"word store from another register",
       {0x66, 0x89, 0x59, 0x00, 0xE9},
       1,
       "glyph code 66 89 at " + at},
      {"unknown opcode after a row step", {0x01, 0xF8, 0xC3}, 1, "glyph code c3 00 at " + at2},
      {"no end", {0x01, 0xF8}, 1, "glyph code past end"},
      {"store cut by the file's end", {0x88, 0x58}, 1, "glyph code past end"},
      {"word store cut by the file's end", {0x66, 0x89, 0x58}, 1, "glyph code past end"},
  };
  for (const Case& c : cases) {
    auto font = FntFont::parse(font_with(4, c.code), c.bpp);
    ASSERT_FALSE(font) << c.what;
    EXPECT_EQ(font.error(), c.message) << c.what;
  }
}

TEST(Fnt, HeaderAndTableFailures) {
  const auto good = font_with(4, {0xE9});
  // Patches a copy, so each check starts again from the same good font.
  auto with_u32 = [&](size_t off, uint32_t v) {
    auto b = good;
    std::memcpy(b.data() + off, &v, 4);
    return b;
  };
  EXPECT_EQ(FntFont::parse(good, 0).error(), "bytes per pixel 0");
  EXPECT_EQ(FntFont::parse(good, 4).error(), "bytes per pixel 4");
  EXPECT_EQ(FntFont::parse(with_u32(0, 0), 1).error(), "font height 0");
  // Heights 1 to 64 are the accepted range; the next check passes with 64 itself.
  EXPECT_EQ(FntFont::parse(with_u32(0, 65), 1).error(), "font height 65");
  EXPECT_TRUE(FntFont::parse(with_u32(0, 64), 1));
  EXPECT_EQ(FntFont::parse(std::vector<uint8_t>{1, 0}, 1).error(),
            "read of 4 bytes at 0x0 past end (0x2)");

  // A code offset at the file's end is a 1-byte read past it.
  const auto len = good.size();
  // Each table entry takes 8 bytes and begins with the glyph's code offset, so this points 'B'
  // just past the last byte.
  EXPECT_EQ(FntFont::parse(with_u32(4 + 8 * 'B', uint32_t(len)), 1).error(),
            fmt::format("read of 1 bytes at {:#x} past end ({:#x})", len, len));
  // A table cut short: glyphs before the cut still decode, then the reader's
  // message for the first missing field.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 4 + 8 * 100 + 4);
  // The added byte does two jobs: it is the end instruction for glyphs 0 to 99, and it leaves a
  // single byte where the second field of entry 100 should be. The file is then 809 bytes long,
  // and the 4-byte read at 808 fails.
  cut.push_back(0xE9);  // glyph offsets pointing here stay inside the file
  const uint32_t end_at = uint32_t(cut.size() - 1);
  for (unsigned c = 0; c < 100; ++c) std::memcpy(cut.data() + 4 + 8 * c, &end_at, 4);
  EXPECT_EQ(FntFont::parse(cut, 1).error(),
            fmt::format("read of 4 bytes at {:#x} past end ({:#x})", 4 + 8 * 100 + 4, cut.size()));
}

TEST(Fnt, CodesAbove255UseGlyph255) {
  std::vector<FntGlyphFile> glyphs(256);
  glyphs[255] = {kelv_test::fnt_code({op::store1(3), op::end()}), 0};
  auto font = FntFont::parse(kelv_test::write_fnt(2, glyphs), 1);
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(font->glyph(300).rows, (std::vector<uint32_t>{1u << 3, 0}));
  // Comparing addresses shows that both calls return the very same glyph and not an equal copy.
  EXPECT_EQ(&font->glyph(0xFFFFFFFFu), &font->glyph(255));
  EXPECT_NE(&font->glyph(254), &font->glyph(255));
}
