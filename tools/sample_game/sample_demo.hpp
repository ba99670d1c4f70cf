#pragma once
// The sample game's recorded demo: Demos/OvalRace.QDE, an 8-car, 3-lap race
// on the oval driven by the computer drivers and recorded by the program's own
// demo recorder, the last grid car recorded as the player. Needs the rest of
// the folder written first (the race is built from it).

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

// The demo's file name in the Demos folder.
inline constexpr const char* SAMPLE_DEMO = "OvalRace.QDE";

kelv_data::Result<void> write_sample_demo(const std::filesystem::path& dir);

}  // namespace kelv_sample
