/*
 * Turns the session's ghost lap pose into a list of positions, which stays empty when there is no
 * pose.
 */
#include "kelvrun/front/ghost_dots.hpp"

#include "kelvrun/front/ghost_poses.hpp"

namespace kelvrun::front {

std::vector<std::array<float, 3>> ghost_dots(const kelvview::drive::Session& s) {
  std::vector<std::array<float, 3>> out;
  if (const auto pose = ghost_lap_pose(s))
    out.push_back({pose->position.x, pose->position.y, pose->position.z});
  return out;
}

}  // namespace kelvrun::front
