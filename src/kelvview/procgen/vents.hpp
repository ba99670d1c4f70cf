#pragma once
// Vent builder helpers: the surface probe of a vent's faces and finding the
// stretch of a path over which a test holds.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "kelv-data/num.hpp"
#include "kelvview/procgen/cage.hpp"

namespace kelvview::procgen::vents {

// Where the ray through base + u U + v V along `dir` meets a vent's faces
// (lamps::raycast_faces: starting 0.3 lengths of dir out, running back along
// it without limit) and the unit normal of the face met. Refers to the faces,
// which must outlive it and not change (the four vectors are copied, so
// temporaries are safe); allocates nothing and gives the same answer for the
// same (u, v).
class SurfaceProbe {
 public:
  SurfaceProbe(std::span<const CagePoly* const> faces, const Vec3& base, const Vec3& u,
               const Vec3& v, const Vec3& dir)
      : faces_(faces), base_(base), u_(u), v_(v), dir_(dir) {}

  std::optional<std::pair<Vec3, Vec3>> operator()(float u, float v) const;

 private:
  std::span<const CagePoly* const> faces_;
  Vec3 base_, u_, v_, dir_;
};

inline SurfaceProbe surface_probe(std::span<const CagePoly* const> faces, const Vec3& base,
                                  const Vec3& u, const Vec3& v, const Vec3& dir) {
  return {faces, base, u, v, dir};
}

// Most sampling steps of one path: 2^20 steps of 5 mm cover 5 km, far beyond
// any car part; a longer range is sampled more coarsely instead of for ever.
inline constexpr uint32_t MAX_PATH_STEPS = 1u << 20;

// The stretch of t0..t1 over which test(t, x) holds (any result that
// converts to true is a hit), shrunk by 1 mm at each end; none when no
// sample hits. Samples every 5 mm (at least one step), scans forwards to the
// first hit and backwards to the last, and bisects each inner end to 0.1 mm.
// Gaps between the first and the last hit are not looked at; a stretch under
// 2 mm gives a start above its end, returned as it is.
template <class Test>
std::optional<std::array<float, 2>> sample_path(Test&& test, float t0, float t1, float x) {
  const float q = std::ceil((t1 - t0) / 0.005f);
  uint32_t n = q >= 1 ? kelv_data::num::sat_cast<uint32_t>(q) : 1u;
  if (n > MAX_PATH_STEPS) n = MAX_PATH_STEPS;
  const float span = t1 - t0;
  const auto at = [&](uint32_t i) { return t0 + span * float(i) / float(n); };
  uint32_t i = 0;
  while (i <= n && !test(at(i), x)) ++i;
  if (i > n) return std::nullopt;
  uint32_t j = n;
  while (!test(at(j), x) && j > i) --j;
  const auto bisect = [&](float hi, float lo) {
    while (std::fabs(hi - lo) > 1e-4f) {
      const float m = (hi + lo) * 0.5f;
      if (test(m, x))
        hi = m;
      else
        lo = m;
    }
    return hi;
  };
  const float a = i > 0 ? bisect(at(i), at(i - 1)) : at(0);
  const float b = j < n ? bisect(at(j), at(j + 1)) : at(n);
  return std::array<float, 2>{a + 0.001f, b - 0.001f};
}

}  // namespace kelvview::procgen::vents
