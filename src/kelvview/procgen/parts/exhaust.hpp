#pragma once
// The exhaust of a generated car body: one opening on the centre line or a
// mirrored pair, each a rounded outline with a polished steel pipe, a thin
// steel lip at the mouth, a sooty inner wall and a sooty end plate deep
// inside. Built once per body job; stateless and safe on many threads.

#include <array>
#include <numbers>
#include <span>
#include <vector>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"

namespace kelvview::procgen::exhaust {

using mesh::Vertex;

inline constexpr std::array<float, 4> STEEL = {0.75f, 0.75f, 0.78f, 1.0f};
inline constexpr std::array<float, 4> SOOT = {0.04f, 0.035f, 0.03f, 1.0f};
inline constexpr float STEEL_ENV = mesh::METAL_ENV;
// Radians per fillet segment (at most).
inline constexpr double FILLET_STEP = std::numbers::pi / 12.0;
// The longest straight piece of an outline (m) and the end plate's lattice.
inline constexpr float STEP = 0.02f;
// The most a wall quad is longer than wide.
inline constexpr float ASPECT = 8.0f;
// The most outline points, and wall quads, one exhaust may make; a record
// asking for more builds nothing.
inline constexpr double MAX_OUTLINE = 65'536;
inline constexpr double MAX_WALL_QUADS = 1'000'000;

// A point of a 2D outline with its outward unit normal.
struct OutlinePoint {
  Vec2 p{};
  Vec2 n{};
};

// One fillet centre per corner of the closed counter-clockwise polygon: the
// point inside the corner at distance `radius` from both of its edges.
std::vector<Vec2> fillet_centres(std::span<const Vec2> polygon, float radius);

// The outline rounded about the fillet centres with `radius`: per corner the
// arc (at most FILLET_STEP per segment) and the straight run to the next
// corner in pieces of at most STEP. Empty when it would pass MAX_OUTLINE
// points or a centre is not a finite number.
std::vector<OutlinePoint> round_outline(std::span<const Vec2> centres, float radius);

// Appends the wall swept by `outline` from the exhaust's z to `z1`: slices of
// at most ASPECT x the shortest edge, vertices at (x, y + e.y, -depth) with
// normals sign x the outline's, `color` and `env`. Appends nothing when it
// would pass MAX_WALL_QUADS.
void extrude_wall(std::vector<Vertex>& out, const bodyfile::Exhaust& e,
                  std::span<const OutlinePoint> outline, float z1,
                  const std::array<float, 4>& color, float env, float sign);

// The exhaust's triangles (three vertices each, z negated into the scene
// frame, uv 0, layer -1); empty when a field is not a finite number (lip may
// be NaN: taken as 0) or the outline or walls would pass their limits.
std::vector<Vertex> build(const bodyfile::Exhaust& e);

}  // namespace kelvview::procgen::exhaust
