#pragma once
// Wheel-arch rounding: for each hub, the cage's boxy arch tunnel is found,
// its two rim lines moved onto circles about the wheel (the inner rim onto
// the arch circle, the outer rim onto the wider lip circle), the tunnel faces
// replaced by a band on the arch circle and, with a lip, a chamfered lip
// band; body faces that touch the rims are re-cut so their edges follow the
// curve. A hub whose tunnel does not read as an arch is left as it was.
//
// Cage frame, metres, 32-bit floats. Side view is the y-z plane; every angle
// is atan2(dy, dz) about a centre, wrapped to [-pi/2, 3pi/2): 0 forward,
// pi/2 up, pi backward. Runs on the body job's worker thread; no state.

#include <span>
#include <vector>

#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"

namespace kelvview::procgen::body {

// Distance (m) of a body corner from a rim edge, and its least distance from
// the edge's ends, for it to count as a rim point.
inline constexpr float RIM_T = 5e-3f;

// Rounds the arches about each hub in order, from the recipe's Body values
// arch_step_deg (0 or less: off), arch_clearance, arch_lip and drop.
void round_arches(std::vector<CagePoly>& cage, std::span<const Vec3> hubs, float tyre_radius,
                  const bodyfile::BodyRecipe& recipe);

}  // namespace kelvview::procgen::body
