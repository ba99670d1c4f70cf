#pragma once
// The modern Graphics, Sound and Controls screens: the options scaffold (logo,
// rows and info cards frosted over the 3D backdrop, the shared frame) with a
// settings page as the body; the graphics screen adds its page strip.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/glass/layout.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/hints.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern {

// The options screens' pulse at t s on the screen: 0..1 on a 1.1 s cycle.
float options_pulse(float t);
// A screen's layers: the background, then the 3D layers under the glass
// cards, then the foreground.
std::vector<front::ScreenLayer> options_layers(const front::Game& game, uint32_t width,
                                               uint32_t height, Batch bg, Batch fg,
                                               const std::vector<GlassCard>& cards);

// The logo card, the rows card and the info card as glass cards (radius 12 s).
std::vector<GlassCard> options_card_rects(const MenuLayout& layout);

// The graphics screen's page strip: DISPLAY and DETAIL with the Q / E chips.
void draw_page_strip(const front::Game& game, Batch& batch, const MenuLayout& layout, size_t page);

// The words of an options screen's frame: title, path line, code, stamp and
// serial, as the shared frame draws them.
struct OptionsFrame {
  std::string_view title, path, code, stamp, serial;
};
// What a screen draws on the foreground between the frame and the hint bar.
using OptionsBody = std::function<void(Batch& fg, const MenuLayout& layout)>;

// The scaffold of every modern options screen: grid backdrop, frame, the
// body, the hint bar and the glass cards over the 3D backdrop.
std::vector<front::ScreenLayer> draw_options_screen(const front::Game& game, uint32_t width,
                                                    uint32_t height, const OptionsFrame& frame,
                                                    const OptionsBody& body);

std::vector<front::ScreenLayer> draw_graphics_options(const front::Game& game, uint32_t width,
                                                      uint32_t height);

}  // namespace kelvrun::menu_modern
