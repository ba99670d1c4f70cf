#pragma once
// The classic menu art of the sample game (the sprites themselves are in
// classic_menu_sprites):
//   Data/sprpos.dta   the sprite positions: the dials of the main (0),
//     options (7), single (10) and league (12) screens with their needle
//     values aimed at the items, the track (2) and car (3) screens around
//     their picture windows, every other set a readable default; elements
//     start off-screen and slide with kinds 0-8
//   Data/back.tga     colour-mapped, a 64-entry ramp
//   Data/LINEOBJ/lobj00.lob .. lobj08.lob   wire-frame objects

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_classic_menu_art(const std::filesystem::path& dir);

}  // namespace kelv_sample
