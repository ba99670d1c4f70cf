/*
 * Works out how a wheel's picture lies on its face plane, and reads a rim's look out of a picture
 * through a colour callback. fit_alloy_map fits one candidate map per polygon, lets the polygons
 * vote on it and refits on the corners of the winning group. read_rim_look samples rings round the
 * axle and takes the spoke count and angle from their brightness pattern; it needs both before it
 * can sample the gaps between the spokes. The two halves share no state, and the angles run from
 * +q towards +p throughout.
 */
#include "kelvview/procgen/wheels/alloy.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvview::procgen {

namespace {

constexpr double TAU = 2 * std::numbers::pi;

float luminance(const Vec3& c) {
  return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
}

bool agrees(const Corner& c, const UvMap& m) {
  // A NaN in the corner or the map makes the comparison false, so such a corner disagrees.
  return std::fabs(m[0] * c.p + m[1] * c.q + m[2] - c.u) <= FIT_AGREE &&
         std::fabs(m[3] * c.p + m[4] * c.q + m[5] - c.v) <= FIT_AGREE;
}

}  // namespace

FitResult fit_uv_map(std::span<const Corner> corners) {
  // Sums for the normal equations, kept in double because the determinant below subtracts products
  // of nearly equal size.
  double sp = 0, sq = 0, spp = 0, spq = 0, sqq = 0, su = 0, sv = 0;
  double spu = 0, squ = 0, spv = 0, sqv = 0, n = 0;
  for (const Corner& c : corners) {
    const double p = c.p, q = c.q, u = c.u, v = c.v;
    sp += p, sq += q, spp += p * p, spq += p * q, sqq += q * q, su += u, sv += v;
    spu += p * u, squ += q * u, spv += p * v, sqv += q * v, n += 1;
  }
  // Cramer's rule on [spp spq sp; spq sqq sq; sp sq n].
  const auto det3 = [](double a, double b, double c, double d, double e, double f, double g,
                       double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  };
  const double det = det3(spp, spq, sp, spq, sqq, sq, sp, sq, n);
  // For three corners det is the square of twice the triangle's area: legs of 0.01 give (1e-4)^2 =
  // 1e-8 and pass, legs of 0.005 give 6.25e-10 and fail. The negated comparison also rejects a NaN
  // determinant.
  if (!(std::fabs(det) >= 1e-9)) return {};
  const auto solve = [&](double r0, double r1, double r2) {
    return std::array<double, 3>{det3(r0, spq, sp, r1, sqq, sq, r2, sq, n) / det,
                                 det3(spp, r0, sp, spq, r1, sq, sp, r2, n) / det,
                                 det3(spp, spq, r0, spq, sqq, r1, sp, sq, r2) / det};
  };
  // u and v share the matrix and differ only in the right-hand side. The order p factor, q factor,
  // constant is the one agrees() reads.
  const auto mu = solve(spu, squ, su), mv = solve(spv, sqv, sv);
  FitResult out{
      true, {float(mu[0]), float(mu[1]), float(mu[2]), float(mv[0]), float(mv[1]), float(mv[2])}};
  return out;
}

std::vector<uint8_t> merge_wheel_flags(std::span<const std::vector<Corner>> pieces,
                                       const UvMap& map) {
  std::vector<uint8_t> out;
  out.reserve(pieces.size());
  for (const auto& piece : pieces)
    out.push_back(
        std::all_of(piece.begin(), piece.end(), [&](const Corner& c) { return agrees(c, map); }));
  return out;
}

std::vector<Corner> merge_wheel_meshes_b(std::span<const std::vector<Corner>> pieces,
                                         std::span<const uint8_t> flags,
                                         std::span<const Corner> extra) {
  std::vector<Corner> out;
  // Stops at the shorter of the two lists, so a piece without a flag is left out.
  for (size_t i = 0; i < pieces.size() && i < flags.size(); ++i)
    if (flags[i]) out.insert(out.end(), pieces[i].begin(), pieces[i].end());
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

FitResult fit_alloy_map(std::span<const std::vector<Corner>> polygons) {
  // The corners of the whole wheel are gathered first, as the fallback when the vote settles
  // nothing.
  std::vector<Corner> all;
  for (const auto& p : polygons) all.insert(all.end(), p.begin(), p.end());
  std::optional<std::vector<uint8_t>> best;
  size_t best_votes = 0;
  for (const auto& polygon : polygons) {
    const FitResult f = fit_uv_map(polygon);
    if (!f.ok) continue;
    auto flags = merge_wheel_flags(polygons, f.map);
    const size_t votes = size_t(std::count(flags.begin(), flags.end(), uint8_t{1}));
    // The strict comparison keeps the earliest candidate on a tie. Since each candidate is tested
    // against the full polygon list, the cost grows with the square of the polygon count.
    if (!best || votes > best_votes) {
      best = std::move(flags);
      best_votes = votes;
    }
  }
  // With full agreement the group would be the whole set, so the fit on all corners gives the same
  // map without a merge.
  if (!best || best_votes == polygons.size() || best_votes == 0) return fit_uv_map(all);
  const FitResult group = fit_uv_map(merge_wheel_meshes_b(polygons, *best, {}));
  return group.ok ? group : fit_uv_map(all);
}

std::vector<Vec3> wheel_parts_collect(const WheelColourFn& colour, float radius, uint32_t r0,
                                      uint32_t r1, float span,
                                      const std::optional<FinalRun>& last) {
  std::vector<Vec3> out;
  const auto sample = [&](uint32_t ring, uint32_t k, float sp) {
    const float rho = float(ring) / 20 * RIM_TEXTURE * radius;
    // k stops at 63, so a full-turn span does not sample its starting angle twice.
    const float a = float(k) / 64 * sp;
    out.push_back(colour(std::sin(a) * rho, std::cos(a) * rho));
  };
  for (uint32_t r = r0; r <= r1; ++r)
    for (uint32_t k = 0; k < 64; ++k) sample(r, k, span);
  if (last)
    for (uint32_t k = last->k0; k < last->k1; ++k) sample(last->ring, k, last->span);
  return out;
}

std::vector<Vec3> wheel_ring_points(const WheelColourFn& colour, float radius, float fraction,
                                    uint32_t start, uint32_t end, uint32_t count, float span,
                                    float offset) {
  std::vector<Vec3> out;
  const float rho = fraction * RIM_TEXTURE * radius;
  for (uint32_t m = start; m < end; ++m) {
    // The half step puts the sample in the middle of its sector: with count 5, a full turn and
    // offset 0, sector 0 is read at 36 degrees, midway between spokes at 0 and 72.
    const float a = (float(m) + 0.5f) * span / float(count) + offset;
    out.push_back(colour(std::sin(a) * rho, std::cos(a) * rho));
  }
  return out;
}

std::vector<std::array<float, 256>> wheel_profile(const WheelColourFn& colour, float radius,
                                                  std::span<const float> fractions, float span) {
  std::vector<std::array<float, 256>> out;
  for (float f : fractions) {
    const float rho = f * RIM_TEXTURE * radius;
    std::array<float, 256> ring;
    for (uint32_t i = 0; i < 256; ++i) {
      const float a = float(i) / 256 * span;
      ring[i] = luminance(colour(std::sin(a) * rho, std::cos(a) * rho));
    }
    out.push_back(ring);
  }
  return out;
}

RimLook read_rim_look(float radius, const WheelColourFn& colour, bool given, uint64_t count) {
  RimLook look;
  constexpr std::array<float, 3> RINGS = {0.5f, 0.6f, 0.7f};
  const auto rings = wheel_profile(colour, radius, RINGS, float(TAU));
  // Deviations from each ring's mean.
  std::vector<double> dev;
  for (const auto& ring : rings) {
    double m = 0;
    for (float l : ring) m += l;
    m /= 256;
    for (float l : ring) dev.push_back(double(l) - m);
  }
  // The n-th Fourier term of the brightness round the wheel. dev holds the rings end to end, so i
  // % 256 is the place within a ring and spokes at the same angle on the three rings add up. The
  // term repeats every 256 in n, so the remainder changes nothing and keeps the angle small for a
  // huge count.
  const auto strength = [&](uint64_t n) {
    double fx = 0, fy = 0;
    for (size_t i = 0; i < dev.size(); ++i) {
      const double a = TAU * double(n % 256) * double(i % 256) / 256;
      fx += dev[i] * std::cos(a);
      fy -= dev[i] * std::sin(a);
    }
    return std::array<double, 2>{fx, fy};
  };
  double best = -1;
  for (uint64_t n = 3; n <= 12; ++n) {
    const auto f = strength(n);
    const double s = std::hypot(f[0], f[1]);
    // Ties go to the larger count, so rings without any contrast, where each strength is 0, end on
    // 12.
    if (s >= best) {
      best = s;
      look.spokes = n;
    }
  }
  const uint64_t used = given ? count : look.spokes;
  const auto f = strength(used);
  // The angle where the n-fold wave is brightest, within half a spoke step of zero. Five bright
  // spokes peaking at 10 degrees give a term at -50 degrees, and 50 / 5 = 10.
  look.phase = used == 0 ? 0.0f : float(-std::atan2(f[1], f[0]) / double(used));
  // Shade: the darkest quarter of 1280 samples over the face.
  auto samples = wheel_parts_collect(colour, radius, 1, 20, float(TAU), std::nullopt);
  // A stable sort keeps samples of equal luminance in sampling order, so the quarter picked does
  // not depend on the library's sort.
  std::stable_sort(samples.begin(), samples.end(),
                   [](const Vec3& a, const Vec3& b) { return luminance(a) < luminance(b); });
  const size_t quarter = samples.size() / 4;
  Vec3 shade{0, 0, 0};
  for (size_t i = 0; i < quarter; ++i)
    for (size_t k = 0; k < 3; ++k) shade[k] += samples[i][k];
  for (float& c : shade) c /= float(quarter);
  look.shade = shade;
  // Backing: between the spokes, ring by ring from the hub.
  const uint32_t n = uint32_t(std::min<uint64_t>(used, 1u << 16));
  for (uint32_t j = 0; j < BACKING_RINGS; ++j) {
    const auto pts =
        wheel_ring_points(colour, radius, float(j) / 15, 0, n, n, float(TAU), look.phase);
    // With a count of 0 there are no points, and the ring stays black instead of being divided by
    // zero.
    Vec3 mean{0, 0, 0};
    for (const Vec3& c : pts)
      for (size_t k = 0; k < 3; ++k) mean[k] += c[k];
    if (!pts.empty())
      for (float& c : mean) c /= float(pts.size());
    look.backing[j] = mean;
  }
  return look;
}

}  // namespace kelvview::procgen
