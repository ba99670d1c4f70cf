// Game::update: one frame of the front end, in its fixed order: fades, chord,
// clocks, idle timer, the menu drive, the classic glitch clock, the menu
// animations, the garage prefetch, gauges, the display revert, the screen's
// work (movie, race load, race tick, lap job) and the pad rumble.

#include <algorithm>
#include <cmath>

#include "kelv-sim/sheet.hpp"
#include "kelvrun/controls/pads.hpp"
#include "kelvrun/front/screen_table.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/menu_fx.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/movie.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/stats_state.hpp"

namespace kelvrun::front {

void Game::update(float dt, const HeldKeys& keys) {
  screen_time += dt;

  // A change lands on the first update after its fade reached zero.
  if (pending_screen) {
    if (pending_screen->fade_ms <= 0.0f) {
      const PendingScreen p = *pending_screen;
      set_screen(p.target, p.cursor);
    } else {
      pending_screen->fade_ms = std::max(pending_screen->fade_ms - 1000.0f * dt, 0.0f);
    }
  }

  chord_held = std::all_of(CHORD_KEYS.begin(), CHORD_KEYS.end(),
                           [&](controls::KeyCode k) { return keys.contains(k); });

  clock += double(dt);
  anim_time += dt;

  update_idle(dt);

  menu_drive_step(dt);

  if (!is_race_screen(screen)) {
    classic_look->glitch_ms += 1000.0 * double(dt);
    classic_look->menu_fx.clock += 1000.0 * double(dt);
    move_flyers(classic_look->menu_fx, 1000.0 * double(dt));
  }
  update_menu_anims(dt, keys);
  prefetch_garage();
  update_gauges(dt);

  if (prefs->display_revert.open()) {
    prefs->display_revert.seconds_left -= dt;
    if (prefs->display_revert.seconds_left <= 0.0f) {
      prefs->display_revert.before.put(prefs->settings);
      prefs->display_revert.state = DisplayRevert::State::Closed;
    }
  }

  rumble = {0.0f, 0.0f};

  if (const ScreenEntry::Frame frame = screen_entry(screen).frame) frame(*this, dt, keys);

  if (screen != Screen::Race) road->rumble_state = {};
  if (!road->race) road->playback.reset();  // the viewer goes with its race

  controls::send_rumble(prefs->controls, rumble[0], rumble[1]);

  statistics->stats.play_time += double(dt);
}

void Game::update_movie(float dt) {
  if (!movies->movie) {
    next_movie();
    return;
  }
  movies->movie->update(dt);
  if (movies->movie->finished()) next_movie();
}

}  // namespace kelvrun::front
