/*
 * Turns an outline into triangles of indexes into the caller's points. The sign of the doubled
 * area gives the winding, which lets one corner test serve both directions; a ring of remaining
 * indexes then loses one corner per pass until three are left.
 */
#include "kelvview/procgen/fill/triangulate.hpp"

namespace kelvview::procgen::fill {

std::vector<std::array<size_t, 3>> triangulate(std::span<const std::array<float, 2>> p) {
  const size_t n = p.size();
  std::vector<std::array<size_t, 3>> out;
  // With fewer than three points the last push would read past the ring.
  if (n <= 2) return out;
  float area = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % n];
    area += a[0] * b[1] - a[1] * b[0];
  }
  const float w = area >= 0 ? 1.0f : -1.0f;
  // Which side of the edge a -> b the point q lies on, times the winding.
  const auto side = [&](const std::array<float, 2>& a, const std::array<float, 2>& b,
                        const std::array<float, 2>& q) {
    return ((q[1] - a[1]) * (b[0] - a[0]) - (q[0] - a[0]) * (b[1] - a[1])) * w;
  };

  std::vector<size_t> remaining(n);
  for (size_t i = 0; i < n; ++i) remaining[i] = i;
  out.reserve(n - 2);
  while (remaining.size() >= 4) {
    const size_t m = remaining.size();
    // Corner 0 stays chosen when no ear is found, so each pass still shortens the ring and the
    // loop ends.
    size_t ear = 0;
    for (size_t k = 0; k < m; ++k) {
      const size_t prev = remaining[(k + m - 1) % m], cur = remaining[k],
                   next = remaining[(k + 1) % m];
      const auto &P = p[prev], &C = p[cur], &N = p[next];
      if (!(side(P, C, N) > 1e-9f)) continue;  // reflex or collinear
      bool empty = true;
      for (const size_t q : remaining) {
        if (q == prev || q == cur || q == next) continue;
        // A point on the border blocks the ear too, even one that shares a corner's position under
        // another index.
        if (side(P, C, p[q]) >= 0 && side(C, N, p[q]) >= 0 && side(N, P, p[q]) >= 0) {
          empty = false;
          break;
        }
      }
      if (empty) {
        ear = k;
        break;
      }
    }
    out.push_back({remaining[(ear + m - 1) % m], remaining[ear], remaining[(ear + 1) % m]});
    remaining.erase(remaining.begin() + std::ptrdiff_t(ear));
  }
  out.push_back({remaining[0], remaining[1], remaining[2]});
  return out;
}

}  // namespace kelvview::procgen::fill
