#pragma once
// A track's length as every modern screen shows it (track, loading, pause
// and league results screens).

#include <string>

#include "kelvrun/game/tables.hpp"

namespace kelvrun::menu_modern {

// A track's length in km as every screen shows it: the sheet's Length (metres)
// when above 0, else the measured lap length, else 0.
float track_length_km(const front::TrackInfo& track);
// "{:.2} KM" of track_length_km.
std::string track_length_text(const front::TrackInfo& track);

}  // namespace kelvrun::menu_modern
