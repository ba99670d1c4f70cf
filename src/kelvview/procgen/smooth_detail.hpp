#pragma once
// Helpers the smooth module's parts share; not for other modules.

#include "kelvview/procgen/smooth.hpp"

namespace kelvview::procgen::smooth {

// An edge's length between its ends' weld keys (f32, m).
float key_length(const GridKey& ka, const GridKey& kb);
// round(length / step), halves away from zero, as a saturating count.
uint64_t piece_count(float length, float step);
// Point k of n along the edge pi -> pj, computed from the end with the lower
// weld key, so both faces of an edge get the same bits.
Vec3 edge_point(const Vec3& pi, const Vec3& pj, const GridKey& ki, const GridKey& kj, uint64_t k,
                uint64_t n);
// The ear clipping of the first n points with its neighbours (steps before
// the first legalize of delaunay_fill).
Triangulation ear_triangulation(std::span<const Vec2> points, size_t n);
// legalize with an explicit flip budget; answers the flips left.
uint64_t legalize_with_budget(Triangulation& t, std::span<const uint32_t> triangles,
                              uint64_t budget);

// The triangles a refine of the cage at `step` is expected to give.
double refine_plan(std::span<const CagePoly> cage, float step);

}  // namespace kelvview::procgen::smooth
