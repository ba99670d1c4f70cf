#pragma once
// Where the ghost cars are, for the HUD maps: the ghost lap raced against,
// sampled at the followed lap's time, and the cars of a recorded race played
// as ghost cars, at the demo time. Main thread; only the result allocates.

#include <array>
#include <vector>

#include "kelvrun/playback/demo.hpp"
#include "kelvview/drive/session.hpp"

namespace kelvrun::front {

// World positions (simulation metres): the ghost lap's pose first, then one
// per car of `demo` (the recording raced against, may be null) that the
// recording has at the race's demo time, in the recording's car order.
std::vector<std::array<float, 3>> ghost_dots(const kelvview::drive::Session& session,
                                             const playback::demo::DemoPlayback* demo);

}  // namespace kelvrun::front
