#pragma once
// The modern Sound screen: a tab bar card over the options scaffold; tab 1
// draws the SONGS body, any other value the VOLUME settings page.

#include <array>
#include <cstdint>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/glass/layout.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/hints.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::sound {

inline const std::array<menu_modern::Tab, 2> SOUND_TABS = {
    menu_modern::Tab{"VOLUME", char32_t(0xE1AB), false},
    menu_modern::Tab{"SONGS", char32_t(0xE122), false},
};
std::vector<menu_modern::GlassCard> sound_card_rects(const menu_modern::MenuLayout& layout);
std::vector<front::ScreenLayer> draw_sound_options(const front::Game& game, uint32_t width,
                                                   uint32_t height);

}  // namespace kelvrun::screens::sound
