#pragma once
// The sample player's hiscores: one headless race on the oval (eight cars,
// three laps, the player's car on autopilot) entered into the hiscore tables
// and the player's best lap and race files of Player/HiScores, written by
// the program's own hiscore code. Run by the generator tool only (a race
// takes a while), not by every test that writes a sample game.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_sample_hiscores(const std::filesystem::path& dir);

}  // namespace kelv_sample
