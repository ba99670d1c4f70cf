#pragma once
// The sample cars' classic body models, shaped as cages for the body
// generator: closed, mirror-symmetric about x = 0, about 4.2 m x 1.96 m.
//
//   body        side panels, bonnet, boot and deck in Colour1, nose and tail
//               in Colour2, the roof in Colour3 (kind 9, flag 0x20: paint);
//   cabin       windscreen, rear window and side windows (GLASS);
//   mirrors     two wing mirrors, their rear faces MIRROR_GLASS;
//   lamps       head and tail lens plates (HEAD_LENS, TAIL_LENS) right behind
//               the four halo records, a grille plate (GRILLE) on the nose;
//   arches      a tunnel over each hub (hubs at z = 1.4 and -1.3, y = 0.275,
//               x = +-1.0): ceiling ARCH, inner wall ARCH;
//   underside   flat at y = 0.35 (UNDERSIDE);
//   wing        with `wing`: a rear wing on two pylons (WING), a spoiler
//               shell over the roof (SPOILER: top and underside on the same
//               corners) and the left wing mirror only (car 1's recipe
//               mirrors it, so that cage is symmetric but for that mirror).
// Game frame: x right, y up, z forward; metres.

#include <array>
#include <cstdint>
#include <vector>

namespace kelv_sample {

using CageRgb = std::array<uint8_t, 3>;

inline constexpr CageRgb GLASS = {40, 50, 60};
inline constexpr CageRgb MIRROR_GLASS = {70, 82, 96};
inline constexpr CageRgb HEAD_LENS = {200, 200, 190};
inline constexpr CageRgb TAIL_LENS = {180, 20, 10};
inline constexpr CageRgb GRILLE = {5, 5, 5};
inline constexpr CageRgb ARCH = {15, 15, 15};
inline constexpr CageRgb UNDERSIDE = {20, 20, 20};
inline constexpr CageRgb WING = {45, 45, 50};
inline constexpr CageRgb SPOILER = {50, 50, 55};

// The body's half width, the arches' inner wall and the deck heights.
inline constexpr float CAGE_HALF_WIDTH = 0.98f;
inline constexpr float CAGE_INNER = 0.78f;
inline constexpr float CAGE_FLOOR = 0.35f;

// The MYO file (version 2) of one car body.
std::vector<uint8_t> car_cage(CageRgb paint, CageRgb trim, CageRgb roof, bool wing);

}  // namespace kelv_sample
