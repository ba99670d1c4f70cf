/*
 * Checks the drawing primitives of the glass HUD by calling them directly and examining what comes
 * back: texts, widths, colours, mapped points and mesh vertices. Text tests measure into a batch
 * built over one shared Ui, while the card tests fill a local Mesh and read its vertex colours or
 * rasterise it to measure a line's thickness. Much of the expected geometry is recomputed in the
 * test from design sizes times a scale, usually 2/3, so a change to a size or colour stop in the
 * drawing code has to be made here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "kelvrun/glass/glyphs.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/hud/hud.hpp"
#include "kelvview/raster.hpp"

using namespace kelvrun;
using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;
using kelvview::ui::font::HudFont;
using kelvview::ui::vector::Colour;
using kelvview::ui::vector::Mesh;

namespace {

// The pointer is static but the Ui it points to is never deleted, so the reference stays valid for
// as long as a test or batch uses it.
const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

Batch hud_batch() {
  return Batch::for_hud(shared_ui(), Canvas{853.333f, 480, false}, false);
}

// Minutes are not carried into hours: -3723456 ms is 62 minutes and 3.456 s, so it reads
// -62:03.456. Below a minute the seconds have no leading zero, above it they have two digits. The
// smallest int64 has no positive counterpart, so its magnitude can't be had by negating it as an
// int64; the two limits end in .808 and .807 for that reason.
TEST(GlassGap, Texts) {
  struct Case {
    int64_t ms;
    const char* text;
  };
  const Case cases[] = {
      {0, "+0.000"},
      {1234, "+1.234"},
      {-50, "-0.050"},
      {-59999, "-59.999"},
      {60000, "+1:00.000"},
      {62345, "+1:02.345"},
      {-3723456, "-62:03.456"},
      {std::numeric_limits<int64_t>::min(), "-153722867280912:55.808"},
      {std::numeric_limits<int64_t>::max(), "+153722867280912:55.807"},
  };
  for (const auto& c : cases) EXPECT_EQ(glass::format_gap(c.ms), c.text) << c.ms;
}

TEST(GlassBlock, ClockCellsKeepColonsAndPointsInPlace) {
  auto b = hud_batch();
  const auto st = glass::style(HudFont::Clock, 40, 2.0f / 3, {1, 1, 1, 1});
  const float em = 40 * 2.0f / 3;
  // Six digit cells of 0.93 em plus 0.3 for the colon and 0.26 for the point make 6.14 em,
  // whatever the digits are. The result is the width alone: starting at x = 5 adds nothing to it.
  EXPECT_NEAR(glass::draw_block(b, "1:11.111", 5, 0, st, em), 6.14f * em, 1e-3);
  EXPECT_NEAR(glass::draw_block(b, "8:88.888", 5, 0, st, em), 6.14f * em, 1e-3);
  EXPECT_NEAR(glass::draw_block(b, "a/b", 0, 0, st, em), 1.8f * em, 1e-4);
  EXPECT_EQ(glass::draw_block(b, "", 0, 0, st, em), 0);
  // The colon's cell starts after one digit cell, the point's after four.
  EXPECT_FLOAT_EQ(glass::block_cell(':'), 0.3f);
  EXPECT_FLOAT_EQ(glass::block_cell('-'), 0.93f);
  EXPECT_FLOAT_EQ(glass::block_cell('.'), 0.26f);
  // The cell is looked up by code point, so an accented letter takes a single 0.6 em cell, the
  // same as each character of "a/b" above.
  EXPECT_FLOAT_EQ(glass::block_cell(U'é'), 0.6f);
}

// Digits advance by one common cell, so a changing number keeps its width, while a letter such as
// A keeps its natural width. Drawing must return what measuring gives, or text aligned by its
// measured width would miss its edge.
TEST(GlassTabular, DigitsShareTheWidestCell) {
  auto b = hud_batch();
  const auto st = glass::style(HudFont::Glass, 20, 2.0f / 3, {1, 1, 1, 1});
  const float cell = hud::digit_cell(b, HudFont::Glass, st);
  EXPECT_GT(cell, 0);
  EXPECT_EQ(hud::tabular_width(b, HudFont::Glass, "", st), 0);
  EXPECT_FLOAT_EQ(hud::tabular_width(b, HudFont::Glass, "11", st), 2 * cell);
  EXPECT_FLOAT_EQ(hud::tabular_width(b, HudFont::Glass, "88", st), 2 * cell);
  const float a = b.text_width(HudFont::Glass, "A", st);
  EXPECT_FLOAT_EQ(hud::tabular_width(b, HudFont::Glass, "1A", st), cell + a);
  EXPECT_FLOAT_EQ(hud::draw_tabular(b, HudFont::Glass, "1A:2", 3, 4, st),
                  hud::tabular_width(b, HudFont::Glass, "1A:2", st));
}

// The fill's vertices (white, alpha neither the highlight's nor 0).
std::vector<std::pair<float, float>> fill_vertices(const Mesh& m, float highlight) {
  // The highlight is white as well and can be told apart only by its alpha. The exact comparison
  // works because callers pass the same float to draw_card, and it needs a value that the fill's
  // own gradient doesn't reach.
  std::vector<std::pair<float, float>> out;
  for (const auto& v : m.verts)
    if (v.colour[0] == 1 && v.colour[1] == 1 && v.colour[2] == 1 && v.colour[3] > 0 &&
        v.colour[3] != highlight)
      out.push_back({v.pos[1], v.colour[3]});
  return out;
}

TEST(GlassCard, FillRunsFromTopToBottom) {
  const glass::GlassScale g{2.0f / 3, 853, 0.5f};
  const kelvview::ui::Rect r{10, 20, 100, 40};
  struct Case {
    float top, bottom;
  };
  for (const auto c : {Case{0.2f, 0.2f}, Case{0.13f, 0.04f}, Case{0.1f, 0.5f}}) {
    Mesh m;
    glass::draw_card(m, g, r, 8, c.top, c.bottom, 0.3f, {10, 26, 0.45f}, 0.77f, false, 0.9f);
    const auto fill = fill_vertices(m, 0.77f);
    ASSERT_GT(fill.size(), 20u);
    bool saw_top = false, saw_bottom = false;
    for (auto [y, a] : fill) {
      // Alpha runs linearly with height: for 0.13 to 0.04 on this card, a vertex at y = 40 is
      // halfway down and has 0.085. The clamp gives vertices outside the rectangle the end values.
      const float t = std::clamp((y - r.y) / r.h, 0.0f, 1.0f);
      EXPECT_NEAR(a, c.top + (c.bottom - c.top) * t, 1e-5) << y;
      // Exact comparison: the gradient must have vertices right on both edges, at y = 20 and y =
      // 60.
      saw_top |= y == r.y, saw_bottom |= y == r.y + r.h;
    }
    EXPECT_TRUE(saw_top && saw_bottom);
  }
}

TEST(GlassCard, LitAddsOrangeGlowAndRim) {
  const glass::GlassScale g{2.0f / 3, 853, 0.5f};
  auto oranges = [&](bool lit) {
    Mesh m;
    glass::draw_card(m, g, {0, 0, 50, 30}, 6, 0.1f, 0.1f, 0.3f, {10, 26, 0.45f}, 0.3f, lit, 0.6f);
    int n = 0;
    // Full red with little blue counts as orange; white fails on blue, and vertices that have
    // faded to alpha 0 are left out.
    for (const auto& v : m.verts) n += v.colour[0] == 1 && v.colour[2] < 0.3f && v.colour[3] > 0;
    return n;
  };
  EXPECT_EQ(oranges(false), 0);
  EXPECT_GT(oranges(true), 0);
}

// Alpha summed down one pixel column: the width of a horizontal line there.
float column_coverage(const Mesh& m, float x, float y0, float y1) {
  const float ppu = 40;
  // The image is 8 units wide and centred on x, so pixel column 4 * ppu lies at x itself. Dividing
  // the summed alpha by ppu turns pixels back into canvas units.
  raster::Image img(int(8 * ppu), int((y1 - y0) * ppu), x - 4, y0, ppu);
  img.mesh(m.verts, m.indices);
  float sum = 0;
  const int i = int(4 * ppu);
  for (int j = 0; j < img.h; ++j) sum += img.alpha[size_t(j) * img.w + i];
  return sum / ppu;
}

TEST(GlassCard, HighlightIsNeverThinnerThanAWindowPixel) {
  // Only the highlight is visible: shadow, fill and rim at alpha 0.
  struct Case {
    float s, px, width;
  };
  for (const auto c : {Case{0.1f, 1, 1}, Case{2, 0.5f, 2}}) {
    Mesh m;
    // x = 110 is the middle of the card, away from its rounded corners. At scale 0.1 the line
    // would be thinner than a window pixel and is held at 1; at scale 2 it is 2 wide. Each fade
    // averages half alpha, so together they add 1.5 px to the core of width - px: 1.5 units in the
    // first case, 2.25 in the second.
    glass::draw_card(m, {c.s, 400, c.px}, {10, 10, 200, 60}, 10, 0, 0, 0, {0, 0, 0}, 1, false, 0);
    // A two-point stroke: a solid core width - px wide, fading over 1.5 px on each side.
    EXPECT_NEAR(column_coverage(m, 110, 10 - 5, 10 + 10), c.width + 0.5f * c.px, 0.05f) << c.s;
  }
}

TEST(GlassRules, PlateFillEdges) {
  // The plate starts at y = 100 and is 50 tall, so these two points are its top and bottom edges.
  // The gradient goes from white at 0.2 down to 0.05 at the split, then up to a dark blue at 0.22.
  const glass::PlateFill f{100, 50, 1000, 40, {1, 1, 1, 1}, 1};
  // Far from the highlight centre: the base colour alone.
  const Colour top = f({0, 100}), bottom = f({0, 150});
  EXPECT_NEAR(top[3], 0.2f, 1e-6);
  EXPECT_NEAR(top[0], 1, 1e-5);
  EXPECT_NEAR(bottom[3], 0.22f, 1e-6);
  EXPECT_NEAR(bottom[0], 6.0f / 255, 1e-4);
  EXPECT_NEAR(bottom[1], 14.0f / 255, 1e-4);
  EXPECT_NEAR(bottom[2], 28.0f / 255, 1e-4);
  // Both sides of the split at t = 0.55 give alpha 0.05.
  EXPECT_NEAR(f({0, 100 + 0.55f * 50 - 1e-3f})[3], 0.05f, 1e-4);
  EXPECT_NEAR(f({0, 100 + 0.55f * 50})[3], 0.05f, 1e-6);
  // At the highlight's centre a weight of 0.3 of the highlight blends in.
  const glass::PlateFill lit{0, 100, 50, 40, {1, 0, 0, 1}, 1};
  const Colour c = lit({50, 50});
  // Halfway down, the base alpha is 0.2 - 0.15 * 0.5 / 0.55, about 0.064. Laid under the
  // highlight's 0.3 it gives about 0.345 in total. Colours are not premultiplied, so green, which
  // only the base has, is divided by that total: about 0.13.
  const float g = 0.2f - 0.15f * 0.5f / 0.55f;
  EXPECT_NEAR(c[3], 0.3f + g * 0.7f, 1e-5);
  EXPECT_NEAR(c[1], g * 0.7f / c[3], 1e-5);
}

TEST(GlassRules, RowFadeAndMaps) {
  const glass::RowFade up{10, 70, true}, down{10, 70, false};
  EXPECT_FLOAT_EQ(up({80, 0})[3], 0.55f);
  EXPECT_FLOAT_EQ(up({10, 0})[3], 0);
  EXPECT_FLOAT_EQ(up({500, 0})[3], 0.55f);
  EXPECT_FLOAT_EQ(down({10, 0})[3], 0.55f);
  EXPECT_FLOAT_EQ(down({-5, 0})[3], 0.55f);
  const glass::WhiteGradient w{0.3f, 0.1f, 10, 20};
  // The gradient starts at y = 10 and is 20 tall, so y = 20 is halfway between 0.3 and 0.1.
  EXPECT_FLOAT_EQ(w({0, 20})[3], 0.2f);
  const glass::ScaledMap scaled{{100, 50}, {64, 80}, 1.5f};
  const glass::RotatedMap same{{100, 50}, {64, 80}, 1.5f, 1, 0};
  for (auto p : {kelvview::ui::vector::Point{0, 0}, {64, 80}, {-3.5f, 200}})
    EXPECT_EQ(scaled(p), same(p));
  // The last two values are cosine and sine. A quarter turn at scale 2 takes (1, 0) to (0, 2),
  // which is downwards on a canvas whose y grows down.
  const glass::RotatedMap quarter{{0, 0}, {0, 0}, 2, 0, 1};
  EXPECT_EQ(quarter({1, 0}), (kelvview::ui::vector::Point{0, 2}));
}

TEST(GlassLineBox, CapTopFollowsTheLineBox) {
  const auto& f = kelvview::ui::font::font(HudFont::Glass);
  const float s = 0.5f;
  EXPECT_NEAR(glass::cap_top(HudFont::Glass, 16, 10, s), (10 + f.ascent - f.cap_height) * s, 1e-5);
  // A line box as tall as the content box changes nothing; a taller one
  // moves the text down by half the difference.
  const float content = f.ascent - f.descent;
  EXPECT_NEAR(glass::cap_top(HudFont::Glass, 16, 10, content, s),
              glass::cap_top(HudFont::Glass, 16, 10, s), 1e-5);
  // Half of the 8 extra units goes above the text, so the capitals move down by 4 design units, or
  // 2 canvas units at s = 0.5.
  EXPECT_NEAR(glass::cap_top(HudFont::Glass, 16, 10, content + 8, s),
              glass::cap_top(HudFont::Glass, 16, 10, s) + 4 * s, 1e-5);
}

}  // namespace
