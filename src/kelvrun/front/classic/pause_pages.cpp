/*
 * Builds the UI layers shown over a paused race, each from a fresh HUD batch that is filled back
 * to front and then given up through finish(). The Game is only read: its screen, cursor and
 * settings decide what is drawn and which item is lit. The HUD page and the pause list get their
 * texts from hud_page_items() and pause_list_items(), whose order is the order the cursor counts
 * in. The GFX page instead counts tabs, rows and buttons as one run, and lays the display snapshot
 * over a copy of the settings so that unapplied choices show.
 */
#include "kelvrun/front/classic/pause_pages.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/classic/gfx_pages.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/option_rows.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/hud/driver.hpp"
#include "kelvrun/hud/layout.hpp"
#include "kelvview/drive/session.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Colour;
using kelvview::ui::UiLayer;

namespace {

constexpr Colour WHITE = {1, 1, 1, 1};
constexpr Colour PALE = {0.75f, 0.75f, 0.95f, 1};
// For text that stands on an orange or dull bar.
constexpr Colour DARK = {0.1f, 0.05f, 0, 1};
constexpr Colour DULL = {0.45f, 0.3f, 0.1f, 1};
constexpr Colour KNOB = {0.8f, 0.8f, 0.9f, 1};
constexpr Colour TRACK = {0.2f, 0.2f, 0.35f, 1};
constexpr Colour GREY = {0.6f, 0.6f, 0.6f, 1};
// The full canvas height, for backdrops that cover everything. pause_item_y centres its list on
// half of it, 240.
constexpr float HUD_H = 480;
constexpr float S = 0.85f;  // the GFX page's text scale

std::string_view on_off(bool on) {
  return on ? "On" : "Off";
}

// A text centred on the canvas at y.
void centred(Batch& batch, std::string_view text, float w, float y, float scale, Colour c) {
  // A text 100 wide on a canvas of 640 starts at 270. Nothing shrinks a long text, so one wider
  // than the canvas runs over both edges equally.
  batch.classic_hud_text(text, w / 2 - batch.classic_hud_text_width(text, scale) / 2, y, scale, c);
}

// The batch is consumed: into_layer() is called on an rvalue, and the caller must not draw into
// the batch afterwards. That is why each page calls this last, in its return.
UiLayer finish(Batch&& batch) {
  return std::move(batch).into_layer();
}

// One row of the GFX Options page at y: caption, then its bar, switch or
// choice.
void gfx_row(Batch& batch, const OptionRowView& view, float y, bool selected, bool disabled) {
  // Selection wins over disabled for the caption, so the cursor stays visible on a disabled row.
  // The value colour below still turns dim.
  const Colour label = selected ? WHITE : disabled ? PAGE_DIM : PALE;
  const Colour c = disabled ? PAGE_DIM : PAGE_ORANGE;
  const float w = batch.classic_hud_text_width(view.caption, S);
  // Shrinks a long caption so it ends before the values at x 290. The width w is measured at scale
  // S, so 129.2 / w caps the drawn width at 129.2 / 0.85 = 152 units, if width grows evenly with
  // scale. A caption 170 wide gets scale 0.76 and ends at 282. The max() keeps an empty caption
  // from dividing by zero.
  batch.classic_hud_text(view.caption, 130, y, std::min(S, 129.2f / std::max(w, 1.0f)), label);
  if (const auto* bar = std::get_if<OptionRowView::Slider>(&view.value)) {
    // The level is a fraction, held to 0..1 so that the bar and its knob stay on the 150 unit
    // track.
    const float g = 150 * std::clamp(bar->level, 0.0f, 1.0f);
    batch.rect(290, y + 3, 150, 4, TRACK);
    batch.rect(290, y + 3, g, 4, c);
    // Starting 2 units before the end of the fill keeps the knob over it: at level 0 it spans 288
    // to 293, at level 1 it spans 438 to 443.
    batch.rect(288 + g, y - 1, 5, 12, selected ? WHITE : KNOB);
    batch.classic_hud_text(bar->text, 450, y, S, label);
  } else if (const auto* sw = std::get_if<OptionRowView::Switch>(&view.value)) {
    batch.rect(290, y, 26, 10, sw->on ? c : TRACK);
    // The box runs from 290 to 316, so the 10 wide knob stands one unit inside the right edge when
    // on and one inside the left edge when off.
    batch.rect(sw->on ? 305 : 291, y + 1, 10, 8, selected ? WHITE : KNOB);
    batch.classic_hud_text(on_off(sw->on), 324, y, S, label);
  } else if (const auto* choice = std::get_if<OptionRowView::Choice>(&view.value)) {
    float x = 290;
    for (size_t i = 0; i < choice->words.size(); ++i) {
      const std::string& word = choice->words[i];
      const float ww = batch.classic_hud_text_width(word, S);
      if (i == choice->index) {
        // The bar goes in before the word, which would otherwise be covered, and reaches 2 units
        // past it on both sides.
        batch.rect(x - 2, y - 1, ww + 4, 12, PAGE_ORANGE);
        batch.classic_hud_text(word, x, y, S, DARK);
      } else {
        batch.classic_hud_text(word, x, y, S, selected ? WHITE : c);
      }
      x += ww + 12;
    }
  }
}

}  // namespace

std::string hud_scale_text(uint32_t scale_pct, float fit) {
  // The margin of half a percent keeps float noise and small differences from adding the note. 80%
  // with a fit of 0.798 stays "80%", while 100% with a fit of 0.8 becomes "100% (fits 80%)".
  if (float(scale_pct) / 100.0f > fit + 0.005f)
    return fmt::format("{}% (fits {:.0f}%)", scale_pct, fit * 100.0f);
  return fmt::format("{}%", scale_pct);
}

std::vector<std::string> hud_page_items(const Settings& s, float fit) {
  // The six piece switches follow InfoDetail unless it is Custom.
  const hud::HudToggles t = hud::resolve_toggles(s);
  // The position in this list is the cursor value that lights the item, and the length has to
  // agree with HUD_ROWS. The first six switches show the resolved state in t; the map and arrow
  // switches show the setting itself.
  return {
      fmt::format("Speed and revs: {}", on_off(t.cluster)),
      fmt::format("Total time: {}", on_off(t.clock_total)),
      fmt::format("Lap time: {}", on_off(t.clock_lap)),
      fmt::format("Best lap: {}", on_off(t.clock_best)),
      fmt::format("Lap: {}", on_off(t.lap)),
      fmt::format("Position: {}", on_off(t.position)),
      fmt::format("Map: {}", on_off(s.hud_map)),
      fmt::format("Map view: {}", MAP_MODES[s.hud_map_close ? 1 : 0]),
      fmt::format("Map turns: {}", on_off(s.hud_map_rotate)),
      fmt::format("Map numbers: {}", on_off(s.hud_map_numbers)),
      fmt::format("Proximity arrows: {}", on_off(s.hud_proximity)),
      fmt::format("Scale: {}", hud_scale_text(s.hud_scale, fit)),
      fmt::format("Margin: {}%", s.hud_margin),
      "Back",
  };
}

std::vector<std::string> pause_list_items(Screen screen, const Settings& s) {
  // The sound page is the one special case; any other screen value gives the pause items.
  if (screen == Screen::PauseSfx)
    return {fmt::format("SFX Volume: {}%", s.sfx_volume),
            fmt::format("CD Volume: {}%", s.music_volume),
            fmt::format("Ambient Volume: {}%", s.ambient_volume), "Back"};
  return {PAUSE_ITEMS.begin(), PAUSE_ITEMS.end()};
}

UiLayer draw_black_backdrop(const Game& game, Canvas canvas) {
  Batch batch = Batch::for_hud(*game.ui, canvas, false);
  batch.rect(0, 0, canvas.w, HUD_H, {0, 0, 0.08f, 0.3f});
  return finish(std::move(batch));
}

UiLayer draw_gfx_options_page(const Game& game, Canvas canvas) {
  Batch batch = Batch::for_hud(*game.ui, canvas, false);
  batch.rect(112, 58, 500, 340, {0.02f, 0.02f, 0.12f, 0.85f});
  batch.classic_hud_text("GFX Options", 130, 64, S, PAGE_ORANGE);

  // The working values: the held snapshot, or the settings as they stand.
  const DisplaySnapshot snap =
      game.prefs->display_snapshot.value_or(snapshot_display_settings(game.prefs->settings));
  // A copy, so that put() can lay the held values over it for display without changing the
  // player's settings.
  Settings shown = game.prefs->settings;
  snap.display.put(shown);
  const size_t page = std::min<size_t>(snap.page, GFX_PAGES.size() - 1);
  const size_t cursor = game.cursor;
  // Cursor 0 is the tab line, 1 to n are the rows and n + 1 is the button line.
  const bool on_tabs = cursor == 0;

  float tx = 130;
  for (size_t i = 0; i < GFX_PAGES.size(); ++i) {
    const std::string_view name = GFX_PAGES[i].name;
    const float w = batch.classic_hud_text_width(name, S);
    if (i == page) {
      // The open page keeps a bar when the cursor is down in the rows, only a duller one, so the
      // player still sees which page is open.
      batch.rect(tx - 4, 82, w + 8, 14, on_tabs ? PAGE_ORANGE : DULL);
      batch.classic_hud_text(name, tx, 84, S, DARK);
    } else {
      batch.classic_hud_text(name, tx, 84, S, on_tabs ? WHITE : PALE);
    }
    tx += w + 30;
  }

  const std::vector<GfxRow> rows = gfx_page_list(page, game.prefs->settings);
  const size_t n = rows.size();
  const bool screen_page = page == SCREEN_PAGE;
  // The screen page lists all its rows without scrolling, so they stand a little closer.
  const float pitch = screen_page ? 13 : 14;
  const size_t s = screen_page ? n : std::min(GFX_LIST_ROWS, n);
  const size_t first = gfx_first_row(n, s, cursor);
  // k is the row's place in the whole list. Only y is counted from the first visible row, so the
  // selection test holds while the list is scrolled.
  for (size_t k = first; k < first + s && k < n; ++k) {
    const float y = 106 + float(k - first) * pitch;
    gfx_row(batch, classic_option_lines(game, rows[k], shown), y, cursor == k + 1,
            gfx_row_dimmed(rows[k], game.prefs->settings));
  }
  if (first > 0) batch.classic_hud_text("^", 116, 106, S, PAGE_DIM);
  if (first + s < n) batch.classic_hud_text("v", 116, 106 + float(s - 1) * pitch, S, PAGE_DIM);

  const bool remaster =
      game.prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster;
  const std::vector<std::string> help =
      option_help(remaster, cursor, batch, snap.button, page, rows, false);
  const float y0 = 110 + float(s) * pitch;
  const float lines = float(help.size());
  if (screen_page) {
    const bool fits = y0 + 13 * lines + 14 <= 396;
    if (fits)
      for (size_t i = 0; i < help.size(); ++i)
        batch.classic_hud_text(help[i], 130, y0 + 13 * float(i), 0.75f, PAGE_DIM);
    batch.classic_hud_text("arrows: change    esc: back", 130, fits ? y0 + 13 * lines + 2 : y0,
                           0.75f, PAGE_DIM);
    return finish(std::move(batch));
  }
  for (size_t i = 0; i < help.size(); ++i)
    batch.classic_hud_text(help[i], 130, y0 + 13 * float(i), 0.75f, PAGE_DIM);

  float bx = 130;
  const bool on_buttons = cursor == n + 1;
  for (size_t i = 0; i < GFX_BUTTONS.size(); ++i) {
    const float w = batch.classic_hud_text_width(GFX_BUTTONS[i], S);
    // snap.button remembers a button even when the cursor is elsewhere, so both conditions are
    // needed before one is lit.
    if (on_buttons && i == snap.button) {
      batch.rect(bx - 4, 362, w + 8, 14, PAGE_ORANGE);
      batch.classic_hud_text(GFX_BUTTONS[i], bx, 364, S, DARK);
    } else {
      batch.classic_hud_text(GFX_BUTTONS[i], bx, 364, S, PALE);
    }
    bx += w + 30;
  }
  if (not_applied(snap, game.prefs->settings))
    batch.classic_hud_text("(not applied yet)", bx + 10, 365, 0.75f, PAGE_ORANGE);
  batch.classic_hud_text("arrows: change    enter: select    esc: save, back", 130, 382, 0.75f,
                         PAGE_DIM);
  return finish(std::move(batch));
}

UiLayer draw_hud_settings_page(const Game& game, Canvas canvas,
                               const kelvview::drive::Session& race) {
  Batch batch = Batch::for_hud(*game.ui, canvas, false);
  const float w = canvas.w;
  // The panel takes 30% of the canvas width but at least 220 units: a width of 640 would give 192
  // and gets 220, a width of 1000 gets 300.
  const float p = std::max(0.3f * w, 220.0f);
  batch.rect(w / 2 - p / 2, 90, p, 300, {0, 0, 0.08f, 0.85f});
  centred(batch, "HUD Settings", w, 96, 1, PAGE_ORANGE);
  // The scale that the layout can really have for this race and canvas width. It goes into the
  // item texts, where the Scale item compares it with the setting.
  const float fit = hud::fit_layout(game.prefs->settings, hud::fit_race(game, race), w).scale;
  const std::vector<std::string> items = hud_page_items(game.prefs->settings, fit);
  for (size_t i = 0; i < items.size(); ++i)
    centred(batch, items[i], w, 116 + 18 * float(i), 1, game.cursor == i ? PAGE_ORANGE : WHITE);
  const auto& v = game.prefs->settings.view;
  // The items stay listed whatever the graphics mode. The note goes away only when the Remaster
  // mode and the modern HUD are both on. The last of the fourteen items stands at 350, clear of
  // the note at 374.
  if (!(v.graphics_mode == kelvview::render::GraphicsMode::Remaster && v.modern_hud))
    centred(batch, "Shown with the Remaster Modern HUD", w, 374, 0.75f, GREY);
  return finish(std::move(batch));
}

UiLayer draw_continue_race(const Game& game, Canvas canvas) {
  Batch batch = Batch::for_hud(*game.ui, canvas, false);
  batch.rect(0, 0, canvas.w, HUD_H, {0, 0, 0.08f, 0.6f});
  // The item list follows game.screen, so this function draws the sound page as well as the pause
  // list. Four items start at y 188 and six at 162, which keeps both centred.
  const std::vector<std::string> items = pause_list_items(game.screen, game.prefs->settings);
  for (size_t i = 0; i < items.size(); ++i)
    centred(batch, items[i], canvas.w, pause_item_y(items.size(), i), 1.25f,
            game.cursor == i ? PAGE_ORANGE : WHITE);
  return finish(std::move(batch));
}

}  // namespace kelvrun::front
