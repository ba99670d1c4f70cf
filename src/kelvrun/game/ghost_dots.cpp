/*
 * Collects ghost positions from ghost_lap_pose and sample_at; either source may be absent, and
 * with neither the result is empty.
 */
#include "kelvrun/game/ghost_dots.hpp"

#include "kelv-sim/demo.hpp"
#include "kelvrun/game/ghost_poses.hpp"

namespace kelvrun::front {

std::vector<std::array<float, 3>> ghost_dots(const kelvview::drive::Session& s,
                                             const playback::demo::DemoPlayback* demo) {
  std::vector<std::array<float, 3>> out;
  // Without a ghost pose, index 0 is a recorded car, so position alone doesn't identify the
  // source.
  if (const auto pose = ghost_lap_pose(s))
    out.push_back({pose->position.x, pose->position.y, pose->position.z});
  if (demo)
    for (const playback::demo::Sample& car :
         playback::demo::sample_at(*demo, kelv_sim::demo::clock_ms(s.race)))
      out.push_back({car.pose.position.x, car.pose.position.y, car.pose.position.z});
  return out;
}

}  // namespace kelvrun::front
