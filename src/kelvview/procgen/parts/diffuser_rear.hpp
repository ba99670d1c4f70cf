#pragma once
// The rear diffuser of a generated body and the hole sealing it starts with:
// inside each Diffuser line's box the small flat holes of the cage are
// closed, the faces are cut lengthwise and the down-facing ones across into
// rows, and every corner below the ramp is lifted onto the roof profile
// between the side walls, leaving a keel with rounded bottom corners where
// the line asks for one.
//
// Cage frame, metres, 32-bit floats; boxes are given for the right side and
// act on both sides through |x|. Runs on the body job's worker thread and
// edits only that job's cage.

#include <span>
#include <vector>

#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"
#include "kelvview/procgen/body/smooth.hpp"

namespace kelvview::procgen::diffuser {

// The longest hole `seal` closes, in edges.
inline constexpr size_t SEAL_EDGES = 8;
// How far (m) a hole's corners may lie off its plane.
inline constexpr float SEAL_FLAT = 2e-3f;
// A face whose refreshed normal has y at most -DOWN faces down.
inline constexpr float DOWN = 0.3f;
// The keel's sides are cut along the car at least this often across (m).
inline constexpr float KEEL_STEP = 0.008f;

// Closes every ring of at most SEAL_EDGES open edges inside the record's box
// whose corners lie within SEAL_FLAT of one plane with one new face in the
// look of the neighbour that agrees best with it; patches go at the end.
void seal(std::vector<CagePoly>& cage, const bodyfile::Diffuser& record);

// A profile's height at z (profile of (z, y) pairs with z falling).
float profile_height(std::span<const Vec2> profile, float z);

// The height the keel's surface reaches at |x| for roof height g and keel
// bottom height a.
float keel_surface(const bodyfile::Diffuser& record, float ax, float g, float a);

// The faces, in order, with each face that reaches into the record's box
// (its outer limit on |x| replaced by X; with `down` only down-facing ones)
// split into convex pieces and cut by the plane coordinate[axis] = at;
// crossing points are appended to `cut_points`.
std::vector<CagePoly> slice_in_box(std::vector<CagePoly> faces, const bodyfile::Diffuser& record,
                                   float X, int axis, float at, bool down,
                                   std::vector<Vec3>& cut_points);

// Applies the Diffuser lines in order. A plan whose cuts would pass the
// triangle ceiling leaves the record undone (counted in the report).
void build(std::vector<CagePoly>& cage, std::span<const bodyfile::Diffuser> records,
           smooth::Report* report = nullptr);

}  // namespace kelvview::procgen::diffuser
