// The keys of the screens around a race's outcome and saved data: results,
// league results, rankings, the league table and league load screens, and the
// classic recordings screen; continuing a league and closing a league round.

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/league/files.hpp"
#include "kelvrun/menu_modern/rankings.hpp"
#include "kelvrun/screens/results/results.hpp"
#include "kelvrun/screens/results/results_page.hpp"

namespace kelvrun::front {

using controls::KeyCode;
using kelv_data::num::eq_ignore_ascii_case;

namespace {

// The league movie of an outcome; none for a season that goes on.
std::optional<uint32_t> outcome_movie(const league::LeagueOutcome& o) {
  using K = league::SeasonOutcome;
  // Promotion has one movie per division reached: 3 for division 3, 4 for division 2 and 5 for any
  // other.
  switch (o.kind) {
    case K::GoesOn:
      return std::nullopt;
    case K::Promoted:
      return o.division == 3 ? 3 : o.division == 2 ? 4 : 5;
    case K::WonLeague:
      return 8;
    case K::SeasonOver:
      return 6;
    case K::Relegated:
    case K::LostFinal:
      return 7;
  }
  return std::nullopt;
}

// Division of a place: 0 the final, 1..3.
size_t tier_of_place(size_t place) {
  // Places are counted from 0: 0 and 1 are the final, 2 to 9 division 1, 10 to 17 division 2, and
  // 18 onward division 3.
  return place < 2 ? 0 : place < 10 ? 1 : place < 18 ? 2 : 3;
}

}  // namespace

// Lists which rows the classic rankings screen offers for a kind: 0 is the kind itself, 1 the
// track or division, 2 the laps and 3 the difficulty. The cursor indexes this list, not the row
// numbers, so for kind 3 cursor 2 means row 3, the difficulty.
std::vector<uint8_t> kind_choices(uint8_t kind) {
  switch (kind) {
    case 0:
      return {0, 1};
    case 1:
      return {0, 1, 2};
    case 2:
      return {0, 1, 2, 3};
    default:
      return {0, 1, 3};
  }
}

// A league race with a pending outcome does not go back to the main menu. If the season goes on,
// the round is closed at once; otherwise the league results come first and the race is kept for
// now.
void Game::leave_results() {
  if (kind == GameKind::LeagueRace && league_play->league_outcome) {
    if (league_play->league_outcome->kind == league::SeasonOutcome::GoesOn)
      close_league_round();
    else
      change_screen(Screen::LeagueResults);
    return;
  }
  road->race.reset();
  change_screen(Screen::Main);
}

void Game::modern_results_key(KeyCode key) {
  namespace results = screens::results;
  // While the page is hidden to watch the race, a key only shows it again.
  if (results_page->results_view) {
    results_page->results_view = false;
    return;
  }
  if (key == KeyCode::KeyX || key == KeyCode::F6) {
    results_page->results_view = true;
    return;
  }
  if (is_next_tab(key) || is_prev_tab(key)) {
    const size_t n = results::tabs(*this).size();
    // The stored tab is held to the current tab list, which must have at least one entry for n - 1
    // to be valid. Moving past either end stays put instead of wrapping.
    const size_t at = std::min<size_t>(results_page->results_state[0], n - 1);
    const size_t to = is_next_tab(key) ? std::min(at + 1, n - 1) : (at > 0 ? at - 1 : 0);
    if (to != at) {
      results_page->results_state = {uint32_t(to), 0};
      screen_time = 0;
      // The tab is not part of the menu snapshot, so on_key would find no change and stay silent
      // without this.
      menu_sound = sound::SELECT;
    }
    return;
  }
  if (key == KeyCode::ArrowDown || key == KeyCode::ArrowUp) {
    results::scroll(*this, key == KeyCode::ArrowDown);
    return;
  }
  if (key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight) {
    results::move_cursor(*this, key == KeyCode::ArrowRight);
    return;
  }
  if (!(is_select_key(key) || is_back_key(key))) return;
  // The outcome alone is not enough: the league it belongs to must still be in the list, otherwise
  // the key leaves the results in the ordinary way.
  const bool league_pending = kind == GameKind::LeagueRace && league_play->league_outcome &&
                              league_play->league_cursor < league_play->leagues.size();
  if (league_pending) {
    // The league tab is shown first; a key on it closes the round.
    if (results::current_tab(*this) != results::LEAGUE)
      results::open_league_tab(*this);
    else
      close_league_round();
    return;
  }
  leave_results();
}

// Ends a league race for good: drops the race, books the end of a season if there is one, and
// chooses the next screen. The hiscore entries are made before end_season, and the unlock flags
// are written before the marks are reloaded.
void Game::close_league_round() {
  // A background save from apply_league_race may still be running, and it has to finish before the
  // league's files are written or deleted below.
  finish_league_save();
  road->race.reset();
  // Taking the outcome out of the shared state means that closing the round again cannot book the
  // same season twice.
  const std::optional<league::LeagueOutcome> outcome =
      std::exchange(league_play->league_outcome, std::nullopt);
  const std::optional<uint32_t> movie_n = outcome ? outcome_movie(*outcome) : std::nullopt;
  movies->movie_queue.clear();
  if (installed->has_movies && movie_n) movies->movie_queue.push_back(*movie_n);
  const bool champion = outcome && outcome->kind == league::SeasonOutcome::WonLeague;
  const bool to_main = champion && !modern_menus();

  if (outcome && outcome->kind != league::SeasonOutcome::GoesOn &&
      league_play->league_cursor < league_play->leagues.size()) {
    std::vector<uint32_t> codes;
    for (const TrackInfo& t : installed->tracks) codes.push_back(t.division);
    league::League& lg = league_play->leagues[league_play->league_cursor];
    // The season's entries in the league hiscore tables.
    const auto dir = hiscore::hiscores_dir(prefs->keep_data);
    const auto human =
        std::find_if(lg.places.begin(), lg.places.end(), [](const auto& p) { return p.human; });
    if (dir && human != lg.places.end()) {
      // The place decides how many tables get the entry. Place 20 goes into the total, division 3
      // and division 2-3 tables, place 12 into the total and division 2-3 tables, and place 5 into
      // the total only.
      const size_t place = size_t(human - lg.places.begin());
      std::vector<hiscore::Kind> kinds = {hiscore::Kind::LeagueTotal};
      if (place >= 18)
        kinds.insert(kinds.end(), {hiscore::Kind::LeagueDiv3, hiscore::Kind::LeagueDiv23});
      else if (place >= 10)
        kinds.push_back(hiscore::Kind::LeagueDiv23);
      hiscore::HiscoreEntry entry;
      entry.name = human->name;
      entry.car = prefs->settings.car < installed->cars.size()
                      ? installed->cars[prefs->settings.car].name
                      : std::string();
      entry.points = human->points;
      entry.best_lap_ms = lg.season_best_lap;
      entry.time_ms = lg.season_ms;
      for (hiscore::Kind k : kinds) {
        const std::string file = hiscore::file_name(k, "", 0, prefs->settings.difficulty);
        hiscore::HiscoreTable table = hiscore::load(installed->game_dir, dir, file, 100);
        // The position is worked out from the loaded table, so each table ranks the same entry on
        // its own.
        table.insert(hiscore::points_place(table.entries, entry.points), entry);
        // A failed write is reported and the loop goes on, so one bad table does not cost the
        // entry in the others.
        if (auto r = table.save(*dir, file); !r) kelv_data::say::err("hiscores: {}", r.error());
      }
    }
    const std::vector<size_t> opened = lg.end_season(outcome->kind, codes);
    if (const auto ldir = league::league_dir(prefs->keep_data)) {
      for (size_t t : opened) {
        // end_season returns track indices, which are checked before they are used to look up a
        // track name.
        if (t >= installed->tracks.size()) continue;
        if (auto r = league::write_unlock_flag(*ldir, installed->tracks[t].name); !r)
          kelv_data::say::err("league unlock: {}", r.error());
      }
    }
    load_unlock_marks();
    if (champion) {
      // The name is copied because delete_league erases the element lg refers to; after that call
      // lg must not be used.
      const std::string name = lg.name;
      delete_league(league_play->league_cursor);
      // Deleting the champion's league may have added a fresh one at the end of the list, so the
      // list is put back in file order.
      std::stable_sort(league_play->leagues.begin(), league_play->leagues.end(),
                       [](const auto& a, const auto& b) { return a.file < b.file; });
      league_play->league_cursor = 0;
      // Looks for a league with the finished one's name, ignoring case. If several match the last
      // one wins, and if none does the cursor stays at 0.
      for (size_t i = 0; i < league_play->leagues.size(); ++i)
        if (eq_ignore_ascii_case(league_play->leagues[i].name, name))
          league_play->league_cursor = i;
      if (league_play->league_cursor < league_play->leagues.size())
        league::save_last(prefs->keep_data, league_play->leagues[league_play->league_cursor].file);
    } else {
      save_league();
    }
  }

  if (!movies->movie_queue.empty()) {
    // The movie screen comes first, so the decision to go to the main menu afterwards is stored
    // for later.
    league_play->league_to_main = to_main;
    change_screen(Screen::LeagueMovie);
  } else if (to_main) {
    change_screen(Screen::Main);
  } else if (modern_menus()) {
    change_screen_at(Screen::League, 0);
  } else {
    change_screen(Screen::LeagueTable);
    // Makes the next select key on the table continue the league instead of returning to the
    // league menu.
    league_play->standings_after_movie = true;
  }
}

void Game::rankings_key(KeyCode key) {
  RankView& v = rankings->rank_view;
  if (modern_menus()) {
    if (key == KeyCode::KeyC || key == KeyCode::F8)
      return menu_modern::rankings::step_difficulty(*this, true);
    if (key == KeyCode::KeyZ || key == KeyCode::F7)
      return menu_modern::rankings::step_difficulty(*this, false);
    if (is_next_tab(key) || is_prev_tab(key)) {
      // The kind stays within 0 to 3 and stops at both ends. The test below skips the reload when
      // it did not move.
      const uint8_t to = is_next_tab(key) ? std::min<uint8_t>(v.kind + 1, 3)
                                          : uint8_t(v.kind > 0 ? v.kind - 1 : 0);
      if (to != v.kind) {
        v.kind = to;
        menu_sound = sound::SELECT;
        load_rankings();
      }
      return;
    }
    menu_modern::rankings::on_input(*this, key == KeyCode::ArrowUp, key == KeyCode::ArrowDown,
                                    key == KeyCode::ArrowLeft, key == KeyCode::ArrowRight,
                                    is_select_key(key) || is_back_key(key));
    return;
  }
  const auto rows = kind_choices(v.kind);
  // The row count depends on the kind, so the cursor is brought into range before it indexes rows.
  cursor = std::min(cursor, rows.size() - 1);
  if (key == KeyCode::ArrowDown) {
    cursor = (cursor + 1) % rows.size();
  } else if (key == KeyCode::ArrowUp) {
    // Adding the size before subtracting keeps the unsigned cursor from going below zero: from row
    // 0 of 3 it goes to (0 + 2) % 3 = 2.
    cursor = (cursor + rows.size() - 1) % rows.size();
  } else if (key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight) {
    const bool right = key == KeyCode::ArrowRight;
    switch (rows[cursor]) {
      case 0:
        v.kind = right ? std::min<uint8_t>(v.kind + 1, 3) : uint8_t(v.kind > 0 ? v.kind - 1 : 0);
        break;
      case 1:
        if (v.kind == RANK_LEAGUE) {
          const size_t n = RANK_DIVISIONS.size();
          v.division = right ? (v.division + 1) % n : (v.division + n - 1) % n;
        } else if (!installed->tracks.empty()) {
          const size_t n = installed->tracks.size();
          v.track = right ? (v.track + 1) % n : (v.track + n - 1) % n;
        }
        break;
      case 2: {
        const size_t n = RANK_LAPS.size();
        v.laps = right ? (v.laps + 1) % n : (v.laps + n - 1) % n;
        break;
      }
      default: {
        // Easy, Medium, Hard, and Beginner in the modern menus.
        const uint8_t ring = 3;
        // A difficulty outside the classic ring of three is treated as 0, so a stored 3 moves to 1
        // on the right arrow and to 2 on the left.
        const uint8_t at = v.difficulty < ring ? v.difficulty : 0;
        v.difficulty = uint8_t(right ? (at + 1) % ring : (at + ring - 1) % ring);
        break;
      }
    }
    cursor = std::min(cursor, kind_choices(v.kind).size() - 1);
    // Each left or right press reloads the table, because any row can change which one is shown.
    load_rankings();
  } else if (is_select_key(key) || is_back_key(key)) {
    change_screen_to(Screen::Main, 2);
  }
}

void Game::league_table_key(KeyCode key) {
  const bool modern = modern_menus();
  const bool right = key == KeyCode::ArrowRight || (modern && is_next_tab(key));
  const bool left = key == KeyCode::ArrowLeft || (modern && is_prev_tab(key));
  if (right || left) {
    // The classic table counts divisions up to the right, the modern one down.
    const bool up = modern ? left : right;
    const size_t old = league_play->shown_division;
    league_play->shown_division =
        up ? std::min<size_t>(league_play->shown_division + 1, 3)
           : (league_play->shown_division > 0 ? league_play->shown_division - 1 : 0);
    // The shown division is not in the menu snapshot, so the modern table sets its own sound, with
    // a different one when the division was already at its end.
    if (modern) menu_sound = league_play->shown_division == old ? sound::CURSOR_END : sound::SELECT;
    return;
  }
  if (is_select_key(key)) {
    // The flag is used up by the first key that leaves the table. After a league round select goes
    // straight on to the next race; otherwise it returns to the league menu.
    if (std::exchange(league_play->standings_after_movie, false))
      continue_league();
    else
      change_screen_at(Screen::League, 1);
  } else if (is_back_key(key)) {
    change_screen_at(Screen::League,
                     std::exchange(league_play->standings_after_movie, false) ? 0 : 1);
  }
}

void Game::league_load_key(KeyCode key) {
  const bool modern = modern_menus();
  const size_t n = league_play->leagues.size();
  if (key == KeyCode::ArrowDown || key == KeyCode::ArrowUp) {
    const bool down = key == KeyCode::ArrowDown;
    if (!modern) {
      // An empty list counts as one row, so the modulo never divides by zero and the cursor stays
      // at 0.
      const size_t rows = std::max<size_t>(n, 1);
      cursor = std::min(cursor, rows - 1);
      cursor = down ? (cursor + 1) % rows : (cursor + rows - 1) % rows;
    } else if (n == 0 || (down ? cursor + 1 >= n : cursor == 0)) {
      menu_sound = sound::CURSOR_END;
    } else {
      cursor = down ? cursor + 1 : cursor - 1;
    }
  } else if (modern && (key == KeyCode::F6 || key == KeyCode::Delete) && cursor < n) {
    // Opens the delete question with the choice on 1, the button that does not delete. The answer
    // is handled by the league step of on_key.
    league_play->league_dialog = LeagueDialog{1, 1};
    menu_sound = sound::REQUESTER;
  } else if (is_select_key(key)) {
    league_play->league_cursor = n ? std::min(cursor, n - 1) : 0;
    // A background save also records its league as the last one used. Waiting for it keeps a late
    // write from replacing the choice made here.
    finish_league_save();
    if (league_play->league_cursor < n && prefs->keep_data)
      league::save_last(prefs->keep_data, league_play->leagues[league_play->league_cursor].file);
    change_screen_at(Screen::League, 2);
  } else if (is_back_key(key)) {
    change_screen_at(Screen::League, 2);
  }
}

// Sets up the next league race and opens the car screen. It returns before changing any setting if
// there is no league or the player's division has no tracks.
void Game::continue_league() {
  if (league_play->league_cursor >= league_play->leagues.size()) return;
  const league::League& lg = league_play->leagues[league_play->league_cursor];
  // Division 3 is the fallback when no place in the league is marked human.
  size_t tier = 3;
  for (size_t i = 0; i < lg.places.size(); ++i)
    if (lg.places[i].human) {
      tier = tier_of_place(i);
      break;
    }
  std::vector<uint32_t> codes;
  for (const TrackInfo& t : installed->tracks) codes.push_back(t.division);
  const std::vector<size_t> list = league::division_tracks(codes, tier);
  if (list.empty()) return;
  // With the list {4, 7, 9}, race number 1 picks track 7; a number past the end starts again at
  // track 4.
  const size_t track = lg.race_number < list.size() ? list[lg.race_number] : list[0];
  for (size_t i = 0; i < lg.places.size(); ++i) {
    if (!lg.places[i].human) continue;
    const std::string& car = lg.places[i].car_division[std::min<size_t>(tier, 3)];
    // The league stores the car by name for each division. If that name is not installed, the
    // selected car stays as it was.
    for (size_t c = 0; c < installed->cars.size(); ++c)
      if (installed->cars[c].name == car) prefs->settings.car = c;
    break;
  }
  kind = GameKind::LeagueRace;
  prefs->settings.track = track;
  prefs->settings.laps = installed->tracks[track].laps;
  change_screen(Screen::Car);
}

// Columns 0 and 1 are the two actions, one above the other, and column 2 is the demo list. Column
// changes are not part of the menu snapshot, so the branches set their own sounds.
void Game::recordings_key(KeyCode key) {
  recordings->replays_notice.reset();
  const bool in_list = recordings->recordings_column == 2;
  if (!in_list) {
    recordings->recordings_column = std::min<size_t>(recordings->recordings_column, 1);
    switch (key) {
      case KeyCode::ArrowUp:
        if (recordings->recordings_column == 0) {
          menu_sound = sound::CURSOR_END;
        } else {
          recordings->recordings_column = 0;
          menu_sound = sound::CURSOR_UP;
        }
        break;
      case KeyCode::ArrowDown:
        if (recordings->recordings_column == 1) {
          menu_sound = sound::CURSOR_END;
        } else {
          recordings->recordings_column = 1;
          menu_sound = sound::CURSOR_DOWN;
        }
        break;
      case KeyCode::ArrowLeft:
        menu_sound = sound::SELECT_ERROR;
        break;
      default:
        if (key == KeyCode::ArrowRight || is_select_key(key)) {
          if (recordings->demos.empty()) {
            menu_sound = sound::SELECT_ERROR;
          } else {
            // Remembers which action led into the list, because the column number is about to be
            // overwritten with 2.
            recordings->demo_action = uint8_t(recordings->recordings_column);
            recordings->recordings_column = 2;
            cursor = std::min(cursor, recordings->demos.size() - 1);
            menu_sound = sound::LIST_IN;
          }
        } else if (is_back_key(key)) {
          change_screen_at(Screen::Single, 5);
        }
        break;
    }
    // The action follows the highlighted column, but not after a step into the list, where the
    // value saved above must survive.
    if (recordings->recordings_column < 2)
      recordings->demo_action = uint8_t(recordings->recordings_column);
    return;
  }
  const size_t n = recordings->demos.size();
  switch (key) {
    case KeyCode::ArrowUp:
    case KeyCode::ArrowDown: {
      const bool down = key == KeyCode::ArrowDown;
      if (n == 0 || (down ? cursor + 1 >= n : cursor == 0)) {
        menu_sound = sound::CURSOR_END;
      } else {
        cursor = down ? cursor + 1 : cursor - 1;
        menu_sound = down ? sound::CURSOR_DOWN : sound::CURSOR_UP;
      }
      return;
    }
    case KeyCode::ArrowRight:
      menu_sound = sound::SELECT_ERROR;
      return;
    case KeyCode::Delete:
      // The installed game's own demos cannot be deleted.
      if (cursor < n &&
          !(cursor < recordings->demo_rows.size() && recordings->demo_rows[cursor].shipped)) {
        // The question starts on choice 1, which keeps the file; on_key does the delete for the
        // row under the cursor.
        recordings->delete_demo_dialog = ChoiceDialog{true, 1};
        menu_sound = sound::REQUESTER;
      } else if (cursor < n) {
        menu_sound = sound::SELECT_ERROR;
      }
      return;
    default:
      break;
  }
  if (key == KeyCode::ArrowLeft || is_back_key(key)) {
    // Leaving the list goes to the first action, whichever one was used to enter it.
    recordings->recordings_column = 0;
    recordings->demo_action = 0;
    menu_sound = sound::LIST_OUT;
  } else if (is_select_key(key)) {
    menu_sound = select_recording();
  }
}

}  // namespace kelvrun::front
