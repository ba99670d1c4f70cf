/*
 * Turns key presses on the sound pages into changes of the settings, the page state, the cursor
 * and the menu sound. A key press runs from a Game member through page_records to a handler, which
 * works on the records and returns a Then; follow carries that out afterwards, so the handlers do
 * not change screens themselves. The pause page goes a shorter way: its handler gets only the
 * settings and the cursor, and its bool result tells the Game whether to leave. Song previews are
 * only noted in the page state here, as a flag, a song and a time.
 */
#include "kelvrun/screens/sound/sound_keys.hpp"

#include <algorithm>
#include <cmath>

#include "kelvrun/game/audio_outputs.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"

namespace kelvrun::screens::sound {

using front::is_back_key;
using front::is_next_tab;
using front::is_prev_tab;
using front::is_select_key;
using kelvrun::controls::KeyCode;
namespace ids = front::sound;

namespace {

// Steps by 5 within 0 to 100. The amount taken off is capped at v because the value is unsigned
// and would wrap: 3 goes down to 0, and 98 goes up to 100.
void step_volume(uint32_t& v, bool left) {
  v = left ? v - std::min(v, 5u) : std::min(v + 5, 100u);
}

bool can_preview(const front::Settings& s) {
  return s.cd_music && s.music_volume > 0;
}

void stop_preview(SoundPage& page) {
  page.preview_on = false;
  page.preview_time = 0.0f;
}

// Needs at least one track: with an empty list size() - 1 wraps and the index is out of range, so
// callers test the count first. Calling it during a preview restarts the time at zero with the
// song now chosen.
void start_preview(PageRecords r) {
  const auto& tracks = r.installed.tracks;
  r.page.preview_on = true;
  r.page.preview_song =
      track_song(r.settings, tracks[std::min(r.page.song_scroll, tracks.size() - 1)]);
  r.page.preview_time = 0.0f;
}

}  // namespace

// Needs the list in ascending order, since the search stops at the first entry not below value. A
// listed value moves by direction and is held at the ends; one that falls between entries goes to
// its neighbour on that side. With 2, 5, 9: 5 up gives 9, 9 up stays 9, 6 down gives 5 and 6 up
// gives 9. An empty list returns value unchanged.
uint32_t step_in_list(uint32_t value, std::span<const uint32_t> list, int direction) {
  if (list.empty()) return value;
  size_t i = 0;
  while (i < list.size() && list[i] < value) ++i;
  if (i == list.size()) i = list.size() - 1;
  if (list[i] == value) {
    const int64_t j = std::clamp<int64_t>(int64_t(i) + direction, 0, int64_t(list.size()) - 1);
    return list[size_t(j)];
  }
  if (direction < 0) return list[i > 0 ? i - 1 : 0];
  return list[i];
}

uint32_t track_song(const front::Settings& settings, const front::TrackInfo& track) {
  const auto it = settings.track_cd_tracks.find(track.number);
  return it != settings.track_cd_tracks.end() ? it->second : track.cd_track;
}

// Returns the song now set and whether it stayed the same, which also picks the limit sound. The
// installed song numbers bound the step; without them the range is 2 to 11, so 11 up stays 11.
// With no tracks there is nothing to set and the result is 0 and true.
std::pair<uint32_t, bool> step_track_song(PageRecords r, bool down) {
  const auto& tracks = r.installed.tracks;
  if (tracks.empty()) {
    r.menu_sound = down ? ids::SONG_DOWN_LIMIT : ids::SONG_UP_LIMIT;
    return {0, true};
  }
  const front::TrackInfo& t = tracks[std::min(r.page.song_scroll, tracks.size() - 1)];
  const uint32_t song = track_song(r.settings, t);
  uint32_t next;
  if (!r.installed.song_numbers.empty())
    next = step_in_list(song, r.installed.song_numbers, down ? -1 : 1);
  else
    next = std::clamp<uint32_t>(down ? (song > 0 ? song - 1 : 0) : song + 1, 2, 11);
  const bool same = next == song;
  r.menu_sound = same ? (down ? ids::SONG_DOWN_LIMIT : ids::SONG_UP_LIMIT)
                      : (down ? ids::SONG_DOWN : ids::SONG_UP);
  // Only a departure from the track's own song is stored, so stepping back to it removes the
  // entry.
  if (next == t.cd_track)
    r.settings.track_cd_tracks.erase(t.number);
  else
    r.settings.track_cd_tracks[t.number] = next;
  return {next, same};
}

// Treats the outputs as positions: 0 means no device is set, and i + 1 stands for outputs[i]. With
// two outputs, next from position 2 stays at 2 and counts as the limit, while previous from 1
// reaches 0 and clears the setting. A chosen device that is not listed has no position: next goes
// to 0, previous hits the limit and leaves the choice alone.
void step_sound_output(PageRecords r, bool previous) {
  const size_t n = r.outputs.size();
  std::optional<size_t> at;  // none: the chosen output is not listed
  if (!r.settings.sound_device) {
    at = 0;
  } else {
    for (size_t i = 0; i < n && !at; ++i)
      if (r.outputs[i].name == r.settings.sound_device->id) at = i + 1;
  }
  size_t to;
  if (!at)
    to = previous ? SIZE_MAX : 0;
  else
    to = previous ? (*at > 0 ? *at - 1 : 0) : std::min(*at + 1, n);
  if (to == SIZE_MAX || (at && to == *at)) {
    r.menu_sound =
        r.modern ? ids::CURSOR_END : (previous ? ids::SONG_DOWN_LIMIT : ids::SONG_UP_LIMIT);
    return;
  }
  if (!r.modern) r.menu_sound = previous ? ids::SONG_DOWN : ids::SONG_UP;
  if (to == 0)
    r.settings.sound_device.reset();
  else
    r.settings.sound_device = front::SoundDevice{r.outputs[to - 1].name, r.outputs[to - 1].label};
}

Then songs_key(PageRecords r, KeyCode key) {
  SoundPage& page = r.page;
  const size_t n = r.installed.tracks.size();
  if (key == KeyCode::ArrowUp || key == KeyCode::ArrowDown) {
    const bool down = key == KeyCode::ArrowDown;
    page.song_scroll = n ? std::min(page.song_scroll, n - 1) : 0;
    const bool at_end = n == 0 || (down ? page.song_scroll + 1 >= n : page.song_scroll == 0);
    if (at_end) {
      r.menu_sound = ids::CURSOR_END;
    } else {
      page.song_scroll = down ? page.song_scroll + 1 : page.song_scroll - 1;
      r.menu_sound = down ? ids::CURSOR_DOWN : ids::CURSOR_UP;
      stop_preview(page);
    }
  } else if (key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight) {
    step_track_song(r, key == KeyCode::ArrowLeft);
    // A running preview is started again so that it takes up the new song, or stopped when
    // can_preview no longer holds.
    if (page.preview_on) {
      if (can_preview(r.settings) && n)
        start_preview(r);
      else
        stop_preview(page);
    }
  } else if (is_select_key(key)) {
    if (page.preview_on) {
      stop_preview(page);
      r.menu_sound = ids::SELECT;
    } else if (n && can_preview(r.settings)) {
      start_preview(r);
      r.menu_sound = ids::SELECT;
    } else {
      r.menu_sound = ids::SELECT_ERROR;
    }
  } else if (is_back_key(key)) {
    stop_preview(page);
    return Then::BackTo;
  }
  return Then::Stay;
}

Then modern_sound_key(PageRecords r, KeyCode key) {
  front::Settings& s = r.settings;
  size_t& cursor = r.cursor;
  // Tab keys are handled before the tabs part ways, so they work on both. Switching resets the
  // cursor and stops the preview; coming back to tab 0 also asks for the outputs to be refreshed.
  if (is_next_tab(key) || is_prev_tab(key)) {
    const uint32_t tab = is_next_tab(key) ? 1 : 0;
    if (tab == r.page.sound_tab) return Then::Stay;
    r.page.sound_tab = tab;
    cursor = 0;
    stop_preview(r.page);
    r.menu_sound = ids::SELECT;
    return tab == 0 ? Then::RefreshOutputs : Then::Stay;
  }
  if (r.page.sound_tab == 1) return songs_key(r, key);
  constexpr size_t ROWS = 8;
  cursor = std::min(cursor, ROWS - 1);
  const bool left = key == KeyCode::ArrowLeft, right = key == KeyCode::ArrowRight;
  if (key == KeyCode::ArrowDown) {
    cursor = (cursor + 1) % ROWS;
  } else if (key == KeyCode::ArrowUp) {
    cursor = (cursor + ROWS - 1) % ROWS;
  } else if (is_back_key(key)) {
    return Then::BackAt;
  } else if (left || right || is_select_key(key)) {
    switch (cursor) {
      case 0:
      case 1:
      case 2: {
        // Select must not get past here, because step_volume takes anything but left as a raise.
        if (!left && !right) break;
        uint32_t* vol[3] = {&s.sfx_volume, &s.music_volume, &s.ambient_volume};
        step_volume(*vol[cursor], left);
        break;
      }
      case 3:
        s.cd_music = !s.cd_music;
        break;
      case 4:
        s.cd_loop = !s.cd_loop;
        break;
      case 5:
        if (left || right)
          s.menu_cd_track = step_in_list(s.menu_cd_track, r.installed.song_numbers, left ? -1 : 1);
        break;
      case 6:
        s.engine_simulated = !s.engine_simulated;
        break;
      default:
        if (left || right) step_sound_output(r, left);
        break;
    }
  }
  return Then::Stay;
}

// Cursor 4, the output line, is the top of the page and 3, the song table, the bottom: Down goes
// 4, 0, 1, 2, 3 and Up the reverse. In the table the arrows scroll first; Up leaves it only at
// scroll 0, and Down does not leave it.
Then sound_page_key(PageRecords r, front::MenuState& menu, KeyCode key) {
  constexpr size_t OUTPUT = 4, TABLE = 3;
  SoundPage& page = r.page;
  front::Settings& s = r.settings;
  size_t& cursor = r.cursor;
  cursor = std::min(cursor, OUTPUT);
  const size_t n = r.installed.tracks.size();
  switch (key) {
    case KeyCode::ArrowUp:
      if (cursor == OUTPUT) {
        r.menu_sound = ids::CURSOR_END;
      } else if (cursor == TABLE && page.song_scroll > 0) {
        --page.song_scroll;
        menu.snap_digits = true;
        r.menu_sound = ids::CURSOR_UP;
      } else {
        cursor = cursor == 0 ? OUTPUT : cursor - 1;
        r.menu_sound = ids::CURSOR_UP;
      }
      return Then::Stay;
    case KeyCode::ArrowDown:
      if (cursor == TABLE) {
        if (page.song_scroll + 1 < n) {
          ++page.song_scroll;
          menu.snap_digits = true;
          r.menu_sound = ids::CURSOR_DOWN;
        } else {
          r.menu_sound = ids::CURSOR_END;
        }
      } else {
        cursor = cursor == OUTPUT ? 0 : cursor + 1;
        r.menu_sound = ids::CURSOR_DOWN;
      }
      return Then::Stay;
    case KeyCode::ArrowLeft:
    case KeyCode::ArrowRight: {
      const bool left = key == KeyCode::ArrowLeft;
      if (cursor <= 1) {
        // A held arrow turns the dial in the per-frame update.
        if (left ? menu.dial_left : menu.dial_right) return Then::Stay;
        uint32_t& v = cursor == 0 ? s.sfx_volume : s.music_volume;
        const uint32_t old = v;
        step_volume(v, left);
        r.menu_sound = v == old ? ids::VOLUME_LIMIT : left ? ids::VOLUME_DOWN : ids::VOLUME_UP;
      } else if (cursor == 2) {
        const bool was = s.cd_loop;
        // The arrows set a state instead of toggling: left is off, right is on, and repeating one
        // gives SWITCH_SAME.
        s.cd_loop = !left;
        r.menu_sound = was == s.cd_loop ? ids::SWITCH_SAME
                       : left           ? ids::SWITCH_OFF
                                        : ids::SWITCH_ON;
      } else if (cursor == TABLE) {
        step_track_song(r, left);
      } else {
        step_sound_output(r, left);
      }
      return Then::Stay;
    }
    default:
      break;
  }
  if (is_select_key(key)) {
    if (cursor == 2) {
      s.cd_loop = !s.cd_loop;
      r.menu_sound = s.cd_loop ? ids::SWITCH_ON : ids::SWITCH_OFF;
    } else if (cursor == TABLE) {
      r.menu_sound = ids::SELECT;
      if (s.music_volume > 0 && n) start_preview(r);
    }
  } else if (is_back_key(key)) {
    stop_preview(page);
    return Then::BackTo;
  }
  return Then::Stay;
}

// Returns true when the page is to be left: on a back key, or on select in classic row 3, which
// has no setting behind it. Modern menus have five rows and classic ones four, and the cursor
// wraps at both ends.
bool pause_sound_key(front::Settings& s, bool modern, size_t& cursor, KeyCode key) {
  const size_t rows = modern ? 5 : 4;
  cursor = std::min(cursor, rows - 1);
  if (key == KeyCode::ArrowDown) {
    cursor = (cursor + 1) % rows;
    return false;
  }
  if (key == KeyCode::ArrowUp) {
    cursor = (cursor + rows - 1) % rows;
    return false;
  }
  if (is_back_key(key) || (!modern && cursor == 3 && is_select_key(key))) return true;
  const bool left = key == KeyCode::ArrowLeft;
  if (!left && key != KeyCode::ArrowRight && !is_select_key(key)) return false;
  // Rows: modern SFX, CD, CD music, ambient, engine; classic SFX, CD, ambient.
  uint32_t* volume = nullptr;
  bool* flag = nullptr;
  if (cursor == 0) volume = &s.sfx_volume;
  if (cursor == 1) volume = &s.music_volume;
  if (modern) {
    if (cursor == 2) flag = &s.cd_music;
    if (cursor == 3) volume = &s.ambient_volume;
    if (cursor == 4) flag = &s.engine_simulated;
  } else if (cursor == 2) {
    volume = &s.ambient_volume;
  }
  // At most one of the two pointers is set. On classic row 3 neither is, so the left and right
  // arrows do nothing there.
  if (volume) step_volume(*volume, left);
  if (flag) *flag = !*flag;
  return false;
}

}  // namespace kelvrun::screens::sound

// The Game's members hand the pages their records.
namespace kelvrun::front {

using kelvrun::controls::KeyCode;

namespace {

screens::sound::PageRecords page_records(Game& g) {
  return {*g.sound_page,    g.prefs->settings, *g.installed, g.audio_out->outputs,
          g.modern_menus(), g.cursor,          g.menu_sound};
}

void follow(Game& g, screens::sound::Then then) {
  using screens::sound::Then;
  switch (then) {
    case Then::Stay:
      break;
    case Then::RefreshOutputs:
      g.refresh_outputs();
      break;
    case Then::BackTo:
      g.change_screen_to(Screen::Options, 3);
      // Cleared after the change, so a sound set before this point does not remain; BackAt leaves
      // menu_sound as it is.
      g.menu_sound.reset();
      break;
    case Then::BackAt:
      g.change_screen_at(Screen::Options, 3);
      break;
  }
}

}  // namespace

std::pair<uint32_t, bool> Game::step_track_song(bool down) {
  return screens::sound::step_track_song(page_records(*this), down);
}

void Game::step_sound_output(bool previous) {
  screens::sound::step_sound_output(page_records(*this), previous);
}

void Game::songs_key(KeyCode key) {
  follow(*this, screens::sound::songs_key(page_records(*this), key));
}

void Game::modern_sound_key(KeyCode key) {
  follow(*this, screens::sound::modern_sound_key(page_records(*this), key));
}

void Game::sound_page_key(KeyCode key) {
  follow(*this, screens::sound::sound_page_key(page_records(*this), *menu, key));
}

void Game::pause_sound_key(KeyCode key) {
  const bool modern = modern_menus();
  if (!screens::sound::pause_sound_key(prefs->settings, modern, cursor, key)) return;
  // Modern menus go straight back to the race, while classic ones return to the pause screen with
  // the cursor on row 3.
  if (modern) {
    menu->reset_hold();
    prefs->display_snapshot.reset();
    screen = Screen::Race;
    screen_time = 0.0f;
  } else {
    screen = Screen::Pause;
    cursor = 3;
    screen_time = 0.0f;
  }
}

}  // namespace kelvrun::front
