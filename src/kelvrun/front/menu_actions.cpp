// Game::menu_action: the meaning of every menu key. This file holds the
// dispatch over the screens and the dial screens, the race and pause screens
// and the small screens; the option, sound, controls, personal, results,
// league, track and car pages have files of their own.

#include <algorithm>

#include "kelvrun/front/screen_table.hpp"
#include "kelvrun/game/cheats.hpp"
#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/menu_modern/analysis.hpp"
#include "kelvrun/menu_modern/replays.hpp"

namespace kelvrun::front {

using controls::KeyCode;

namespace {

// In the modern menus these screens share one row of tabs, so menu_action tries the tab keys on
// them before any page handler.
bool is_pause_page(Screen s) {
  return s == Screen::Pause || s == Screen::PauseGfx || s == Screen::PauseSfx ||
         s == Screen::PauseHud || s == Screen::PauseControls || s == Screen::PauseCam;
}

// Lets race_key leave Pause, F8 and Enter to the player's own layout when one of them is bound
// there.
bool bound_in_layout(const Game& g, KeyCode key) {
  const auto& keys = g.prefs->controls.active_layout().keys;
  return std::find(keys.begin(), keys.end(), controls::Binding::key(key)) != keys.end();
}

// Straight to a screen without a fade or an entry action.
void switch_now(Game& g, Screen s, std::optional<size_t> cursor = std::nullopt) {
  g.screen = s;
  g.screen_time = 0.0f;
  // Without a cursor argument the old index stays, which is why classic_pause_key clamps it before
  // use.
  if (cursor) g.cursor = *cursor;
}

// The last item of each dial.
size_t dial_last(Screen s) {
  // These must match the switches below, whose default case serves the last item: index 5 on
  // Single, 4 on the other dials.
  return s == Screen::Single ? 5 : 4;
}

// The dial's cursor keys, the same on every dial; true when the key was one.
bool dial_moved(Game& g, KeyCode key) {
  const size_t last = dial_last(g.screen);
  if (key == KeyCode::ArrowDown || key == KeyCode::ArrowRight) {
    // A dial stops at its ends instead of wrapping.
    g.cursor = std::min(g.cursor + 1, last);
    return true;
  }
  if (key == KeyCode::ArrowUp || key == KeyCode::ArrowLeft) {
    // The zero test keeps the unsigned cursor from wrapping, and the min pulls in a stale one: 9
    // on a dial ending at 4 becomes 4.
    g.cursor = g.cursor > 0 ? std::min(g.cursor - 1, last) : 0;
    return true;
  }
  return false;
}

}  // namespace

void main_key(Game& g, KeyCode key) {
  if (dial_moved(g, key)) return;
  if (is_back_key(key)) {
    // Escape alone can quit; the other back keys are swallowed here.
    if (key != KeyCode::Escape) return;
    if (g.prefs->settings.menu_confirmation == 1) {
      g.menu->quit_confirm = {true, 1};
    } else {
      g.quit = true;
    }
    return;
  }
  if (!is_select_key(key)) return;
  switch (g.cursor) {
    case 0:
      g.change_screen_at(Screen::Single, 1);
      break;
    case 1:
      g.change_screen(Screen::Multi);
      break;
    case 2:
      g.change_screen(Screen::Rankings);
      break;
    case 3:
      g.change_screen_at(Screen::Options, 1);
      break;
    default:
      g.change_screen(Screen::Credits);
      break;
  }
}

void single_key(Game& g, KeyCode key) {
  if (dial_moved(g, key)) return;
  if (is_back_key(key)) {
    // The number is the index of the main_key case that opens this dial. Options passes 3, Multi 1
    // and Credits 4 by the same rule, so reordering those cases means changing these calls too.
    g.change_screen_at(Screen::Main, 0);
    return;
  }
  if (!is_select_key(key)) return;
  switch (g.cursor) {
    case 0:
      // The kind is set before the screen change, so whatever the change runs already sees it.
      // Cases 0 and 1 share a kind, but this one goes straight to loading and skips the track
      // page.
      g.kind = GameKind::QuickRace;
      g.change_screen(Screen::Loading);
      break;
    case 1:
      g.kind = GameKind::QuickRace;
      g.change_screen(Screen::Track);
      break;
    case 2:
      g.change_screen(Screen::League);
      break;
    case 3:
      g.kind = GameKind::TimeAttack;
      g.change_screen(Screen::Track);
      break;
    case 4:
      g.kind = GameKind::Knockout;
      g.change_screen(Screen::Track);
      break;
    default:
      g.kind = GameKind::Ghostmode;
      g.change_screen(Screen::Replays);
      break;
  }
}

void options_key(Game& g, KeyCode key) {
  if (dial_moved(g, key)) return;
  if (is_back_key(key)) {
    g.change_screen_at(Screen::Main, 3);
    return;
  }
  if (!is_select_key(key)) return;
  switch (g.cursor) {
    case 0:
      g.change_screen(Screen::Personal);
      break;
    case 1:
      g.change_screen(Screen::Graphics);
      break;
    case 2:
      g.change_screen(Screen::Controls);
      break;
    case 3:
      g.change_screen(Screen::Sound);
      break;
    default: {
      // Easy, Medium, Hard (and Beginner in the modern menus), in a ring.
      uint8_t& d = g.prefs->settings.difficulty;
      const uint8_t ring = g.modern_menus() ? 4 : 3;
      // With a ring of 3 the values go 0, 1, 2, 0. A 3 left from the modern ring of 4 is out of
      // range in the classic menus and becomes 1.
      d = d < ring ? uint8_t((d + 1) % ring) : 1;
      break;
    }
  }
}

void league_key(Game& g, KeyCode key) {
  if (dial_moved(g, key)) return;
  if (is_back_key(key)) {
    g.change_screen_at(Screen::Single, 2);
    return;
  }
  if (!is_select_key(key)) return;
  switch (g.cursor) {
    case 0:
      g.continue_league();
      break;
    case 1:
      g.change_screen(Screen::LeagueTable);
      break;
    case 2:
      g.change_screen(Screen::LeagueLoad);
      break;
    case 3:
      // Only this entry differs between the menu styles; the last entry opens its dialog in both.
      if (g.modern_menus())
        g.league_play->league_dialog = LeagueDialog{0, 1};
      else
        g.reset_league_name();
      break;
    default:
      g.league_play->league_dialog = LeagueDialog{1, 1};
      break;
  }
}

void race_key(Game& g, KeyCode key) {
  if (key == KeyCode::Escape) {
    g.change_screen(Screen::Pause);
  } else if (key == KeyCode::Pause || key == KeyCode::F8) {
    // A bound key must not also freeze the road. Pressing again unfreezes it.
    if (!bound_in_layout(g, key)) g.road->frozen = !g.road->frozen;
  } else if (key == KeyCode::Enter || key == KeyCode::NumpadEnter) {
    if (!bound_in_layout(g, key)) g.race_confirm();
  }
}

void classic_pause_key(Game& g, KeyCode key) {
  g.cursor = std::min<size_t>(g.cursor, 5);
  if (key == KeyCode::ArrowDown) {
    g.cursor = (g.cursor + 1) % 6;
  } else if (key == KeyCode::ArrowUp) {
    // Adding 5 modulo 6 steps back without going below zero: 0 becomes 5, 3 becomes 2.
    g.cursor = (g.cursor + 5) % 6;
  } else if (key == KeyCode::Escape) {
    switch_now(g, Screen::Race);
  } else if (is_select_key(key)) {
    switch (g.cursor) {
      case 0:
        switch_now(g, Screen::Race);
        break;
      case 1:
        g.restart_race();
        break;
      case 2:
        switch_now(g, Screen::PauseGfx, 0);
        // Keeps the display settings as they stood before the graphics page handles its first key.
        g.prefs->display_snapshot = snapshot_display_settings(g.prefs->settings);
        break;
      case 3:
        switch_now(g, Screen::PauseSfx, 0);
        break;
      case 4:
        switch_now(g, Screen::PauseHud, 0);
        break;
      default:
        g.exit_race();
        break;
    }
  }
}

void modern_pause_key(Game& g, KeyCode key) {
  if (key == KeyCode::ArrowDown) {
    g.cursor = std::min<size_t>(g.cursor + 1, 2);
    // Moving the cursor drops a hold in progress. update_menu_anims picks restart or exit by the
    // cursor when the hold completes, so progress must not carry over to another row.
    g.menu->reset_hold();
  } else if (key == KeyCode::ArrowUp) {
    g.cursor = g.cursor > 0 ? std::min<size_t>(g.cursor - 1, 2) : 0;
    g.menu->reset_hold();
  } else if (is_back_key(key)) {
    g.menu->reset_hold();
    switch_now(g, Screen::Race);
  } else if (is_select_key(key)) {
    if (g.cursor == 0) {
      switch_now(g, Screen::Race);
    } else if (key != KeyCode::Space) {
      // This only arms the hold; update_menu_anims fills it over 0.8 seconds, then restarts on row
      // 1 or exits on row 2. Space is left out because that update does not count it as held and
      // would disarm at once.
      g.menu->hold_armed = true;
      g.menu_sound = sound::SELECT;
    }
  }
}

// The classic HUD Settings page: eleven switches, scale, margin, Back.
void classic_hud_key(Game& g, KeyCode key) {
  constexpr size_t ROWS = 14;
  Settings& s = g.prefs->settings;
  g.cursor = std::min(g.cursor, ROWS - 1);
  if (key == KeyCode::ArrowDown) {
    g.cursor = (g.cursor + 1) % ROWS;
    return;
  }
  if (key == KeyCode::ArrowUp) {
    g.cursor = (g.cursor + ROWS - 1) % ROWS;
    return;
  }
  if ((is_select_key(key) && g.cursor == 13) || is_back_key(key)) {
    // Row 4 is the entry of classic_pause_key that opened this page.
    switch_now(g, Screen::Pause, 4);
    return;
  }
  const bool left = key == KeyCode::ArrowLeft;
  // From here a select key acts like the right arrow.
  if (!left && key != KeyCode::ArrowRight && !is_select_key(key)) return;
  if (g.cursor <= 10) {
    // The first change to rows 0 to 5 writes the current level's choices into the flags, so the
    // flip alters one item of that set. Setting 3 keeps later flips from overwriting the flags
    // again.
    if (g.cursor <= 5 && s.info_detail != 3) {
      hud_for_level(HudChoices::of(s), s.info_detail).put(s);
      s.info_detail = 3;
    }
    // The order is the row order of the page, since the cursor indexes it directly.
    bool* sw[11] = {&s.hud_cluster,    &s.hud_clocks[0],   &s.hud_clocks[1], &s.hud_clocks[2],
                    &s.hud_lap,        &s.hud_pos,         &s.hud_map,       &s.hud_map_close,
                    &s.hud_map_rotate, &s.hud_map_numbers, &s.hud_proximity};
    *sw[g.cursor] = !*sw[g.cursor];
  } else if (g.cursor == 11) {
    // The inner min stops the unsigned subtraction from wrapping. The clamp then holds the range:
    // 55 goes left to 45 and ends at 50, 195 goes right to 205 and ends at 200.
    s.hud_scale = std::clamp<uint32_t>(
        left ? s.hud_scale - std::min(s.hud_scale, 10u) : s.hud_scale + 10, 50, 200);
  } else if (g.cursor == 12) {
    // Runs from 0 to 100 in tens: 4 goes left to 0, 95 goes right to 100.
    s.hud_margin =
        left ? s.hud_margin - std::min(s.hud_margin, 10u) : std::min(s.hud_margin + 10, 100u);
  }
}

void multi_key(Game& g, KeyCode key) {
  if (key == KeyCode::ArrowUp) {
    // Two rows without wrapping; a press against either end changes only the sound.
    if (g.cursor == 0) {
      g.menu_sound = sound::CURSOR_END;
    } else {
      g.cursor = 0;
      g.menu_sound = sound::CURSOR_UP;
    }
  } else if (key == KeyCode::ArrowDown) {
    if (g.cursor >= 1) {
      g.menu_sound = sound::CURSOR_END;
    } else {
      g.cursor = 1;
      g.menu_sound = sound::CURSOR_DOWN;
    }
  } else if (is_select_key(key)) {
    g.menu->menu_notice = "Multi player is not available yet.";
    g.menu->multi_text = g.menu->menu_notice;
    g.menu_sound = sound::SELECT_ERROR;
  } else if (is_back_key(key)) {
    g.change_screen_at(Screen::Main, 1);
  }
}

void results_key(Game& g, KeyCode key) {
  if (is_select_key(key) || is_back_key(key)) g.leave_results();
}

void league_results_key(Game& g, KeyCode key) {
  if (is_select_key(key) || is_back_key(key)) g.close_league_round();
}

void credits_key(Game& g, KeyCode key) {
  if (is_select_key(key) || is_back_key(key)) g.change_screen_to(Screen::Main, 4);
}

// Enter or Escape skips the playing movie and the rest of its queue.
void movie_key(Game& g, KeyCode key) {
  if (is_select_key(key) || is_back_key(key)) {
    // The queue is emptied first, so next_movie has no further queued movie to go on to.
    g.movies->movie_queue.clear();
    g.next_movie();
  }
}

void Game::menu_action(KeyCode key) {
  // Recorded before the dispatch, so tab keys and keys no handler takes are stored too.
  last_key = key;
  const bool modern = modern_menus();
  if (modern && is_pause_page(screen)) {
    bool tab_key = is_next_tab(key) || is_prev_tab(key);
    // On the first pause tab E may also be a letter of a cheat being typed. The test adds it to a
    // copy, leaving the real typed text alone, and on a match E goes to the page handler instead
    // of switching tabs.
    if (tab_key && screen == Screen::Pause && key == KeyCode::KeyE) {
      cheats::Cheats probe = cheats;
      probe.typed += 'e';
      if (cheats::prefix_match(probe)) tab_key = false;
    }
    if (tab_key) {
      switch_pause_tab(is_next_tab(key));
      return;
    }
  }
  const ScreenEntry& entry = screen_entry(screen);
  // The handler is picked once, before it runs, so one that changes the screen does not pass the
  // same key to the new screen. A null entry means the screen ignores keys in that menu style.
  if (const ScreenEntry::Key keys = modern ? entry.modern_key : entry.classic_key) keys(*this, key);
}

}  // namespace kelvrun::front
