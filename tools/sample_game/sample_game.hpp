#pragma once
// A complete synthetic game folder: what an installed copy of the classic game
// holds, in miniature, so the program and the end-to-end tests have something
// to run on. Everything is generated from the code below; the same call writes
// the same bytes every time.
//
// The folder:
//   kelv.exe                      the marker the program looks for (a stub
//                                 holding the credits, installed_tables.hpp)
//   Game/Track1.trk               the track sheet
//   Game/car01.car .. car03.car   three car sheets
//   Data/Material.mat             the material library
//   Tracks/Oval/oval.mat          the track's material list (asphalt, wall)
//   Tracks/Oval/oval.col          collision grid: flat ground and four walls
//   Tracks/Oval/centre.mot        the centreline, with two checkpoints
//   Tracks/Oval/AI/ai.dat         the AI line, one point per metre
//   Tracks/Oval/start1.mot, start2.mot   the start fly-by splines
//   Tracks/Oval/tvcam.mot         TV camera keys
//   Tracks/Oval/oval.lws          the prop scene: five loose cones and a
//                                 moving banner, with Objects/*.myo
//   League/Profiles/*.adp         three computer drivers
//   the track scene and car models of scene_art.hpp (world, textures, sky,
//                                 emblems, effect pictures, car bodies, wheels)
//   the 2D art of ui_art.hpp (backgrounds, sprites, fonts, pictures, maps)
//   movies/movies.pak             intro and league movies (sample_movies.hpp)
//   the tables of installed_tables.hpp (horns, palette, line object, the
//                                 sheets' Division, CDTrack, map lines ...)
//
// The track ("Oval Park") is a stadium oval on flat ground: two 120 m
// straights along z at x = 50 (driven towards +z) and x = 150 (towards -z),
// joined by half circles of radius 50 m around (100, 200) and (100, 80).
// Every turn is a right turn. The start line lies on the left straight at
// z = 140, facing +z.

#include <cstdint>
#include <filesystem>

#include "kelv-data/bytes.hpp"

namespace kelv_sample {

// The oval's geometry (metres, world x/z on the ground plane at y = 0).
inline constexpr float STRAIGHT = 120.0f;       // length of each straight
inline constexpr float RADIUS = 50.0f;          // radius of the half circles
inline constexpr float START_OFFSET = 60.0f;    // the start line's arc length from (50, 80)
inline constexpr uint32_t KEYS = 56;            // centreline keys
inline constexpr float ROAD_HALF_WIDTH = 9.0f;  // road width either side of the AI line, m
inline constexpr float ARENA_X = 200.0f;        // the walls stand at x = 0 and this
inline constexpr float ARENA_Z = 280.0f;        // and at z = 0 and this
inline constexpr float WALL_HEIGHT = 4.0f;

// The lap length along the middle of the road.
float lap_length();

// A point on the oval at arc length s from the start line (wrapping), with
// the unit direction of travel there.
struct OvalPoint {
  float x = 0, z = 0;
  float dir_x = 0, dir_z = 0;
  float radius = 0;     // 0 on a straight, RADIUS in a turn
  int32_t section = 0;  // 0 left straight, 1 far turn, 2 right straight, 3 near turn
};
OvalPoint oval_at(float s);

// Writes the folder under dir, creating it and its subfolders; existing files
// of the same names are replaced. Fails with "{path}: {os error}".
kelv_data::Result<void> write_sample_game(const std::filesystem::path& dir);

}  // namespace kelv_sample
