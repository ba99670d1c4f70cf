// The sound pages' keys: the modern sound screen (VOLUME and SONGS tabs),
// the classic sound screen with its dials and song table, and the pause
// menu's sound page; the song table steps and the output choice.

#include <algorithm>
#include <cmath>

#include "kelvrun/game/audio_outputs.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/sound_page.hpp"
#include "kelvrun/game/tables.hpp"

namespace kelvrun::front {

using controls::KeyCode;

namespace {

void step_volume(uint32_t& v, bool left) {
  // Both ends are guarded in unsigned arithmetic: 3 steps down to 0 instead of wrapping, and 98
  // steps up to 100.
  v = left ? v - std::min(v, 5u) : std::min(v + 5, 100u);
}

// The song a track plays: its table entry, else its own CD track.
uint32_t track_song(const Game& g, size_t track) {
  // The index must be below the track count, which callers ensure by clamping. The song table is
  // keyed by the track's number, not by this index.
  const TrackInfo& t = g.installed->tracks[track];
  const auto it = g.prefs->settings.track_cd_tracks.find(t.number);
  return it != g.prefs->settings.track_cd_tracks.end() ? it->second : t.cd_track;
}

bool can_preview(const Game& g) {
  return g.prefs->settings.cd_music && g.prefs->settings.music_volume > 0;
}

void stop_preview(Game& g) {
  g.sound_page->preview_on = false;
  g.sound_page->preview_time = 0.0f;
}

// Needs at least one track, because the size minus 1 would wrap on an empty list; callers test for
// that first. Calling it during a preview restarts the time with the song now set.
void start_preview(Game& g) {
  g.sound_page->preview_on = true;
  g.sound_page->preview_song =
      track_song(g, std::min(g.sound_page->song_scroll, g.installed->tracks.size() - 1));
  g.sound_page->preview_time = 0.0f;
}

}  // namespace

// The list must be in ascending order, since the search stops at the first entry not below the
// value. An empty list returns the value unchanged.
uint32_t step_in_list(uint32_t value, std::span<const uint32_t> list, int direction) {
  if (list.empty()) return value;
  size_t i = 0;
  while (i < list.size() && list[i] < value) ++i;
  if (i == list.size()) i = list.size() - 1;
  if (list[i] == value) {
    // Signed arithmetic lets the first index minus 1 become -1, which is then clamped to 0. In 2,
    // 4, 7 the value 4 steps up to 7, and 7 stays at 7.
    const int64_t j = std::clamp<int64_t>(int64_t(i) + direction, 0, int64_t(list.size()) - 1);
    return list[size_t(j)];
  }
  if (direction < 0) return list[i > 0 ? i - 1 : 0];
  // Here the value lies between entries and i is the first one above it. In 2, 4, 7 the value 5
  // goes up to 7, and down to 4 by the line before.
  return list[i];
}

// Changes the song of the track at the scroll position and returns the resulting song, with true
// when it could not move. Without tracks it returns 0 and true and sets the limit sound.
std::pair<uint32_t, bool> Game::step_track_song(bool down) {
  if (installed->tracks.empty()) {
    menu_sound = down ? sound::SONG_DOWN_LIMIT : sound::SONG_UP_LIMIT;
    return {0, true};
  }
  const size_t at = std::min(sound_page->song_scroll, installed->tracks.size() - 1);
  const TrackInfo& t = installed->tracks[at];
  const uint32_t song = track_song(*this, at);
  // Without a list of song numbers the step is by one within 2 to 11, so 11 stays 11. Song 0 is
  // tested before subtracting to avoid a wrap, and the clamp then gives 2.
  uint32_t next;
  if (!installed->song_numbers.empty())
    next = step_in_list(song, installed->song_numbers, down ? -1 : 1);
  else
    next = std::clamp<uint32_t>(down ? (song > 0 ? song - 1 : 0) : song + 1, 2, 11);
  const bool same = next == song;
  menu_sound = same ? (down ? sound::SONG_DOWN_LIMIT : sound::SONG_UP_LIMIT)
                    : (down ? sound::SONG_DOWN : sound::SONG_UP);
  // The table holds a track only while its song differs from its own CD track. Stepping from 6
  // back to a CD track of 5 erases the entry, and track_song then falls back to 5.
  if (next == t.cd_track)
    prefs->settings.track_cd_tracks.erase(t.number);
  else
    prefs->settings.track_cd_tracks[t.number] = next;
  return {next, same};
}

// Positions run from 0, meaning no chosen device, to n, where position i + 1 stands for
// outputs[i]. With 2 outputs, a step on from position 2 gives min(3, 2), which is no move.
void Game::step_sound_output(bool previous) {
  const size_t n = audio_out->outputs.size();
  const bool modern = modern_menus();
  std::optional<size_t> at;  // none: the chosen output is not listed
  if (!prefs->settings.sound_device) {
    at = 0;
  } else {
    for (size_t i = 0; i < n && !at; ++i)
      if (audio_out->outputs[i].name == prefs->settings.sound_device->id) at = i + 1;
  }
  // If the chosen output is not listed, a step on returns to position 0, while a step back has
  // nowhere to go and is marked with SIZE_MAX.
  size_t to;
  if (!at)
    to = previous ? SIZE_MAX : 0;
  else
    to = previous ? (*at > 0 ? *at - 1 : 0) : std::min(*at + 1, n);
  // No move leaves the device setting as it is, so an output that is currently not listed stays
  // chosen.
  if (to == SIZE_MAX || (at && to == *at)) {
    menu_sound =
        modern ? sound::CURSOR_END : (previous ? sound::SONG_DOWN_LIMIT : sound::SONG_UP_LIMIT);
    return;
  }
  // In modern menus a successful step leaves menu_sound alone.
  if (!modern) menu_sound = previous ? sound::SONG_DOWN : sound::SONG_UP;
  if (to == 0)
    prefs->settings.sound_device.reset();
  else
    prefs->settings.sound_device =
        SoundDevice{audio_out->outputs[to - 1].name, audio_out->outputs[to - 1].label};
}

void Game::songs_key(KeyCode key) {
  const size_t n = installed->tracks.size();
  if (key == KeyCode::ArrowUp || key == KeyCode::ArrowDown) {
    const bool down = key == KeyCode::ArrowDown;
    // Brings the scroll position back into range before it is compared, and uses 0 for an empty
    // list, where n - 1 would wrap.
    sound_page->song_scroll = n ? std::min(sound_page->song_scroll, n - 1) : 0;
    const bool at_end =
        n == 0 || (down ? sound_page->song_scroll + 1 >= n : sound_page->song_scroll == 0);
    if (at_end) {
      menu_sound = sound::CURSOR_END;
    } else {
      sound_page->song_scroll = down ? sound_page->song_scroll + 1 : sound_page->song_scroll - 1;
      menu_sound = down ? sound::CURSOR_DOWN : sound::CURSOR_UP;
      // Only a real move ends the preview; running into either end lets it play on.
      stop_preview(*this);
    }
  } else if (key == KeyCode::ArrowLeft || key == KeyCode::ArrowRight) {
    step_track_song(key == KeyCode::ArrowLeft);
    // A running preview follows the new song. It also restarts when the song was already at its
    // limit, because the result of the step is not looked at.
    if (sound_page->preview_on) {
      if (can_preview(*this) && n)
        start_preview(*this);
      else
        stop_preview(*this);
    }
  } else if (is_select_key(key)) {
    // Stopping is tested first, so a preview can be ended even when can_preview no longer holds.
    if (sound_page->preview_on) {
      stop_preview(*this);
      menu_sound = sound::SELECT;
    } else if (n && can_preview(*this)) {
      start_preview(*this);
      menu_sound = sound::SELECT;
    } else {
      menu_sound = sound::SELECT_ERROR;
    }
  } else if (is_back_key(key)) {
    stop_preview(*this);
    change_screen_to(Screen::Options, 3);
    // Done after the screen change, so no menu sound is left set on the way out.
    menu_sound.reset();
  }
}

void Game::modern_sound_key(KeyCode key) {
  // Tab keys are taken before either tab's own keys. The key for the tab already shown is
  // swallowed without effect, so it neither moves the cursor nor stops a preview.
  if (is_next_tab(key) || is_prev_tab(key)) {
    const uint32_t tab = is_next_tab(key) ? 1 : 0;
    if (tab != sound_page->sound_tab) {
      sound_page->sound_tab = tab;
      cursor = 0;
      // The output row belongs to this tab, so the device list is renewed before step_sound_output
      // can use it.
      if (tab == 0) refresh_outputs();
      stop_preview(*this);
      menu_sound = sound::SELECT;
    }
    return;
  }
  if (sound_page->sound_tab == 1) {
    songs_key(key);
    return;
  }
  constexpr size_t ROWS = 8;
  cursor = std::min(cursor, ROWS - 1);
  const bool left = key == KeyCode::ArrowLeft, right = key == KeyCode::ArrowRight;
  if (key == KeyCode::ArrowDown) {
    cursor = (cursor + 1) % ROWS;
  } else if (key == KeyCode::ArrowUp) {
    cursor = (cursor + ROWS - 1) % ROWS;
  } else if (is_back_key(key)) {
    change_screen_at(Screen::Options, 3);
  } else if (left || right || is_select_key(key)) {
    switch (cursor) {
      case 0:
      case 1:
      case 2: {
        // Select has no direction, and step_volume would take it as a step up, so it is ignored on
        // the volume rows.
        if (!left && !right) break;
        // The order must match cursor rows 0 to 2.
        uint32_t* vol[3] = {&prefs->settings.sfx_volume, &prefs->settings.music_volume,
                            &prefs->settings.ambient_volume};
        step_volume(*vol[cursor], left);
        break;
      }
      case 3:
        // Left, right and select all flip the switch, here and in the other switch rows.
        prefs->settings.cd_music = !prefs->settings.cd_music;
        break;
      case 4:
        prefs->settings.cd_loop = !prefs->settings.cd_loop;
        break;
      case 5:
        if (left || right)
          prefs->settings.menu_cd_track =
              step_in_list(prefs->settings.menu_cd_track, installed->song_numbers, left ? -1 : 1);
        break;
      case 6:
        prefs->settings.engine_simulated = !prefs->settings.engine_simulated;
        break;
      default:
        if (left || right) step_sound_output(left);
        break;
    }
  }
}

// Cursor 0 and 1 are the two volume dials, 2 the CD loop switch, 3 the song table and 4 the
// output. The output is reached by going up from 0 and left by going down, because in the table
// the down key only scrolls.
void Game::sound_page_key(KeyCode key) {
  constexpr size_t OUTPUT = 4, TABLE = 3;
  cursor = std::min(cursor, OUTPUT);
  const size_t n = installed->tracks.size();
  switch (key) {
    case KeyCode::ArrowUp:
      if (cursor == OUTPUT) {
        menu_sound = sound::CURSOR_END;
      } else if (cursor == TABLE && sound_page->song_scroll > 0) {
        // In the table the up key scrolls first; only at scroll position 0 does it move the cursor
        // on to the loop switch.
        --sound_page->song_scroll;
        menu->snap_digits = true;
        menu_sound = sound::CURSOR_UP;
      } else {
        cursor = cursor == 0 ? OUTPUT : cursor - 1;
        menu_sound = sound::CURSOR_UP;
      }
      return;
    case KeyCode::ArrowDown:
      if (cursor == TABLE) {
        // Written as an addition so that an empty track list gives the end sound instead of a
        // wrapped n - 1.
        if (sound_page->song_scroll + 1 < n) {
          ++sound_page->song_scroll;
          menu->snap_digits = true;
          menu_sound = sound::CURSOR_DOWN;
        } else {
          menu_sound = sound::CURSOR_END;
        }
      } else {
        cursor = cursor == OUTPUT ? 0 : cursor + 1;
        menu_sound = sound::CURSOR_DOWN;
      }
      return;
    case KeyCode::ArrowLeft:
    case KeyCode::ArrowRight: {
      const bool left = key == KeyCode::ArrowLeft;
      if (cursor <= 1) {
        // A held arrow turns the dial in the per-frame update.
        if (left ? menu->dial_left : menu->dial_right) return;
        uint32_t& v = cursor == 0 ? prefs->settings.sfx_volume : prefs->settings.music_volume;
        // A copy is needed because v refers to the setting itself, which the step changes;
        // equality afterwards means the dial was at its limit.
        const uint32_t old = v;
        step_volume(v, left);
        menu_sound = v == old ? sound::VOLUME_LIMIT : left ? sound::VOLUME_DOWN : sound::VOLUME_UP;
      } else if (cursor == 2) {
        const bool was = prefs->settings.cd_loop;
        // The arrows set a fixed state, left off and right on, so repeating one changes nothing.
        // Select flips the switch instead.
        prefs->settings.cd_loop = !left;
        menu_sound = was == prefs->settings.cd_loop ? sound::SWITCH_SAME
                     : left                         ? sound::SWITCH_OFF
                                                    : sound::SWITCH_ON;
      } else if (cursor == TABLE) {
        step_track_song(left);
      } else {
        step_sound_output(left);
      }
      return;
    }
    default:
      break;
  }
  if (is_select_key(key)) {
    if (cursor == 2) {
      prefs->settings.cd_loop = !prefs->settings.cd_loop;
      menu_sound = prefs->settings.cd_loop ? sound::SWITCH_ON : sound::SWITCH_OFF;
    } else if (cursor == TABLE) {
      menu_sound = sound::SELECT;
      // The track count is checked because start_preview indexes the list. The select sound is set
      // whether or not a preview starts.
      if (prefs->settings.music_volume > 0 && n) start_preview(*this);
    }
  } else if (is_back_key(key)) {
    stop_preview(*this);
    change_screen_to(Screen::Options, 3);
    menu_sound.reset();
  }
}

void Game::pause_sound_key(KeyCode key) {
  const bool modern = modern_menus();
  // The classic page has three volume rows and a fourth row that leaves the page on select; the
  // modern page has five setting rows and leaves by the back keys only.
  const size_t rows = modern ? 5 : 4;
  cursor = std::min(cursor, rows - 1);
  auto leave = [&] {
    if (modern) {
      menu->hold_progress = 0.0f, menu->hold_armed = false;
      prefs->display_snapshot.reset();
      screen = Screen::Race;
      screen_time = 0.0f;
    } else {
      screen = Screen::Pause;
      cursor = 3;
      screen_time = 0.0f;
    }
  };
  if (key == KeyCode::ArrowDown) {
    cursor = (cursor + 1) % rows;
    return;
  }
  if (key == KeyCode::ArrowUp) {
    cursor = (cursor + rows - 1) % rows;
    return;
  }
  if (is_back_key(key) || (!modern && cursor == 3 && is_select_key(key))) {
    leave();
    return;
  }
  const bool left = key == KeyCode::ArrowLeft;
  if (!left && key != KeyCode::ArrowRight && !is_select_key(key)) return;
  // Rows: modern SFX, CD, CD music, ambient, engine; classic SFX, CD, ambient.
  uint32_t* volume = nullptr;
  // At most one of the two pointers is set for a row. On the classic leave row both stay null, so
  // the arrows do nothing there.
  bool* flag = nullptr;
  if (cursor == 0) volume = &prefs->settings.sfx_volume;
  if (cursor == 1) volume = &prefs->settings.music_volume;
  if (modern) {
    if (cursor == 2) flag = &prefs->settings.cd_music;
    if (cursor == 3) volume = &prefs->settings.ambient_volume;
    if (cursor == 4) flag = &prefs->settings.engine_simulated;
  } else if (cursor == 2) {
    volume = &prefs->settings.ambient_volume;
  }
  // Select counts as a step up on a volume row, so 40 becomes 45, unlike in modern_sound_key where
  // it is ignored.
  if (volume) step_volume(*volume, left);
  if (flag) *flag = !*flag;
}

}  // namespace kelvrun::front
