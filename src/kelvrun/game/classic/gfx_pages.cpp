/*
 * Filters a page's option rows by the current settings and works out which of them a scrolling
 * window starts with.
 */
#include "kelvrun/game/classic/gfx_pages.hpp"

#include <algorithm>

#include "kelvrun/game/option_table.hpp"

namespace kelvrun::front {

std::vector<GfxRow> gfx_rows_upto(std::span<const GfxRow> rows, const Settings& settings,
                                  size_t n) {
  std::vector<GfxRow> out;
  for (GfxRow r : rows) {
    if (out.size() >= n) break;
    if (row_shown(r, settings)) out.push_back(r);
  }
  return out;
}

std::vector<GfxRow> gfx_rows(std::span<const GfxRow> rows, const Settings& settings) {
  return gfx_rows_upto(rows, settings, rows.size());
}

std::vector<GfxRow> gfx_page_list(size_t page, const Settings& settings) {
  const auto rows = GFX_PAGES[std::min(page, GFX_PAGES.size() - 1)].rows;
  if (page == SCREEN_PAGE && settings.detail_mode != CUSTOM_DETAIL)
    return gfx_rows_upto(rows, settings, SCREEN_CUSTOM_AFTER);
  return gfx_rows(rows, settings);
}

bool gfx_row_dimmed(GfxRow row, const Settings& s) {
  return row_dimmed(row, s, false);
}

size_t gfx_first_row(size_t n, size_t s, size_t cursor) {
  const size_t sel = cursor > 0 ? std::min(cursor - 1, n > 0 ? n - 1 : 0) : 0;
  const size_t top = sel > s / 2 ? sel - s / 2 : 0;
  return std::min(top, n > s ? n - s : 0);
}

}  // namespace kelvrun::front
