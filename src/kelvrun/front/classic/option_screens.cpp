// The classic graphics screen: the paged option list. It only draws what the
// Game holds.

#include <algorithm>

#include <fmt/format.h>

#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/classic/gfx_pages.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/option_rows.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/sound_outputs.hpp"
#include "kelvrun/glass/menu_text.hpp"
#include "kelvview/ui/atlas_keys.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;
using kelvview::ui::Colour;

namespace {

// The background and the position lookups below use this one set number, so text and picture read
// their places from the same set.
constexpr uint32_t GRAPHICS_SET = 5;

// Replaces the alpha instead of multiplying it, so dimming twice gives the same 0.45. The colour
// comes in by value, so the shared palette entries stay as they are.
Colour dimmed(Colour c, bool dim) {
  if (dim) c[3] = 0.45f;
  return c;
}

// Words in a row from x, the current one black on a bar of the colour.
void draw_words(Batch& batch, std::span<const std::string> words, size_t current, float x, float y,
                Colour colour) {
  // An index past the last word lights nothing, and the words are then all drawn plain.
  for (size_t i = 0; i < words.size(); ++i) {
    // The row's alpha doubles as the dim flag: a colour from dimmed() has alpha 0.45, below 1, so
    // the black text on the bar is dimmed along with the row.
    if (i == current)
      on_bar(batch, words[i], x, y, colour, dimmed(MENU_PALETTE[4], colour[3] < 1.0f));
    else
      batch.classic_menu_text(words[i], x, y, 1.0f, colour);
    x += batch.classic_menu_text_width(words[i], 1.0f) + 16;
  }
}

}  // namespace

// The cursor counts down the whole screen: 0 is the tab line, 1 to n are the option rows, and n +
// 1 is the button line on the pages that have one.
void draw_classic_graphics(Game& game, Batch& batch) {
  game.draw_menu_background(batch, GRAPHICS_SET, {"opt", 2}, {"scr4", 3});
  const int32_t k = int32_t(slide_phase(game));
  const auto& sp = game.classic_look->sprite_pos;
  const float x4 = float(sp.x_at(k, GRAPHICS_SET, 4)), y4 = float(sp.y_at(k, GRAPHICS_SET, 4));
  const float x24 = float(sp.x_at(k, GRAPHICS_SET, 24));
  const float pitch = float(sp.y_at(k, GRAPHICS_SET, 24));
  const DisplaySnapshot snap =
      game.prefs->display_snapshot.value_or(snapshot_display_settings(game.prefs->settings));
  // The snapshot's display values go over a copy, so the rows show choices not yet applied while
  // the stored settings stay untouched. The row list, the dimming and the help still go by the
  // stored settings.
  Settings shown = game.prefs->settings;
  snap.display.put(shown);
  // A page number past the end shows the last page.
  const size_t page = std::min<size_t>(snap.page, GFX_PAGES.size() - 1);
  const size_t cursor = game.cursor;
  // Also true on the button line. It only tells whether the tab line has lost the cursor, which
  // changes the tab colours.
  const bool in_list = cursor > 0;
  const Colour& orange = MENU_PALETTE[0];
  const Colour& white = MENU_PALETTE[1];
  const Colour& blue = MENU_PALETTE[2];
  const Colour& lavender = MENU_PALETTE[3];
  const Colour& black = MENU_PALETTE[4];

  // Page tabs.
  float tx = x4;
  for (size_t i = 0; i < GFX_PAGES.size(); ++i) {
    const std::string_view name = GFX_PAGES[i].name;
    if (i == page)
      on_bar(batch, name, tx, y4 - 20, in_list ? orange : white, black);
    else
      batch.classic_menu_text(name, tx, y4 - 20, 1.0f, in_list ? blue : lavender);
    tx += batch.classic_menu_text_width(name, 1.0f) + 30;
  }

  // Rows.
  const std::vector<GfxRow> rows = gfx_page_list(page, game.prefs->settings);
  const size_t n = rows.size();
  // The screen page shows all its rows at once and never scrolls; the other pages show at most
  // GFX_LIST_ROWS.
  const size_t s = page == SCREEN_PAGE ? n : std::min(GFX_LIST_ROWS, n);
  const size_t first = gfx_first_row(n, s, cursor);
  for (size_t i = 0; i < s && first + i < n; ++i) {
    const GfxRow row = rows[first + i];
    const float y = y4 + float(i) * pitch;
    // Rows count from 0 but the cursor has 0 for the tabs, so row 0 is selected at cursor 1.
    const bool selected = cursor == first + i + 1;
    const bool dim = gfx_row_dimmed(row, game.prefs->settings);
    const OptionRowView view = classic_option_lines(game, row, shown);
    batch.classic_menu_text(view.caption, x4, y, 1.0f, dimmed(selected ? white : blue, dim));
    const float xv = x4 + x24;
    const Colour value = dimmed(selected ? white : orange, dim);
    if (const auto* bar = std::get_if<OptionRowView::Slider>(&view.value)) {
      const float f = std::clamp(bar->level, 0.0f, 1.0f);
      Colour track = value;
      // Multiplied, not set, so a dimmed row also gets a fainter track: 0.45 * 0.35 is about 0.16.
      track[3] *= 0.35f;
      batch.rect(xv, y + 4, 120, 3, track);
      batch.rect(xv, y + 4, 120 * f, 3, value);
      // The knob is 4 wide and centred on the end of the filled part: level 0.5 fills 60 units and
      // puts the knob from 58 to 62.
      batch.rect(xv + 120 * f - 2, y, 4, 11, value);
      batch.classic_menu_text(bar->text, xv + 132, y, 1.0f, value);
    } else if (const auto* sw = std::get_if<OptionRowView::Switch>(&view.value)) {
      const std::array<std::string, 2> words = {"Off", "On"};
      draw_words(batch, words, sw->on ? 1 : 0, xv, y, value);
    } else if (const auto* choice = std::get_if<OptionRowView::Choice>(&view.value)) {
      draw_words(batch, choice->words, choice->index, xv, y, value);
    }
  }
  if (first > 0) batch.classic_menu_text("^", x4 - 18, y4, 1.0f, blue);
  // With no rows, first + s < n is false, so s - 1 is not computed from zero here.
  if (first + s < n) batch.classic_menu_text("v", x4 - 18, y4 + float(s - 1) * pitch, 1.0f, blue);

  // Help lines.
  const bool remaster =
      game.prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster;
  const auto help = option_help(remaster, cursor, batch, snap.button, page, rows, true);
  const float hy = y4 + float(s) * pitch + 6;
  if (page == SCREEN_PAGE) {
    // The help is shown whole or not at all. Two lines need 24 units plus 14 for the key line, so
    // they fit while hy is at most 354. Otherwise the key line moves up to stand right under the
    // rows.
    const bool fits = hy + 12 * float(help.size()) + 14 <= 392;
    if (fits)
      for (size_t i = 0; i < help.size(); ++i)
        batch.classic_menu_text(help[i], x4, hy + 12 * float(i), 1.0f, blue);
    const float ky = fits ? hy + 12 * float(help.size()) + 4 : hy + 2;
    batch.classic_menu_text("arrows: change    esc: back", x4, ky, 1.0f, blue);
    // The screen page has no button line, so the drawing ends here.
    return;
  }
  for (size_t i = 0; i < help.size(); ++i)
    batch.classic_menu_text(help[i], x4, hy + 12 * float(i), 1.0f, blue);

  // Buttons.
  float bx = x4;
  // With nine rows the buttons have the cursor at 10. Which of them is lit comes from snap.button,
  // not from the cursor.
  const bool on_buttons = cursor == n + 1;
  for (size_t i = 0; i < GFX_BUTTONS.size(); ++i) {
    if (on_buttons && i == snap.button)
      on_bar(batch, GFX_BUTTONS[i], bx, 346, white, black);
    else
      batch.classic_menu_text(GFX_BUTTONS[i], bx, 346, 1.0f, lavender);
    bx += batch.classic_menu_text_width(GFX_BUTTONS[i], 1.0f) + 30;
  }
  // bx already holds the 30 unit gap after the last button, so the note starts 40 units past that
  // button's text.
  if (not_applied(snap, game.prefs->settings))
    batch.classic_menu_text("(not applied yet)", bx + 10, 346, 1.0f, orange);
  batch.classic_menu_text("arrows: change    enter: select    esc: save, back", x4, 366, 1.0f,
                          blue);
}

}  // namespace kelvrun::front
