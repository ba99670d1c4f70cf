#pragma once
// The layer stack of a modern menu screen on the grid: the grid backdrop,
// the 3D view frosted behind the screen's glass cards, then the screen's
// own foreground.

#include <cstdint>
#include <functional>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern {

// The glass cards of a screen in canvas units; each gets 12-unit corners.
using GlassCardsOf = std::function<std::vector<Rect>(const MenuLayout&)>;
// Draws a screen's foreground.
using DrawForeground = std::function<void(Batch&, const MenuLayout&)>;

// The grid, the 3D layers (holo_view, no disc and no dial) behind `cards`,
// then the foreground drawn by `draw`; no layers without the UI.
std::vector<front::ScreenLayer> glass_screen(const front::Game& game, uint32_t width,
                                             uint32_t height, const GlassCardsOf& cards,
                                             const DrawForeground& draw);

}  // namespace kelvrun::menu_modern
