// The option pages' keys: the pause tabs, a changed display mode with its
// keep-or-revert question, the classic graphics pages and the modern graphics,
// HUD and camera pages (the controls pages' keys are in screens/controls).

#include <algorithm>

#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/classic/gfx_pages.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/option_table.hpp"
#include "kelvrun/game/prefs.hpp"

namespace kelvrun::front {

using controls::KeyCode;

namespace {

// The pause tabs left to right.
constexpr std::array<Screen, 6> PAUSE_TAB_SCREENS = {Screen::Pause,    Screen::PauseGfx,
                                                     Screen::PauseSfx, Screen::PauseControls,
                                                     Screen::PauseCam, Screen::PauseHud};

// A modern page or section as the table lists it.
OptionSection section(ModernPage page) {
  // The page's rows come as a span and are copied into the section, so the section owns its row
  // list.
  const std::span<const GfxRow> rows = modern_page_rows(page);
  return {modern_page_title(page), {rows.begin(), rows.end()}};
}

// The modern Graphics screen's pages: Display, Detail.
const std::array<OptionSection, 2>& modern_pages() {
  // Built on the first call and kept, so later calls return the same object and the reference
  // stays valid for the caller.
  static const std::array<OptionSection, 2> pages = {
      {section(ModernPage::Display), section(ModernPage::Detail)}};
  return pages;
}

const std::array<OptionSection, 4>& hud_sections() {
  static const std::array<OptionSection, 4> sections = {
      {section(ModernPage::Look), section(ModernPage::OnScreen), section(ModernPage::Map),
       section(ModernPage::Rivals)}};
  return sections;
}

const std::vector<GfxRow>& camera_rows() {
  static const std::vector<GfxRow> rows = section(ModernPage::Camera).rows;
  return rows;
}

}  // namespace

// The page argument counts only in the default case; the three pause screens list everything at
// once. Graphics and HUD rows pass through gfx_rows with the settings, so a list fetched earlier
// may no longer fit once a setting has changed. The camera rows are copied unfiltered.
std::vector<OptionSection> display_rows(Screen screen, size_t page, const Settings& s) {
  std::vector<OptionSection> out;
  switch (screen) {
    case Screen::PauseGfx:
      for (const OptionSection& p : modern_pages()) out.push_back({p.title, gfx_rows(p.rows, s)});
      break;
    case Screen::PauseHud:
      for (const OptionSection& p : hud_sections()) out.push_back({p.title, gfx_rows(p.rows, s)});
      break;
    case Screen::PauseCam:
      out.push_back({"", camera_rows()});
      break;
    default: {
      // The classic graphics keys let the snapshot's page reach 3, while there are two modern
      // pages, so a page of 3 is read as 1 here.
      const OptionSection& p = modern_pages()[std::min<size_t>(page, 1)];
      out.push_back({p.title, gfx_rows(p.rows, s)});
      break;
    }
  }
  return out;
}

// Level 0 turns the six listed parts off, level 1 turns on the cluster, the lap and the middle
// clock, and level 2 turns on all six. A level above 2 returns the choices untouched, and fields
// not set here keep their value.
HudChoices hud_for_level(const HudChoices& hud, size_t level) {
  if (level > 2) return hud;
  HudChoices out = hud;
  const bool any = level != 0, all = level == 2;
  out.hud_cluster = any;
  out.hud_clocks[1] = any;
  out.hud_lap = any;
  out.hud_clocks[0] = all;
  out.hud_clocks[2] = all;
  out.hud_pos = all;
  return out;
}

void Game::switch_pause_tab(bool next) {
  const auto it = std::find(PAUSE_TAB_SCREENS.begin(), PAUSE_TAB_SCREENS.end(), screen);
  if (it == PAUSE_TAB_SCREENS.end()) return;
  const size_t at = size_t(it - PAUSE_TAB_SCREENS.begin());
  // The tabs do not wrap. This test stands before the apply below, so a key pressed at either end
  // leaves pending edits unapplied.
  if (next ? at + 1 >= PAUSE_TAB_SCREENS.size() : at == 0) return;
  // Must run while screen and the snapshot still belong to the old tab, because the snapshot is
  // replaced or dropped further down and unapplied edits would go with it.
  if (screen == Screen::PauseGfx || screen == Screen::PauseHud || screen == Screen::PauseCam)
    apply_display(false);
  menu->reset_hold();
  const Screen target = PAUSE_TAB_SCREENS[next ? at + 1 : at - 1];
  screen = target;
  screen_time = 0.0f;
  cursor = 0;
  // The new snapshot is taken after the old tab's apply, so it starts from the settings as they
  // then stand. On the other tabs an empty snapshot makes apply_display return at once.
  if (target == Screen::PauseGfx || target == Screen::PauseHud || target == Screen::PauseCam)
    prefs->display_snapshot = snapshot_display_settings(prefs->settings);
  else
    prefs->display_snapshot.reset();
}

void Game::leave_display_page() {
  if (screen == Screen::Graphics) {
    change_screen_at(Screen::Options, 1);
    return;
  }
  // The pause pages end their edit here; the next key on a display page takes a new snapshot when
  // it finds none.
  prefs->display_snapshot.reset();
  // Modern menus close straight into the race, while classic ones step back to the pause menu,
  // which needs a cursor.
  if (modern_menus()) {
    menu->reset_hold();
    screen = Screen::Race;
    screen_time = 0.0f;
  } else {
    screen = Screen::Pause;
    cursor = 2;
    screen_time = 0.0f;
  }
}

void Game::apply_display(bool leave) {
  if (!prefs->display_snapshot) return;
  // The front:: prefix is needed to reach the free function, as the plain name would call this
  // method again. Its result, not the leave argument, decides whether the page closes.
  const bool left = front::apply_display(*this, leave);
  // The keep question opens with Revert chosen.
  if (prefs->display_revert.open()) prefs->display_revert.choice = 1;
  if (left) leave_display_page();
}

namespace {

// The settings as an option page shows them: the display values under edit
// in place of those in use.
Settings shown_settings(const Game& g) {
  // Works on a copy, so the caller can step values in it without touching the settings in use.
  Settings shown = g.prefs->settings;
  if (g.prefs->display_snapshot) g.prefs->display_snapshot->display.put(shown);
  return shown;
}

}  // namespace

// Cursor 0 is the page switch, then come the rows, then one button line on pages other than 0.
// With 5 rows, page 1 has 7 items and its buttons at cursor 6, while page 0 has 6 items and no
// buttons.
void Game::graphics_page_key(KeyCode key) {
  if (!prefs->display_snapshot)
    prefs->display_snapshot = snapshot_display_settings(prefs->settings);
  DisplaySnapshot& edit = *prefs->display_snapshot;
  const size_t page = std::min<size_t>(edit.page, 3);
  auto page_rows = [&] { return gfx_page_list(page, prefs->settings); };
  const std::vector<GfxRow> rows = page_rows();
  const bool has_buttons = page != 0;
  const size_t items = 1 + rows.size() + (has_buttons ? 1 : 0);
  // The page or the row list may have shrunk since the last key, so the cursor is pulled back
  // before it indexes anything.
  cursor = std::min(cursor, items - 1);
  const bool on_buttons = has_buttons && cursor == items - 1;

  if (is_back_key(key)) {
    apply_display(true);
    return;
  }
  if (key == KeyCode::ArrowDown) {
    cursor = (cursor + 1) % items;
  } else if (key == KeyCode::ArrowUp) {
    // Adding items - 1 instead of subtracting 1 keeps the unsigned cursor from wrapping below
    // zero: with 7 items, 0 goes to 6.
    cursor = (cursor + items - 1) % items;
  } else if (cursor == 0) {
    if (key == KeyCode::ArrowLeft && edit.page > 0) --edit.page;
    if (key == KeyCode::ArrowRight && edit.page < 3) ++edit.page;
  } else if (on_buttons) {
    if (key == KeyCode::ArrowLeft && edit.button > 0) --edit.button;
    if (key == KeyCode::ArrowRight && edit.button < 2) ++edit.button;
    if (is_select_key(key)) {
      if (edit.button == 2) {
        // The cancel comes first because leave_display_page may drop the snapshot.
        cancel_display(*this);
        leave_display_page();
      } else {
        apply_display(edit.button == 1);
      }
    }
  } else if (key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight || is_select_key(key)) {
    Settings shown = shown_settings(*this);
    step_option(shown, rows[cursor - 1], key == KeyCode::ArrowLeft, is_select_key(key));
    // Only the display part of the stepped copy is kept, and it goes into the snapshot, where it
    // waits for an apply.
    edit.display = DisplaySettings::of(shown);
    // The step may have changed which rows are listed, so they are fetched again. The limit is the
    // last row, or the button line where there is one.
    cursor = std::min(cursor, page_rows().size() + (has_buttons ? 1 : 0));
  }
}

void Game::option_page_key(KeyCode key) {
  if (!prefs->display_snapshot)
    prefs->display_snapshot = snapshot_display_settings(prefs->settings);
  DisplaySnapshot& edit = *prefs->display_snapshot;
  const bool graphics = screen == Screen::Graphics;
  // Joins the sections into one list, so the cursor counts rows from 0 across section borders.
  // Unlike graphics_page_key, there is no page switch or button line to skip.
  auto listed = [&] {
    std::vector<GfxRow> rows;
    for (const OptionSection& sec : display_rows(screen, edit.page, prefs->settings))
      rows.insert(rows.end(), sec.rows.begin(), sec.rows.end());
    return rows;
  };
  std::vector<GfxRow> rows = listed();
  if (graphics && (is_next_tab(key) || is_prev_tab(key))) {
    edit.page = is_next_tab(key) ? 1 : 0;
    rows = listed();
    cursor = std::min(cursor, rows.empty() ? 0 : rows.size() - 1);
  } else if (!rows.empty()) {
    const size_t n = rows.size();
    Settings shown = shown_settings(*this);
    switch (key) {
      case KeyCode::ArrowDown:
        cursor = cursor + 1 >= n ? 0 : cursor + 1;
        break;
      case KeyCode::ArrowUp:
        // A cursor left past the end also lands on the last row: with 5 rows, 0, 5 and 7 all go to
        // 4.
        cursor = cursor == 0 || cursor > n ? n - 1 : cursor - 1;
        break;
      case KeyCode::ArrowLeft:
      case KeyCode::ArrowRight:
      case KeyCode::Enter:
      case KeyCode::NumpadEnter:
        step_option(shown, rows[std::min(cursor, n - 1)], key == KeyCode::ArrowLeft,
                    key == KeyCode::Enter || key == KeyCode::NumpadEnter);
        break;
      case KeyCode::KeyR:
      case KeyCode::F6: {
        const Settings d = Settings::defaults();
        // Resets each listed row, not just the one under the cursor, and skips rows without a
        // reset function. Both the settings and the shown copy are passed, since display values
        // must go through the copy to reach the snapshot.
        for (GfxRow r : rows)
          if (const auto reset = option_row(r).reset) reset(prefs->settings, shown, d);
        break;
      }
      default:
        break;
    }
    edit.display = DisplaySettings::of(shown);
  }
  // Checked after the row handling, so these keys work even when the list is empty.
  if (key == KeyCode::Escape || key == KeyCode::Backspace)
    apply_display(true);
  else if (key == KeyCode::Space || key == KeyCode::F5)
    apply_display(false);
}

}  // namespace kelvrun::front
