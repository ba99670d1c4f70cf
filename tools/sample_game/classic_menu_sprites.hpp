#pragma once
// The sprites of the classic screens in Data/MENU.SPR: each says what it is
// in the sample font, drawn into its pixels. Menu items hold their plain
// picture in frame 0 and the highlight roll in frames 1 to 7; switches roll
// between their two words over eight frames ("onoff" on to off, "tman"
// manual to auto); "emh" rolls easy, medium, hard over 17 frames (8 a word);
// "numa" is the laps counter's digit strip (20 rows a digit) and "numb" its
// wheel; "trsel" and "carc" ring the picture windows; "carx", "cary" and
// "carz" are the stat gauges, their faces in the colour of the gauge mask.

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/spr_writer.hpp"

namespace kelv_sample {

// The sheet's palette: the classic menu colours in entries 0-22, the test
// ramp of the other sprites after them.
std::vector<uint8_t> classic_menu_palette();

void add_classic_menu_sprites(std::vector<kelv_test::SprSpriteFile>& sprites);

struct MenuSpriteSize {
  uint32_t w, h;
};
// The size of a classic menu sprite (0 x 0 for a name the sheet lacks).
MenuSpriteSize classic_menu_sprite_size(std::string_view name);

}  // namespace kelv_sample
