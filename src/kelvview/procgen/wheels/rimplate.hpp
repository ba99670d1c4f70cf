#pragma once
// Rim plates: a window pattern of the rim recipe built as a disc of metal
// that follows the rim face's dish at an offset, cut by a hub hole and by
// repeated window outlines (rounded at their corners, split where the dish
// bends away from an edge), closed by walls along every cut edge, with floors
// under pocketed windows. The plate's top is filled by tessellate_top: a
// seed grid inside the loops, the path tessellator in millimetres (outline
// points come back exactly), Delaunay flips and refinement splits.
//
// Plate frame: 2D (x, y) metres in the wheel's face plane, axle at the
// origin, the point at radius r and angle theta at (r sin theta, r cos theta);
// depth runs along the axle. Corners go to the mesh through push_rim_tri as
// (depth, x, y). Pure; any thread (the tessellator keeps one instance per
// thread).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "kelvview/procgen/wheels/wheel.hpp"

namespace kelvview::procgen::rimplate {

using Profile = std::function<float(float)>;  // radius (m) -> depth (m)

/// Seed spacing inside a row, m; rows SEED sqrt(3)/2 apart; seeds keep half
/// of it from every outline.
inline constexpr float SEED = 0.035f;
inline constexpr float ROW = 0.03031f;
inline constexpr float SEED_CLEAR = 0.0175f;
/// The tessellator works in millimetres.
inline constexpr float MM = 1000.0f;
/// How far a flat triangle may leave the dish, and the longest inner edge, m.
inline constexpr float DISH_TOL = 0.001f;
inline constexpr float MAX_EDGE = 0.06f;
inline constexpr int FLIP_PASSES = 64;
inline constexpr int SPLIT_PASSES = 6;
/// Corners turning less than 35 degrees stay sharp.
inline constexpr float SHARP_COS = 0.819f;

struct PlateMesh {
  std::vector<Vec2> verts;
  std::vector<std::array<uint32_t, 3>> tris;
};

// Fills the loops (even-odd) with triangles; none when the tessellator fails.
// No seeds and no refinement inside the clear radius.
std::optional<PlateMesh> tessellate_top(std::span<const std::vector<Vec2>> loops,
                                        const Profile& profile, float clear);

// The seed points of the loops (before the tessellation).
std::vector<Vec2> seed_points(std::span<const std::vector<Vec2>> loops, float clear);

struct PlateLoop {
  std::vector<Vec2> points;
  std::vector<Vec2> corner_normals;
  std::vector<std::pair<uint32_t, Vec2>> wall_normals;
  float drop = 0;
  bool has_floor = false;
};

PlateLoop make_loop(std::vector<Vec2> points, bool is_hole, float drop, bool has_floor);
// One copy of a window outline: arcs in (radius, angle), rounded corners.
std::vector<Vec2> window_outline(std::span<const std::array<float, 2>> outline, float rotation,
                                 float rim_radius, float fillet);
// Points splitting p0 -> p1 where the dish bends more than DISH_TOL from it.
void split_edge(std::vector<Vec2>& out, Vec2 p0, Vec2 p1, const Profile& profile, int levels);

// The plates of one Window record, appended through push_rim_tri.
void window_plates(std::vector<Vertex>& out, float side, float rim_radius, float half_width,
                   const Profile& face, float phase, const RimWindow& window, float chamfer,
                   float clear, const Vec4& colour);

}  // namespace kelvview::procgen::rimplate
