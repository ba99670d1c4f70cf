/*
 * Tests a ray against each triangle of the given faces and keeps the smallest distance, then works
 * out the normal once, for the winning face only.
 */
#include "kelvview/procgen/lamps.hpp"

#include <cmath>

#include "kelvview/procgen/body.hpp"

namespace kelvview::procgen::lamps {

using body::add;
using body::cross;
using body::dot;
using body::scale;
using body::sub;

std::optional<RayHit> raycast_faces(std::span<const CagePoly* const> faces, const Vec3& p,
                                    const Vec3& d) {
  const Vec3 o = add(p, scale(d, 0.3f));
  const Vec3 dir = {-d[0], -d[1], -d[2]};
  std::optional<RayHit> best;
  float best_t = 0;
  for (size_t f = 0; f < faces.size(); ++f) {
    const std::vector<Vec3>& pts = faces[f]->points;
    if (pts.size() < 3) continue;
    const Vec3& c = pts[0];
    for (size_t k = 1; k + 1 < pts.size(); ++k) {
      const Vec3 e1 = sub(pts[k], c), e2 = sub(pts[k + 1], c);
      const Vec3 pv = cross(dir, e2);
      const float det = dot(e1, pv);
      // Written as a negated test so that a NaN determinant is dropped along with a ray parallel
      // to the triangle; neither reaches the divisions below.
      if (!(std::fabs(det) >= 1e-12f)) continue;
      const Vec3 s = sub(o, c);
      const Vec3 q = cross(s, e1);
      const float a = dot(s, pv) / det;
      const float b = dot(dir, q) / det;
      if (!(a >= 0 && b >= 0 && a + b <= 1)) continue;
      const float t = dot(e2, q) / det;
      if (!(t > 0)) continue;
      if (best && !(t < best_t)) continue;
      best_t = t;
      // Stepping back by t along d is the same as going t along dir; t = 0.3 lands on p whatever
      // the length of d.
      best = RayHit{sub(o, scale(d, t)), {}, f};
    }
  }
  if (!best) return best;
  const Vec3& n = faces[best->face]->normal;
  const float inv = 1.0f / std::sqrt(dot(n, n));
  best->normal = std::isfinite(inv) && inv > 0 ? scale(n, inv) : d;
  return best;
}

}  // namespace kelvview::procgen::lamps
