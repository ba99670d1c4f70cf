/*
 * Derives the open text entry from the Game's state on each call and turns menu keys into movement
 * over the on-screen keyboard or into edits. No text is kept here: on_key passes typing and
 * deleting to the Game, then compares the character count before and after to choose the sound. A
 * finished race's demo name takes precedence over any other entry, both in what is shown and in
 * where Enter, Backspace and Escape go.
 */
#include "kelvrun/game/requester.hpp"

#include <fmt/format.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"

namespace kelvrun::front::requester {

using controls::KeyCode;

std::optional<Requester> Requester::current(const Game& g) {
  if (g.road->recorded_demo && g.road->recorded_demo->name)
    return Requester{"Recorded race", *g.road->recorded_demo->name,
                     "DON'T SAVE",    "SAVE",
                     DEMO_NAME_MAX,   U'\uE0D0'};
  if (!g.text_entry) return std::nullopt;
  const uint8_t m = g.text_entry->mode;
  const Settings& s = g.prefs->settings;
  // The mode selects the text: 0 the player name, 1 the team, 2 the league name, 3 to 12 the short
  // keys. Mode 3 shows as "Key 0" and reads short_keys[0], mode 12 as "Key 9". Higher modes show
  // nothing.
  if (m == 0) return Requester{"Name", s.player_name, "UNDO", "KEEP", PLAYER_NAME_MAX, U'\uE19F'};
  if (m == 1) return Requester{"Team", s.team_name, "UNDO", "KEEP", TEAM_MAX, U'\uE0D1'};
  if (m == 2)
    return Requester{"League name", g.league_play->league_name, "RANDOM", "OK", LEAGUE_NAME_MAX,
                     U'\uE373'};
  if (m <= 12)
    return Requester{fmt::format("Key {}", m - 3),
                     s.short_keys[m - 3],
                     "UNDO",
                     "KEEP",
                     SHORT_KEY_MAX,
                     U'\uE117'};
  return std::nullopt;
}

size_t char_count(const Game& g) {
  const auto r = Requester::current(g);
  if (!r) return 0;
  size_t n = 0;
  // Skips UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte letter counts once.
  for (char c : r->text)
    if ((uint8_t(c) & 0xc0) != 0x80) ++n;
  return n;
}

namespace {

bool demo_name_open(const Game& g) {
  return g.road->recorded_demo && g.road->recorded_demo->name;
}

// Enter, or Backspace, to the open entry's editing function.
void edit_key(Game& g, KeyCode key) {
  if (demo_name_open(g))
    g.edit_text(key);
  else
    g.name_entry_key(key);
}

// A key press that types or deletes; heard as SELECT when the text changed.
void press(Game& g, size_t key) {
  // Must be taken before the edit. An unchanged count, as when deleting from an empty text, is
  // heard as an error.
  const size_t before = char_count(g);
  if (key == OSK_SPACE)
    g.type_text(" ");
  else if (key == OSK_DEL)
    edit_key(g, KeyCode::Backspace);
  else
    g.type_text(OSK_CHARS.substr(key, 1));
  g.menu_sounds.push_back({0, char_count(g) == before ? sound::SELECT_ERROR : sound::SELECT});
}

}  // namespace

void on_key(Game& g, KeyCode key) {
  if (!g.menu->keyboard_focus) return;
  // Clamps a focus beyond the last key to OK, so the arithmetic below stays in range.
  const size_t c = std::min(*g.menu->keyboard_focus, OSK_KEYS - 1);
  std::optional<size_t> to;
  bool arrow = true;
  switch (key) {
    case KeyCode::ArrowUp:
      // The bottom row has three wide keys: Up from SPACE, DEL and OK lands on 30, 33 and 36. Down
      // sends columns 0 to 2 to SPACE, 3 to 5 to DEL and the rest to OK, so going up and down
      // again returns to the same key.
      if (c >= OSK_SPACE)
        to = 3 * (c - OSK_SPACE) + 30;
      else if (c >= OSK_COLS)
        to = c - OSK_COLS;
      break;
    case KeyCode::ArrowDown:
      if (c < 30)
        to = c + OSK_COLS;
      else if (c < OSK_SPACE)
        to = c % OSK_COLS < 3 ? OSK_SPACE : c % OSK_COLS < 6 ? OSK_DEL : OSK_OK;
      break;
    // Left and Right run through the keys in number order, crossing row ends: Right from 9 goes to
    // 10.
    case KeyCode::ArrowLeft:
      if (c > 0) to = c - 1;
      break;
    case KeyCode::ArrowRight:
      if (c < OSK_OK) to = c + 1;
      break;
    default:
      arrow = false;
      break;
  }
  if (arrow) {
    // An arrow with no target leaves the focus where it is and only sounds the end of the
    // keyboard.
    if (!to) {
      g.menu_sounds.push_back({0, sound::CURSOR_END});
      return;
    }
    g.menu->keyboard_focus = *to;
    const bool back = key == KeyCode::ArrowLeft || key == KeyCode::ArrowUp;
    g.menu_sounds.push_back({0, back ? sound::CURSOR_UP : sound::CURSOR_DOWN});
    return;
  }
  switch (key) {
    case KeyCode::Enter:
    case KeyCode::NumpadEnter:
      if (c == OSK_OK)
        edit_key(g, KeyCode::Enter);
      else
        press(g, c);
      break;
    case KeyCode::Escape:
      if (demo_name_open(g)) {
        // Drops the whole recorded demo, not just its name, which also closes the requester for
        // it.
        g.road->recorded_demo.reset();
        g.menu_sounds.push_back({0, sound::ESCAPE});
      } else {
        g.name_entry_key(KeyCode::Escape);
      }
      break;
    case KeyCode::F5:  // the pad's type-space button
      press(g, OSK_SPACE);
      break;
    case KeyCode::F6:  // the pad's delete button
      press(g, OSK_DEL);
      break;
    default:
      break;
  }
}

}  // namespace kelvrun::front::requester
