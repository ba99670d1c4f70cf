#pragma once
// COL collision grids: convex planar faces (each its own plane plus up to five
// bounding edge planes) under a sparse index of a coarse root grid and octree
// nodes, and the segment cast that the physics runs against them.
//
// Layout (little-endian, offsets from the start of the file):
//   0   u16      header_len: 40 + 2 x root cells (the end of the root grid)
//   2   u16      shift: octree levels below a root cell, 0..15
//   4   3 x u16  size x, y, z of the fine grid, in fine cells
//   10  u16      face count
//   12  u16      node count
//   14  u16      face-list area length, in 4-byte words
//   16  4 bytes  (unused)
//   20  3 x f32  offset, added to a world point before scaling
//   32  f32      scale, fine cells per world unit
//   36  f32      extra (kept, unused here)
//   40  u16 x (size x >> shift)(size y >> shift)(size z >> shift)  root grid,
//       entry (i, j, k) at (i (sy >> shift) + j)(sz >> shift) + k
// then, without gaps:
//   nodes      16 bytes each: eight u16 children, octant (bx, by, bz) at 4bx + 2by + bz
//   face lists 4 x words bytes; a list starts on a 4-byte boundary:
//              u16 count, then count u16 face indexes
//   faces      28 bytes each: u16 material, 4 x u16 edge refs 1-4, u16 edge
//              ref 5, 4 x f32 plane (normal x, y, z, d)
//   edge planes the rest of the file, 16 bytes each (normal x, y, z, d)
//
// Entries (root and node children) read as i16: > 0 a node index, 0 empty,
// < 0 a leaf whose low 15 bits are its face list's offset in words.
// Edge reference: 0 ends the list; else bits 0-14 minus one index the edge
// planes and bit 15 means the plane is used reversed.
// Planes: signed distance n.p + d, positive in front. A face is crossed from
// front to back; a point lies within the face when it is no more than 0.001
// behind every edge plane.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::col {

// Thickness of the skin in front of every plane, in world units: a segment
// that starts up to this far behind a plane still crosses it, and one that ends
// up to this far in front of it counts as crossing.
inline constexpr float SKIN = 0.08f;
// How far (world units) a point may lie outside a face's edge planes and still
// be within the face.
inline constexpr float EDGE_TOLERANCE = 0.001f;

// A fine cell of the grid: x, y, z.
using Cell = std::array<int32_t, 3>;

struct ColFace {
  Vec4 plane{};                     // normal x, y, z, d
  std::array<uint16_t, 4> edges{};  // edge references 1 to 4
  uint16_t material = 0;            // index into the world's material table
  uint16_t edge5 = 0;               // edge reference 5

  bool operator==(const ColFace&) const = default;
};

struct ColHit {
  float t = 0;   // fraction of the segment at the crossing
  Vec3 point{};  // world units; moved out along the normal by the skin when the start was in it
  Vec4 plane{};  // the face's plane as stored
  uint16_t material = 0;
  uint16_t face = 0;  // index into faces

  bool operator==(const ColHit&) const = default;
};

// A face's edge references in order (1 to 5), ending before the first 0.
struct EdgeRefs {
  std::array<uint16_t, 5> refs{};
  uint8_t count = 0;

  const uint16_t* begin() const { return refs.data(); }
  const uint16_t* end() const { return refs.data() + count; }
  size_t size() const { return count; }
};

// The edge references of a face. (A namespace function: `Col::edge_planes` is
// the edge-plane table itself.)
EdgeRefs edge_planes(const ColFace& face);

// Where the segment a -> b crosses the plane (n, d) from front to back, as a
// fraction of the segment, with the skin rules: a start up to SKIN behind the
// plane counts as in front of it, an end up to SKIN in front counts as behind.
std::optional<float> plane_crossing(const Vec3& n, float d, const Vec3& a, const Vec3& b);

struct Col {
  std::vector<uint16_t> root;                  // root grid entries
  std::vector<std::array<uint16_t, 8>> nodes;  // octree nodes
  std::vector<uint8_t> lists;                  // the face-list area, raw
  std::vector<ColFace> faces;
  std::vector<Vec4> edge_planes;  // normal x, y, z, d
  uint64_t header_len = 0;
  Vec3 offset{};
  float scale = 0;
  float extra = 0;
  uint16_t shift = 0;
  std::array<uint16_t, 3> size{};  // fine cells along x, y, z

  // The whole file. Fails with "COL shift out of range", "COL root grid ({}
  // cells) does not fill header ({})", "COL edge-plane section has a partial
  // record" or the byte reader's message.
  static Result<Col> parse(Bytes data);

  // The nearest face that the segment a -> b (world units) crosses, searching
  // the fine cells along it in order and stopping at the first cell that
  // yields a hit. Never fails; allocates nothing.
  std::optional<ColHit> cast(const Vec3& a, const Vec3& b) const;

  // The word offset of the face list of a fine cell's leaf, or none (outside
  // the grid, empty, or a broken index).
  std::optional<uint16_t> leaf_at(Cell c) const;

  // The fine cells inside the grid that the segment gs -> ge (grid units)
  // passes, in order along it.
  std::vector<Cell> walk_cells(Vec3 gs, Vec3 ge) const;
};

}  // namespace kelv_data::col
