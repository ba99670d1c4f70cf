#pragma once
// The sample game's remaster folder: the fog settings of track 1
// (remaster/fog/track01.fog, a version-1 file), its sky (remaster/sky/sky.cfg
// and the 512 x 256 HDRI track01.exr, written with OpenEXR) and its texture
// pack (remaster/textures/track01/road.png with road_n.png and road_r.png,
// and the shared remaster/textures/wall.png). The same call writes the same
// bytes every time.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_remaster_art(const std::filesystem::path& dir);

}  // namespace kelv_sample
