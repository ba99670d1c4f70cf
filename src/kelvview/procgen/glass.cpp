/*
 * Gives cage faces whose mean point falls in a vent's box the tag of that vent's pane, in place,
 * then returns one flag byte per vent, in vent order.
 */
#include "kelvview/procgen/glass.hpp"

#include <cmath>

namespace kelvview::procgen::body {

bool frame_pane(std::vector<CagePoly>&, const bodyfile::Pane&,
                const std::vector<bodyfile::FlatGlass>&) {
  return false;
}

std::vector<uint8_t> vent_tags(std::vector<CagePoly>& cage,
                               const std::vector<bodyfile::Vent>& vents) {
  for (const bodyfile::Vent& v : vents) {
    for (CagePoly& f : cage) {
      // A face retagged by one vent is matched by its new tag for later vents. An empty face would
      // divide by zero below.
      if (f.tag != v.from || f.points.empty()) continue;
      Vec3 m{0, 0, 0};
      for (const Vec3& p : f.points)
        for (int a = 0; a < 3; ++a) m[a] += p[a];
      for (int a = 0; a < 3; ++a) m[a] /= float(f.points.size());
      // Testing |x| makes a box with x from 0.5 to 0.8 take faces centred at 0.6 and at -0.6.
      const float ax = std::fabs(m[0]);
      if (v.lo[0] <= ax && ax <= v.hi[0] && v.lo[1] <= m[1] && m[1] <= v.hi[1] && v.lo[2] <= m[2] &&
          m[2] <= v.hi[2])
        f.tag = v.pane.tag;
    }
  }
  return frame_vents(cage, vents);
}

std::vector<uint8_t> frame_vents(std::vector<CagePoly>& cage,
                                 const std::vector<bodyfile::Vent>& vents) {
  std::vector<uint8_t> flags;
  flags.reserve(vents.size());
  for (const bodyfile::Vent& v : vents) flags.push_back(frame_pane(cage, v.pane, {}) ? 1 : 0);
  return flags;
}

}  // namespace kelvview::procgen::body
