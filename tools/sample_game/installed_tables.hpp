#pragma once
// The sample game's installed tables beyond what the race needs:
//
//   car sheet lines     Division (cars 1 and 2 in tier 1, car 3 in tier 2),
//                       TopSpeed, Acceleration, Handling, Weight, Length,
//                       Width, Height
//   track sheet lines   Division, Length, Location, CDTrack 4, TrackMapInfo
//                       (the oval onto Tracks/Oval/map.iff), LineObjectName
//   Tracks/Oval/line.lob         the line object: 28 points round the oval
//   Sounds/CarHorns/*.chf, *.wav three horns (siren, horn1, horn2) with tones
//   kelv.exe            a stub with an invented credits block ("Programming:"
//                       ... "Produced by:" and one name) and an alternative
//                       "Code:" block with a nine-byte name
//   Data/Default.ACT    a 768-byte palette, entries 224..255 the driver colours
//
// The same call writes the same bytes every time.

#include <filesystem>
#include <string>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

// Lines appended to car n's sheet (1-based) and to the track sheet.
std::string car_table_lines(unsigned n);
std::string track_table_lines();

// Writes the files listed above (kelv.exe replaces the empty marker).
kelv_data::Result<void> write_installed_tables(const std::filesystem::path& dir);

}  // namespace kelv_sample
