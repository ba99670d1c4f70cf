// A tiny widget sheet drawn headless into a 160 x 100 window, once by a CPU
// rasteriser (colour composited over black) and once by the renderer's 2D
// pass on the GPU, and the picture checked where the widgets must show.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/render_fixture.hpp"
#include "support/ui_batch.hpp"

using namespace kelvrun::menu_modern;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;
using kelvview::ui::UiVertex;

namespace {

const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

constexpr int WW = 160, WH = 100;

struct Picture {
  std::vector<std::array<float, 3>> rgb = std::vector<std::array<float, 3>>(WW * WH, {0, 0, 0});
  const std::array<float, 3>& at(int i, int j) const { return rgb[size_t(j) * WW + i]; }
};

// Triangles sampled at pixel centres, blended "over" in order.
Picture rasterise(const std::vector<UiVertex>& v, float ppu) {
  Picture pic;
  for (size_t t = 0; t + 2 < v.size(); t += 3) {
    std::array<std::array<float, 2>, 3> p;
    for (int k = 0; k < 3; ++k) p[k] = {v[t + k].pos[0] * ppu, v[t + k].pos[1] * ppu};
    const float area =
        (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
    if (area == 0) continue;
    const int i0 = std::max(0, int(std::floor(std::min({p[0][0], p[1][0], p[2][0]}))));
    const int i1 = std::min(WW - 1, int(std::ceil(std::max({p[0][0], p[1][0], p[2][0]}))));
    const int j0 = std::max(0, int(std::floor(std::min({p[0][1], p[1][1], p[2][1]}))));
    const int j1 = std::min(WH - 1, int(std::ceil(std::max({p[0][1], p[1][1], p[2][1]}))));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) {
        const float x = float(i) + 0.5f, y = float(j) + 0.5f;
        const float w0 = ((p[1][0] - x) * (p[2][1] - y) - (p[1][1] - y) * (p[2][0] - x)) / area;
        const float w1 = ((p[2][0] - x) * (p[0][1] - y) - (p[2][1] - y) * (p[0][0] - x)) / area;
        const float w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        std::array<float, 4> c{};
        for (int k = 0; k < 4; ++k)
          c[k] = w0 * v[t].color[k] + w1 * v[t + 1].color[k] + w2 * v[t + 2].color[k];
        auto& d = pic.rgb[size_t(j) * WW + i];
        for (int k = 0; k < 3; ++k) d[k] = c[k] * c[3] + d[k] * (1 - c[3]);
      }
  }
  return pic;
}

bool orange(const std::array<float, 3>& c) {
  return c[0] > 0.5f && c[0] > c[2] + 0.35f;
}

// The sheet: a plain and a selected slot card, a lit and an unlit checkbox.
struct Sheet {
  MenuLayout layout = MenuLayout::for_window(WW, WH);
  Canvas canvas = Canvas::for_window(WW, WH);
  Rect plain{100, 120, 460, 160}, chosen{720, 120, 460, 160};
  Point on{}, off{};
  std::vector<UiVertex> vertices;

  Sheet() {
    auto b = Batch::for_hud(shared_ui(), canvas, false);
    draw_slot_card(b, layout, plain, false, 1);
    draw_slot_card(b, layout, chosen, true, 0.5f);
    Mesh boxes;
    on = layout.centred(200, 420), off = layout.centred(400, 420);
    draw_checkbox(boxes, layout, on[0], on[1], 80, 12, true, 1);
    draw_checkbox(boxes, layout, off[0], off[1], 80, 12, false, 1);
    b.mesh(boxes);
    vertices = kelv_test::triangle_list(b);
  }
  float ppu() const { return float(WW) / canvas.w; }
};

// What the sheet must show in the window's pixels.
void check_sheet(const Sheet& sheet, const Picture& pic) {
  const MenuLayout& layout = sheet.layout;
  const float ppu = sheet.ppu();
  auto window = [&](Rect design) {
    const Rect r = layout.centred_rect(design);
    return std::array<int, 4>{int(r.x * ppu), int(r.y * ppu), int((r.x + r.w) * ppu),
                              int((r.y + r.h) * ppu)};
  };
  // No orange anywhere on or round the card that is not selected.
  const auto [px0, py0, px1, py1] = window(sheet.plain);
  for (int j = std::max(0, py0 - 4); j <= std::min(WH - 1, py1 + 4); ++j)
    for (int i = std::max(0, px0 - 4); i <= px1 + 4; ++i)
      EXPECT_FALSE(orange(pic.at(i, j))) << i << "," << j;
  // An orange ring round the selected card: every column of its top and
  // bottom edges and every row of its sides has an orange pixel, one window
  // pixel wide at least although a design px is a fraction of one.
  const auto [sx0, sy0, sx1, sy1] = window(sheet.chosen);
  auto orange_in_column = [&](int i, int j0, int j1) {
    for (int j = j0; j <= j1; ++j)
      if (orange(pic.at(i, j))) return true;
    return false;
  };
  auto orange_in_row = [&](int j, int i0, int i1) {
    for (int i = i0; i <= i1; ++i)
      if (orange(pic.at(i, j))) return true;
    return false;
  };
  for (int i = sx0 + 4; i <= sx1 - 4; ++i) {
    EXPECT_TRUE(orange_in_column(i, sy0 - 1, sy0 + 1)) << "top, column " << i;
    EXPECT_TRUE(orange_in_column(i, sy1 - 1, sy1 + 1)) << "bottom, column " << i;
  }
  for (int j = sy0 + 4; j <= sy1 - 4; ++j) {
    EXPECT_TRUE(orange_in_row(j, sx0 - 1, sx0 + 1)) << "left, row " << j;
    EXPECT_TRUE(orange_in_row(j, sx1 - 1, sx1 + 1)) << "right, row " << j;
    EXPECT_FALSE(orange(pic.at((sx0 + sx1) / 2, j))) << "the inside stays glass";
  }
  // The lit checkbox is blue inside (away from its tick); the other one is a
  // faint grey.
  const float side = 80 * layout.scale * ppu;
  auto inside = [&](Point corner) {
    return pic.at(int(corner[0] * ppu + 0.25f * side), int(corner[1] * ppu + 0.3f * side));
  };
  const auto lit = inside(sheet.on), unlit = inside(sheet.off);
  EXPECT_GT(lit[2], 0.6f);
  EXPECT_GT(lit[2], lit[0] + 0.3f);
  EXPECT_LT(unlit[2], 0.2f);
  EXPECT_NEAR(unlit[0], unlit[2], 0.02f);
}

TEST(WidgetSheet, TinyWindowOnTheCpu) {
  const Sheet sheet;
  ASSERT_GT(sheet.layout.pixel, sheet.layout.scale) << "a window pixel is wider than a design px";
  check_sheet(sheet, rasterise(sheet.vertices, sheet.ppu()));
}

TEST(WidgetSheet, TinyWindowOnTheGpu) {
  const Sheet sheet;
  auto& g = render_test::gpu();
  if (!g.has_atlas()) {
    // Opaque white: every solid vertex samples the white patch.
    g.upload_ui_atlas(std::vector<uint8_t>(
        size_t(kelvview::render::UI_ATLAS) * kelvview::render::UI_ATLAS * 4, 255));
  }
  auto tex = render_test::target(WW, WH);
  auto enc = g.device.create_command_encoder();
  g.upload_ui_verts(enc, tex.create_view(), WW, WH, sheet.canvas,
                    kelv_test::PlainList(sheet.vertices), std::array<float, 3>{0, 0, 0}, nullptr);
  render_test::submit(enc);
  const auto img = render_test::read_rgba8(tex);
  Picture pic;
  for (int j = 0; j < WH; ++j)
    for (int i = 0; i < WW; ++i) {
      const auto p = render_test::px(img, WW, uint32_t(i), uint32_t(j));
      pic.rgb[size_t(j) * WW + i] = {float(p[0]) / 255, float(p[1]) / 255, float(p[2]) / 255};
    }
  check_sheet(sheet, pic);
}

}  // namespace
