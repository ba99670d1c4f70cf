#pragma once
// The table of screens: one entry per Screen, in Screen order, with the sets
// of the screen machine it belongs to and what entering it, a key, a frame and
// a drawing do on it in each look (the screens' names are kelvrun/screen.hpp's).
// The screen machine, the menu action, the update and the screen dispatcher
// look a screen up here instead of switching over the screens. Checked at
// compile time (screen_table.cpp).

#include <array>
#include <cstdint>
#include <vector>

#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/game_parts.hpp"
#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/screen.hpp"

namespace kelvrun::front {

struct Game;

// When a 3D menu backdrop may run behind a screen.
enum class Backdrop : uint8_t { Never, Always, ModernMenus };

struct ScreenEntry {
  using Enter = void (*)(Game&);
  using Key = void (*)(Game&, controls::KeyCode);
  using Frame = void (*)(Game&, float dt, const HeldKeys& keys);
  using Draw = std::vector<ScreenLayer> (*)(Game&, uint32_t width, uint32_t height);

  Screen screen;
  // A classic menu that slides out before a change.
  bool fade = false;
  Backdrop backdrop = Backdrop::Never;
  // The race and pause screens.
  bool in_race = false;
  // A headless shot of the screen drives a race to it first.
  bool shot_race = false;
  // The entry action of Game::set_screen, after the song preview stopped
  // (every screen but sound stops it); nothing when there is none.
  Enter enter = nullptr;
  // A menu key in the classic and in the modern menus; nothing: keys do nothing.
  Key classic_key = nullptr;
  Key modern_key = nullptr;
  // The screen's own work of the frame, after the menu animations.
  Frame frame = nullptr;
  // The layers of the screen in the classic and in the modern menus.
  Draw classic_draw = nullptr;
  Draw modern_draw = nullptr;
};

extern const std::array<ScreenEntry, SCREEN_COUNT> SCREEN_TABLE;

inline const ScreenEntry& screen_entry(Screen s) {
  return SCREEN_TABLE[size_t(s)];
}

// The keys of the screens that have no page of their own (menu_actions.cpp).
void main_key(Game& g, controls::KeyCode key);
void single_key(Game& g, controls::KeyCode key);
void options_key(Game& g, controls::KeyCode key);
void league_key(Game& g, controls::KeyCode key);
void race_key(Game& g, controls::KeyCode key);
void classic_pause_key(Game& g, controls::KeyCode key);
void modern_pause_key(Game& g, controls::KeyCode key);
void classic_hud_key(Game& g, controls::KeyCode key);
void multi_key(Game& g, controls::KeyCode key);
void results_key(Game& g, controls::KeyCode key);
void league_results_key(Game& g, controls::KeyCode key);
void credits_key(Game& g, controls::KeyCode key);
void movie_key(Game& g, controls::KeyCode key);

}  // namespace kelvrun::front
