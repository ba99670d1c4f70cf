// The classic bitmap fonts, digit sprites and atlas images on a batch, from
// font files and pictures built here.
#include <gtest/gtest.h>

#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/batch.hpp"
#include "support/fnt_writer.hpp"
#include "support/ilbm_writer.hpp"
#include "support/temp_dir.hpp"

using namespace kelvview::ui;

namespace {

// A HUD font picture of w x h with code 'A' lit in columns 3..7 of its cell
// and 'B' in columns 2..7 (16 columns of 16 x 12 cells).
std::vector<uint8_t> hud_font_iff(uint16_t w, uint16_t h) {
  std::vector<uint8_t> idx(size_t(w) * h, 0);
  auto lit = [&](int code, int x0, int x1) {
    int col = code % 16, row = code / 16;
    for (int y = 2; y < 10; ++y)
      for (int x = x0; x <= x1; ++x)
        if ((row * 12 + y) < h) idx[size_t(row * 12 + y) * w + col * 16 + x] = 1;
  };
  lit('A', 3, 7);
  lit('B', 2, 7);
  lit(255, 0, 9);
  return kelv_test::write_ilbm({.width = w,
                                .height = h,
                                .planes = 1,
                                .indexes = idx,
                                .cmap = std::vector<uint8_t>{0, 0, 0, 255, 255, 255}});
}

// A menu font 14 rows high: 'A' advances 7 and draws 9 pixels wide; every
// other glyph advances 5 and draws nothing.
std::vector<uint8_t> menu_fnt() {
  std::vector<kelv_test::FntGlyphFile> glyphs(256, {{}, 5});
  std::vector<uint32_t> rows(14, 0);
  rows[3] = 0x1FF;
  glyphs['A'] = {kelv_test::encode_fnt_glyph(rows, 1), 7};
  return kelv_test::write_fnt(14, glyphs);
}

struct Fonts {
  kelv_test::TempDir dir;
  Ui ui;
  Fonts() {
    dir.write_bytes("Data/d3d/myfont.iff", hud_font_iff(256, 192));
    dir.write_bytes("Data/FONT1.FNT", menu_fnt());
    ui = Ui::for_font_specimen(dir.path());
    // Digit sprites: the zero 6 wide, the seven 4 wide, the plus 5 wide.
    std::vector<uint8_t> px(6 * 8 * 4, 255);
    store_image(ui.atlas, "h:snum000", 6, 8, px);
    store_image(ui.atlas, "h:snum700", 4, 8, px);
    store_image(ui.atlas, "h:plus00", 5, 8, px);
    store_image(ui.atlas, "m:title:0", 6, 4, px);
    store_image(ui.atlas, "m:title:2", 7, 4, px);
    ui.sprite_frames.insert_or_assign("title", 3u);
  }
};
Fonts& fonts() {
  static Fonts f;  // its folder is removed when the process exits
  return f;
}

const Canvas CANVAS{640, 400, false};
const Colour RED{1, 0, 0, 1};

TEST(ClassicFont, HudGlyphTable) {
  const auto& f = *fonts().ui.hud_font;
  EXPECT_EQ(f.glyph('A').x, 1 * 16 + 3u);
  EXPECT_EQ(f.glyph('A').y, 4 * 12u);
  EXPECT_EQ(f.glyph('A').w, 5u);
  EXPECT_EQ(f.glyph('B').w, 6u);
  // An empty cell gives width 5 at the cell's corner; the space and control
  // characters share glyph 32; characters above 255 use glyph 255.
  EXPECT_EQ(f.glyph('C').x, 3 * 16u);
  EXPECT_EQ(f.glyph('C').w, 5u);
  EXPECT_EQ(&f.glyph('\t'), &f.glyph(' '));
  EXPECT_EQ(&f.glyph(U'\u20AC'), &f.glyph(255));
  EXPECT_EQ(f.glyph(255).w, 10u);
}

TEST(ClassicFont, ShortHudPictureGivesDefaultGlyphs) {
  kelv_test::TempDir dir;
  dir.write_bytes("Data/d3d/myfont.iff", hud_font_iff(256, 24));
  Atlas atlas;
  auto f = load_hud_font(dir.path(), atlas);
  ASSERT_TRUE(f);
  for (uint32_t c = 32; c <= 255; ++c) {
    EXPECT_EQ(f->glyph(c).x, 0u);
    EXPECT_EQ(f->glyph(c).w, 5u);
  }
  EXPECT_FALSE(load_hud_font(dir.path() / "nowhere", atlas));
}

TEST(ClassicFont, MenuFontPicture) {
  const Ui& ui = fonts().ui;
  const auto& f = *ui.menu_font;
  EXPECT_EQ(f.line_h, 14u);
  EXPECT_EQ(ui.atlas_rect("fnt1")->w, 16u * 9);
  EXPECT_EQ(ui.atlas_rect("fnt1")->h, 14u * 14);
  const auto& a = f.glyph('A');
  EXPECT_EQ(a.x, 9u * ('A' % 16));
  EXPECT_EQ(a.y, 14u * ((65 - 32) / 16));
  EXPECT_EQ(a.w, 9u);
  EXPECT_EQ(a.adv, 7u);
}

TEST(ClassicFont, MenuFontTooWideForTheAtlasIsDropped) {
  // A glyph that declares a width of 2^24 or 2^28 pixels: the picture of
  // 16 cells would never fit the atlas, so the font is dropped without
  // allocating (or wrapping) its picture.
  for (uint32_t width : {0x01000000u, 0x10000000u}) {
    std::vector<kelv_test::FntGlyphFile> glyphs(256, {{}, 5});
    glyphs['A'] = {kelv_test::encode_fnt_glyph(std::vector<uint32_t>(14, 1), 1), 7};
    glyphs['B'].width_bytes = width;
    kelv_test::TempDir dir;
    dir.write_bytes("Data/FONT1.FNT", kelv_test::write_fnt(14, glyphs));
    Atlas atlas;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_menu_font(dir.path(), atlas)) << width;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ui atlas full, dropping fnt1\n");
    EXPECT_FALSE(atlas.find("fnt1"));
  }
}

TEST(ClassicFont, HudTextDrawsAndMeasuresAlike) {
  auto b = Batch::for_hud(fonts().ui, CANVAS, false);
  EXPECT_FLOAT_EQ(b.classic_hud_text_width("AB", 2), 26.0f);
  EXPECT_FLOAT_EQ(b.classic_hud_text("AB", 10, 20, 2, RED), 26.0f);
  ASSERT_EQ(b.vertices.size(), 12u);
  // The first glyph's quad: 10 wide and 24 high, texels of 'A'.
  auto pic = *fonts().ui.atlas_rect("font");
  EXPECT_EQ(b.vertices[0].pos, (std::array<float, 2>{10, 20}));
  EXPECT_EQ(b.vertices[2].pos, (std::array<float, 2>{20, 44}));
  EXPECT_FLOAT_EQ(b.vertices[0].uv[0], float(pic.x + 19) / 4096);
  EXPECT_FLOAT_EQ(b.vertices[2].uv[1], float(pic.y + 60) / 4096);
  EXPECT_EQ(b.vertices[0].color, RED);
  // A tab advances like the space.
  EXPECT_FLOAT_EQ(b.classic_hud_text_width("\t", 1), b.classic_hud_text_width(" ", 1));
}

TEST(ClassicFont, MenuTextAdvances) {
  auto b = Batch::for_hud(fonts().ui, CANVAS, false);
  EXPECT_FLOAT_EQ(b.classic_menu_text("AA", 0, 0, 3, RED), 42.0f);
  EXPECT_FLOAT_EQ(b.classic_menu_text_width("AA", 3), 42.0f);
  // 'A' is drawn 9 wide though it advances 7: glyphs overlap.
  EXPECT_FLOAT_EQ(b.vertices[1].pos[0] - b.vertices[0].pos[0], 27.0f);
  EXPECT_EQ(b.classic_menu_text("", 0, 0, 1, RED), 0.0f);
}

TEST(ClassicFont, HudLabelCutAtTheClipLine) {
  auto b = Batch::for_hud(fonts().ui, CANVAS, false);
  const float full = b.classic_hud_text_width("A", 1);
  EXPECT_FLOAT_EQ(b.hud_label("A", 0, 100, 1, RED, 106), full);
  ASSERT_EQ(b.vertices.size(), 6u);
  auto pic = *fonts().ui.atlas_rect("font");
  EXPECT_FLOAT_EQ(b.vertices[0].pos[1], 106.0f);
  EXPECT_FLOAT_EQ(b.vertices[2].pos[1], 112.0f);
  EXPECT_FLOAT_EQ(b.vertices[0].uv[1], (float(pic.y + 48) + 6) / 4096);
  b.clear();
  EXPECT_FLOAT_EQ(b.hud_label("A", 0, 100, 1, RED, 112), full);
  EXPECT_TRUE(b.vertices.empty());
}

TEST(ClassicFont, MissingFontDrawsNothing) {
  Ui empty;
  auto b = Batch::for_hud(empty, CANVAS, false);
  EXPECT_EQ(b.classic_hud_text("AB", 0, 0, 1, RED), 0.0f);
  EXPECT_EQ(b.classic_menu_text_width("AB", 1), 0.0f);
  EXPECT_TRUE(b.vertices.empty());
}

TEST(ClassicFont, FieldAtlasTiles) {
  const Ui& ui = fonts().ui;
  auto b = Batch::create(ui, CANVAS);
  ASSERT_TRUE(b.sdf->hud_glyphs.contains('A'));
  ASSERT_TRUE(b.sdf->menu_glyphs.contains('A'));
  EXPECT_FALSE(b.sdf->menu_glyphs.contains('B')) << "a glyph without opaque pixels has no tile";
  b.classic_hud_text("A", 0, 0, 4, {0.5f, 1, 1, 1});
  ASSERT_EQ(b.vertices.size(), 6u);
  EXPECT_FLOAT_EQ(b.vertices[0].aux[3], 1.0f);
  EXPECT_FLOAT_EQ(b.vertices[0].color[0], 0.5f) << "white fill times the colour";
  // A character above 255 has no tile: nothing drawn, still advances.
  const float adv = b.classic_hud_text("\xE2\x82\xAC", 0, 0, 1, RED);
  EXPECT_EQ(b.vertices.size(), 6u);
  EXPECT_FLOAT_EQ(adv, 11.0f);
}

TEST(DigitSprites, SizesAndDrawing) {
  const Ui& ui = fonts().ui;
  EXPECT_EQ(digit_sprite_name('7', false), "h:snum700");
  EXPECT_EQ(digit_sprite_name('7', true), "h:bnum700");
  EXPECT_EQ(digit_sprite_name(':', true), "h:kolon00");
  EXPECT_EQ(digit_sprite_name('x', false), std::nullopt);
  EXPECT_FLOAT_EQ(ui.digit_size('7', false), 7.0f);
  EXPECT_FLOAT_EQ(ui.digit_size('0', false), 7.0f);
  EXPECT_FLOAT_EQ(ui.digit_size('R', false), 7.0f);
  EXPECT_FLOAT_EQ(ui.digit_size('x', false), 8.0f);
  EXPECT_FLOAT_EQ(ui.digit_size('+', false), 6.0f);
  EXPECT_FLOAT_EQ(ui.digit_size('-', false), 1.0f) << "missing sprite";
  EXPECT_FLOAT_EQ(ui.digit_size('3', true), 1.0f) << "no big zero";
  auto b = Batch::for_hud(ui, CANVAS, false);
  EXPECT_FLOAT_EQ(b.digits("7-7", 10, 0, false), 15.0f);
  EXPECT_FLOAT_EQ(b.digits_width("7-7", false), 15.0f);
  ASSERT_EQ(b.vertices.size(), 12u) << "the missing minus draws nothing";
  // The seven (4 wide) centred in its 7-pixel cell: 10 + round((7 - 1 - 4) / 2).
  EXPECT_FLOAT_EQ(b.vertices[0].pos[0], 11.0f);
}

TEST(AtlasImages, NaturalCroppedTintedAndParts) {
  const Ui& ui = fonts().ui;
  auto r = *ui.atlas_rect("m:title:2");
  auto b = Batch::for_hud(ui, CANVAS, false);
  b.image("m:title:2", 5, 6, 1.7f);
  EXPECT_FLOAT_EQ(b.vertices[1].pos[0], 12.0f);
  EXPECT_FLOAT_EQ(b.vertices[1].uv[0], float(r.x + 7) / 4096);
  b.image("m:title:2", 5, 6, -0.2f);
  EXPECT_FLOAT_EQ(b.vertices[7].pos[0], 5.0f);
  b.image_tinted("m:title:2", 0, 0, 70, 40, RED);
  EXPECT_EQ(b.vertices[12].color, RED);
  EXPECT_FLOAT_EQ(b.vertices[14].uv[1], float(r.y + 4) / 4096);
  b.image_part("m:title:2", 2, 1, 10, 2, 100, 50);
  EXPECT_FLOAT_EQ(b.vertices[18].uv[0], float(r.x + 2) / 4096);
  EXPECT_FLOAT_EQ(b.vertices[20].uv[0], float(r.x + 12) / 4096) << "not clamped to the image";
  EXPECT_EQ(b.vertices[20].pos, (std::array<float, 2>{110, 52}));
  const size_t n = b.vertices.size();
  b.image("nope", 0, 0, 1);
  EXPECT_EQ(b.vertices.size(), n);
  EXPECT_EQ(b.image_size("m:title:2"), (std::array<float, 2>{7, 4}));
  EXPECT_EQ(b.image_size("nope"), (std::array<float, 2>{0, 0}));
}

TEST(AtlasImages, FilteredImageCarriesItsTextureRectangle) {
  const Ui& ui = fonts().ui;
  auto r = *ui.atlas_rect("m:title:2");
  auto b = Batch::for_hud(ui, CANVAS, false);
  b.image_filtered("m:title:2", 0, 0, 3, 2, RED);
  ASSERT_EQ(b.vertices.size(), 6u);
  for (const auto& v : b.vertices) {
    EXPECT_EQ(v.aux[3], -2.0f);
    EXPECT_FLOAT_EQ(v.clip[0], (float(r.x) + 0.5f) / 4096);
    EXPECT_FLOAT_EQ(v.clip[3], float(r.y + 4) / 4096 - 1.0f / 8192);
  }
}

TEST(AtlasImages, MenuSpritesClampTheirFrame) {
  const Ui& ui = fonts().ui;
  auto b = Batch::for_hud(ui, CANVAS, false);
  EXPECT_FLOAT_EQ(b.menu_sprite("title", 7, 0, 0), 7.0f) << "frame 2";
  EXPECT_FLOAT_EQ(b.menu_sprite("other", 3, 0, 0), 0.0f) << "frame 0 of a set it lacks: absent";
  // A name the field atlas lacks draws the plain quad even with the field atlas.
  auto c = Batch::create(ui, CANVAS);
  EXPECT_FLOAT_EQ(c.image_sdf("m:title:2", 0, 0, RED), 7.0f);
  ASSERT_EQ(c.vertices.size(), 6u);
  EXPECT_EQ(c.vertices[0].aux[3], 0.0f);
  EXPECT_EQ(c.image_sdf("nope", 0, 0, RED), 0.0f);
}

TEST(AtlasImages, TwoToneThroughTheField) {
  Ui ui;
  std::vector<uint8_t> px;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      bool inner = x >= 3 && x < 9 && y >= 3 && y < 9;
      px.insert(px.end(), {uint8_t(inner ? 255 : 0), uint8_t(inner ? 255 : 0),
                           uint8_t(inner ? 255 : 0), 255});
    }
  store_image(ui.atlas, "map:1", 12, 12, px);
  auto b = Batch::create(ui, CANVAS);
  EXPECT_FLOAT_EQ(b.image_sdf("map:1", 0, 0, {0.5f, 0.5f, 0.5f, 0.9f}), 12.0f);
  ASSERT_EQ(b.vertices.size(), 6u);
  EXPECT_FLOAT_EQ(b.vertices[0].aux[3], 1.0f);
  EXPECT_FLOAT_EQ(b.vertices[0].color[0], 0.5f);  // white fill x tint
  EXPECT_FLOAT_EQ(b.vertices[0].color[3], 0.9f);
  EXPECT_FLOAT_EQ(b.vertices[0].aux[0], 0.0f);  // black outline x tint
  // The quad is grown by the tile's 3-pixel border (one canvas unit each).
  EXPECT_FLOAT_EQ(b.vertices[0].pos[0], -3.0f);
}

}  // namespace
