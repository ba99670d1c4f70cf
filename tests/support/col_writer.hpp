#pragma once
// Builds COL collision grids for tests, benchmarks and the sample game.
//
// ColFile is the file's sections as they are written (no checks, so tests can
// build broken files); ColBuilder turns convex polygons in world units into a
// ColFile with an octree index.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "kelv-data/col.hpp"

namespace kelv_test {

struct ColFile {
  uint16_t shift = 0;
  std::array<uint16_t, 3> size{};  // fine cells along x, y, z
  kelv_data::Vec3 offset{};
  float scale = 1;
  float extra = 0;
  std::vector<uint16_t> root;                  // (size >> shift) cells, z fastest
  std::vector<std::array<uint16_t, 8>> nodes;  // written from header_len
  std::vector<uint16_t> lists;                 // face-list area, padded to whole words
  std::vector<kelv_data::col::ColFace> faces;
  std::vector<kelv_data::Vec4> edge_planes;

  // A face list (count, then the indexes) at the next word boundary of the
  // area; returns its offset in words.
  uint16_t add_list(std::span<const uint16_t> face_indexes);
  // The root or child entry of a leaf at a word offset.
  static uint16_t leaf(uint16_t word) { return uint16_t(0x8000 | word); }
  // Index of the root entry of root cell (i, j, k).
  size_t root_index(int i, int j, int k) const;

  std::vector<uint8_t> bytes() const;
};

// Overwrites a little-endian u16 / f32 of a built file.
void poke_u16(std::vector<uint8_t>& file, size_t off, uint16_t v);
void poke_f32(std::vector<uint8_t>& file, size_t off, float v);

class ColBuilder {
 public:
  // The grid covers world points from `min` to min + size / scale on each axis.
  // Each size must be a multiple of 1 << shift.
  ColBuilder(kelv_data::Vec3 min, float scale, std::array<uint16_t, 3> size, uint16_t shift);

  // A convex polygon of 3 to 5 corners, counter-clockwise seen from its front.
  // It is listed in every fine cell its bounds touch (widened by the skin).
  // Returns its face index.
  uint16_t add_polygon(std::span<const kelv_data::Vec3> corners, uint16_t material);
  // A face as given, listed in the given fine cells.
  uint16_t add_face(const kelv_data::col::ColFace& face,
                    std::span<const kelv_data::col::Cell> cells);
  // An edge plane as given; returns its reference (index + 1).
  uint16_t add_edge_plane(kelv_data::Vec4 plane);

  ColFile build() const;

 private:
  uint16_t entry(ColFile& out, std::map<std::vector<uint16_t>, uint16_t>& lists,
                 kelv_data::col::Cell origin, int side) const;
  const std::vector<uint16_t>* cell_list(const kelv_data::col::Cell& c) const;

  kelv_data::Vec3 min_;
  float scale_;
  std::array<uint16_t, 3> size_;
  uint16_t shift_;
  std::vector<kelv_data::col::ColFace> faces_;
  std::vector<kelv_data::Vec4> edge_planes_;
  std::map<kelv_data::col::Cell, std::vector<uint16_t>> cells_;
};

// A flat ground at height 0 over x in [0, w], z in [0, d] (world units), two
// triangles of material 0, closed by four walls of material 1 and height h
// facing inward. The grid has 1 fine cell per `cell` world units, shift 1.
ColFile arena_col(float w, float d, float h, float cell);

// A row of `cells` fine cells of 1 world unit along x from the origin (one
// cell high and deep, shift 0), each listing the same `faces` faces that face
// down at y = 0.25, and the last cell also a wall at x = cells - 0.5 facing -x
// (material 1). A segment along x at y = 0.5 meets every face in every cell
// and crosses only the wall.
ColFile crowded_row_col(uint16_t cells, uint16_t faces);

}  // namespace kelv_test
