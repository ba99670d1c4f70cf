#pragma once
// The screen dispatcher: once a frame, the current Screen as a list of layers
// for the renderer, first layer at the back. It chooses the look every frame
// (modern when GraphicsMode is Remaster and RemasterMenu is Modern) from the
// screen table and holds no state: everything shown is read from the Game.
// Main thread only.

#include <cstdint>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"

namespace kelvrun::front {

struct Game;

// The race and pause screens: the race view, the rear-view mirror when it
// shows, then the 2D layers over the race; nothing without a race.
std::vector<ScreenLayer> race_layers(Game& game, uint32_t width, uint32_t height);

// The layers of the current screen for a window of width x height pixels.
std::vector<ScreenLayer> draw_screen(Game& game, uint32_t width, uint32_t height);

}  // namespace kelvrun::front
