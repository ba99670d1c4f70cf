/*
 * Turns (u, v) into a point on the probe's plane and passes it to lamps::raycast_faces, handing a
 * miss on as nullopt.
 */
#include "kelvview/procgen/vents.hpp"

#include "kelvview/procgen/lamps.hpp"

namespace kelvview::procgen::vents {

std::optional<std::pair<Vec3, Vec3>> SurfaceProbe::operator()(float u, float v) const {
  Vec3 p;
  for (size_t k = 0; k < 3; ++k) p[k] = (base_[k] + u * u_[k]) + v * v_[k];
  const auto hit = lamps::raycast_faces(faces_, p, dir_);
  if (!hit) return std::nullopt;
  return std::pair{hit->point, hit->normal};
}

}  // namespace kelvview::procgen::vents
