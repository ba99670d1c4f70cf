#pragma once
// One driver's laps as a bar chart.

#include <cstdint>
#include <span>

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::menu_modern {

// One driver's laps as bars, N slots (W, H design px) from the canvas point.
void draw_lap_chart(Batch& batch, const MenuLayout& layout, std::span<const uint32_t> laps,
                    uint32_t race_laps, float x, float y, float w, float h);

}  // namespace kelvrun::menu_modern
