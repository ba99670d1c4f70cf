#include "kelvview/ui/font/ui_font.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kelvview/ui/font/kern.hpp"
#include "support/ttf_writer.hpp"

namespace {

using namespace kelvview::ui::font;
using kelv_test::KernPair;
using kelv_test::ttf_rect;
using kelv_test::TtfFont;
using kelv_test::TtfGlyph;
using kelv_test::TtfOs2;

// 1024 units per em, so a source pixel is exactly 64 font units.
TtfFont synthetic() {
  TtfFont f;
  f.units_per_em = 1024;
  f.ascender = 900;
  f.descender = -250;
  f.os2 = TtfOs2{.version = 4, .typo_ascender = 700, .typo_descender = -300, .cap_height = 704};
  f.glyphs = {
      TtfGlyph{'A', 650, {ttf_rect(10, -5, 600, 700)}},     // id 1
      TtfGlyph{'V', 640, {ttf_rect(0, 0, 640, 704)}},       // id 2
      TtfGlyph{' ', 256, {}},                               // id 3
      TtfGlyph{'|', 300, {ttf_rect(100, 0, 100, 500)}},     // id 4: zero width
      TtfGlyph{0x2212, 500, {ttf_rect(0, 300, 500, 400)}},  // id 5
  };
  f.kern = kelv_test::kern_format0({{1, 2, -96}, {2, 1, 0}, {2, 2, 32}});
  return f;
}

const std::u32string TEXT = U"AVB|\u2212";

TEST(UiFontFace, GlyphTableAdvancesBoundsAndKerning) {
  auto bytes = kelv_test::write_ttf(synthetic());
  auto face = load_face(bytes, std::span(TEXT.data(), TEXT.size()));
  ASSERT_TRUE(face) << face.error();
  const float s = 16.0f / 1024;
  // 'B' is not mapped; the space is always added.
  EXPECT_EQ(face->glyphs.size(), 5u);
  EXPECT_FALSE(face->glyphs.contains('B'));
  const auto& a = face->glyphs.at('A');
  EXPECT_FLOAT_EQ(a.advance, 650 * s);
  ASSERT_TRUE(a.bounds);
  // x: floor(10 s) = 0, ceil(600 s) = 10; y down: floor(-700 s) = -11, ceil(5 s) = 1.
  EXPECT_EQ(*a.bounds, (Bounds{0, -11, 10, 1}));
  EXPECT_FALSE(face->glyphs.at(' ').bounds);
  EXPECT_FLOAT_EQ(face->glyphs.at(' ').advance, 4.0f);
  EXPECT_FALSE(face->glyphs.at('|').bounds) << "a box less than one unit wide has no bounds";
  // Pairs: (A, V) -1.5 px, (V, V) +0.5 px; the zero pair (V, A) is not stored.
  EXPECT_FLOAT_EQ(face->kern('A', 'V'), -1.5f);
  EXPECT_FLOAT_EQ(face->kern('V', 'V'), 0.5f);
  EXPECT_FALSE(face->kerning.contains({U'V', U'A'}));
  EXPECT_EQ(face->kerning.size(), 2u);
  EXPECT_FLOAT_EQ(face->ascent, 900 * s);  // no USE_TYPO_METRICS: hhea
  EXPECT_FLOAT_EQ(face->descent, -250 * s);
  EXPECT_FLOAT_EQ(face->cap_height, 11.0f);
}

TEST(UiFontFace, VerticalMetricAndCapHeightRules) {
  struct Case {
    const char* name;
    int16_t asc, desc;
    std::optional<TtfOs2> os2;
    float ascent, descent, cap;
  };
  const float s = 16.0f / 1000;
  TtfOs2 typo{.version = 4,
              .fs_selection = 0x80,
              .typo_ascender = 750,
              .typo_descender = -250,
              .win_ascent = 1000,
              .win_descent = 300,
              .x_height = 500,
              .cap_height = 700};
  TtfOs2 no_flag = typo;
  no_flag.fs_selection = 0;
  TtfOs2 old_flag = typo;
  old_flag.version = 3;  // the flag only counts from version 4
  TtfOs2 zero_typo = no_flag;
  zero_typo.typo_ascender = 0, zero_typo.typo_descender = 0;
  TtfOs2 x_only = no_flag;
  x_only.cap_height = 0;
  TtfOs2 v1 = no_flag;
  v1.version = 1;
  const Case cases[] = {
      {"typo metrics", 800, -200, typo, 750 * s, -250 * s, 700 * s},
      {"hhea without the flag", 800, -200, no_flag, 800 * s, -200 * s, 700 * s},
      {"flag before version 4", 800, -200, old_flag, 800 * s, -200 * s, 700 * s},
      {"hhea zero takes typo", 0, 0, no_flag, 750 * s, -250 * s, 700 * s},
      {"hhea and typo zero take win", 0, 0, zero_typo, 1000 * s, -300 * s, 700 * s},
      {"x-height when no capital height", 800, -200, x_only, 800 * s, -200 * s, 500 * s},
      {"OS/2 version 1: 0.7 em", 800, -200, v1, 800 * s, -200 * s, 11.2f},
      {"no OS/2", 800, -200, std::nullopt, 800 * s, -200 * s, 11.2f},
  };
  for (const auto& c : cases) {
    TtfFont f;
    f.ascender = c.asc, f.descender = c.desc, f.os2 = c.os2;
    f.glyphs = {TtfGlyph{'H', 600, {ttf_rect(0, 0, 600, 700)}}};
    auto bytes = kelv_test::write_ttf(f);
    std::u32string chars = U"H";
    auto face = load_face(bytes, std::span(chars.data(), chars.size()));
    ASSERT_TRUE(face) << c.name << ": " << face.error();
    EXPECT_FLOAT_EQ(face->ascent, c.ascent) << c.name;
    EXPECT_FLOAT_EQ(face->descent, c.descent) << c.name;
    EXPECT_FLOAT_EQ(face->cap_height, c.cap) << c.name;
  }
}

TEST(UiFontFace, BrokenFileIsAnError) {
  std::vector<uint8_t> junk(100, 0x41);
  std::u32string chars = U"A";
  EXPECT_FALSE(load_face(junk, std::span(chars.data(), chars.size())));
}

// ---- kern table formats ----

struct Be {
  std::vector<uint8_t> b;
  Be& u8(uint8_t v) { return b.push_back(v), *this; }
  Be& u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
  Be& u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
};

// An Apple-form table of the given subtables (each: coverage, body).
std::vector<uint8_t> apple_kern(
    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& subs) {
  Be t;
  t.u32(0x00010000).u32(uint32_t(subs.size()));
  for (const auto& [cov, body] : subs) {
    t.u32(uint32_t(8 + body.size())).u16(cov).u16(0);
    t.b.insert(t.b.end(), body.begin(), body.end());
  }
  return t.b;
}

std::vector<uint8_t> format0_body(uint16_t l, uint16_t r, int16_t v) {
  return Be().u16(1).u16(6).u16(0).u16(0).u16(l).u16(r).u16(uint16_t(v)).b;
}

TEST(UiFontKern, AppleFormFlagsAndFormats) {
  // Format 2: glyphs 5..6 on the left with rows at array + 0 and + 4 (row
  // width 4: two right classes), glyph 9 on the right in class offset 2.
  // Header 8 bytes, then 8 bytes of fields; left table at 16, right at 24,
  // array at 32.
  Be f2;
  f2.u16(4).u16(16).u16(24).u16(32);
  f2.u16(5).u16(2).u16(32).u16(36);  // left class table (offsets include the array)
  f2.u16(9).u16(1).u16(2);           // right class table
  f2.u16(0);                         // pad to 32 (relative to the subtable start: 8 + 24)
  f2.u16(uint16_t(-7)).u16(11).u16(13).u16(uint16_t(-17));
  // Format 3: 4 glyphs, 2 values, 2 left and 2 right classes.
  Be f3;
  f3.u16(4).u8(2).u8(2).u8(2).u8(0);
  f3.u16(uint16_t(-40)).u16(25);
  f3.u8(0).u8(1).u8(0).u8(0);  // left classes of glyphs 0..3
  f3.u8(0).u8(0).u8(1).u8(0);  // right classes
  f3.u8(0).u8(0).u8(0).u8(1);  // indices [left][right]
  auto table = apple_kern({{0x0000, format0_body(1, 2, -50)},
                           {0x8000, format0_body(1, 2, -60)},  // vertical
                           {0x2000, format0_body(1, 2, -70)},  // variable
                           {0x0002, f2.b},
                           {0x0003, f3.b},
                           {0x0001, {0, 0, 0, 0}}});
  auto subs = parse_kern(table);
  ASSERT_EQ(subs.size(), 6u);
  EXPECT_TRUE(subs[0].horizontal);
  EXPECT_FALSE(subs[1].horizontal);
  EXPECT_TRUE(subs[2].variable);
  EXPECT_EQ(subs[0].lookup(1, 2), std::optional<int16_t>(-50));
  EXPECT_EQ(subs[0].lookup(2, 1), std::nullopt);
  EXPECT_EQ(subs[3].lookup(5, 9), std::optional<int16_t>(11));
  EXPECT_EQ(subs[3].lookup(6, 9), std::optional<int16_t>(-17));
  EXPECT_EQ(subs[3].lookup(7, 9), std::nullopt) << "left class 0 lies before the array";
  EXPECT_EQ(subs[4].lookup(1, 2), std::optional<int16_t>(25));
  EXPECT_EQ(subs[4].lookup(0, 0), std::optional<int16_t>(-40));
  EXPECT_EQ(subs[4].lookup(4, 0), std::nullopt);
  EXPECT_EQ(subs[5].lookup(1, 2), std::nullopt) << "format 1 gives no values";
}

TEST(UiFontKern, DamagedTablesGiveNothing) {
  auto table = kelv_test::kern_format0({{1, 2, -96}, {3, 4, 10}});
  // Cut inside the second pair: the first is still found, the second not.
  std::vector<uint8_t> cut(table.begin(), table.end() - 3);
  auto subs = parse_kern(cut);
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].lookup(1, 2), std::optional<int16_t>(-96));
  EXPECT_EQ(subs[0].lookup(3, 4), std::nullopt);
  EXPECT_TRUE(parse_kern({}).empty());
  EXPECT_TRUE(parse_kern(std::vector<uint8_t>{0, 2, 0, 1}).empty());
  // A huge subtable count over a short table stops at the table's end.
  EXPECT_LE(parse_kern(std::vector<uint8_t>{0, 0, 0xFF, 0xFF, 0, 0, 0, 6, 0, 1}).size(), 1u);
}

TEST(UiFontKern, SubtablesAddUpAndSkipVertical) {
  TtfFont f = synthetic();
  f.kern = apple_kern({{0x0000, format0_body(1, 2, -64)},
                       {0x0000, format0_body(1, 2, -32)},
                       {0x8000, format0_body(1, 2, -640)}});
  auto bytes = kelv_test::write_ttf(f);
  auto face = load_face(bytes, std::span(TEXT.data(), TEXT.size()));
  ASSERT_TRUE(face);
  EXPECT_FLOAT_EQ(face->kern('A', 'V'), -1.5f);
}

// ---- the shipped fonts ----

std::u32string missing_in(HudFont f) {
  std::u32string out;
  for (char32_t c : charset(f))
    if (!font(f).glyphs.contains(c)) out.push_back(c);
  return out;
}

TEST(UiFontEmbedded, EverySlotLoadsItsCharacterSet) {
  EXPECT_EQ(charset(HudFont::Label).size(), 100u);
  EXPECT_EQ(charset(HudFont::Glyphs).size(), 155u);
  EXPECT_EQ(charset(HudFont::Icons).size(), 43u);
  // Characters the shipped files lack; all others are present.
  const std::u32string orbitron_gaps = U"^\u00BB\u00B7\u00B1";
  for (HudFont f : ALL) {
    std::u32string expected;
    if (f == HudFont::Title || f == HudFont::Orbitron) expected = orbitron_gaps;
    EXPECT_EQ(missing_in(f), expected) << "slot " << int(f);
    if (f != HudFont::Icons) {
      ASSERT_TRUE(font(f).glyphs.contains(U' ')) << "slot " << int(f);
      EXPECT_FALSE(font(f).glyphs.at(U' ').bounds);
      EXPECT_GT(font(f).glyphs.at(U' ').advance, 0.0f);
    }
    EXPECT_GT(font(f).cap_height, 0.0f);
    EXPECT_GT(font(f).ascent, 0.0f);
  }
}

TEST(UiFontEmbedded, MetricsFollowTheRules) {
  // Teko Bold: 1000 units, capital height 642.
  EXPECT_FLOAT_EQ(font(HudFont::Label).cap_height, 642 * 16.0f / 1000);
  EXPECT_FLOAT_EQ(font(HudFont::Speed).cap_height, font(HudFont::Label).cap_height);
  // The prompt font declares no capital or x-height (OS/2 version 1), the
  // icon font declares both as 0, and DejaVu's OS/2 is version 1 as well.
  EXPECT_FLOAT_EQ(font(HudFont::Glyphs).cap_height, 11.2f);
  EXPECT_FLOAT_EQ(font(HudFont::Icons).cap_height, 11.2f);
  EXPECT_FLOAT_EQ(font(HudFont::Arrow).cap_height, 11.2f);
  EXPECT_FLOAT_EQ(font(HudFont::Glyphs).ascent, 14.88f);
  EXPECT_FLOAT_EQ(font(HudFont::Glyphs).descent, -4.32f);
  for (HudFont f : ALL) {
    if (f == HudFont::Arrow)
      EXPECT_FALSE(font(f).kerning.empty());
    else
      EXPECT_TRUE(font(f).kerning.empty()) << "slot " << int(f);
  }
}

TEST(UiFontEmbedded, LookupWithFallback) {
  // Orbitron lacks '^'; Speed (Teko) holds it.
  auto [fo, go] = glyph(HudFont::Orbitron, U'^');
  EXPECT_EQ(fo, uint8_t(HudFont::Speed));
  EXPECT_EQ(go, &font(HudFont::Speed).glyphs.at(U'^'));
  // Title has no fallback.
  EXPECT_EQ(glyph(HudFont::Title, U'^').first, NO_FONT);
  EXPECT_EQ(glyph(HudFont::Title, U'^').second, nullptr);
  auto [fa, ga] = glyph(HudFont::Caption, U'A');
  EXPECT_EQ(fa, uint8_t(HudFont::Caption));
  EXPECT_NE(ga, nullptr);
  for (HudFont f : ALL) EXPECT_EQ(glyph(f, U'\u00E9').first, NO_FONT) << "slot " << int(f);
  // Icons answer their codepoints, text slots do not.
  EXPECT_EQ(glyph(HudFont::Icons, icon::TROPHY).first, uint8_t(HudFont::Icons));
  EXPECT_EQ(glyph(HudFont::Label, icon::TROPHY).first, NO_FONT);
}

TEST(UiFontEmbedded, ArrowFontKernsLikeItsTable) {
  // DejaVu Sans Bold kerns (A, V) and (T, o) negatively.
  EXPECT_LT(font(HudFont::Arrow).kern(U'A', U'V'), 0.0f);
  EXPECT_EQ(font(HudFont::Arrow).kern(U'A', U'\u00E9'), 0.0f);
}

// ---- outline flattening and the scanline fill ----

TEST(UiFontRaster, CurveSegmentCounts) {
  OutlineSink short_curve(1, 0, 0);
  short_curve.move_to(0, 0);
  short_curve.quad_to(1, 0, 2, 0);  // 2 cells long
  EXPECT_EQ(short_curve.segments().size(), 4u);
  OutlineSink long_curve(1, 0, 0);
  long_curve.move_to(0, 0);
  long_curve.quad_to(500, 0, 1000, 0);
  EXPECT_EQ(long_curve.segments().size(), 64u);
  OutlineSink cubic(1, 0, 0);
  cubic.move_to(0, 0);
  cubic.curve_to(0, 30, 30, 30, 30, 0);  // 90 cells of control polygon: 45
  EXPECT_EQ(cubic.segments().size(), 45u);
  // Repeated points make no segment; close adds the way back.
  OutlineSink lines(2, 1, 1);
  lines.move_to(1, 1);
  lines.line_to(1, 1);
  lines.line_to(3, 1);
  lines.close();
  ASSERT_EQ(lines.segments().size(), 2u);
  // (x * 2 - 1, -y * 2 - 1): y flips to point down.
  EXPECT_EQ(lines.segments()[0], (std::array<float, 4>{1, -3, 5, -3}));
  EXPECT_EQ(lines.segments()[1], (std::array<float, 4>{5, -3, 1, -3}));
}

// A closed polygon (mask cells) as directed segments.
void poly(std::vector<std::array<float, 4>>& segs, std::vector<std::array<float, 2>> pts) {
  for (size_t i = 0; i < pts.size(); ++i) {
    auto a = pts[i], b = pts[(i + 1) % pts.size()];
    segs.push_back({a[0], a[1], b[0], b[1]});
  }
}

int count(const GlyphMask& m) {
  int n = 0;
  for (auto c : m.cells) n += c;
  return n;
}

TEST(UiFontRaster, CellCentresDecideCoverage) {
  std::vector<std::array<float, 4>> segs;
  poly(segs, {{0.4f, 0}, {0.4f, 1}, {3, 1}, {3, 0}});
  poly(segs, {{0.6f, 1}, {0.6f, 2}, {3, 2}, {3, 1}});
  auto m = fill_segments(segs, 4, 3);
  EXPECT_EQ(std::vector<uint8_t>(m.cells.begin(), m.cells.begin() + 4),
            (std::vector<uint8_t>{1, 1, 1, 0}));
  EXPECT_EQ(std::vector<uint8_t>(m.cells.begin() + 4, m.cells.begin() + 8),
            (std::vector<uint8_t>{0, 1, 1, 0}));
  EXPECT_EQ(std::vector<uint8_t>(m.cells.begin() + 8, m.cells.end()),
            (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(UiFontRaster, NonzeroRuleOverlapsAndHoles) {
  std::vector<std::array<float, 4>> same;
  poly(same, {{0, 0}, {6, 0}, {6, 6}, {0, 6}});
  poly(same, {{3, 3}, {9, 3}, {9, 9}, {3, 9}});
  EXPECT_EQ(count(fill_segments(same, 10, 10)), 36 + 36 - 9);
  std::vector<std::array<float, 4>> hole;
  poly(hole, {{0, 0}, {8, 0}, {8, 8}, {0, 8}});
  poly(hole, {{2, 2}, {2, 6}, {6, 6}, {6, 2}});
  auto m = fill_segments(hole, 8, 8);
  EXPECT_EQ(count(m), 64 - 16);
  EXPECT_EQ(m.cells[3 * 8 + 3], 0);
}

TEST(UiFontRaster, GlyphMaskOfARectangle) {
  auto bytes = kelv_test::write_ttf(synthetic());
  auto face = load_face(bytes, std::span(TEXT.data(), TEXT.size()));
  ASSERT_TRUE(face);
  // The minus sign: x 0..500, y 300..400 font units -> bounds (0, -7, 8, -4).
  ASSERT_EQ(*face->glyphs.at(0x2212).bounds, (Bounds{0, -7, 8, -4}));
  auto m = rasterize_glyph(bytes, *face, 0x2212, 3);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->width, (8u + 6) * 8);
  EXPECT_EQ(m->height, (3u + 6) * 8);
  // 0.125 cells per unit: x maps to 24..86.5 and y to 30..42.5 cells, so the
  // cell centres inside are columns 24..85 and rows 30..41.
  EXPECT_EQ(count(*m), 62 * 12);
  EXPECT_FALSE(rasterize_glyph(bytes, *face, U' ', 3)) << "no bounds";
  EXPECT_FALSE(rasterize_glyph(bytes, *face, U'B', 3)) << "not in the table";
}

TEST(UiFontRaster, EmbeddedGlyphsRasterise) {
  for (HudFont f : ALL) {
    char32_t c = charset(f)[0];
    auto m = rasterize_glyphs(f, c, 3);
    ASSERT_TRUE(m) << "slot " << int(f);
    EXPECT_GT(count(*m), 0) << "slot " << int(f);
    EXPECT_EQ(m->cells.size(), size_t(m->width) * m->height);
  }
}

}  // namespace

namespace {

// Cells that differ between a and b mirrored left to right (sizes equal).
int mirrored_difference(const GlyphMask& a, const GlyphMask& b) {
  int n = 0;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      n += a.cells[y * a.width + x] != b.cells[y * b.width + (b.width - 1 - x)];
  return n;
}

}  // namespace

// The prompt font's direction pictures stand where the hints look for them:
// the keyboard's arrow keys are left, right, up, down from U+23F4, both
// pads' d-pads left, up, right, down (U+227A Xbox, U+219E PlayStation). A
// left picture mirrored is its right one, and not its up or down one.
TEST(UiFontRaster, PromptDirectionsInTheirOrder) {
  struct Case {
    char32_t left, right, up, down;
  };
  for (const Case c : {Case{0x23F4, 0x23F5, 0x23F6, 0x23F7}, Case{0x227A, 0x227C, 0x227B, 0x227D},
                       Case{0x219E, 0x21A0, 0x219F, 0x21A1}}) {
    auto l = rasterize_glyphs(HudFont::Glyphs, c.left, 2);
    auto r = rasterize_glyphs(HudFont::Glyphs, c.right, 2);
    auto u = rasterize_glyphs(HudFont::Glyphs, c.up, 2);
    auto d = rasterize_glyphs(HudFont::Glyphs, c.down, 2);
    ASSERT_TRUE(l && r && u && d) << uint32_t(c.left);
    ASSERT_EQ(l->width, r->width);
    const int cells = int(l->cells.size());
    const int to_right = mirrored_difference(*l, *r);
    EXPECT_LT(to_right, cells / 50) << uint32_t(c.left);
    for (const GlyphMask* other : {&*u, &*d}) {
      if (other->width == l->width && other->height == l->height) {
        EXPECT_GT(mirrored_difference(*l, *other), 4 * to_right + cells / 100) << uint32_t(c.left);
      }
    }
  }
}
