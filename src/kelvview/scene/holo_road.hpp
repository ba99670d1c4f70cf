#pragma once
// The hologram road: the glowing lines that trace a track's road surface
// when the menus show the track as a hologram. Built once per track from the
// hologram scene's world triangles and the track's collision world: the world
// triangles that lie on asphalt are cut down to HOLO_ROAD_CELL and every edge
// of the result becomes a line, except the diagonals the cuts made between
// coplanar halves.
//
// Stateless; runs on the caller's thread. Output: a line list of `Vertex`
// (two per line) in scene coordinates, colour (1, 1, 1, HOLO_ROAD_LINE).

#include <vector>

#include "kelv-sim/world.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvview/mesh/vertex.hpp"

namespace kelvview::scene {

extern kelv_tune::tune::F32Cell HOLO_ROAD_CELL;
extern kelv_tune::tune::F32Cell HOLO_ROAD_LINE;

// A road triangle's unit normal has |y| at least this.
inline constexpr float HOLO_ROAD_MIN_UP = 0.7f;
// The test ray runs from this far above to this far below the centroid, m.
inline constexpr float HOLO_ROAD_RAY = 0.5f;
// The collision surface must lie this close to the centroid's height, m.
inline constexpr float HOLO_ROAD_SURFACE = 0.3f;
// Deepest cut of a triangle.
inline constexpr unsigned HOLO_ROAD_MAX_DEPTH = 14;
// Triangles whose normals' dot product reaches this count as coplanar.
inline constexpr float HOLO_ROAD_COPLANAR = 0.99f;

// The road lines of world triangles (read three vertices at a time; a
// trailing group of fewer is ignored; only positions are read).
std::vector<mesh::Vertex> build_holo_road(const std::vector<mesh::Vertex>& world_tris,
                                          const kelv_sim::world::World& world);

}  // namespace kelvview::scene
