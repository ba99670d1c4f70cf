// The world's outline in the xz plane and the skirt's rings round it.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "kelvview/procgen/fill/builder.hpp"

namespace kelvview::procgen::fill {

namespace {

// Saturates at the int32 range; 1.236 m becomes 124. The range tests come before the cast because
// converting an out-of-range float to an integer is undefined, and the upper test uses 2^31
// because INT32_MAX has no exact float form.
int32_t cm(float v) {
  const float r = std::round(v * 100.0f);  // halves away from zero
  if (std::isnan(r)) return 0;
  if (r <= -2147483648.0f) return INT32_MIN;
  if (r >= 2147483648.0f) return INT32_MAX;
  return int32_t(r);
}

struct Key {
  int32_t x, y, z;
  bool operator==(const Key&) const = default;
};
// The shifted fields overlap, so different keys can share a hash; Key's equality settles those,
// and a collision costs time rather than correctness.
struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<uint64_t>()((uint64_t(uint32_t(k.x)) << 32) ^ (uint64_t(uint32_t(k.y)) << 16) ^
                                 uint32_t(k.z));
  }
};

// Positions welded to the centimetre, numbered in order of first appearance.
class Welder {
 public:
  // The candidate id is the size of pos before the push, so pos[id] is valid for an id handed out
  // here. The first position met stands for its centimetre cell; later ones get its id and do not
  // move it.
  uint32_t id(const P3& p) {
    const auto [it, fresh] =
        ids_.try_emplace(Key{cm(p[0]), cm(p[1]), cm(p[2])}, uint32_t(pos.size()));
    if (fresh) pos.push_back(p);
    return it->second;
  }
  std::vector<P3> pos;

 private:
  std::unordered_map<Key, uint32_t, KeyHash> ids_;
};

// Area of a closed loop in the xz plane, the last point joining the first. The absolute value
// makes the winding irrelevant: a 2 by 3 rectangle sums to 12 or -12 and gives 6.
float shoelace(const std::vector<P3>& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const P3 &a = p[i], &b = p[(i + 1) % p.size()];
    s += double(a[0]) * b[2] - double(a[2]) * b[0];
  }
  return float(std::fabs(s) / 2);
}

// Builds the convex hull in xz as two monotone chains over sorted, distinct points. Fewer than
// three points, or points all on one line, give 0.
float hull_area(std::span<const Vertex> world) {
  std::vector<std::array<float, 2>> pts;
  pts.reserve(world.size());
  for (const Vertex& v : world) pts.push_back({v.pos[0], v.pos[2]});
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() <= 2) return 0;
  const auto turn = [](const std::array<float, 2>& a, const std::array<float, 2>& b,
                       const std::array<float, 2>& p) {
    // Positive for a left turn at b and zero for points in line, so the <= 0 test below also drops
    // collinear points. From (0,0) through (1,0) to (1,1) it gives 1.
    return (p[1] - a[1]) * (b[0] - a[0]) - (p[0] - a[0]) * (b[1] - a[1]);
  };
  std::vector<std::array<float, 2>> h;
  for (int pass = 0; pass < 2; ++pass) {
    // Pops stop at start + 2, so the second chain cannot eat into the first.
    const size_t start = h.size();
    for (size_t k = 0; k < pts.size(); ++k) {
      const auto& p = pass == 0 ? pts[k] : pts[pts.size() - 1 - k];
      while (h.size() >= start + 2 && turn(h[h.size() - 2], h.back(), p) <= 0) h.pop_back();
      h.push_back(p);
    }
    h.pop_back();  // the chain's last point starts the other chain
  }
  if (h.size() <= 2) return 0;
  std::vector<P3> loop;
  for (const auto& p : h) loop.push_back({p[0], 0, p[1]});
  return shoelace(loop);
}

}  // namespace

// Counts how many triangles use an undirected edge and returns those used once, by a triangle
// lying flat enough. Segments run from the lower welded id to the higher, not in the triangle's
// direction, and their order follows first insertion rather than the hash map. One or two trailing
// vertices are ignored.
std::vector<std::array<P3, 2>> flat_boundary(std::span<const Vertex> world) {
  Welder weld;
  struct Edge {
    uint32_t uses = 0;
    bool flat = false;
  };
  std::unordered_map<uint64_t, size_t> index;    // (lo, hi) -> edges
  std::vector<std::pair<uint64_t, Edge>> edges;  // first-insertion order
  for (size_t t = 0; t + 2 < world.size(); t += 3) {
    const std::array<uint32_t, 3> c = {weld.id(world[t].pos), weld.id(world[t + 1].pos),
                                       weld.id(world[t + 2].pos)};
    const P3 &a = world[t].pos, &b = world[t + 1].pos, &d = world[t + 2].pos;
    const P3 e1 = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
             e2 = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
    const P3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                  e1[0] * e2[1] - e1[1] * e2[0]};
    const float inv = 1.0f / std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A zero-area triangle makes inv infinite, which isnormal rejects. The bound 0.7 is the cosine
    // of about 45.6 degrees; the absolute value lets triangles facing down count too.
    const bool flat = std::isnormal(inv) && std::fabs(n[1] * inv) > 0.7f;
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t p = c[k], q = c[(k + 1) % 3];
      // An edge shorter than the weld can collapse to one id; it would otherwise enter as a
      // boundary of zero length.
      if (p == q) continue;
      const uint64_t key = (uint64_t(std::min(p, q)) << 32) | std::max(p, q);
      const auto [it, fresh] = index.try_emplace(key, edges.size());
      if (fresh) edges.push_back({key, {}});
      Edge& e = edges[it->second].second;
      ++e.uses;
      e.flat = e.flat || flat;
    }
  }
  std::vector<std::array<P3, 2>> out;
  for (const auto& [key, e] : edges)
    if (e.uses == 1 && e.flat) out.push_back({weld.pos[key >> 32], weld.pos[uint32_t(key)]});
  return out;
}

// Takes the largest closed boundary loop if it covers enough of the world, else the farthest
// vertex per direction from the mean vertex M, then resamples and smooths the result. An empty
// world gives a default outline.
WorldOutline world_outline(std::span<const Vertex> world) {
  WorldOutline out;
  if (world.empty()) return out;
  double mx = 0, my = 0, mz = 0;
  for (const Vertex& v : world) mx += v.pos[0], my += v.pos[1], mz += v.pos[2];
  const P3 M = {float(mx / double(world.size())), float(my / double(world.size())),
                float(mz / double(world.size()))};

  // The largest closed loop of the flat boundary.
  const auto segments = flat_boundary(world);
  Welder weld;
  std::vector<std::array<uint32_t, 2>> segs;
  for (const auto& s : segments) segs.push_back({weld.id(s[0]), weld.id(s[1])});
  std::vector<std::vector<uint32_t>> adj(weld.pos.size());
  for (const auto& [p, q] : segs) adj[p].push_back(q), adj[q].push_back(p);
  const auto pair_key = [](uint32_t a, uint32_t b) {
    return (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
  };
  std::unordered_map<uint64_t, bool> visited;
  std::vector<P3> best;
  float best_area = 0;
  for (const auto& [p, q] : segs) {
    if (visited.contains(pair_key(p, q))) continue;
    visited[pair_key(p, q)] = true;
    std::vector<uint32_t> path = {p};
    uint32_t current = q, previous = p;
    bool closed = true;
    // Walks from edge to edge until it is back at p. A step marks an edge not walked before, so
    // the walk must end; a dead end drops the path, and its edges stay visited.
    while (current != p) {
      path.push_back(current);
      std::optional<uint32_t> next;
      for (const uint32_t v : adj[current])
        if (v != previous && !visited.contains(pair_key(current, v))) {
          next = v;
          break;
        }
      if (!next) {
        closed = false;
        break;
      }
      visited[pair_key(current, *next)] = true;
      previous = current;
      current = *next;
    }
    if (!closed || path.size() <= 2) continue;
    std::vector<P3> loop;
    for (const uint32_t i : path) loop.push_back(weld.pos[i]);
    const float area = shoelace(loop);
    // Strictly greater, so of two equal loops the earlier one stays.
    if (area > best_area) best_area = area, best = std::move(loop);
  }

  std::vector<P3> raw;
  // A loop round a hole or a small patch must not pass for the world's outline. With a hull of
  // 1000 square metres, a loop of 500 is taken and one of 499 falls through to the bins.
  if (best.size() > 2 && best_area >= hull_area(world) / 2) {
    raw = std::move(best);
  } else {
    std::array<std::optional<P3>, OUTLINE_BINS> bins;
    std::array<float, OUTLINE_BINS> reach{};
    for (const Vertex& v : world) {
      const float a = std::atan2(v.pos[2] - M[2], v.pos[0] - M[0]);
      const float f = std::floor((a / (2 * std::numbers::pi_v<float>)+0.5f) * float(OUTLINE_BINS));
      // The angle -pi maps to bin 0 and +pi would land one past the end, hence the clamp. The f >
      // 0 test also sends a nan to bin 0 before the cast.
      const size_t b = f > 0 ? std::min<size_t>(size_t(std::min(f, 127.0f)), OUTLINE_BINS - 1) : 0;
      const float d = std::hypot(v.pos[0] - M[0], v.pos[2] - M[2]);
      if (!bins[b] || d > reach[b]) bins[b] = v.pos, reach[b] = d;
    }
    for (size_t b = 0; b < OUTLINE_BINS; ++b) {
      if (bins[b]) {
        raw.push_back(*bins[b]);
        continue;
      }
      // An empty direction takes the midpoint of the nearest filled bins on either side, wrapping
      // round. If a single bin is filled, both searches find it and its point is repeated.
      std::optional<P3> before, after;
      for (size_t k = 1; k < OUTLINE_BINS && !before; ++k)
        before = bins[(b + OUTLINE_BINS - k) % OUTLINE_BINS];
      for (size_t k = 1; k < OUTLINE_BINS && !after; ++k) after = bins[(b + k) % OUTLINE_BINS];
      if (before && after)
        raw.push_back({((*before)[0] + (*after)[0]) / 2, ((*before)[1] + (*after)[1]) / 2,
                       ((*before)[2] + (*after)[2]) / 2});
    }
  }
  if (raw.size() <= 2) {
    out.centre = M;
    return out;
  }

  // Resample to one point per 4 m (8..256), then smooth twice.
  const size_t n = raw.size();
  std::vector<float> len(n), start(n);
  float perimeter = 0;
  for (size_t i = 0; i < n; ++i) {
    const P3 &a = raw[i], &b = raw[(i + 1) % n];
    len[i] = std::hypot(b[0] - a[0], b[2] - a[2]);
    start[i] = perimeter;
    perimeter += len[i];
  }
  const float q = perimeter * 0.25f;
  // A 100 m perimeter gives 25 points and a 10 m one is raised to 8. A non-finite length also
  // gives 8, and the cap at 1e6 keeps the cast in range.
  const size_t count =
      std::clamp<size_t>(q > 0 && std::isfinite(q) ? size_t(std::min(q, 1e6f)) : 0, 8, 256);
  std::vector<P3> pts(count);
  size_t seg = 0;
  for (size_t k = 0; k < count; ++k) {
    // Distances grow with k, so seg only moves forward. On a square of side 10 with 10 points, k =
    // 3 lies at 12 m: segment 1, t = 0.2.
    const float d = float(k) * perimeter / float(count);
    while (seg + 1 < n && d > start[seg] + len[seg]) ++seg;
    const float t = len[seg] > 1e-6f ? std::clamp((d - start[seg]) / len[seg], 0.0f, 1.0f) : 0.0f;
    const P3 &a = raw[seg], &b = raw[(seg + 1) % n];
    pts[k] = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
  }
  for (int pass = 0; pass < 2; ++pass) {
    // Averages read a copy, so no point sees a neighbour already smoothed in this pass. Heights
    // are left as resampled.
    const std::vector<P3> prev = pts;
    for (size_t l = 0; l < count; ++l) {
      const P3 &a = prev[(l + count - 1) % count], &b = prev[l], &c = prev[(l + 1) % count];
      pts[l][0] = (a[0] + b[0] + c[0]) / 3;
      pts[l][2] = (a[2] + b[2] + c[2]) / 3;
    }
  }
  double sx = 0, sz = 0;
  for (const P3& p : pts) sx += p[0], sz += p[2];
  out.centre = {float(sx / double(count)), M[1], float(sz / double(count))};
  out.points = std::move(pts);
  return out;
}

// Gives four points per outline point, in the same order, running outward from the centre and
// easing down to the base height.
std::vector<std::array<P3, 4>> skirt_rings(std::span<const P3> outline, const SkirtShape& shape) {
  std::vector<std::array<P3, 4>> out;
  out.reserve(outline.size());
  for (const P3& p : outline) {
    const float ox = p[0] - shape.centre[0], oz = p[2] - shape.centre[2];
    const float e = std::hypot(ox, oz);
    const float inv = 1.0f / e;
    // A point on the centre has no direction; it gets zero, and its four ring points share one xz
    // position.
    const float dx = std::isfinite(inv) ? ox * inv : 0.0f,
                dz = std::isfinite(inv) ? oz * inv : 0.0f;
    // At t = 1 the ring reaches the radius, or 1 m past the outline point where that lies too
    // close to the radius or beyond it.
    const float w = std::max(shape.radius - e, 1.0f);
    const float low = std::isnan(p[1]) ? shape.base : std::min(shape.base, p[1]);
    std::array<P3, 4> ring;
    for (size_t k = 0; k < 4; ++k) {
      // Smoothstep for the height: at t = 0.5, s is 0.5, halfway down. At t = 0 the ring starts 5
      // cm under the outline point. The sideways step uses t unclamped.
      const float t = RING_T[k], c = std::clamp(t, 0.0f, 1.0f), s = c * c * (3 - 2 * c);
      ring[k] = {p[0] + dx * w * t, (1 - s) * (p[1] - 0.05f) + s * low, p[2] + dz * w * t};
    }
    out.push_back(ring);
  }
  return out;
}

}  // namespace kelvview::procgen::fill
