#pragma once
// The sample game's sounds, all synthesised here (same bytes every run):
//   Sounds/*.wav                  the classic engine's six loops and the
//                                 race's fourteen samples, the surface sounds
//                                 the materials name, the ambience
//   Sounds/starten/*.wav          countdown, GO and checkpoint
//   Sounds/Menu/menusound.cfg     menu events and their samples
//   Sounds/menyloop.wav           the menu loop
//   Tracks/Oval/oval.snd          the oval's environment sounds: a crowd at
//                                 the start line, the banner's flag and the
//                                 cones' knock (named from Game/Track1.trk)
//   remaster/engines/car01        an engine pack of four loops
//   Music/02 Results.wav, 03 Menu.ogg, 04 Oval.flac   short CD track rips
// Material sound lines for all six events are added to Data/Material.mat.

#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

// Object type of the banner and of the cones in the prop scene.
inline constexpr uint16_t BANNER_TYPE = 9;
inline constexpr uint16_t CONE_TYPE = 7;

kelv_data::Result<void> write_sample_sounds(const std::filesystem::path& dir);

}  // namespace kelv_sample
