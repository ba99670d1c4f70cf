/*
 * Checks the vertices that a batch builds for the rev meter and for glass glyphs, along with the
 * curve data behind the meter. Each drawing test makes its own batches over one shared,
 * default-built Ui, so vertex indexes start at 0 and a later call in the same test appends after
 * the earlier ones. Expected positions are worked out from the art's size, its margin or the
 * glyph's bounds. The glyph tests also pass in a projector, which places each grid point or
 * refuses it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/revmeter.hpp"
#include "kelvview/ui/batch.hpp"

using namespace kelvview::ui;
namespace revmeter = kelvview::revmeter;
using kelvview::ui_font::HudFont;

namespace {

// Built on first use and not deleted, so the reference stays valid until the process ends.
const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

const Canvas CANVAS{853, 480, false};

TEST(RevMeter, CutPositions) {
  // Both ends lie one unit outside the art, which spans x -7.0225 to 7.0892. Inputs outside 0..1
  // are clamped, and NaN gives the same cut as 0.
  EXPECT_FLOAT_EQ(revmeter::cut_x(0), -8.0225f);
  EXPECT_FLOAT_EQ(revmeter::cut_x(-1), -8.0225f);
  EXPECT_FLOAT_EQ(revmeter::cut_x(1), 8.0892f);
  EXPECT_FLOAT_EQ(revmeter::cut_x(2), 8.0892f);
  // Linear between two neighbouring points: 0.02094 / 0.04428 of the way from -0.2075 to 0.3230 is
  // about 0.0434.
  EXPECT_NEAR(revmeter::cut_x(0.5f), -0.2075f + (0.5f - 0.47906f) * (0.3230f + 0.2075f) / (0.52334f - 0.47906f), 1e-5);
  EXPECT_NEAR(revmeter::cut_x(0.5f), 0.0434f, 1e-4);
  EXPECT_FLOAT_EQ(revmeter::cut_x(0.0007f), -7.0079f);
  EXPECT_FLOAT_EQ(revmeter::cut_x(std::nanf("")), -8.0225f);
}

TEST(RevMeter, QuadCoversTheArtAndTheHalo) {
  auto b = Batch::create(shared_ui(), CANVAS);
  // The art is 14.1117 units wide, so this width makes one meter unit 10 canvas units. The 1.35
  // margin becomes 13.5, and the right edge 141.117 + 13.5 = 154.617.
  b.rev_meter(0, 0, 141.117f, 0.5f, revmeter::DEFAULT_LOOK, 0.25f, 0.75f);
  ASSERT_EQ(b.vertices.size(), 6u);
  EXPECT_NEAR(b.vertices[0].pos[0], -13.5f, 1e-3);
  EXPECT_NEAR(b.vertices[0].pos[1], -13.5f, 1e-3);
  EXPECT_NEAR(b.vertices[2].pos[0], 154.617f, 1e-3);
  EXPECT_NEAR(b.vertices[2].pos[1], 60.272f, 1e-3);
  // Meter units, y up: the canvas top-left is the art's (min x, max y).
  EXPECT_NEAR(b.vertices[0].uv[0], -7.0225f - 1.35f, 1e-5);
  EXPECT_NEAR(b.vertices[0].uv[1], 2.3901f + 1.35f, 1e-5);
  EXPECT_NEAR(b.vertices[2].uv[1], -2.2871f - 1.35f, 1e-5);
  const auto& v = b.vertices[3];
  EXPECT_EQ(v.color, (Colour{1, 1, 1, 1}));
  EXPECT_EQ(v.clip, (std::array<float, 4>{1, 1, 0.41f, 2.1f}));
  // The shader input is the cut's x position, not the 0..1 value passed in; the last two arguments
  // follow unchanged.
  EXPECT_FLOAT_EQ(v.aux[0], revmeter::cut_x(0.5f));
  EXPECT_FLOAT_EQ(v.aux[1], 0.25f);
  EXPECT_FLOAT_EQ(v.aux[2], 0.75f);
  EXPECT_FLOAT_EQ(v.aux[3], -1.0f);
}

TEST(RevMeter, ThicknessWidensTheMargin) {
  auto look = revmeter::DEFAULT_LOOK;
  look[5] = 250;
  auto b = Batch::create(shared_ui(), CANVAS);
  // At this width one meter unit is one canvas unit, so the first corner reads as the negated
  // margin.
  b.rev_meter(0, 0, 14.1117f, 1, look, 0, 0);
  EXPECT_NEAR(b.vertices[0].pos[0], -2.85f, 1e-4);
  look[5] = 40;
  b.rev_meter(0, 0, 14.1117f, 1, look, 0, 0);
  // A thickness of 40 gives the same 1.35 margin as the default look, so small values do not
  // shrink it. Vertex 6 starts the second quad.
  EXPECT_NEAR(b.vertices[6].pos[0], -1.35f, 1e-4);
}

TEST(RevMeter, SheetCellAndNoFieldAtlas) {
  auto a = Batch::create(shared_ui(), CANVAS);
  auto b = Batch::create(shared_ui(), CANVAS);
  a.rev_meter_sheet_cell(10, 20, 0.3f, revmeter::DEFAULT_LOOK);
  // A sheet cell has the same corners as a meter 127 wide at the same place.
  b.rev_meter(10, 20, 127, 0.3f, revmeter::DEFAULT_LOOK, 0, 0);
  ASSERT_EQ(a.vertices.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(a.vertices[i].pos, b.vertices[i].pos);
  auto hud = Batch::for_hud(shared_ui(), CANVAS, false);
  hud.rev_meter(0, 0, 100, 0.5f, revmeter::DEFAULT_LOOK, 0, 0);
  hud.glass_glyph_at(HudFont::Arrow, U'\u00BB', [](Point p) -> std::optional<Point> { return p; }, 6, 0.5f,
                     1, 1, {0, 0, 1});
  EXPECT_TRUE(hud.vertices.empty());
}

TEST(RevMeter, LookBufferAndSpine) {
  EXPECT_EQ(sizeof(revmeter::RevLook), revmeter::GPU_BYTES);
  EXPECT_EQ(revmeter::SPINE.front()[2], 0.0f);
  EXPECT_EQ(revmeter::SPINE.back()[2], 1.0f);
  // Strictly rising values leave no zero gap to divide by when interpolating between neighbours.
  for (size_t i = 1; i < revmeter::REV_N; ++i) EXPECT_GT(revmeter::SPINE[i][2], revmeter::SPINE[i - 1][2]);
  auto wgsl = revmeter::spine_wgsl();
  EXPECT_NE(wgsl.find("REV_N"), std::string::npos);
  EXPECT_NE(wgsl.find("vec4<f32>(-7.0183, -1.8187, 0, 0.06)"), std::string::npos);
}

TEST(GlassGlyph, WarpedGrid) {
  auto b = Batch::create(shared_ui(), CANVAS);
  // A projector that doubles and shifts the plane.
  auto project = [](Point p) -> std::optional<Point> { return Point{2 * p[0] + 100, 2 * p[1] + 50}; };
  b.glass_glyph(HudFont::Arrow, U'\u00BB', project, 6, 0.4f, 0.8f, 1, {0.1f, 0.2f, 0.9f}, true);
  // 6 x 6 cells of two triangles each: 36 * 6 = 216 vertices.
  ASSERT_EQ(b.vertices.size(), 216u);
  const auto* tile = b.sdf->glyph_tile(uint8_t(HudFont::Arrow), U'\u00BB');
  ASSERT_NE(tile, nullptr);
  const auto& g = *kelvview::ui_font::font(HudFont::Arrow).glyphs.at(U'\u00BB').bounds;
  // The first vertex is the grid's top-left: the bounds grown by 3, relative
  // to the bounds' centre.
  const float cx = float(g[0] + g[2]) / 2, cy = float(g[1] + g[3]) / 2;
  EXPECT_FLOAT_EQ(b.vertices[0].pos[0], 2 * (float(g[0]) - 3 - cx) + 100);
  EXPECT_FLOAT_EQ(b.vertices[0].pos[1], 2 * (float(g[1]) - 3 - cy) + 50);
  EXPECT_FLOAT_EQ(b.vertices[0].uv[0], float(tile->x) / float(b.sdf->width));
  EXPECT_EQ(b.vertices[0].color, (Colour{0.4f, 0.8f, 1, 1}));
  EXPECT_EQ(b.vertices[0].clip, (std::array<float, 4>{0.1f, 0.2f, 0.9f, 0}));
  EXPECT_EQ(b.vertices[0].aux[3], -5.0f);
  // The last vertex of the last cell is its bottom-left grid point (5, 6).
  EXPECT_FLOAT_EQ(b.vertices[215].uv[1], float(tile->y + tile->h) / float(b.sdf->height));
}

TEST(GlassGlyph, OneRefusedPointDropsTheGlyph) {
  auto b = Batch::create(shared_ui(), CANVAS);
  int calls = 0;
  auto refuse_last = [&](Point p) -> std::optional<Point> {
    // The grid has 7 x 7 = 49 points, so only the last one is refused. The 48 accepted before it
    // must leave no vertices behind.
    if (++calls == 49) return std::nullopt;
    return p;
  };
  b.glass_glyph_at(HudFont::Arrow, U'\u00BB', refuse_last, 6, 0, 1, 0, {0, 0, 1});
  EXPECT_TRUE(b.vertices.empty());
  b.glass_glyph_at(HudFont::Arrow, U'\u00E9', [](Point p) -> std::optional<Point> { return p; }, 6, 0, 1, 0,
                   {0, 0, 1});
  EXPECT_TRUE(b.vertices.empty()) << "no tile";
}

}  // namespace
