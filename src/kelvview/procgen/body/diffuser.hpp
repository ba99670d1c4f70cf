#pragma once
// Plane slicing of cage faces: concave faces broken into triangles, faces cut
// by an axis-aligned plane into their two sides, and the crossing points of a
// pass written afterwards into the edges of every face that has one, so the
// cage stays welded without T-junctions. The slice lines and the rear
// diffuser call them in this order: split_concave, slice_face on each piece,
// sort_cuts and dedup_cuts, then insert_points over every face.
//
// Points that two faces share along an edge are computed from the edge's end
// with the lower weld key, so both faces get bit-identical points. Plain
// functions; the only shared value is the caller's cut-point list.

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kelvview/procgen/body/cage.hpp"

namespace kelvview::procgen::diffuser {

// The face itself when it has at most three corners or is convex (its turns,
// taken about its stored normal, keep one sign within 1e-9), else its ear-
// clipped triangles with their own normals (none when the clipper gives none).
std::vector<CagePoly> split_concave(CagePoly face);

// The face cut by the plane coordinate[axis] = at (axis 0, 1 or 2) into its
// lower and upper side, each keeping the face's winding; crossing points are
// appended to `cuts`. None when the face lies within ON of one side or a side
// would have fewer than three corners (crossings already made stay in `cuts`).
std::optional<std::pair<CagePoly, CagePoly>> slice_face(const CagePoly& face, int axis, float at,
                                                        std::vector<Vec3>& cuts);

// Sorts by x, then y, then z (IEEE total order, stable).
void sort_cuts(std::vector<Vec3>& cuts);
// Drops each point of a sorted list whose weld key equals the last one kept.
void dedup_cuts(std::vector<Vec3>& cuts);

// The face with the cut points that lie on its edges (within 2e-4 m, more than
// 1e-4 m from either end and not in an end's weld cell) inserted as corners,
// their colours and uvs interpolated along the edge.
CagePoly insert_points(const CagePoly& face, std::span<const Vec3> cuts);

}  // namespace kelvview::procgen::diffuser
