#pragma once
// The track world's points by 4 m x 4 m cells of the ground plane, for the
// load steps that ask how high the ground is near a place (the AI line, the
// lamp lights). Points are kept in the world file's own coordinates (z as
// stored, not negated), so queries give x and z in those coordinates.
// Built once per scene load and read on the loading thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelvview::scene {

class GroundGrid {
 public:
  GroundGrid() = default;
  // Every point of every list, each in the cell of its x and z.
  explicit GroundGrid(std::span<const std::span<const kelv_data::Vec3>> lists);

  // The y of the point nearest to (x, z) in the ground plane among the 5 x 5
  // cells around the cell of (x, z); 0 when none lies there. Ties keep the
  // point met first (cells by x offset, then z offset, from -2).
  float height_near(float x, float z) const;

  // The smallest y among the points of the 3 x 3 cells around (x, z) whose
  // ground-plane distance to it is at most `radius`, or none.
  std::optional<float> lowest_within(float x, float z, float radius) const;

  // The points of one cell (empty when it holds none). Cell numbers are
  // taken in 64 bits: the neighbours of a cell at the end of the i32 range
  // lie past it and hold nothing.
  std::span<const kelv_data::Vec3> cell(int64_t cx, int64_t cz) const;

  // The cell of a coordinate: floor(v / 4), saturating, NaN as 0.
  static int32_t cell_of(float v);

 private:
  static uint64_t key(int32_t cx, int32_t cz) {
    return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cz);
  }
  std::unordered_map<uint64_t, std::vector<kelv_data::Vec3>> cells_;
};

}  // namespace kelvview::scene
