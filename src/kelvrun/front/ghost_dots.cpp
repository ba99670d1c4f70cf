#include "kelvrun/front/ghost_dots.hpp"

#include <algorithm>

namespace kelvrun::front {

std::vector<std::array<float, 3>> ghost_dots(const kelvview::drive::Session& s) {
  std::vector<std::array<float, 3>> out;
  const auto& race = s.race;
  const auto human = std::ranges::find_if(race.cars, [](const auto& c) { return c.human; });
  if (human != race.cars.end() && !human->progress.finished && s.ghost) {
    const double t = double(race.clock_ms) - 1000.0 * double(race.interp_alpha()) -
                     double(human->progress.lap_start);
    if (const auto pose = s.ghost->pose_at(std::max(t, s.ghost->start_time())))
      out.push_back({pose->position.x, pose->position.y, pose->position.z});
  }
  return out;
}

}  // namespace kelvrun::front
