#pragma once
// The 80 named colours offered for liveries and driver profiles: four shade
// rows of 20 columns (index = row * 20 + column); columns 0-2 are a grey ramp
// from white to black, columns 3-19 seventeen evenly spaced hues.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvview::ui {

struct PaletteColour {
  std::string name;  // upper-case English
  std::array<uint8_t, 3> rgb;
};

inline constexpr size_t PALETTE_COLUMNS = 20;
inline constexpr size_t PALETTE_SIZE = 80;

// Built on the first call (thread-safe), the same list afterwards.
const std::vector<PaletteColour>& colour_palette();

}  // namespace kelvview::ui
