// The track and car screens' keys, and the Game's league rule for the car
// the car screen may go on with.

#include "kelvrun/screens/track_car/track_car_keys.hpp"

#include <algorithm>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"

namespace kelvrun::screens::track_car {

using front::Game;
using front::GameKind;
using front::is_back_key;
using front::is_select_key;
using kelvrun::controls::KeyCode;

// Arrow keys return from inside the switch; other keys fall out of it to the select and back
// tests.
void track_key(Game& g, KeyCode key) {
  switch (key) {
    case KeyCode::ArrowDown:
      // A cursor beyond the last row counts as row 2. Up adds 2 instead of taking 1 away, as the
      // cursor is unsigned: row 0 goes to row 2.
      g.cursor = (std::min<size_t>(g.cursor, 2) + 1) % 3;
      return;
    case KeyCode::ArrowUp:
      g.cursor = (std::min<size_t>(g.cursor, 2) + 2) % 3;
      return;
    case KeyCode::ArrowLeft:
    case KeyCode::ArrowRight: {
      const bool right = key == KeyCode::ArrowRight;
      if (g.cursor == 0) {
        g.step_track(right ? 1 : -1);
      } else if (g.cursor == 1) {
        // A knockout ignores the step, and draw_classic_track shows 7 laps for it. Elsewhere the
        // count stops at its ends: 1 stepped left stays 1, 99 stepped right stays 99.
        if (g.kind != GameKind::Knockout)
          g.prefs->settings.laps =
              std::clamp<uint32_t>(g.prefs->settings.laps + (right ? 1 : -1), 1, 99);
      } else {
        g.prefs->settings.catchup = !g.prefs->settings.catchup;
      }
      return;
    }
    default:
      break;
  }
  if (is_select_key(key)) {
    if (g.prefs->settings.track < g.unlocked().open_tracks)
      g.change_screen(Screen::Car);
    else
      g.menu_sound = front::sound::LOCKED_TRACK;
  } else if (is_back_key(key)) {
    g.clamp_to_unlocked();
    const size_t at = g.kind == GameKind::TimeAttack ? 3 : g.kind == GameKind::Knockout ? 4 : 1;
    g.change_screen_at(Screen::Single, at);
  }
}

void car_key(Game& g, KeyCode key) {
  // The fifth row is the ghost car, present in a time attack. The cursor is clamped first because
  // it may stand beyond the rows of this mode.
  const size_t rows = g.kind == GameKind::TimeAttack ? 5 : 4;
  g.cursor = std::min(g.cursor, rows - 1);
  switch (key) {
    case KeyCode::ArrowDown:
      g.cursor = (g.cursor + 1) % rows;
      return;
    case KeyCode::ArrowUp:
      g.cursor = (g.cursor + rows - 1) % rows;
      return;
    case KeyCode::ArrowLeft:
    case KeyCode::ArrowRight:
      if (g.cursor != 0) g.menu->previous_car = g.prefs->settings.car;
      g.car_row_step(key == KeyCode::ArrowRight);
      return;
    default:
      break;
  }
  if (is_select_key(key)) {
    // Select advances the option on rows 1 and up, so a race can be started from the car row
    // alone. A locked car sets the locked sound; an open car the league refuses leaves the screen
    // as it is.
    if (g.cursor != 0) {
      g.car_row_step(true);
    } else if (g.prefs->settings.car >= g.unlocked().open_cars) {
      g.menu_sound = front::sound::LOCKED_CAR;
    } else if (g.car_allowed_in_league()) {
      g.change_screen(Screen::Loading);
    }
  } else if (is_back_key(key)) {
    g.clamp_to_unlocked();
    if (g.kind == GameKind::Ghostmode)
      g.change_screen(Screen::Replays);
    else if (g.kind == GameKind::LeagueRace)
      g.change_screen_at(Screen::League, 0);
    else
      g.change_screen(Screen::Track);
  }
}

}  // namespace kelvrun::screens::track_car

namespace kelvrun::front {

bool Game::car_allowed_in_league() const {
  if (kind != GameKind::LeagueRace || league_play->league_cursor >= league_play->leagues.size())
    return true;
  const auto& places = league_play->leagues[league_play->league_cursor].places;
  // The first human entry in the standings sets the tier, and without one it stays 1. A human at
  // index 5 gets tier 3, which admits a car coded 300 but not one coded 400.
  uint32_t tier = 1;
  for (size_t i = 0; i < places.size(); ++i) {
    if (!places[i].human) continue;
    tier = i < 2 ? 4 : i < 10 ? 3 : i < 18 ? 2 : 1;
    break;
  }
  if (prefs->settings.car >= installed->cars.size()) return true;
  return tier >= installed->cars[prefs->settings.car].division / 100;
}

}  // namespace kelvrun::front
