#pragma once
// The menus' animations and dialogs shared by their screens.
//
// One of the parts the Game owns (Game::menu); main thread only.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "kelvrun/game/menu_input.hpp"

namespace kelvrun::front {

// The modern dial's first item, rad.
inline constexpr float NEEDLE_HOME = 2.5638888f;

struct MenuState {
  size_t previous_car = 0;
  float horn_changed_at = -1.0f;                    // anim_time of the last horn change
  float needle = NEEDLE_HOME;                       // rad, the modern dial's needle
  std::array<float, 3> rolls = {7.0f, 7.0f, 7.0f};  // manual, record race, catch-up
  bool snap_digits = false;
  float pic_alpha = 0.0f;
  std::optional<std::string> multi_text;
  // The modern car screen's shown top speed, acceleration and handling,
  // easing towards the selected car's.
  std::array<float, 3> dial_stats{};
  ChoiceDialog quit_confirm{false, 1};     // "Exit to system?" (choice 0 is Yes, No first)
  std::optional<size_t> keyboard_focus;    // the on-screen keyboard's key under its cursor
  std::optional<std::string> menu_notice;  // a text the current screen shows
  // Menu animations.
  float diff_roll = 0.0f;
  std::array<float, 2> laps_digits{};
  size_t pic_shown = 0;
  bool dial_left = false, dial_right = false;
  float dial_acc = 0.0f;
  // The modern pause menu's hold-to-confirm of restart and exit.
  float hold_progress = 0.0f;
  bool hold_armed = false;
  // Classic controls screen: the layout list has the focus.
  bool controls_layouts = false;

  // Drops a hold-to-confirm in progress.
  void reset_hold() {
    hold_progress = 0.0f;
    hold_armed = false;
  }
};

}  // namespace kelvrun::front
