#pragma once
// Where the ghost cars are, for the HUD maps: the ghost lap raced against,
// sampled at the followed lap's time. Main thread; only the result allocates.

#include <array>
#include <vector>

#include "kelvview/drive/session.hpp"

namespace kelvrun::front {

// World positions (simulation metres): the ghost lap's pose first, then the
// recorded race's cars (none yet: a recorded race holds inputs, and its cars
// are not re-simulated for the map).
std::vector<std::array<float, 3>> ghost_dots(const kelvview::drive::Session& session);

}  // namespace kelvrun::front
