// Hole sealing: rings of open edges walked backwards from their ends, closed
// by one patch when short and flat enough.

#include <algorithm>
#include <cmath>
#include <map>

#include "kelvview/procgen/body/cuts.hpp"
#include "kelvview/procgen/parts/diffuser_rear.hpp"

namespace kelvview::procgen::diffuser {

namespace {

using body::grid_key;
using body::GridKey;
constexpr float BOX_ON = 1e-5f;

bool in_box(const Vec3& p, const Vec3& lo, const Vec3& hi) {
  const float ax = std::fabs(p[0]);
  return lo[0] - BOX_ON <= ax && ax <= hi[0] + BOX_ON && lo[1] - BOX_ON <= p[1] &&
         p[1] <= hi[1] + BOX_ON && lo[2] - BOX_ON <= p[2] && p[2] <= hi[2] + BOX_ON;
}

// One directed edge that no face runs in the opposite direction. The defaulted comparison orders
// by a, then b, then face, which the sort in seal relies on.
struct OpenEdge {
  GridKey a, b;
  uint32_t face;
  auto operator<=>(const OpenEdge&) const = default;
};

}  // namespace

// An edge is open when its reverse is absent, since faces of consistent winding run a shared edge
// in opposite directions. Open edges are chained into rings, and each ring that passes the size,
// flatness and facing tests becomes a patch.
void seal(std::vector<CagePoly>& cage, const bodyfile::Diffuser& record) {
  std::unordered_map<smooth::KeyPair, uint32_t, smooth::KeyPairHash> edges;
  std::unordered_map<GridKey, Vec3, smooth::KeyHash> points;
  for (uint32_t f = 0; f < cage.size(); ++f) {
    const auto& pts = cage[f].points;
    for (size_t i = 0; i < pts.size(); ++i) {
      const Vec3 &p = pts[i], &q = pts[(i + 1) % pts.size()];
      const GridKey ka = grid_key(p), kb = grid_key(q);
      // Corners are matched by grid key rather than by exact floats. An edge whose ends share a
      // key has no length on the grid and would appear as its own reverse.
      if (ka == kb) continue;
      edges[{ka, kb}] = f;
      // The first position seen for a key stands for it from here on, including as a patch corner.
      points.try_emplace(ka, p);
      points.try_emplace(kb, q);
    }
  }
  std::vector<OpenEdge> open;
  for (const auto& [e, f] : edges) {
    if (edges.contains({e.second, e.first})) continue;
    if (!in_box(points.at(e.first), record.lo, record.hi) ||
        !in_box(points.at(e.second), record.lo, record.hi))
      continue;
    open.push_back({e.first, e.second, f});
  }
  // The hash map's iteration order is not specified. Sorting here, and the ordered map below, make
  // the order of the patches repeatable.
  std::sort(open.begin(), open.end());
  // Keyed by the end corner, so a lookup yields the corner before it and the walk runs backwards.
  // Open edges A-B, B-C, C-A walked from A give A, C, B, so the patch runs each shared edge
  // opposite to its neighbour, as a closed surface needs.
  std::map<GridKey, std::vector<std::pair<GridKey, uint32_t>>> incoming;
  for (const OpenEdge& e : open) incoming[e.b].push_back({e.a, e.face});

  std::unordered_set<GridKey, smooth::KeyHash> visited;
  std::vector<CagePoly> patches;
  for (const auto& [k0, _] : incoming) {
    if (visited.contains(k0)) continue;
    std::vector<std::pair<GridKey, uint32_t>> path;
    GridKey cur = k0;
    bool closed = false;
    for (;;) {
      const auto it = incoming.find(cur);
      // Two open edges arriving at one corner make the way back ambiguous, so the walk gives up
      // there.
      if (it == incoming.end() || it->second.size() > 1) break;
      const auto [a, f] = it->second[0];
      path.push_back({cur, f});
      cur = a;
      // Closure is tested before the length limit, so a ring of exactly SEAL_EDGES edges still
      // closes and one with an edge more does not.
      if (cur == k0) {
        closed = true;
        break;
      }
      if (path.size() == SEAL_EDGES) break;
      // A corner with two outgoing edges can lead the walk into a loop that misses k0.
      if (std::any_of(path.begin(), path.end(), [&](const auto& e) { return e.first == cur; }))
        break;
    }
    // Marking all walked corners keeps a ring from being patched again from its other corners.
    for (const auto& e : path) visited.insert(e.first);
    if (!closed || path.size() < 3) continue;

    std::vector<Vec3> q;
    for (const auto& e : path) q.push_back(points.at(e.first));
    Vec3 S{}, c{};
    for (size_t i = 0; i < q.size(); ++i) {
      // The cross products of a closed loop add up to its normal times twice its area, wherever
      // the origin lies. A unit square gives length 2.
      S = body::add(S, body::cross(q[i], q[(i + 1) % q.size()]));
      c = body::add(c, q[i]);
    }
    const float inv = 1.0f / body::length(S);
    // A ring with no area makes inv infinite and is dropped here.
    if (!(std::isfinite(inv) && inv > 0)) continue;
    const Vec3 n = body::scale(S, inv);
    c = body::scale(c, 1.0f / float(q.size()));
    if (!std::all_of(q.begin(), q.end(), [&](const Vec3& p) {
          return std::fabs(body::dot(body::sub(p, c), n)) <= SEAL_FLAT;
        }))
      continue;
    uint32_t chosen = path[0].second;
    float best = body::dot(cage[chosen].normal, n);
    for (const auto& e : path) {
      const float d = body::dot(cage[e.second].normal, n);
      // On a tie the later edge's face wins.
      if (!body::total_less(d, best)) {
        best = d;
        chosen = e.second;
      }
    }
    // No neighbour faces the same way as the patch, so the hole stays open.
    if (!(best > 0)) continue;

    // This reference points into cage, which is why patches are gathered apart and appended only
    // after the loop: growing cage now could leave it dangling.
    const CagePoly& look = cage[chosen];
    CagePoly patch = cuts::empty_like(look);
    for (const Vec3& p : q) {
      size_t near = 0;
      float near_d = INFINITY;
      for (size_t i = 0; i < look.points.size(); ++i) {
        const float d = body::length(body::sub(look.points[i], p));
        if (i == 0 || d < near_d) {
          near = i;
          near_d = d;
        }
      }
      patch.points.push_back(p);
      patch.colours.push_back(look.colours[near]);
      patch.uvs.push_back(look.uvs[near]);
    }
    patch.normal = n;
    patches.push_back(std::move(patch));
  }
  for (CagePoly& p : patches) cage.push_back(std::move(p));
}

// Heights are held constant beyond both ends. Between (3.0, 0.1) and (2.0, 0.3), z = 2.5 gives s =
// 0.5 and a height of 0.2.
float profile_height(std::span<const Vec2> profile, float z) {
  if (profile.empty()) return 0;
  if (z >= profile[0][0]) return profile[0][1];
  if (profile.size() == 1 || z <= profile.back()[0]) return profile.back()[1];
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    const Vec2 &a = profile[i], &b = profile[i + 1];
    if (a[0] >= z && z >= b[0]) {
      // Two points at the same z form a step; the first one's height is used instead of dividing
      // by zero.
      const float s = std::fabs(a[0] - b[0]) < 1e-9f ? 0.0f : (a[0] - z) / (a[0] - b[0]);
      return a[1] + (b[1] - a[1]) * s;
    }
  }
  return profile.back()[1];
}

// Flat at a up to r0, a curved corner up to xe, then a straight side reaching g at keel_top. Needs
// keel_top above keel_bottom.
float keel_surface(const bodyfile::Diffuser& r, float ax, float g, float a) {
  const float kb = r.keel_bottom, kt = r.keel_top, kr = r.keel_round;
  const float r0 = kb - std::min(kr, kb);
  const float q = std::sqrt((g - a) * (g - a) + (kt - kb) * (kt - kb));
  if (q < 1e-6f) return g;
  if (ax <= r0) return a;
  // The curve may use at most half the side's length q. With kb 0.1, kt 0.13, g - a 0.04 and kr
  // 0.02, q is 0.05, e is 0.02 and xe is 0.112.
  const float e = std::fmin(kr, q / 2);
  const float xe = kb + (kt - kb) / q * e;
  if (ax >= xe) return a + (ax - kb) * (g - a) / (kt - kb);
  // The corner is a quadratic Bezier curve from (r0, a) through control point (kb, a) to the side
  // at xe. A, B and C are the coefficients of x(t) = ax. Height grows with t squared because the
  // first two points both lie at a.
  const float A = xe + r0 - 2 * kb, B = 2 * (kb - r0), C = r0 - ax;
  float t =
      std::fabs(A) < 1e-9f ? -C / B : (std::sqrt(std::max(B * B - 4 * A * C, 0.0f)) - B) / (2 * A);
  t = std::clamp(t, 0.0f, 1.0f);
  return a + ((g - a) / q * e) * (t * t);
}

}  // namespace kelvview::procgen::diffuser
