#pragma once
// The pages of the graphics options and which of their rows the current
// graphics mode shows, as the option table (game/option_table.hpp) places
// them. The classic graphics screen, the in-race GFX Options page and the
// modern graphics pages all list their rows through gfx_rows.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "kelvrun/game/option_steps.hpp"
#include "kelvrun/game/settings.hpp"

namespace kelvrun::front {

struct GfxPage {
  std::string_view name;
  std::span<const GfxRow> rows;
};

// Screen, Display, Detail, Camera; the option table places the rows.
extern const std::array<GfxPage, 4> GFX_PAGES;
inline constexpr size_t SCREEN_PAGE = 0;
inline constexpr size_t DETAIL_PAGE = 2;
// The Screen page's rows up to and including Detail mode; the rest show only
// while the detail mode is Custom.
inline constexpr size_t SCREEN_CUSTOM_AFTER = 8;
inline constexpr size_t GFX_LIST_ROWS = 15;
inline constexpr std::array<std::string_view, 3> GFX_BUTTONS = {"Apply", "OK", "Cancel"};

// The rows of `rows` that the settings' graphics mode shows, in order.
std::vector<GfxRow> gfx_rows(std::span<const GfxRow> rows, const Settings& settings);
// The first n of them.
std::vector<GfxRow> gfx_rows_upto(std::span<const GfxRow> rows, const Settings& settings, size_t n);
// The rows a graphics page lists now: the Screen page stops at Detail mode
// unless the mode is Custom.
std::vector<GfxRow> gfx_page_list(size_t page, const Settings& settings);
// Whether a row is shown dimmed: it has no effect with the other settings.
bool gfx_row_dimmed(GfxRow row, const Settings& settings);
// The first of n rows a window of s rows shows with the cursor on line
// `cursor` (0 the tab row, k + 1 row k).
size_t gfx_first_row(size_t n, size_t s, size_t cursor);

}  // namespace kelvrun::front
