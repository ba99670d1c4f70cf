/*
 * Sorts points into a hash map of ground-plane cells, so that a height query looks at a small
 * block of cells instead of the whole world. The constructor fills the map; both queries find
 * their own cell with the same cell_of and read the neighbours through cell().
 */
#include "kelvview/scene/ground_grid.hpp"

#include <cmath>
#include <limits>

#include "kelv-data/num.hpp"

namespace kelvview::scene {

GroundGrid::GroundGrid(std::span<const std::span<const kelv_data::Vec3>> lists) {
  for (std::span<const kelv_data::Vec3> list : lists)
    for (const kelv_data::Vec3& p : list) cells_[key(cell_of(p[0]), cell_of(p[2]))].push_back(p);
}

int32_t GroundGrid::cell_of(float v) {
  // Floor, not truncation, keeps the cells around zero equally wide: -0.5 goes to cell -1 and 0.5
  // to cell 0.
  return kelv_data::num::sat_cast<int32_t>(std::floor(v * 0.25f));
}

std::span<const kelv_data::Vec3> GroundGrid::cell(int64_t cx, int64_t cz) const {
  // Neighbours of a saturated cell lie past the i32 range: no point is there.
  constexpr int64_t LO = std::numeric_limits<int32_t>::min(),
                    HI = std::numeric_limits<int32_t>::max();
  if (cx < LO || cx > HI || cz < LO || cz > HI) return {};
  const auto it = cells_.find(key(int32_t(cx), int32_t(cz)));
  if (it == cells_.end()) return {};
  return it->second;
}

float GroundGrid::height_near(float x, float z) const {
  const int32_t cx = cell_of(x), cz = cell_of(z);
  float best = std::numeric_limits<float>::max(), result = 0;
  // Two cells each way reach at least 8 m from (x, z), so a point nearer than that is found.
  for (int32_t i = -2; i <= 2; ++i)
    for (int32_t j = -2; j <= 2; ++j)
      for (const kelv_data::Vec3& p : cell(int64_t{cx} + i, int64_t{cz} + j)) {
        const float d = (p[2] - z) * (p[2] - z) + (p[0] - x) * (p[0] - x);
        if (d < best) {
          best = d;
          result = p[1];
        }
      }
  return result;
}

std::optional<float> GroundGrid::lowest_within(float x, float z, float radius) const {
  const int32_t cx = cell_of(x), cz = cell_of(z);
  std::optional<float> low;
  // One cell each way covers a radius of up to 4 m in full.
  for (int32_t i = -1; i <= 1; ++i)
    for (int32_t j = -1; j <= 1; ++j)
      for (const kelv_data::Vec3& p : cell(int64_t{cx} + i, int64_t{cz} + j)) {
        const float d = (p[0] - x) * (p[0] - x) + (p[2] - z) * (p[2] - z);
        if (d <= radius * radius && (!low || p[1] < *low)) low = p[1];
      }
  return low;
}

}  // namespace kelvview::scene
