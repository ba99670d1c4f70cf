#pragma once
// The glass cards that go with the race view behind the modern pause screen
// and in-race pages: the renderer frosts the picture behind them.

#include <array>
#include <cstdint>

#include "kelvrun/game/game.hpp"

namespace kelvrun::menu_modern {

inline constexpr size_t PAUSE_CARDS = 12;

// In window pixels.
struct PauseGlass {
  // (centre x, centre y, half width, half height); entries past count all 0.
  std::array<std::array<float, 4>, PAUSE_CARDS> cards{};
  uint32_t count = 0;
  float radius = 0;  // corner radius
  float length = 0;  // 12 x window height / 720
};

// The logo block and the tab strip, then the pause screen's six cards or
// the in-race pages' two.
PauseGlass pause_layout(const front::Game& game, uint32_t window_w, uint32_t window_h);

}  // namespace kelvrun::menu_modern
