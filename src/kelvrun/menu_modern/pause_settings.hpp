#pragma once
// Widgets of the in-race settings pages.

#include "kelvrun/menu_modern/layout.hpp"

namespace kelvrun::menu_modern::pause_settings {

// The state chip of a sound output, its right edge at right_x and its middle
// at centre_y: "IN USE" or "UNAVAILABLE". Returns its width.
float draw_output_state(Batch& batch, const MenuLayout& layout, bool unavailable, float right_x,
                        float centre_y);

}  // namespace kelvrun::menu_modern::pause_settings
