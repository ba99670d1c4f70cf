#pragma once
// The glass HUD's two top groups: the speed cluster (top left: speed with
// its glow and colour fringes, KM/H, the gear, the rev meter swoosh with its
// redline pulse, a dashed rule) and the stack (top right: up to three clock
// rows, the POSITION and LAP blocks with their brackets).
//
// Both draw at the unscaled design position (design px x GlassScale::s);
// the HUD driver places each group as a whole afterwards. They need the
// batch's field atlas for text (without it only the shapes are drawn).
// Stateless, main thread; they allocate only the meshes they append.

#include <array>
#include <cstdint>
#include <string>

#include "kelvrun/glass/hud_glass.hpp"

namespace kelvrun::hud::glass {

// The glass HUD draws with the glass look's primitives.
using namespace kelvrun::glass;

struct ClusterInfo {
  std::string gear;    // "R" or the number
  uint32_t speed = 0;  // km/h
  float rev = 0;       // rev meter fill 0..1
  float clock = 0;     // HUD clock, s: drives the redline pulse
};

// look: the rev meter setting (glow, inner glow, glass alpha, spec, bloom,
// thickness, depth, roundness; whole percentages).
void draw_cluster(Batch& batch, const GlassScale& scale, const ClusterInfo& info,
                  const std::array<uint32_t, 8>& look);

// A clock row: none, "--:--.---", or a time in ms.
struct ClockEntry {
  enum class Kind : uint8_t { Hidden, Empty, Time } kind = Kind::Hidden;
  uint32_t ms = 0;
  static ClockEntry hidden() { return {}; }
  static ClockEntry empty() { return {Kind::Empty, 0}; }
  static ClockEntry time(uint32_t ms) { return {Kind::Time, ms}; }
};

enum class PositionShown : uint8_t { Placed = 0, Out = 1, Hidden = 2 };

struct StackInfo {
  bool lap_shown = false;
  uint32_t lap = 0;
  uint32_t laps = 0;
  std::array<ClockEntry, 3> clocks;  // TOTAL, LAP TIME, BEST
  PositionShown position = PositionShown::Hidden;
  uint32_t place = 0;
  uint32_t cars = 0;  // cars still racing
  bool pb = false;
  bool final_lap = false;
};

// The stack's right edge (canvas units): 36 design px in from the canvas's.
inline float stack_right(const GlassScale& scale) {
  return scale.w - 36 * scale.s;
}

void draw_stack(Batch& batch, const GlassScale& scale, const StackInfo& info);

}  // namespace kelvrun::hud::glass
