// The personal pages' keys in both looks (names, colours, chat keys,
// confirmations, intro movies, the modern colour picker).

#include <algorithm>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/screens/personal/personal.hpp"
#include "kelvrun/screens/personal/personal_classic.hpp"
#include "kelvrun/screens/personal/personal_page.hpp"
#include "kelvview/ui/palette.hpp"

namespace kelvrun::front {

using kelvrun::controls::KeyCode;
namespace personal = screens::personal;
using personal::personal_row_reachable;
using personal::PERSONAL_ROWS;

namespace {

personal::Rgb to_cell(const Rgb& c) {
  return {c.r, c.g, c.b};
}
Rgb from_cell(const personal::Rgb& c) {
  return {c[0], c[1], c[2]};
}

}  // namespace

// Finds the strip cell nearest to the colour by squared RGB distance, then returns its neighbour,
// so a colour that isn't on the strip can still be stepped. An empty strip gives the colour back
// and keeps the modulo below from dividing by zero.
Rgb step_strip_colour(std::span<const StripCell> strip, Rgb colour, bool next) {
  if (strip.empty()) return colour;
  size_t best = 0;
  int64_t best_d = INT64_MAX;
  for (size_t i = 0; i < strip.size(); ++i) {
    const int64_t dr = int64_t(strip[i][0]) - colour.r, dg = int64_t(strip[i][1]) - colour.g,
                  db = int64_t(strip[i][2]) - colour.b;
    const int64_t d = dr * dr + dg * dg + db * db;
    // The strict test lets the earliest cell win a tie.
    if (d < best_d) best_d = d, best = i;
  }
  const size_t n = strip.size();
  // Both ways wrap. Going back adds n - 1, because the unsigned index can't go below zero: with 4
  // cells, back from 0 gives (0 + 3) % 4 = 3.
  const StripCell& c = strip[next ? (best + 1) % n : (best + n - 1) % n];
  return {c[0], c[1], c[2]};
}

// The mode is the classic page's row number (0, 1 or 3 to 12), which the modern tabs pass too. The
// entry edits its own copy of the text, empty when entry_text finds none.
void Game::open_text_entry(uint8_t mode) {
  std::string* text = entry_text(mode);
  text_entry = TextEntry{mode, text ? *text : std::string()};
  menu->keyboard_focus = modern_menus() && pad_last ? std::optional<size_t>(0) : std::nullopt;
}

// Handles vertical moves first, then leaving, then the row's own action by number: 0, 1 and 3 to
// 12 are texts, 2 and 14 to 16 colours, 13 and 17 to 19 the switch below, and 20 leaves like the
// back key.
void Game::classic_personal_key(KeyCode key) {
  Settings& s = prefs->settings;
  cursor = std::min(cursor, PERSONAL_ROWS - 1);
  if (key == KeyCode::ArrowDown || key == KeyCode::ArrowUp) {
    const bool down = key == KeyCode::ArrowDown;
    size_t at = cursor;
    // Steps over rows that can't be reached under the current custom_car_colours. The cursor is
    // written only once a reachable row is found, so running into either end leaves it in place.
    do {
      if (down ? at + 1 >= PERSONAL_ROWS : at == 0) {
        menu_sound = sound::CURSOR_END;
        return;
      }
      at = down ? at + 1 : at - 1;
    } while (!personal_row_reachable(at, s.custom_car_colours));
    cursor = at;
    menu_sound = down ? sound::CURSOR_DOWN : sound::CURSOR_UP;
    return;
  }
  const bool left = key == KeyCode::ArrowLeft, right = key == KeyCode::ArrowRight;
  const bool select = is_select_key(key);
  if (is_back_key(key) || (select && cursor == 20)) {
    change_screen_to(Screen::Options, 0);
    return;
  }
  const bool text_row = cursor <= 1 || (cursor >= 3 && cursor <= 12);
  if (text_row) {
    if (select) open_text_entry(uint8_t(cursor));
    if (left || right) menu_sound = sound::SELECT_ERROR;
    return;
  }
  const bool colour_row = cursor == 2 || (cursor >= 14 && cursor <= 16);
  if (colour_row) {
    if (left || right) {
      // Rows 14 to 16 are car colour slots 0 to 2. The reference makes the step write straight
      // into the settings.
      Rgb& c = cursor == 2 ? s.player_colour : s.car_colours[cursor - 14];
      c = step_strip_colour(installed->colour_strip, c, right);
      menu_sound = left ? sound::LIST_IN : sound::LIST_OUT;
    } else if (select) {
      menu_sound = sound::SELECT_ERROR;
    }
    return;
  }
  switch (cursor) {
    case 13:
      if (left || right) {
        // Left means off and right means on. The old value is kept to tell a real change from a
        // repeat: right while already on gives SELECT_ERROR.
        const bool was = s.custom_car_colours;
        s.custom_car_colours = right;
        menu_sound = was == right ? sound::SELECT_ERROR : left ? sound::LIST_IN : sound::LIST_OUT;
      } else if (select) {
        menu_sound = sound::SELECT_ERROR;
      }
      break;
    case 17:
      // Wraps in both directions, unlike the left and right keys of the modern page, which stop at
      // the ends.
      if (right || select)
        s.menu_confirmation = (s.menu_confirmation + 1) % CONFIRMATIONS.size();
      else if (left)
        s.menu_confirmation =
            (s.menu_confirmation + CONFIRMATIONS.size() - 1) % CONFIRMATIONS.size();
      break;
    case 18:
      if (left || right || select) s.intro = !s.intro;
      if (select) menu_sound = sound::SELECT_ERROR;
      break;
    case 19:
      if (select) {
        statistics->stats_page = 0;
        statistics->stats_scroll = 0;
        change_screen(Screen::Statistics);
      }
      break;
    default:
      break;
  }
}

// Offers the key to the open picker first, then to the tab change, the back key and last the shown
// tab's rows. The picker must come first because it uses the tab keys for the finish and the back
// key to cancel.
void Game::modern_personal_key(KeyCode key) {
  Settings& s = prefs->settings;
  // The colour picker takes every key while open.
  if (personal->colour_picker) {
    const auto& pal = kelvview::ui::colour_palette();
    // The picker edits the live settings through these references. Its own colour and finish
    // fields keep the values from when it opened.
    Rgb& c = s.car_colours[personal->colour_picker->slot];
    uint8_t& finish = reinterpret_cast<uint8_t&>(s.car_finish[personal->colour_picker->slot]);
    // The position is worked out from the colour on each key press. With an empty palette it is 0
    // and the bounds test below refuses all moves.
    const size_t at = pal.empty() ? 0 : personal::palette(to_cell(c));
    auto move = [&](int64_t step) {
      const int64_t to = int64_t(at) + step;
      const bool row_move = step == 20 || step == -20;
      // The palette is a grid of 20 per row, and sideways moves stay in their row: right from 19
      // gives 20, where 20 / 20 = 1 differs from 19 / 20 = 0. The test for to < 0 is needed as
      // well, since -1 / 20 truncates to 0 and would pass as the first row.
      const bool out =
          to < 0 || to >= int64_t(pal.size()) || (!row_move && to / 20 != int64_t(at) / 20);
      if (out) {
        menu_sound = sound::CURSOR_END;
        return;
      }
      c = from_cell(pal[size_t(to)].rgb);
      // 255 means no pick, so palette indexes have to stay below it.
      personal->personal_pick = uint8_t(to);
    };
    if (key == KeyCode::ArrowLeft) {
      move(-1);
    } else if (key == KeyCode::ArrowRight) {
      move(1);
    } else if (key == KeyCode::ArrowUp) {
      move(-20);
    } else if (key == KeyCode::ArrowDown) {
      move(20);
    } else if (is_next_tab(key) || is_prev_tab(key)) {
      const bool up = is_next_tab(key);
      // The finish runs from 0 to 2 and stops at both ends.
      if (up ? finish >= 2 : finish == 0) {
        menu_sound = sound::CURSOR_END;
      } else {
        finish = uint8_t(up ? finish + 1 : finish - 1);
        menu_sound = sound::SELECT;
      }
    } else if (is_select_key(key)) {
      // The chosen colour and finish are already in the settings, so accepting only closes the
      // picker.
      personal->colour_picker.reset();
      personal->personal_pick = 255;
      menu_sound = sound::SELECT;
    } else if (is_back_key(key)) {
      // Cancelling must copy the saved values back before the reset, which destroys them.
      c = personal->colour_picker->colour;
      finish = personal->colour_picker->finish;
      personal->colour_picker.reset();
      personal->personal_pick = 255;
      menu_sound = sound::ESCAPE;
    }
    return;
  }

  if (is_next_tab(key) || is_prev_tab(key)) {
    const bool next = is_next_tab(key);
    if (next ? personal->personal_tab + 1 >= PERSONAL_TABS : personal->personal_tab == 0) return;
    // The old tab's cursor is stored before personal_tab changes, and the new tab's is loaded
    // after; in another order a cursor would land in the wrong slot.
    personal->personal_cursors[personal->personal_tab] = cursor;
    personal->personal_tab = next ? personal->personal_tab + 1 : personal->personal_tab - 1;
    cursor = personal->personal_cursors[personal->personal_tab];
    screen_time = 0.0f;
    menu_sound = sound::SELECT;
    return;
  }
  if (is_back_key(key)) {
    // A screen change already pending is redirected to Options instead of starting a second one.
    if (pending_screen) {
      pending_screen->target = Screen::Options;
      pending_screen->cursor = 0;
    } else {
      set_screen(Screen::Options, 0);
    }
    return;
  }
  const bool left = key == KeyCode::ArrowLeft, right = key == KeyCode::ArrowRight;
  const bool up = key == KeyCode::ArrowUp, down = key == KeyCode::ArrowDown;
  const bool select = is_select_key(key);
  // Moves one row and stops at the ends. It takes any key but down as up, so callers check for a
  // vertical key first, and rows must be at least 1 or rows - 1 wraps round.
  auto rows_move = [&](size_t rows) {
    cursor = std::min(cursor, rows - 1);
    if (down ? cursor + 1 >= rows : cursor == 0) {
      menu_sound = sound::CURSOR_END;
      return;
    }
    cursor = down ? cursor + 1 : cursor - 1;
  };
  switch (personal->personal_tab) {
    case 0: {  // DRIVER: Name, Team, Colour, Confirmations, Intro movies
      if (up || down) return rows_move(5);
      cursor = std::min<size_t>(cursor, 4);
      if (cursor <= 1) {
        if (select) open_text_entry(uint8_t(cursor));
      } else if (cursor == 2) {
        if (left || right) {
          personal::Rgb c = to_cell(s.player_colour);
          std::array<personal::Rgb, personal::STRIP_CELLS> strip;
          std::copy(installed->colour_strip.begin(), installed->colour_strip.end(), strip.begin());
          // The step works on a converted copy, which is written back whether or not a sound is
          // returned.
          if (auto snd = personal::step_driver_colour(strip, c, right)) menu_sound = *snd;
          s.player_colour = from_cell(c);
        }
      } else if (cursor == 3) {
        size_t& m = s.menu_confirmation;
        if (select) {
          m = (m + 1) % CONFIRMATIONS.size();
        } else if (left || right) {
          // Left and right stop at the ends while select wraps: on the last entry, right gives
          // CURSOR_END and select goes to 0.
          if (right ? m + 1 >= CONFIRMATIONS.size() : m == 0)
            menu_sound = sound::CURSOR_END;
          else
            m = right ? m + 1 : m - 1;
        }
      } else {
        if (select) {
          s.intro = !s.intro;
          menu_sound = sound::SELECT_ERROR;
        } else if (left || right) {
          // Pressing towards the value already set, such as right while the intro is on, counts as
          // hitting the end.
          if (s.intro == right) menu_sound = sound::CURSOR_END;
          s.intro = right;
        }
      }
      return;
    }
    case 1: {  // LIVERY: Car colours, Car colour 1..3
      if (up || down) return rows_move(4);
      cursor = std::min<size_t>(cursor, 3);
      if (cursor == 0) {
        if (select) {
          s.custom_car_colours = !s.custom_car_colours;
        } else if (left || right) {
          if (s.custom_car_colours == right) menu_sound = sound::CURSOR_END;
          s.custom_car_colours = right;
        }
        return;
      }
      if (!(left || right || select)) return;
      // The three colour rows can be visited while custom colours are off, but they refuse changes
      // until row 0 turns them on.
      if (!s.custom_car_colours) {
        menu_sound = sound::SELECT_ERROR;
        return;
      }
      Rgb& c = s.car_colours[cursor - 1];
      if (select) {
        // Records the slot with its present colour and finish, which is what the back key
        // restores.
        personal->colour_picker = ColourPicker{cursor - 1, c, uint8_t(s.car_finish[cursor - 1])};
        personal->personal_pick = uint8_t(personal::palette(to_cell(c)));
        menu_sound = sound::SELECT;
      } else {
        personal::Rgb cell = to_cell(c);
        if (auto snd = personal::step_paint(cell, right)) menu_sound = *snd;
        c = from_cell(cell);
      }
      return;
    }
    case 2: {  // CHAT KEYS: ten cards in two columns
      cursor = std::min<size_t>(cursor, 9);
      // Cards are numbered across the two columns, so up and down move by 2. Down from 8 gives 10
      // and is refused, while right from 1 goes on to 2, the start of the next pair.
      const int64_t step = left ? -1 : right ? 1 : up ? -2 : down ? 2 : 0;
      if (step != 0) {
        const int64_t to = int64_t(cursor) + step;
        if (to < 0 || to > 9)
          menu_sound = sound::CURSOR_END;
        else
          cursor = size_t(to);
      } else if (select) {
        // Cards 0 to 9 become text modes 3 to 12.
        open_text_entry(uint8_t(3 + cursor));
      }
      return;
    }
    case 3:  // CAREER
      return;
    default: {  // RECORDS: the CIRCUITS and CARS lists
      const size_t len = personal->personal_subtab == 0 ? statistics->stats.tracks.size()
                                                        : statistics->stats.cars.size();
      if (up || down) {
        // An empty list must be caught here, because rows_move needs at least one row.
        if (len == 0) {
          menu_sound = sound::CURSOR_END;
          return;
        }
        return rows_move(len);
      }
      if (left || right) {
        const size_t sub = right ? 1 : 0;
        if (sub == personal->personal_subtab) {
          menu_sound = sound::CURSOR_END;
          return;
        }
        personal->personal_subtab = sub;
        const size_t n = sub == 0 ? statistics->stats.tracks.size() : statistics->stats.cars.size();
        // The lists can differ in length, so the cursor is pulled in: 25 in a list of 10 becomes
        // 9, and an empty list gives 0.
        cursor = std::min(cursor, n ? n - 1 : 0);
        menu_sound = sound::SELECT;
      }
      return;
    }
  }
}

}  // namespace kelvrun::front
