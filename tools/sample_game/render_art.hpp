#pragma once
// What the classic look's renderer reads of the sample game beyond the track
// scene: the track sheet's fog distances and the world's point lights (two
// warm lights over the oval, listed in every cell, for the lit objects).
// Runs after write_scene_art; the same call writes the same bytes every time.

#include <filesystem>
#include <string>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

// CueColour, CueStart and ViewDistance lines of the track sheet.
std::string render_track_lines();

// Adds the point lights to Tracks/Oval/Hardware/oval.myw.
kelv_data::Result<void> add_world_lights(const std::filesystem::path& dir);

}  // namespace kelv_sample
