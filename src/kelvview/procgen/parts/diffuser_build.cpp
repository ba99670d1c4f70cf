// The rear diffuser: seal, cut lengthwise and across, stitch, lift.

#include <cmath>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/cuts.hpp"
#include "kelvview/procgen/body/diffuser.hpp"
#include "kelvview/procgen/parts/diffuser_rear.hpp"

namespace kelvview::procgen::diffuser {

namespace {

// Corners that a cut placed exactly on a box limit can land a rounding error outside it. This
// margin, in metres, still counts them as inside.
constexpr float BOX_ON = 1e-5f;

// Testing |x| lets one right-hand box cover both sides of the car. A NaN coordinate fails the
// comparisons, so such a corner is left alone.
bool in_box(const Vec3& p, const Vec3& lo, const Vec3& hi) {
  const float ax = std::fabs(p[0]);
  return lo[0] - BOX_ON <= ax && ax <= hi[0] + BOX_ON && lo[1] - BOX_ON <= p[1] &&
         p[1] <= hi[1] + BOX_ON && lo[2] - BOX_ON <= p[2] && p[2] <= hi[2] + BOX_ON;
}

// Sorted, with positions within `gap` of the last kept one dropped.
std::vector<float> sorted_apart(std::vector<float> v, float gap) {
  body::sort_total(v, [](float f) { return f; });
  std::vector<float> out;
  // Each value is measured against the last one kept, not the last one seen. With a gap of 0.001,
  // the values 0, 0.0006 and 0.0012 keep 0 and 0.0012.
  for (const float f : v)
    if (out.empty() || !(f - out.back() < gap)) out.push_back(f);
  return out;
}

// The lengthwise cut positions of a record.
std::vector<float> x_positions(const bodyfile::Diffuser& r) {
  // The side wall's weight in lift bends at width and at width + wall, and the keel ends at
  // keel_top, so corners are needed exactly there.
  std::vector<float> xs = {r.keel_top, r.width, r.width + r.wall};
  // The flat keel bottom ends at r0, where the rounding starts. A bottom of 0.10 with a round of
  // 0.03 gives 0.07, and the min stops the rounding from passing the centre line.
  const float r0 = r.keel_bottom - std::min(r.keel_round, r.keel_bottom);
  if (r.keel_round > 0 && r.keel_top > r0) {
    // A span of 0.079 m gives ceil(9.875) = 10 strips of 0.0079 m. The loop writes their inner
    // edges from r0 on; the last edge, keel_top, is already in the list.
    const double n = std::max(1.0, std::ceil(double((r.keel_top - r0) / KEEL_STEP)));
    // The negated test also catches NaN, and it has to precede the cast, since converting an
    // out-of-range double to an integer is undefined.
    if (!(n <= smooth::MAX_PLAN)) return {};
    const uint64_t count = uint64_t(n);
    for (uint64_t i = 0; i < count; ++i)
      xs.push_back(float(i) * (r.keel_top - r0) / float(count) + r0);
  } else {
    xs.push_back(r.keel_bottom);
  }
  std::vector<float> kept;
  // build cuts at both x and -x, so a position on the centre line would cut the same place twice.
  for (const float x : xs)
    if (x > 1e-4f && x < r.hi[0]) kept.push_back(x);
  return sorted_apart(std::move(kept), 1e-4f);
}

// The cross cut positions of a record.
std::vector<float> z_positions(const bodyfile::Diffuser& r) {
  float zmin = INFINITY;
  for (const Vec2& p : r.roof) zmin = body::min_num(zmin, p[0]);
  for (const Vec2& p : r.keel) zmin = body::min_num(zmin, p[0]);
  zmin = std::max(r.lo[2], zmin);
  std::vector<float> zs;
  if (r.step > 0) {
    if (!(double(r.hi[2] - zmin) / double(r.step) <= smooth::MAX_PLAN)) return {};
    // hi[2] itself is not listed because build cuts there separately. With hi[2] = 2.0, a step of
    // 0.05 and zmin = 1.8, the rows are 1.95, 1.90 and 1.85.
    float z = r.hi[2];
    for (;;) {
      const float next = z - r.step;
      // A step below the ulp of z would never leave the loop.
      if (!(next < z) || !(next > zmin + 0.001f)) break;
      z = next;
      zs.push_back(z);
    }
  }
  // The profiles are straight between their points, so a cut at each point lets the lifted faces
  // follow the bends instead of bridging them.
  for (const auto* list : {&r.roof, &r.keel})
    for (const Vec2& p : *list)
      if (r.hi[2] - 0.001f > p[0] && p[0] >= zmin) zs.push_back(p[0]);
  return sorted_apart(std::move(zs), 0.001f);
}

// A corner's new height depends only on its own position and the record. Corners that coincide in
// different faces therefore move alike and the surface stays joined.
void lift(std::vector<CagePoly>& cage, const bodyfile::Diffuser& r) {
  for (CagePoly& face : cage) {
    bool moved = false;
    for (Vec3& p : face.points) {
      if (!in_box(p, r.lo, r.hi)) continue;
      const float ax = std::fabs(p[0]);
      const float g = profile_height(r.roof, p[2]);
      // Taking the lower of the two profiles keeps the keel's bottom from rising above the roof.
      const float a = r.keel.empty() ? g : std::min(g, profile_height(r.keel, p[2]));
      // The first test also guarantees keel_surface a keel_top above keel_bottom, a difference it
      // divides by.
      const float target =
          r.keel_bottom < r.keel_top && ax < r.keel_top ? keel_surface(r, ax, g, a) : g;
      // Full lift up to width, none from width + wall on. With width 0.5 and wall 0.1, a corner at
      // 0.55 gets half. A wall of zero becomes a hard step, which avoids the division.
      const float weight = r.wall > 0 ? std::clamp((r.width + r.wall - ax) / r.wall, 0.0f, 1.0f)
                                      : (ax <= r.width ? 1.0f : 0.0f);
      // Corners are only ever raised: one at 0.2 with target 0.3 and weight 0.5 goes to 0.25, and
      // one already above its target stays.
      const float y = p[1] + std::max(target - p[1], 0.0f) * weight;
      if (y != p[1]) {
        p[1] = y;
        moved = true;
      }
    }
    if (moved) cuts::refresh_normal(face);
  }
}

}  // namespace

// The box only selects faces; a selected face is cut along its whole extent, not just inside the
// box. Faces that are not selected pass through whole, and output order follows input order.
std::vector<CagePoly> slice_in_box(std::vector<CagePoly> faces, const bodyfile::Diffuser& r,
                                   float X, int axis, float at, bool down,
                                   std::vector<Vec3>& cut_points) {
  std::vector<CagePoly> out;
  out.reserve(faces.size());
  const Vec3 hi = {X, r.hi[1], r.hi[2]};
  for (CagePoly& face : faces) {
    bool cut = cuts::reaches_box(face, r.lo, hi);
    if (cut && down) {
      const float y = cuts::refreshed_normal(face.points, face.normal)[1];
      // A NaN normal counts as facing down, so a face without a usable direction is still cut.
      cut = std::isnan(y) || y <= -DOWN;
    }
    if (!cut) {
      out.push_back(std::move(face));
      continue;
    }
    for (CagePoly& piece : split_concave(std::move(face))) {
      if (auto sides = slice_face(piece, axis, at, cut_points)) {
        out.push_back(std::move(sides->first));
        out.push_back(std::move(sides->second));
      } else {
        out.push_back(std::move(piece));
      }
    }
  }
  return out;
}

void build(std::vector<CagePoly>& cage, std::span<const bodyfile::Diffuser> records,
           smooth::Report* report) {
  for (const bodyfile::Diffuser& r : records) {
    if (r.roof.empty()) continue;
    const std::vector<float> xs = x_positions(r), zs = z_positions(r);
    // Plan: every face in the box cut by every plane, at worst.
    double in_box_faces = 0;
    for (const CagePoly& f : cage) in_box_faces += cuts::reaches_box(f, r.lo, r.hi) ? 1 : 0;
    // Cuts at x and -x give at most 2n + 1 strips, and the row cuts plus the one at hi[2] give at
    // most m + 2 rows. For 1000 faces, 50 of them in the box, 10 x and 20 z positions: 1000 + 50 *
    // 21 * 22 = 24100.
    const double planned =
        double(cage.size()) + in_box_faces * double(2 * xs.size() + 1) * double(zs.size() + 2);
    if (!(planned <= smooth::MAX_PLAN)) {
      if (report) ++report->refused_plans;
      continue;
    }
    // Sealing comes after the plan check, so a refused record leaves the cage untouched, and
    // before the cuts, so patches are cut and lifted like other faces.
    seal(cage, r);
    std::vector<Vec3> cut_points;
    cage = slice_in_box(std::move(cage), r, r.hi[0], 2, r.hi[2], false, cut_points);
    for (const float x : xs) {
      cage = slice_in_box(std::move(cage), r, r.hi[0], 0, x, false, cut_points);
      cage = slice_in_box(std::move(cage), r, r.hi[0], 0, -x, false, cut_points);
    }
    // Beyond the side wall the lift weight is zero, so rows are not needed there.
    const float X = std::min(r.width + r.wall, r.hi[0]);
    for (const float z : zs) cage = slice_in_box(std::move(cage), r, X, 2, z, true, cut_points);
    sort_cuts(cut_points);
    dedup_cuts(cut_points);
    // Neighbours that were not cut, such as faces not facing down, are offered the crossing points
    // as well. This has to precede lift, which moves corners only: a raised corner with no partner
    // across the edge would open a gap.
    for (CagePoly& face : cage) face = insert_points(face, cut_points);
    lift(cage, r);
  }
}

}  // namespace kelvview::procgen::diffuser
