/*
 * Draws two fixed test pages, one of rev meters and one of text samples, and writes each as a
 * picture. Both entry points go through page, which opens the headless GPU, lets a draw function
 * fill a batch and hands the batch's triangles to the capture call for that page. The layouts are
 * in canvas units with fixed positions, so moving one block can make it overlap the next.
 */
#include "kelvrun/main/tools.hpp"

#include <fmt/format.h>

#include "kelvrun/shell/headless.hpp"
#include "kelvview/ui/batch.hpp"
#include "kelvview/ui/ui.hpp"

namespace kelvrun::main {
namespace {

namespace ui = kelvview::ui;
using kelvview::ui::font::HudFont;
using ui::Colour;

constexpr Colour AMBER{1, 0.86f, 0.2f, 1};
// Both loops of the rev sheet run to 3, so a change in the number of fills must be made there too.
constexpr std::array<float, 3> METER_FILLS = {0.18f, 0.55f, 1.0f};
// The 126.27913 height of the divider beside each large meter plus a gap of 10.
constexpr float BIG_ROW = 136.27913f;    // the large meters' row pitch
// A third of that height, 42.093044, plus a gap of 8.
constexpr float SMALL_ROW = 50.093044f;  // the natural-size meters' row pitch

// Draws the page into a batch on the picture's canvas and writes its capture.
template <typename Draw, typename Capture>
std::optional<std::string> page(const Options& o, const std::filesystem::path& png, Draw draw,
                                Capture capture) {
  const ui::Ui assets = ui::Ui::for_font_specimen(o.game_dir);
  // The error text of a failed open becomes the page's result, and nothing is drawn or written.
  auto headless = shell::open_headless(assets);
  if (!headless) return headless.error();
  const ui::Canvas canvas = ui::Canvas::for_window(o.width, o.height);
  ui::Batch batch = ui::Batch::create(assets, canvas);
  // Must run before triangles() is read below, as the capture gets only what the batch holds by
  // then.
  draw(batch);
  kelvview::render::Gpu& gpu = *headless->gpu;
  return shell::write_capture(
      gpu, capture(gpu, o.width, o.height, canvas, batch.triangles(), *assets.sdf()), png);
}

void draw_rev_sheet(ui::Batch& b, const std::array<uint32_t, 8>& look) {
  b.rect(0, 0, b.canvas.w, b.canvas.h, {0.13f, 0.135f, 0.145f, 1});
  for (size_t i = 0; i < 3; ++i) {
    const float top = 8 + float(i) * BIG_ROW;
    // Marks where this meter begins in both vertex lists, so that the scaling below leaves the
    // background and the earlier meters alone.
    const size_t start = b.vertices.size(), glow_start = b.glow.size();
    b.rev_meter_sheet_cell(0, 0, METER_FILLS[i], look);
    // The cell is drawn at the origin so that scaling by 3 does not shift it; the offset is added
    // afterwards. A point at (10, 5) in the first row, where top is 8, lands at (42, 23).
    auto grow = [&](ui::UiVertex& v) { v.pos = {v.pos[0] * 3 + 12, v.pos[1] * 3 + top}; };
    for (size_t k = start; k < b.vertices.size(); ++k) grow(b.vertices[k]);
    // Glow vertices sit in their own list and need the same change, or the glow would stay small
    // at the origin.
    for (size_t k = glow_start; k < b.glow.size(); ++k) grow(b.glow[k]);
    b.rect(409, top, 1, 126.27913f, {0.3f, 0.3f, 0.3f, 1});
  }
  // A lighter panel behind the upper group of small meters; the group from y 200 repeats them on
  // the dark background for comparison.
  b.rect(427, 8, 139, 156.27913f, {0.55f, 0.6f, 0.7f, 1});
  for (size_t i = 0; i < 3; ++i) {
    b.rev_meter_sheet_cell(433, 12 + float(i) * SMALL_ROW, METER_FILLS[i], look);
    b.rev_meter_sheet_cell(433, 200 + float(i) * SMALL_ROW, METER_FILLS[i], look);
  }
}

void draw_specimen(ui::Batch& b) {
  b.rect(0, 0, b.canvas.w, 240, {0.25f, 0.3f, 0.35f, 1});
  struct Row {
    HudFont font;
    const char* label;
  };
  const Row rows[] = {{HudFont::Clock, "Audiowide"},
                      {HudFont::Speed, "Teko Bold"},
                      {HudFont::Caption, "Rajdhani Medium"}};
  const ui::TextStyle label{.color = ui::WHITE, .size = 14};
  for (size_t i = 0; i < 3; ++i) {
    const float y = 8 + 24 * float(i);
    // text gives back the advance of what it drew, so adding the start x of 8 yields the right
    // end, from which the sample is spaced.
    const float end = 8 + b.text(rows[i].font, rows[i].label, 8, y, label);
    b.text(rows[i].font,
           "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 :/-+.%\u00bb",
           end + 12, y, label);
  }
  float y = 80;
  for (float size : {6.0f, 9.0f, 24.0f}) {
    const float end = 8 + b.text(HudFont::Caption, "TOTAL TIME", 8, y,
                                 {.color = AMBER, .size = size, .glow_width = 0.08f * size});
    b.text(HudFont::Clock, "01:23.45  LAP 2/3  POS 4/8", end + 12, y,
           {.color = ui::WHITE, .size = size, .glow_width = 0.08f * size});
    // The step grows with the size: 15.6, 20.4 and 44.4 take y from 80 to 160.4, just above the
    // large row at 168.
    y += 1.6f * size + 6;
  }
  const ui::TextStyle big{.color = ui::WHITE, .size = 60, .glow_width = 2, .slant = 12};
  const ui::TextStyle caption{.color = AMBER, .size = 16};
  // The same readout twice: the row at 168 lies on the band drawn first, which ends at 240, and
  // the row at 300 lies below it.
  for (float row : {168.0f, 300.0f}) {
    const float end = 8 + b.text(HudFont::Speed, "287", 8, row, big);
    b.text(HudFont::Caption, "KM/H", end + 6, row + 44, caption);
    ui::TextStyle gear = big;
    gear.color = AMBER;
    b.text(HudFont::Clock, "5", end + 90, row, gear);
    b.text(HudFont::Caption, "GEAR", end + 140, row + 44, caption);
  }
  ui::TextStyle chevron = big;
  chevron.color = {0.2f, 1, 0.1f, 1};
  b.text(HudFont::Clock, "\u00bb", 420, 300, chevron);
  b.classic_hud_text("myfont: TOTAL TIME 01:23.45", 8, 400, 2, ui::WHITE);
  b.classic_menu_text("FONT1.FNT: Name: Harbour Loop  Best laptime: 1:23,45", 8, 432, 1,
                      {1, 100.0f / 255.0f, 0, 1});
  b.classic_menu_text("FONT1.FNT: Mode: Quick race  Laps: 3", 8, 454, 2, ui::WHITE);
}

}  // namespace

std::optional<std::string> rev_meter_sheet(const Options& o, const std::filesystem::path& png) {
  // The meter look given in the options wins over the sheet's default. The lambda below holds it
  // by reference, which works because page calls draw before it returns.
  const std::array<uint32_t, 8> look = o.rev_meter.value_or(SHEET_REV_METER);
  return page(
      o, png, [&](ui::Batch& b) { draw_rev_sheet(b, look); },
      [](kelvview::render::Gpu& gpu, uint32_t w, uint32_t h, const ui::Canvas& c, ui::UiTriangles v,
         const kelvview::ui::sdf::SdfAtlas& sdf) {
        return gpu.capture_rev_sheet(w, h, c, v, sdf);
      });
}

std::optional<std::string> font_specimen(const Options& o, const std::filesystem::path& png) {
  return page(o, png, draw_specimen,
              [](kelvview::render::Gpu& gpu, uint32_t w, uint32_t h, const ui::Canvas& c,
                 ui::UiTriangles v, const kelvview::ui::sdf::SdfAtlas& sdf) {
                return gpu.capture_font_sheet(w, h, c, v, sdf);
              });
}

}  // namespace kelvrun::main
