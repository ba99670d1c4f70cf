#pragma once
// The classic menu art of the sample game:
//   Data/MENU.SPR sprites of the classic screens (added to the sheet by
//     add_classic_menu_sprites): flat-coloured, bordered, a different colour
//     per frame; eight frames for items that roll, four for "emh"
//   Data/sprpos.dta   the sprite positions: the main (0), options (7) and
//     single (10) dials placed on the canvas, every other set a readable
//     default; elements start off-screen and slide with kinds 0-8
//   Data/back.tga     colour-mapped, a 64-entry ramp
//   Data/LINEOBJ/lobj00.lob .. lobj08.lob   wire-frame objects

#include <filesystem>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "support/spr_writer.hpp"

namespace kelv_sample {

void add_classic_menu_sprites(std::vector<kelv_test::SprSpriteFile>& sprites);
kelv_data::Result<void> write_classic_menu_art(const std::filesystem::path& dir);

}  // namespace kelv_sample
