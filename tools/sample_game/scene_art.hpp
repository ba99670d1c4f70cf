#pragma once
// The sample game's track scene and car models: what the scene load reads
// beyond the simulation's files, made in code.
//
//   Tracks/Oval/Hardware/oval.myw     the drawable world matching the COL: a
//                                     5 x 7 grid of 40 m cells with grass,
//                                     the road ribbon along the oval, the
//                                     arena walls, ten lamp posts with halo
//                                     lamps, a sign, a see-through fence and
//                                     a bridge over the right straight
//   Tracks/Oval/Packed/tex1.pdi, tex2.pdi   the world's and cars' ILBM textures
//   Tracks/Oval/env.iff, sky.tga      the environment map and the sky picture
//   Cars/Textures/halowhit.iff        the lamps' halo picture
//   Data/Finish/{first,second,third}.myo     the podium emblems
//   Data/d3d/{smoke,grass,sparks}/*.iff, Data/{hex,halofix,hwhex}.iff
//                                     the effect pictures
//   Cars/car0N/car0N0.MYO, wheel0.MYO  each car's body (version 2, shaped as
//                                     a cage for the body generator: see
//                                     car_cage.hpp) and its textured wheel
//
// The same call writes the same bytes every time.

#include <filesystem>
#include <string>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

// The track sheet's scene lines (FileName, Halo, EnvMapName, BackgroundName,
// ZeroTransparent).
std::string scene_track_lines();
// Car n's (1-based) scene lines: Colour1..Colour3, Wheel1..Wheel4, Halo.
std::string scene_car_lines(unsigned n);

kelv_data::Result<void> write_scene_art(const std::filesystem::path& dir, unsigned cars);

}  // namespace kelv_sample
