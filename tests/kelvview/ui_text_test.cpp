/*
 * Checks how the HUD's text is measured and turned into vertices. Expected widths are worked out
 * by hand from the loaded fonts' own advances, kerning and cap heights, then compared with the
 * free text_width and with the advance that Batch returns while it stores the quads. Each test
 * that draws makes its own Batch over one shared Ui, so vertex counts start from zero and indices
 * such as vertices[0] and vertices[5] refer to the first glyph of that batch. The last test checks
 * label widths and column header positions, which need no Batch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/ui/batch.hpp"
#include "kelvview/ui/text.hpp"

using namespace kelvview::ui;
using kelvview::ui::font::HudFont;
namespace ui_font = kelvview::ui::font;

namespace {

// One Ui for the suite: its atlas is 64 MiB and its field atlas takes a
// moment to build.
const Ui& shared_ui() {
  // Built on the first call and never deleted, so the reference stays valid for the whole run and
  // no destructor runs at exit.
  static const auto* ui = new Ui();
  return *ui;
}

const Canvas CANVAS{640, 480, false};

// A size equal to the font's cap height gives scale 1, so expected widths can be written as plain
// sums of source advances. The other style fields keep their defaults.
TextStyle at_cap(HudFont f) {
  TextStyle s;
  s.size = ui_font::font(f).cap_height;
  return s;
}

TEST(UiText, KerningAndAdvances) {
  // The Arrow font kerns A-V; drawn at its own cap height (scale 1).
  const auto& arrow = ui_font::font(HudFont::Arrow);
  const float kern = arrow.kern(U'A', U'V');
  // The pair must really kern. With a kern of 0 the sums below would also hold for a layout that
  // ignores kerning.
  ASSERT_LT(kern, 0.0f);
  const float a = arrow.glyphs.at(U'A').advance, v = arrow.glyphs.at(U'V').advance;
  auto b = Batch::create(shared_ui(), CANVAS);
  // The return value is the advance alone: the start x of 10 is not part of it.
  EXPECT_FLOAT_EQ(b.text(HudFont::Arrow, "AV", 10, 20, at_cap(HudFont::Arrow)), a + kern + v);
  EXPECT_FLOAT_EQ(kelvview::ui::text_width(HudFont::Arrow, "AV", at_cap(HudFont::Arrow)),
                  a + kern + v);
  // Two glyphs, each a quad of two triangles with three vertices: 2 * 6 = 12.
  EXPECT_EQ(b.vertices.size(), 12u);
  EXPECT_EQ(b.text(HudFont::Arrow, "", 0, 0, at_cap(HudFont::Arrow)), 0.0f);
}

TEST(UiText, SpacingAndMissingCharacters) {
  TextStyle s = at_cap(HudFont::Label);
  s.size *= 2;  // scale 2
  // Spacing is in source pixels and scales with the text, so each x takes (advance + 1.5) * 2. The
  // last character carries its spacing too.
  s.spacing = 1.5f;
  const auto& label = ui_font::font(HudFont::Label);
  const float x = label.glyphs.at(U'x').advance, space = label.glyphs.at(U' ').advance;
  // 'é' is in no slot: the space's advance, no spacing.
  EXPECT_FLOAT_EQ(kelvview::ui::text_width(HudFont::Label, "x\xC3\xA9x", s),
                  (x + 1.5f) * 2 + space * 2 + (x + 1.5f) * 2);
  // The icon font has no space: 4 source pixels.
  TextStyle i = at_cap(HudFont::Icons);
  // The expected 4 holds only while this font has neither a space nor the letter drawn below. At
  // scale 1 the 4 source pixels stay 4.
  ASSERT_FALSE(ui_font::font(HudFont::Icons).glyphs.contains(U' '));
  EXPECT_FLOAT_EQ(kelvview::ui::text_width(HudFont::Icons, "a", i), 4.0f);
}

TEST(UiText, FallbackGlyphsScaleByTheirOwnCapHeight) {
  TextStyle s;
  s.size = 20;
  const float speed_cap = ui_font::font(HudFont::Speed).cap_height;
  const float caret = ui_font::font(HudFont::Speed).glyphs.at(U'^').advance;
  // The caret comes from the Speed font, so the scale is 20 over that font's cap height. Using
  // Orbitron's cap height would give the glyph the wrong size beside its neighbours.
  EXPECT_FLOAT_EQ(kelvview::ui::text_width(HudFont::Orbitron, "^", s), caret * (20 / speed_cap));
  auto b = Batch::create(shared_ui(), CANVAS);
  b.text(HudFont::Orbitron, "^", 0, 0, s);
  EXPECT_EQ(b.vertices.size(), 6u) << "drawn from the Speed slot's tile";
}

TEST(UiText, OutlineWidthSlantAndOpacity) {
  TextStyle s = at_cap(HudFont::Caption);
  s.color = {1, 1, 1, 0.8f};
  s.glow = {0.1f, 0.2f, 0.3f};
  s.glow_width = 100;
  s.slant = 12;
  // The batch opacity multiplies the style's alpha: 0.8 * 0.75 = 0.6 in color[3]. The glow colour
  // starts at aux[0] and the outline width sits in aux[3], where the requested 100 arrives as 4.5.
  auto b = Batch::with_opacity(shared_ui(), CANVAS, 0.75f);
  b.text(HudFont::Caption, "I", 0, 0, s);
  ASSERT_EQ(b.vertices.size(), 6u);
  EXPECT_FLOAT_EQ(b.vertices[0].aux[3], 4.5f);
  EXPECT_FLOAT_EQ(b.vertices[0].aux[0], 0.1f);
  EXPECT_FLOAT_EQ(b.vertices[0].color[3], 0.6f);
  // The top-left corner leans right by its height above the baseline times
  // tan 12 degrees relative to the bottom-left corner.
  const auto& tl = b.vertices[0].pos;
  // In a glyph's six vertices, 0 is the top-left corner and 5 the bottom-left. Screen y grows
  // downwards, so bl[1] - tl[1] is the positive quad height; a height of 20 would lean by about
  // 4.25.
  const auto& bl = b.vertices[5].pos;
  EXPECT_NEAR(tl[0] - bl[0], (bl[1] - tl[1]) * std::tan(12 * 3.14159265f / 180), 1e-4);

  // The other end of the width limit: -3 arrives as 2.0, not as a negative or zero width.
  s.glow_width = -3;
  s.slant = 0;
  auto c = Batch::create(shared_ui(), CANVAS);
  c.text(HudFont::Caption, "I", 0, 0, s);
  EXPECT_FLOAT_EQ(c.vertices[0].aux[3], 2.0f);
  EXPECT_FLOAT_EQ(c.vertices[0].pos[0], c.vertices[5].pos[0]) << "upright";
}

TEST(UiText, NoFieldAtlasAdvancesWithoutDrawing) {
  // With no field atlas the layout must still advance, or whatever is placed after the text would
  // shift. The widths are compared exactly, so drawing and measuring have to add up the same
  // floats.
  auto b = Batch::for_hud(shared_ui(), CANVAS, false);
  TextStyle s;
  s.size = 14;
  s.spacing = 0.7f;
  const float w = b.text(HudFont::Glass, "LAP 3/5", 5, 5, s);
  EXPECT_TRUE(b.vertices.empty());
  EXPECT_EQ(w, kelvview::ui::text_width(HudFont::Glass, "LAP 3/5", s));
  EXPECT_EQ(w, b.text_width(HudFont::Glass, "LAP 3/5", s));
}

TEST(UiText, TitleBandsFollowTheStops) {
  TextStyle s = at_cap(HudFont::Title);
  s.size = 40;
  // Four stops, despite the name. The bands are the border above the cap top, 0 to 0.3, 0.3 to
  // 0.6, 0.6 to 1, and the border below the baseline.
  const GradientStop three[] = {
      {0.0f, {1, 0, 0, 1}}, {0.3f, {0, 1, 0, 1}}, {0.6f, {0, 0, 1, 1}}, {1.0f, {1, 1, 1, 1}}};
  auto b = Batch::create(shared_ui(), CANVAS);
  // 'H' spans the cap top to the baseline plus the tile border: the stops at
  // 0 and 1 lie on the quad's inside too, so 0.3 and 0.6 make five bands.
  const float adv = b.title_text(HudFont::Title, "H", 0, 0, s, three);
  EXPECT_EQ(adv, kelvview::ui::text_width(HudFont::Title, "H", s));
  EXPECT_EQ(b.vertices.size(), 5u * 6);
  // Band edges at the stops carry the stops' colours.
  bool found_green = false;
  // The text starts at y 0 with size 40, so the 0.3 stop lies at y = 12. The flag is needed
  // because the loop would pass without checking a colour if no vertex lay there.
  for (const auto& v : b.vertices)
    if (std::abs(v.pos[1] - 0.3f * 40) < 1e-3) {
      EXPECT_NEAR(v.color[1], 1.0f, 1e-5);
      found_green = true;
    }
  EXPECT_TRUE(found_green);

  // A lone stop colours both sides of its cut alike. Its alpha of 1 becomes 0.5 through the batch
  // opacity, while the blue of 0.6 is unchanged.
  const GradientStop one[] = {{0.5f, {0.2f, 0.4f, 0.6f, 1}}};
  auto c = Batch::with_opacity(shared_ui(), CANVAS, 0.5f);
  c.title_text(HudFont::Title, "H", 0, 0, s, one);
  ASSERT_EQ(c.vertices.size(), 12u) << "the single stop at 0.5 cuts the glyph once";
  for (const auto& v : c.vertices) {
    EXPECT_FLOAT_EQ(v.color[2], 0.6f);
    EXPECT_FLOAT_EQ(v.color[3], 0.5f);
  }
}

TEST(UiText, CompositeLabels) {
  TextStyle label;
  label.size = 9;
  label.spacing = 1;
  // The UTF-8 bytes encode U+242E, the code point passed to key_hint_width. The glyph is measured
  // at size 7.5 even though the label's size is 9.
  const float glyph =
      kelvview::ui::text_width(HudFont::Glyphs, "\xE2\x90\xAE", TextStyle{.size = 7.5f});
  EXPECT_FLOAT_EQ(key_hint_width(0x242E, 3, "BACK", label),
                  glyph + 3 + kelvview::ui::text_width(HudFont::Label, "BACK", label));
  const char32_t two[] = {0x2460, 0x2461};
  const float g1 = kelvview::ui::text_width(HudFont::Glyphs, "\xE2\x91\xA0", TextStyle{.size = 8});
  const float g2 = kelvview::ui::text_width(HudFont::Glyphs, "\xE2\x91\xA1", TextStyle{.size = 8});
  const float lw = kelvview::ui::text_width(HudFont::Glass, "WATCH", label);
  // Each of the two glyphs adds a gap of 2, which makes the 4. Without glyphs the fixed part falls
  // from 4 + 12 to 8, and 1 is taken off in both cases.
  EXPECT_FLOAT_EQ(action_pill_width(two, 8, 2, "WATCH", label), g1 + g2 + 4 + 12 + lw - 1);
  EXPECT_FLOAT_EQ(action_pill_width({}, 8, 2, "WATCH", label), 8 + lw - 1);

  const Column cols[] = {{"POS", 0, 40, Align::Left, true}, {"TIME", 100, 80, Align::Right, false}};
  auto placed = column_headers(cols, 200, 100, 2.0f / 3, 853.333f);
  ASSERT_EQ(placed.size(), 2u);
  // Positions are measured from the centre (640, 360) of a 1280 x 720 layout, scaled, then moved
  // to the canvas centre. Here x is -430 * 2/3 + 426.67 = 140.
  EXPECT_FLOAT_EQ(placed[0].x, (200 + 10 + 0 - 640) * (2.0f / 3) + 853.333f / 2);
  EXPECT_FLOAT_EQ(placed[0].y, (100 + 48 - 360) * (2.0f / 3) + 240);
  EXPECT_FLOAT_EQ(placed[0].style.color[0], 0xbf / 255.0f);
  EXPECT_FLOAT_EQ(placed[1].style.color[0], 0x8f / 255.0f);
  EXPECT_FLOAT_EQ(placed[1].style.spacing, 24.0f / 11);
  // A right-aligned header ends at its column's right edge: 206.67 + 53.33 = 260, less the text's
  // own width. That width must be taken with the placed style, because its spacing changes the
  // result.
  const float tw = kelvview::ui::text_width(HudFont::GlassMed, "TIME", placed[1].style);
  EXPECT_FLOAT_EQ(placed[1].x,
                  (200 + 10 + 100 - 640) * (2.0f / 3) + 853.333f / 2 + 80 * (2.0f / 3) - tw);
}

}  // namespace
