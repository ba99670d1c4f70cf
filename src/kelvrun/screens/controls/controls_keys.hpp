#pragma once
// The controls pages' keys: the classic controls screen's task and layout
// lists here; the modern controls screen and the pause menu's controls page
// go through the Game's member (game/game.hpp, defined in controls_keys.cpp).

#include "kelvrun/controls/controls.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::controls {

// The classic controls screen: the task list and the layout list.
void classic_controls_key(front::Game& g, kelvrun::controls::KeyCode key);

}  // namespace kelvrun::screens::controls
