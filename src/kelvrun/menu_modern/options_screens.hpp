#pragma once
// The modern Graphics and Controls screens: the options scaffold (logo,
// rows and info cards frosted over the 3D backdrop, the shared frame) with a
// settings page as the body; the graphics screen adds its page strip.

#include <cstdint>
#include <vector>

#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/layout.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern {

// The logo card, the rows card and the info card as glass cards (radius 12 s).
std::vector<GlassCard> options_card_rects(const MenuLayout& layout);

// The graphics screen's page strip: DISPLAY and DETAIL with the Q / E chips.
void draw_page_strip(const front::Game& game, Batch& batch, const MenuLayout& layout, size_t page);

std::vector<front::ScreenLayer> draw_graphics_options(const front::Game& game, uint32_t width,
                                                      uint32_t height);
std::vector<front::ScreenLayer> draw_controls_options(const front::Game& game, uint32_t width,
                                                      uint32_t height);

}  // namespace kelvrun::menu_modern
