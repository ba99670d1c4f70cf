#pragma once
// Small tools over triangle sets shared by the water and grass builds: the
// boundary edges of a set with corners matched to the centimetre, a grid of
// edges that answers the distance to the nearest one within a bounded reach,
// the splitting of triangles with long edges, and the line-list form of a
// triangle list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/fill/file.hpp"

namespace kelvview::procgen::fill {

using Tri = std::array<P3, 3>;
using Edge = std::array<P3, 2>;

// Longest edge a split leaves, m (the ocean's vertex spacing).
inline constexpr float OCEAN_EDGE = 4.0f;
// Splitting stops below this depth (a triangle gives at most 4^14 pieces).
inline constexpr uint32_t SPLIT_DEPTH = 13;
// Edges spanning more than this many grid cells on an axis are kept in one
// shared list that every query also searches.
inline constexpr int64_t EDGE_WIDE_CELLS = 64;

// A point with each coordinate as whole centimetres (round half away from
// zero, saturated to i64, nan 0).
struct CornerKey {
  int64_t x = 0, y = 0, z = 0;
  bool operator==(const CornerKey&) const = default;
  auto operator<=>(const CornerKey&) const = default;
};
CornerKey corner_key(const P3& p);
struct CornerKeyHash {
  size_t operator()(const CornerKey& k) const;
};

// Edges used by exactly one triangle, each as first met (in that triangle's
// direction), in the order of first insertion.
std::vector<Edge> boundary_edges(std::span<const Tri> tris);

// Edges filed by the xz cells their boxes cover.
class EdgeGrid {
 public:
  EdgeGrid(std::vector<Edge> edges, float cell);
  // min(cell, the 3D distance from p to the nearest edge).
  float distance(const P3& p) const;
  float cell() const { return cell_; }

 private:
  std::vector<Edge> edges_;
  float cell_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
  std::vector<uint32_t> wide_;
  // The same cells as one table over their bounding box when it holds at
  // most DENSE_CELLS cells (then cells_ is emptied): cell (ix, iz) lists
  // dense_ids_[dense_first_[k] .. dense_first_[k + 1]) with k = (iz - z0) nx +
  // (ix - x0). A query outside the box meets no cell without a lookup.
  static constexpr uint64_t DENSE_CELLS = uint64_t{1} << 22;
  int32_t dense_x0_ = 0, dense_z0_ = 0;
  uint32_t dense_nx_ = 0, dense_nz_ = 0;
  std::vector<uint32_t> dense_first_, dense_ids_;
};

// Appends the pieces of a triangle, split at the midpoints of edges longer
// than OCEAN_EDGE until none is or the depth passes SPLIT_DEPTH. Once `out`
// holds `limit` entries the rest is appended unsplit; returns false then.
bool split_surface_triangle(const Tri& t, uint32_t depth, std::vector<Tri>& out,
                            size_t limit = std::numeric_limits<size_t>::max());
// The same over whole vertices (three entries of `out` a triangle; the limit
// counts triangles).
bool split_bed_triangle(const std::array<mesh::Vertex, 3>& t, uint32_t depth,
                        std::vector<mesh::Vertex>& out,
                        size_t limit = std::numeric_limits<size_t>::max());

// Six vertices (a-b, b-c, c-a) for each whole triangle, in the given colour,
// untextured, env 0.
std::vector<mesh::Vertex> wire_lines(std::span<const mesh::Vertex> vertices,
                                     const std::array<float, 4>& colour);

}  // namespace kelvview::procgen::fill
