#pragma once
// The glass mode row (top centre: REC with its pulsing dot, GHOST, DEMO,
// framed by two hairlines fading outwards) and the red WRONG WAY warning.
//
// Units: design px of the 1280 x 720 glass page times GlassScale::s.
// Stateless, main thread; the pulse follows the clock it is given.

#include <cstdint>
#include <span>
#include <vector>

#include "kelvrun/glass/hud_glass.hpp"

namespace kelvrun::hud::glass {

// The glass HUD draws with the glass look's primitives.
using namespace kelvrun::glass;

inline constexpr float MODE_TOP = 14;
inline constexpr float MODE_LINE = 22;
inline constexpr float MODE_GAP = 18;
inline constexpr float MODE_RULE = 70;
inline constexpr float MODE_ICON_GAP = 8;
inline constexpr float MODE_INDENT = 4;
inline constexpr float MODE_DIVIDER = 19;
inline constexpr float MODE_DOT = 11;
inline constexpr float MODE_PULSE = 1.2f;  // s

enum class ModeKind : uint8_t { Recording = 0, Ghost = 1, Demo = 2 };

// The REC dot's opacity at the clock (s): 1, falling to 0.25 half a period on.
float rec_pulse(float clock);

// Widths of the parts and of the whole row (canvas units).
struct ModeRowPlan {
  std::vector<float> parts;
  float total = 0;
  float left = 0;
};
ModeRowPlan mode_row_plan(const Batch& batch, const GlassScale& scale,
                          std::span<const ModeKind> modes);

void draw_mode_row(Batch& batch, const GlassScale& scale, float clock,
                   std::span<const ModeKind> modes);

void draw_wrong_way(Batch& batch, const GlassScale& scale);

}  // namespace kelvrun::hud::glass
