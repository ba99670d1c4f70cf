#pragma once
// The sample game's 2D art: everything the UI loader reads, drawn in code.
//
//   Data/back.tga, Results.TGA, LResults.TGA, Loading.TGA   backgrounds
//   Data/MENU.SPR                 menu sprite sets "title" (1 frame),
//                                 "button" (3 frames), "arrow" (2 frames)
//   Data/d3d/*.tga                HUD sheet: digit sprites snum000..snum900,
//                                 bnum000..bnum900, plus00, minus00, tof00,
//                                 kolon00, snumr00, the rev strips meter00
//                                 (lit) and meter01, and a magenta-keyed
//                                 speedo dial; the race HUD's word
//                                 captions, count00..03, tww00, cam00,
//                                 ghost00, r00, plupp, pluppother, mapnr1..8
//   Data/d3d/myfont.iff           the HUD font picture (16 x 12 cells)
//   Data/FONT1.FNT                the menu font
//   Tracks/track1/Data/_menuimg.TGA   the oval's menu picture (the other
//                                 tracks' pictures come from track_picture)
//   Tracks/Oval/map.iff           the track map (named by TrackMapName)
//   Cars/car0N/data/_menuimg.TGA  each car's menu picture (named by FileName)
//   Game/player.tga, League/Profiles/Gfx/{ada,bo,cyd}.tga   driver pictures
//   remaster/ui/previews/track01.png   the track's preview photo
//
// The HUD sheet's digits and words come from a 3 x 5 pixel font of this
// file; the fonts and the pictures' names from the sample font. The same call
// writes the same bytes every time.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

// The sheet lines the art needs: "TrackMapName ..." for the track sheet and
// "FileName ..." for car n (1-based).
std::string track_map_line();
std::string car_file_line(unsigned n);

// The menu picture of track n (a TGA): the track's name over a view of a
// track in its own colours; "Skyline" gets a city behind it.
std::vector<uint8_t> track_picture(std::string_view name, unsigned n);

// A driver's picture (a TGA): a face over a shirt; the variant (0, 1, ...)
// picks the ground, the hair and an extra, so that drivers look different.
std::vector<uint8_t> portrait_tga(std::array<uint8_t, 3> shirt, std::array<uint8_t, 3> face,
                                  unsigned variant);

kelv_data::Result<void> write_ui_art(const std::filesystem::path& dir, unsigned cars);

}  // namespace kelv_sample
