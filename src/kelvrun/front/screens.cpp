// The screen machine: changes with the classic fade, the entry actions of
// each screen, the movie sequence and the classic sprite slide.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/front/screen_table.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/movie.hpp"
#include "kelvrun/game/movie_state.hpp"
#include "kelvrun/game/personal_page.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/game/results_page.hpp"
#include "kelvrun/game/screen_models.hpp"
#include "kelvrun/game/sound_page.hpp"

namespace kelvrun::front {

namespace {

// Longest classic fade, ms.
constexpr float FADE_MS = 150.0f;

// Two steps of the menu generator at once: x * 1103515245^2 + 12345 * (1103515245 + 1).
uint32_t two_steps(uint32_t x) {
  // All arithmetic wraps at 2^32, so two steps fold into one multiply and one add. The added part,
  // 12345 * 1103515246, leaves 3554416254 after wrapping, which is the same as subtracting
  // 740551042.
  return x * 3265436265u - 740551042u;
}

uint32_t draw15(uint32_t x) {
  // Takes bits 16 to 30, a value from 0 to 32767. The low bits of such a generator repeat after
  // short periods and are left out.
  return (x >> 16) & 0x7fff;
}

}  // namespace

// Without a cursor the new screen starts at 0 or where its entry action puts it.
void Game::change_screen(Screen screen) {
  request_screen(screen, std::nullopt);
}

void Game::request_screen(Screen screen, std::optional<size_t> cursor_to) {
  // During a fade the latest request wins. Only the target and cursor change; fade_ms is kept, so
  // the slide does not start over.
  if (pending_screen) {
    pending_screen->target = screen;
    pending_screen->cursor = cursor_to;
    return;
  }
  // The way out lasts no longer than the screen has been up: after 0.04 s the fade is 40 ms, after
  // a second it is 150 ms. At 0 the change is made at once.
  const float f = std::min(screen_time * 1000.0f, FADE_MS);
  if (is_fade_screen(this->screen) && f > 0.0f && !modern_menus()) {
    pending_screen = PendingScreen{screen, cursor_to, f};
    return;
  }
  set_screen(screen, cursor_to);
}

void Game::set_screen(Screen target, std::optional<size_t> cursor_to) {
  pending_screen.reset();
  // The target is swapped before anything else reads it, so the rest of the function treats this
  // as an ordinary change to the replays.
  if (target == Screen::Analysis && !(modern_menus() && analysis->track)) target = Screen::Replays;
  // A lap analysis's re-simulation runs only for the analysis screen.
  if (target != Screen::Analysis) analysis->job.reset();
  // This must run before screen and cursor are overwritten. Entering Loading from Loading keeps
  // the older return point, so the way back never leads to the loading screen itself.
  if (target == Screen::Loading && screen != Screen::Loading) {
    return_screen = screen;
    return_cursor = cursor;
  }
  // Opening the graphics screen takes a fresh display snapshot; leaving it
  // drops the pending display edit.
  if (target == Screen::Graphics)
    prefs->display_snapshot = snapshot_display_settings(prefs->settings);
  else if (screen == Screen::Graphics)
    prefs->display_snapshot.reset();
  screen = target;
  screen_time = 0.0f;

  // Fresh randomness: two steps of the menu generator, then two more from
  // what they drew for the screen's own generator.
  const uint32_t s1 = menu_rng * 1103515245u + 12345u;
  const uint32_t s2 = two_steps(menu_rng);
  menu_rng = s2;
  // Two 15-bit draws make one 30-bit number: draws of 1 and 2 give 32768 + 2 = 32770.
  const uint32_t r = (draw15(s1) << 15) | draw15(s2);
  const uint32_t t1 = r * 1103515245u + 12345u;
  const uint32_t t2 = two_steps(r);
  screen_rng = t2;
  screen_seed = (draw15(t1) << 15) | draw15(t2);
  classic_look->glitches = slide_fx::Glitches::reseeded(r);  // the same two steps from r

  classic_look->slides = filled_slides();
  classic_look->backdrop_art = 0;
  menu->rolls[0] = prefs->settings.manual ? 0.0f : 7.0f;
  menu->rolls[1] = prefs->settings.record_race ? 0.0f : 7.0f;
  menu->rolls[2] = prefs->settings.catchup ? 0.0f : 7.0f;
  if (target == Screen::Loading) {
    road->frozen = false;
    road->loading_model = LoadingModel::build(*this);
  }

  // Zeroed before the entry action, which may then move it, as those of the results and league
  // load screens do.
  cursor = 0;
  menu->previous_car = prefs->settings.car;
  menu->horn_changed_at = -1.0f;
  menu->needle = NEEDLE_HOME;
  // classic_cursor reads the screen, its time and the cursor, so all three must already hold their
  // new values.
  classic_look->classic_needle = classic_cursor();

  enter_screen(target);

  // Movies.
  if (target == Screen::Intro) {
    movies->movie_queue.assign(movie::INTRO.rbegin(), movie::INTRO.rend());  // popped from the end
    // If no movie opens, this call has already moved on to another screen when it returns.
    next_movie();
  } else if (target == Screen::LeagueMovie) {
    // The queue is not filled here; the league movie plays what is already in it.
    next_movie();
  }

  // Applied last, so a cursor given by the caller overrides the entry action's, and both needles
  // are worked out again from it.
  if (cursor_to) {
    cursor = *cursor_to;
    menu->needle = dial_angle(cursor);
    classic_look->classic_needle = classic_cursor();
  }
}

void Game::enter_screen(Screen target) {
  // Every screen but the sound screen stops the song preview.
  if (target != Screen::Sound) sound_page->preview_on = false;
  if (const ScreenEntry::Enter enter = screen_entry(target).enter) enter(*this);
}

// A movie that fails to open is logged and skipped. When the queue runs out, the screen decides
// where to go next.
void Game::next_movie() {
  movies->movie.reset();
  movies->movie_frame_uploaded = false;  // stale: the next upload writes whatever it finds
  while (!movies->movie_queue.empty()) {
    const uint32_t n = movies->movie_queue.back();
    movies->movie_queue.pop_back();
    auto opened = Movie::open(installed->game_dir, n);
    if (!opened) {
      kelv_data::say::err("movie {}: {}", n, opened.error());
      continue;
    }
    if (has_audio) opened->wait_for_sound();
    ++movies->movies_played;
    movies->movie = std::move(*opened);
    return;
  }
  if (screen == Screen::LeagueMovie) {
    // The flag counts for one movie sequence only: it is read and cleared together.
    const bool to_main = league_play->league_to_main;
    league_play->league_to_main = false;
    if (!to_main) {
      if (modern_menus()) {
        request_screen(Screen::League, 0);
      } else {
        if (pending_screen)
          pending_screen->target = Screen::LeagueTable, pending_screen->cursor.reset();
        else
          set_screen(Screen::LeagueTable);
        league_play->standings_after_movie = true;
      }
      return;
    }
  }
  change_screen(Screen::Main);
}

// Runs from 256, fully slid out, to 0, at rest. On the way in it follows the screen's time: 75 ms
// gives 256 - 128 = 128, and from 150 ms on it is 0. During a pending change it follows fade_ms
// instead. The clamp keeps the cast to an integer in range.
uint32_t Game::fade_phase() const {
  if (modern_menus()) return 0;
  const float ms = pending_screen ? pending_screen->fade_ms : screen_time * 1000.0f;
  const uint32_t t = uint32_t(std::clamp(ms, 0.0f, 1e9f));
  const uint32_t p = uint32_t(std::min(float(t) / FADE_MS, 1.0f) * 256.0f);
  return 256 - p;
}

std::pair<float, float> Game::slide_offset(uint32_t set, uint32_t slot) const {
  const int32_t p = int32_t(fade_phase());
  return {
      float(classic_look->sprite_pos.x_at(p, set, slot) - classic_look->sprite_pos.x(set, slot)),
      float(classic_look->sprite_pos.y_at(p, set, slot) - classic_look->sprite_pos.y(set, slot))};
}

// The last item sits 4.297 from home on each dial. Single has six items, so one step is 4.297 / 5;
// elsewhere it is 4.297 / 4. Later items stay at the end.
float Game::dial_angle(size_t item) const {
  const float n = screen == Screen::Single ? 5.0f : 4.0f;
  return NEEDLE_HOME + std::min(float(item), n) * 4.297f / n;
}

float Game::classic_cursor() const {
  uint32_t set = 0;  // MAIN_DIAL
  if (screen == Screen::Single)
    set = 10;
  else if (screen == Screen::Options)
    set = 7;
  else if (screen == Screen::League)
    set = 12;
  float d;
  // Six items share five needle positions here: item 4 gets 3.5, halfway between positions 3 and
  // 4.
  if (screen == Screen::Single) {
    constexpr float SLOTS[6] = {0, 1, 2, 3, 3.5f, 4};
    d = SLOTS[std::min<size_t>(cursor, 5)];
  } else {
    d = float(std::min<size_t>(cursor, 4));
  }
  const int32_t p = int32_t(fade_phase());
  const auto v = [&](uint32_t j) {
    return float(8 * int64_t(classic_look->sprite_pos.x_at(p, set, 24 + j)) +
                 classic_look->sprite_pos.y_at(p, set, 24 + j));
  };
  const uint32_t lo = uint32_t(d);
  // Interpolates between neighbouring positions. At the last one, lo + 1 is held at 4 and the
  // added part is 0.
  return v(lo) + (d - float(lo)) * (v(std::min(lo + 1, 4u)) - v(lo));
}

}  // namespace kelvrun::front
