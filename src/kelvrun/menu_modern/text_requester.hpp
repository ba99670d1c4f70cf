#pragma once
// The text requester's overlay: a centred panel with the caption, the text
// field and the 43-key on-screen keyboard that a pad moves over, with its
// hint bar. Drawn over the screen while the on-screen keyboard is in use.

#include <cstdint>

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern::requester {

// Key k's rectangle (canvas units): character keys 0..39 ten to a row,
// then SPACE, DEL and OK on the fifth row, 3, 3 and 4 columns wide.
Rect key_rect(const MenuLayout& layout, size_t key);

// The overlay's layer for a window of width x height pixels; an empty layer
// without a requester.
kelvview::ui::UiLayer draw_overlay(const front::Game& game, uint32_t width, uint32_t height);

}  // namespace kelvrun::menu_modern::requester
