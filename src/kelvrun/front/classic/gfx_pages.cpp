/*
 * Decides which graphics option rows a page lists, which of them look dimmed and where a scrolling
 * list starts. Page lists run from gfx_page_list through gfx_rows or gfx_rows_upto to shown, which
 * tests one row against the settings. Nothing is cached, so a list must be built again after a
 * setting changes.
 */
#include "kelvrun/front/classic/gfx_pages.hpp"

#include <algorithm>

namespace kelvrun::front {

namespace {

// Tells whether the current mode offers a row. Remaster hides just the two strength rows while
// their anti-aliasing method is Off.
bool shown(GfxRow row, const Settings& s) {
  using kelvview::render::GraphicsMode;
  using kelvview::render::PostAaKind;
  using kelvview::render::RenderAaKind;
  const auto& v = s.view;
  if (v.graphics_mode == GraphicsMode::Remaster) {
    if (row == GfxRow::RenderAaStrength) return v.render_aa != RenderAaKind::Off;
    if (row == GfxRow::PostAaStrength) return v.post_aa != PostAaKind::Off;
    return true;
  }
  // Outside Remaster the test goes by the enum's numbers, so renumbering GfxRow changes which rows
  // appear.
  const size_t n = size_t(row);
  return n <= 25 || row == GfxRow::ViewDistance || (n >= 60 && n <= 66);
}

}  // namespace

std::vector<GfxRow> gfx_rows_upto(std::span<const GfxRow> rows, const Settings& settings,
                                  size_t n) {
  std::vector<GfxRow> out;
  for (GfxRow r : rows) {
    // The limit counts rows that are shown, not rows looked at, so hidden ones don't use it up.
    if (out.size() >= n) break;
    if (shown(r, settings)) out.push_back(r);
  }
  return out;
}

std::vector<GfxRow> gfx_rows(std::span<const GfxRow> rows, const Settings& settings) {
  return gfx_rows_upto(rows, settings, rows.size());
}

std::vector<GfxRow> gfx_page_list(size_t page, const Settings& settings) {
  // A page past the end gets the last page's rows instead of reading outside the array.
  const auto rows = GFX_PAGES[std::min(page, GFX_PAGES.size() - 1)].rows;
  // The first eight Screen rows show in both modes, so the cut falls right after Detail mode.
  if (page == SCREEN_PAGE && settings.detail_mode != CUSTOM_DETAIL)
    return gfx_rows_upto(rows, settings, SCREEN_CUSTOM_AFTER);
  return gfx_rows(rows, settings);
}

bool gfx_row_dimmed(GfxRow row, const Settings& s) {
  using kelvview::render::FogStyle;
  using kelvview::render::GrassLevel;
  const auto& v = s.view;
  switch (row) {
    case GfxRow::FogStrength:
      // Fog strength matters only with fog on and in a style other than Classic.
      return !(v.fog && v.fog_style != FogStyle::Classic);
    case GfxRow::WaterReflections:
      return !v.water;
    case GfxRow::GrassRange:
      return v.grass == GrassLevel::Off;
    case GfxRow::CarLodDistance:
      return !v.generated_cars;
    default:
      return false;
  }
}

size_t gfx_first_row(size_t n, size_t s, size_t cursor) {
  // Cursor 0 and 1 both select row 0, and the n > 0 test keeps n - 1 from wrapping on an empty
  // list.
  const size_t sel = cursor > 0 ? std::min(cursor - 1, n > 0 ? n - 1 : 0) : 0;
  // Keeps the selected row near the middle: with n = 31, s = 15 and cursor 20, sel is 19 and top
  // is 19 - 7 = 12. At cursor 31 top would be 23, and the last line holds it at 16 so the window
  // stays full.
  const size_t top = sel > s / 2 ? sel - s / 2 : 0;
  return std::min(top, n > s ? n - s : 0);
}

}  // namespace kelvrun::front
