#pragma once
// The text requester: which text entry is open and what it shows, and the
// keys of its on-screen keyboard (a pad moves over 43 keys and presses them).
// The texts live in the Game; the requester only routes keys to the Game's
// text operations and reports what they did.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelvrun/controls/controls.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::front::requester {

// The keyboard's characters, ten to a row (keys 0..39), then SPACE, DEL, OK.
inline constexpr std::string_view OSK_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.!?";
inline constexpr size_t OSK_COLS = 10;
inline constexpr size_t OSK_SPACE = 40;
inline constexpr size_t OSK_DEL = 41;
inline constexpr size_t OSK_OK = 42;
inline constexpr size_t OSK_KEYS = 43;

// The requester to show now, built fresh from the Game.
struct Requester {
  std::string caption;
  std::string text;
  std::string left = "UNDO";   // the cancel button
  std::string right = "KEEP";  // the confirm button
  size_t max = 0;              // longest text the entry allows
  char32_t icon = 0;           // code point of the Icons font

  static std::optional<Requester> current(const Game& game);
};

// The characters (not bytes) of the open requester's text; 0 without one.
size_t char_count(const Game& game);

// One menu key for the on-screen keyboard (nothing unless it has the input).
void on_key(Game& game, controls::KeyCode key);

}  // namespace kelvrun::front::requester
