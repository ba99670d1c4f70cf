#pragma once
// The vents part of a generated car body: what stands on the floors of the
// recesses that the body pipeline set in for the recipe's Vent lines (slats,
// a honeycomb, upright blades or louvre plates), placed by casting feet onto
// the floor faces; plus the surface probe of a vent's faces and the finder of
// the stretch of a path over which a test holds. Stateless; safe on many
// threads. Output vertices are written with z negated.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include <vector>

#include "kelv-data/num.hpp"
#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/bodyfile.hpp"
#include "kelvview/procgen/body/cage.hpp"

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

using mesh::Vertex;

inline constexpr float SLAT_HEIGHT = 0.8f;    // of the depth
inline constexpr float HEX_HEIGHT = 0.6f;     // of the depth
inline constexpr float BLADE_HEIGHT = 0.95f;  // of the depth
inline constexpr float BLADE_WIDTH = 0.01f;   // honeycomb blades (m)
inline constexpr float STEP = 0.01f;          // bar samples along its length (m)
inline constexpr float MERGE_TOL = 2e-4f;     // straight runs of bar feet (m)
inline constexpr float LOUVRE_HIGH = 0.95f;   // a plate's lower edge, of the depth
inline constexpr float RIB_LEN = 0.5f;        // how far down a plate its ribs reach
inline constexpr float LOUVRE_STEP = 0.02f;   // plate samples, across and down (m)
inline constexpr float LOUVRE_EDGE = 0.001f;  // plates in from the floor's outline (m)
inline constexpr Vec4 BAR = {0.07f, 0.07f, 0.075f, 1.0f};
inline constexpr Vec4 LOUVRE = {0.16f, 0.16f, 0.17f, 1.0f};
// Most bars, samples of one bar, or louvre grid points one vent may ask for
// (counted from its recipe numbers and floor size before any loop); a vent
// over it builds nothing and is counted.
inline constexpr double MAX_COUNT = 65'536;

// A vent floor's frame: plane point centroid + u U + v V, feet cast along
// `cast`; bounds (umin, vmin, umax, vmax) of its corners.
struct VentFrame {
  Vec3 centroid{}, normal{}, u{}, v{}, cast{};
  std::array<float, 4> bounds{};
};

// Faces of one vent floor that share corners (to the millimetre), in cage
// order, with their frame.
struct Island {
  std::vector<const CagePoly*> faces;
  VentFrame frame;
};

// The islands of the faces tagged `tag`, in the cage order of their first faces.
std::vector<Island> islands(std::span<const CagePoly> cage, const Rgb& tag);

using Foot = std::pair<Vec3, Vec3>;  // floor point, unit floor normal

// The feet of a bar from a to b (frame coordinates) of width w: n + 1 samples
// for n = ceil(|b - a| / STEP) worked out in floats, each the pair of floor
// hits half the width to the left and to the right of the bar's line, or none
// when the left foot misses (the right one is then not asked) or the right one
// does. `query` takes the two plane coordinates and answers an optional Foot.
// None as a whole when the samples would pass MAX_COUNT; a bar shorter than
// 1e-4 (or NaN) has no samples.
template <class Query>
std::optional<std::vector<std::optional<std::pair<Foot, Foot>>>> bar_feet(const Vec2& a,
                                                                          const Vec2& b, float w,
                                                                          Query&& query) {
  std::vector<std::optional<std::pair<Foot, Foot>>> feet;
  const float du = b[0] - a[0], dv = b[1] - a[1];
  const float len = std::hypot(du, dv);
  if (!(len >= 1e-4f)) return feet;
  const float steps = std::ceil(len / STEP);
  if (!(double(steps) <= MAX_COUNT)) return std::nullopt;
  const auto n = uint32_t(steps);
  const float ou = w / 2 * -dv / len, ov = w / 2 * du / len;
  feet.resize(size_t(n) + 1);
  for (uint32_t i = 0; i <= n; ++i) {
    const float t = float(i) / float(n);
    const float pu = a[0] + t * du, pv = a[1] + t * dv;
    const std::optional<Foot> left = query(pu - ou, pv - ov);
    if (!left) continue;
    const std::optional<Foot> right = query(pu + ou, pv + ov);
    if (!right) continue;
    feet[i] = std::pair{*left, *right};
  }
  return feet;
}

// Appends a bar from a to b (frame coordinates) of width w and height h,
// leaning by g radians, on the island's floor. Answers false when its
// samples would pass MAX_COUNT (nothing built).
bool bar(std::vector<Vertex>& out, const Island& island, const Vec2& a, const Vec2& b, float w,
         float h, float g);

struct Built {
  std::vector<Vertex> vertices;  // triangles, z negated
  uint32_t left_out = 0;         // vents left out for passing MAX_COUNT
};

// The vents part: each Vent line whose flag is 1, island by island.
Built build(std::span<const CagePoly> cage, std::span<const bodyfile::Vent> vents,
            std::span<const uint8_t> flags);

}  // namespace kelvview::procgen::vents
