#pragma once
// Where a track lies on its map picture: the four numbers of the track
// sheet's TrackMapInfo line, and a fixed correction for the two classic map
// pictures that sit off their tracks.

#include <array>
#include <string_view>

#include "kelv-data/sheet.hpp"

namespace kelvview::scene {

// Values 0..3 of the TrackMapInfo line (key ignoring ASCII case); a value that
// is missing or not a number is 0, all four are 0 without the line.
std::array<float, 4> track_map_info(const kelv_data::Sheet& track_sheet);

// The (x, y) correction for a map named by a track's TrackMapName value.
// The name is compared after '/' becomes '\' and ASCII letters are lowered,
// as a whole. The classic maps of tracks 5 and 3 are told by their form:
// "tracks\track5\data\" plus six characters, none '\' or '.', gives (-10, 0);
// "tracks\track3\data\" plus seven such characters gives (-12, -2); every
// other name (0, 0).
std::array<float, 2> track_map_fix(std::string_view map_name);

}  // namespace kelvview::scene
