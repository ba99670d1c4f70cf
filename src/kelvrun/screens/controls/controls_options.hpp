#pragma once
// The modern Controls screen: the options scaffold with the controls settings
// page as its body.

#include <cstdint>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::controls {

std::vector<front::ScreenLayer> draw_controls_options(const front::Game& game, uint32_t width,
                                                      uint32_t height);

}  // namespace kelvrun::screens::controls
