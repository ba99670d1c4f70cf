#pragma once
// The sample game's race HUD extras: the map marker sprite of the HUD sheet
// (Data/d3d/ninja.tga, light and dark pixels) and the scroller text of the
// map egg (Data/d3d/tullinge.iff, Latin-1 bytes).

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_hud_extras(const std::filesystem::path& dir);

}  // namespace kelv_sample
