#pragma once
// The sample game's control layouts: Game/keyboard.clo (the keyboard preset
// the game starts with) and Game/joypad.clo, a preset that drives a pad
// through joystick buttons and axes, so the controls pages list presets and
// show the pad bindings switched off under it.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_control_layouts(const std::filesystem::path& dir);

}  // namespace kelv_sample
