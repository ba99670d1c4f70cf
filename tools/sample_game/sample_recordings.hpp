#pragma once
// The sample player's recordings, made by the program's own recorders in two
// headless races on the oval with the player's car on autopilot: a time
// attack of one lap leaves a ghost in Player/Ghosts; a race of eight cars
// and three laps leaves a replay in Player/Replays (named with the oval's
// file-name prefix, as the lap analysis lists the replays of a track) and the
// player's demo in Player/Demos. Run by the generator tool only.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_sample_recordings(const std::filesystem::path& dir);

}  // namespace kelv_sample
