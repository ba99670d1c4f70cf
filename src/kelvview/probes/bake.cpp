/*
 * Bakes light probes for a grid of bricks by casting rays from their lattice points. Corners
 * shared between bricks are merged first so that each point is baked once. Worker threads then
 * claim runs of points from a shared counter and fill lists of their own, which are copied back by
 * start index after the join. Probes that see too many back faces are refilled from their
 * neighbours, and the results are finally spread out again to 125 a brick. The workers share the
 * points, rays and BVH by pointer, so these must outlive them and stay unchanged.
 */
#include "kelvview/probes/bake.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <thread>

#include <fmt/core.h>

namespace kelvview::probes {

namespace tune = kelv_tune::tune;

namespace {

// An angle in radians, about 137.5 degrees. Turning by it from one ray to the next keeps
// successive rays from lining up, both on the sphere of ray_set and on the disc of sun_rays.
constexpr float GOLDEN = 2.3999631f;

struct Quat {
  V3 v;
  float w;
};

// The per-probe rotation (a uniform random rotation seeded by the position),
// so that neighbouring probes do not share one ray pattern.
Quat probe_rotation(const V3& p) {
  // Seeding from the coordinates' bits makes the rotation depend on the position alone, so a bake
  // does not change with the thread count or the order of work.
  const uint64_t xb = std::bit_cast<uint32_t>(p[0]), yb = std::bit_cast<uint32_t>(p[1]),
                 zb = std::bit_cast<uint32_t>(p[2]);
  uint64_t h =
      (xb * 0x9e3779b97f4a7c15ull) ^ (yb * 0xc2b2ae3d27d4eb4full) ^ (zb * 0x165667b19e3779f9ull);
  h ^= h >> 33;
  // Keeps the top 24 bits of the product, which a float holds exactly, so the result is in 0..1
  // and never reaches 1. The square root of 1 - u0 below thus never sees a negative number.
  auto unit = [&](uint64_t m) { return float((h * m) >> 40) * 0x1p-24f; };
  const float u0 = unit(0xff51afd7ed558ccdull), u1 = unit(0xf7f449a05f92dc29ull),
              u2 = unit(0x3a6d48b4e79db8d5ull);
  const float two_pi = 6.2831853f;
  const float th1 = two_pi * u1, th2 = two_pi * u2;
  const float a = std::sqrt(1.0f - u0), b = std::sqrt(u0);
  Quat q{{a * std::sin(th1), a * std::cos(th1), b * std::sin(th2)}, b * std::cos(th2)};
  // a * a + b * b is already 1 apart from rounding; this removes the rest, because rotate scales
  // its result by the squared length of q.
  const float len = std::sqrt(q.v[0] * q.v[0] + q.v[1] * q.v[1] + q.v[2] * q.v[2] + q.w * q.w);
  for (float& c : q.v) c /= len;
  q.w /= len;
  return q;
}

// Computes (w * w - v.v) d + 2 (v.d) v + 2 w (v x d), which keeps the length of d only for a unit
// q. With v = (0, 1, 0) and w = 0 it is a half turn about y: (1, 0, 0) becomes (-1, 0, 0).
V3 rotate(const Quat& q, const V3& d) {
  const V3& v = q.v;
  const float w = q.w;
  const float vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  const float vd = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
  const V3 c{v[1] * d[2] - v[2] * d[1], v[2] * d[0] - v[0] * d[2], v[0] * d[1] - v[1] * d[0]};
  const float k = w * w - vv;
  return {k * d[0] + 2 * vd * v[0] + 2 * w * c[0], k * d[1] + 2 * vd * v[1] + 2 * w * c[1],
          k * d[2] + 2 * vd * v[2] + 2 * w * c[2]};
}

// The distinct lattice points of a grid's bricks, ascending by (x, y, z)
// signed, and for every brick corner in grid order (125 a brick, x fastest,
// then y, then z) the index of its point in that list.
struct Lattice {
  std::vector<Brick> points;
  std::vector<size_t> corner;
};

// A brick spans four lattice steps and so has five points a side, the last shared with the next
// brick. Two bricks side by side in x have 250 corners but 9 * 5 * 5 = 225 points.
Lattice lattice(const std::vector<Brick>& bricks) {
  Lattice out;
  out.points.reserve(bricks.size() * 125);
  std::vector<Brick> raw;
  raw.reserve(bricks.size() * 125);
  for (const Brick& b : bricks)
    for (int32_t l = 0; l < 125; ++l)
      raw.push_back({4 * b[0] + l % 5, 4 * b[1] + (l / 5) % 5, 4 * b[2] + l / 25});
  const size_t n = raw.size();
  if (n == 0) return out;
  // The corners in point order. When a corner's offset in the box of all
  // corners (x major, then y, then z) and its own index fit one 64-bit word
  // together, one sort of plain words gives that order; otherwise the
  // corners are sorted by their coordinates.
  Brick lo = raw[0], hi = raw[0];
  for (const Brick& c : raw)
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
  std::array<uint64_t, 3> extent{};
  for (int a = 0; a < 3; ++a) extent[a] = uint64_t(int64_t(hi[a]) - lo[a]) + 1;
  // For those two bricks n - 1 = 249 needs 8 bits and the extents 9, 5, 5 need 4 + 3 + 3 = 10, so
  // 18 of the 64 bits are used.
  const int index_bits = std::bit_width(uint64_t(n - 1));
  const int box_bits =
      std::bit_width(extent[0] - 1) + std::bit_width(extent[1] - 1) + std::bit_width(extent[2] - 1);
  out.corner.resize(n);
  // Must be called in point order: it compares a corner only with the last point kept, so
  // duplicates merge only when they arrive one after another.
  auto take = [&](size_t i) {
    const Brick& c = raw[i];
    if (out.points.empty() || out.points.back() != c) out.points.push_back(c);
    out.corner[i] = out.points.size() - 1;
  };
  if (index_bits < 64 && box_bits + index_bits <= 64) {
    std::vector<uint64_t> words(n);
    for (size_t i = 0; i < n; ++i) {
      const Brick& c = raw[i];
      const uint64_t cell =
          (uint64_t(int64_t(c[0]) - lo[0]) * extent[1] + uint64_t(int64_t(c[1]) - lo[1])) *
              extent[2] +
          uint64_t(int64_t(c[2]) - lo[2]);
      // The cell sits in the high bits and decides the order; the low bits carry the corner's
      // index through the sort, to be masked out afterwards.
      words[i] = (cell << index_bits) | i;
    }
    std::sort(words.begin(), words.end());
    const uint64_t mask = index_bits == 0 ? 0 : ~uint64_t(0) >> (64 - index_bits);
    for (uint64_t w : words) take(size_t(w & mask));
  } else {
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return raw[a] < raw[b]; });
    for (size_t i : order) take(i);
  }
  return out;
}

// The index of a lattice point in the sorted list, or none.
std::optional<size_t> find_point(const std::vector<Brick>& pts, const Brick& c) {
  // The binary search relies on the ascending order in which lattice lists the points.
  auto it = std::lower_bound(pts.begin(), pts.end(), c);
  if (it == pts.end() || *it != c) return std::nullopt;
  return size_t(it - pts.begin());
}

// Fills invalid probes from their valid face neighbours, pass by pass; the
// number of probes no pass could fill (they are left open).
uint64_t neighbour_fill(const std::vector<Brick>& pts, std::vector<Probe>& probes,
                        std::vector<bool>& valid) {
  std::vector<size_t> todo;
  for (size_t i = 0; i < probes.size(); ++i)
    if (!valid[i]) todo.push_back(i);
  while (!todo.empty()) {
    // Results wait here until the pass is over. Writing them at once would let later probes of the
    // same pass average freshly filled ones, and the outcome would depend on the list order.
    std::vector<std::pair<size_t, Probe>> filled;
    std::vector<size_t> left;
    for (size_t i : todo) {
      std::array<size_t, 6> nb{};
      size_t j = 0;
      for (const Brick& s : STEPS) {
        const Brick c{pts[i][0] + s[0], pts[i][1] + s[1], pts[i][2] + s[2]};
        if (auto k = find_point(pts, c); k && valid[*k]) nb[j++] = *k;
      }
      if (j == 0) {
        left.push_back(i);
        continue;
      }
      const float inv = 1.0f / float(j);
      Probe p{};
      // The fill keeps the probe's own measured back share; only the light values come from the
      // neighbours.
      p.back = probes[i].back;
      for (size_t n = 0; n < j; ++n) {
        const Probe& q = probes[nb[n]];
        for (int c = 0; c < 4; ++c) p.vis[c] += q.vis[c] * inv;
        for (int ch = 0; ch < 3; ++ch)
          for (int c = 0; c < 4; ++c) p.bounce[ch][c] += q.bounce[ch][c] * inv;
        p.sun += q.sun * inv;
      }
      filled.emplace_back(i, p);
    }
    // Every pass that fills something shortens the list, so the loop ends. A pass that fills
    // nothing means the rest have no valid neighbour and never will, as when all probes are
    // invalid.
    if (filled.empty()) {
      for (size_t i : left) {
        const float back = probes[i].back;
        probes[i] = OPEN;
        probes[i].back = back;
      }
      return left.size();
    }
    for (auto& [i, p] : filled) {
      probes[i] = p;
      valid[i] = true;
    }
    todo = std::move(left);
  }
  return 0;
}

}  // namespace

std::string BakeStats::text() const {
  // At least 1, so that an empty bake prints 0 % instead of dividing by zero.
  const float n = float(std::max<uint64_t>(probes, 1));
  return fmt::format(
      "{} tris (BVH {:.0f} ms), {} probes, {} invalid ({:.1f} %, {} unfilled), {:.1f} % in the "
      "shade, bake {:.0f} ms",
      tris, bvh_ms, probes, invalid, float(invalid) * 100.0f / n, unfilled,
      float(shade) * 100.0f / n, bake_ms);
}

std::vector<Ray> ray_set() {
  std::vector<Ray> rays(RAYS);
  for (uint32_t i = 0; i < RAYS; ++i) {
    // Equal steps in height cut a sphere into bands of equal area, so every ray stands for the
    // same share of directions, as the equal weights in bake_probe assume. The half-step offset
    // keeps the rays off both poles.
    const float y = 1.0f - float(2 * i + 1) / float(RAYS);
    const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float a = float(i) * GOLDEN;
    rays[i] = {r * std::cos(a), y, r * std::sin(a)};
  }
  return rays;
}

std::vector<Ray> sun_rays(const V3& sun) {
  const float len = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  // The empty list returned for a zero or non-finite direction, or for a sun at or below the
  // horizon, makes bake_probe set the sun value to 1, not 0.
  if (!(len > 0.0f) || !std::isfinite(len)) return {};
  const V3 s{sun[0] / len, sun[1] / len, sun[2] / len};
  if (!(s[1] > 0.0f)) return {};
  // Taking the sign of s[2] keeps sign + s[2] at least 1 in size, so the division is never by
  // zero. t1 and t2 are unit vectors square to s and to each other: s = (0, 1, 0) gives (1, 0, 0)
  // and (0, 0, -1).
  const float sign = std::signbit(s[2]) ? -1.0f : 1.0f;
  const float a = -1.0f / (sign + s[2]);
  const float b = s[0] * s[1] * a;
  const V3 t1{1.0f + sign * s[0] * s[0] * a, sign * b, -sign * s[0]};
  const V3 t2{b, sign + s[1] * s[1] * a, -s[1]};
  std::vector<Ray> out(SUN_RAYS);
  for (uint32_t i = 0; i < SUN_RAYS; ++i) {
    // The square root spreads the rays evenly over the area of a disc; without it they would crowd
    // at the centre. SUN_CONE acts as that disc's radius at distance 1 along s.
    const float rho = tune::load_f32(SUN_CONE) * std::sqrt((float(i) + 0.5f) / float(SUN_RAYS));
    const float an = float(i) * GOLDEN;
    const float ca = std::cos(an), sa = std::sin(an);
    V3 d{};
    for (int k = 0; k < 3; ++k) d[k] = s[k] + rho * (ca * t1[k] + sa * t2[k]);
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    out[i] = {d[0] / l, d[1] / l, d[2] / l};
  }
  return out;
}

Probe bake_probe(const Bvh& bvh, const V3& pos, const std::vector<Ray>& rays,
                 const std::vector<Ray>& sun) {
  Probe p{};
  const Quat q = probe_rotation(pos);
  const float n = float(rays.size());
  uint32_t up = 0, up_back = 0;
  for (const Ray& r0 : rays) {
    const V3 d = rotate(q, r0);
    const float t_max = tune::load_f32(MAX_T);
    const CastResult c = bvh.cast(pos, d, t_max);
    // The order is constant, y, z, x. When every ray misses, vis[0] adds up to 1 and the other
    // three nearly cancel out.
    const std::array<float, 4> w{1.0f / n, (2.0f / n) * d[1], (2.0f / n) * d[2], (2.0f / n) * d[0]};
    if (!c.hit) {
      for (int k = 0; k < 4; ++k) p.vis[k] += w[k];
    } else {
      const auto& a = bvh.albedo[c.hit->tri];
      // Barycentric weights of the triangle's corners, whose colours lie one after another in a: u
      // = v = 0 gives the first corner's, a[0] to a[2].
      const float b0 = 1.0f - c.hit->u - c.hit->v, b1 = c.hit->u, b2 = c.hit->v;
      for (int ch = 0; ch < 3; ++ch) {
        const float alb = b0 * a[ch] + b1 * a[3 + ch] + b2 * a[6 + ch];
        for (int k = 0; k < 4; ++k) p.bounce[ch][k] += alb * w[k];
      }
    }
    if (d[1] > tune::load_f32(UP_CONE)) {
      ++up;
      const float front = c.hit ? c.hit->t : t_max;
      // A ray counts as seeing a back face only if that lies nearer than the front hit, or nearer
      // than t_max on a miss.
      if (c.back < front) ++up_back;
    }
  }
  // With no ray inside the cone the share is 0 rather than 0 / 0. bake later tests it against
  // INVALID_BACK.
  p.back = float(up_back) / float(std::max(1u, up));
  if (sun.empty()) {
    p.sun = 1.0f;
  } else {
    uint32_t reached = 0;
    for (const Ray& d : sun) {
      // The sun rays are cast without the probe's rotation, since they already point at the sun.
      // With no triangles every ray counts as arriving.
      if (bvh.tris.empty() || !bvh.cast(pos, d, tune::load_f32(MAX_T)).hit) ++reached;
    }
    p.sun = float(reached) / float(sun.size());
  }
  return p;
}

std::vector<std::vector<JobResult>> bake_chunks(uint32_t workers, BakeJobs& jobs) {
  // Sized before any thread starts and not resized afterwards, because each worker holds a
  // reference to its own element. Zero workers still gives one.
  std::vector<std::vector<JobResult>> out(std::max(1u, workers));
  const uint64_t total = jobs.points->size();
  auto work = [&jobs, total](std::vector<JobResult>& mine) {
    for (;;) {
      // Cancelling is noticed between runs only, so a run already claimed is finished first.
      if (jobs.cancel->load(std::memory_order_relaxed)) return;
      const uint64_t start = jobs.next.fetch_add(CHUNK);
      if (start >= total) return;
      const uint64_t end = std::min<uint64_t>(start + CHUNK, total);
      std::vector<Probe> probes;
      probes.reserve(end - start);
      for (uint64_t i = start; i < end; ++i) {
        const Brick& c = (*jobs.points)[i];
        const V3 pos{STEP * float(c[0]), STEP * float(c[1]), STEP * float(c[2])};
        probes.push_back(bake_probe(*jobs.bvh, pos, *jobs.rays, *jobs.sun));
      }
      mine.emplace_back(start, std::move(probes));
    }
  };
  {
    // The end of this block joins the threads, so every list is complete before out is returned.
    std::vector<std::jthread> threads;
    threads.reserve(out.size());
    for (auto& mine : out) threads.emplace_back(work, std::ref(mine));
  }
  return out;
}

std::optional<Baked> bake(const ProbeInput& input, ProbeGrid grid, const V3& sun, uint32_t threads,
                          const std::atomic<bool>& cancel) {
  const auto t0 = std::chrono::steady_clock::now();
  const Lattice lat = lattice(grid.bricks);
  const std::vector<Brick>& pts = lat.points;

  const auto rays = ray_set();
  const auto sr = sun_rays(sun);
  std::vector<Probe> probes(pts.size(), OPEN);
  BakeJobs jobs;
  jobs.bvh = &input.bvh;
  jobs.points = &pts;
  jobs.rays = &rays;
  jobs.sun = &sr;
  jobs.cancel = &cancel;
  auto results = bake_chunks(threads, jobs);
  // After a cancel the lists may have gaps, so nothing is kept; a cancel that arrives just after
  // the last run also drops the bake.
  if (cancel.load()) return std::nullopt;
  for (auto& list : results)
    for (auto& [start, run] : list) std::copy(run.begin(), run.end(), probes.begin() + start);

  Baked out;
  std::vector<bool> valid(probes.size());
  const float limit = tune::load_f32(INVALID_BACK);
  for (size_t i = 0; i < probes.size(); ++i) {
    valid[i] = probes[i].back <= limit;
    if (!valid[i]) ++out.stats.invalid;
  }
  // invalid is counted before the fill and shade after it, so a refilled probe counts as shaded by
  // its neighbours' average.
  out.stats.unfilled = neighbour_fill(pts, probes, valid);
  for (const Probe& p : probes)
    if (p.sun < 0.5f) ++out.stats.shade;

  // A brick's corners in grid order are its probes x fastest, then y, then z.
  out.probes.reserve(lat.corner.size());
  // A shared point is copied into each brick that has it: two bricks side by side get 250 entries
  // here, while stats.probes says 225.
  for (size_t c : lat.corner) out.probes.push_back(probes[c]);
  out.grid = std::move(grid);
  out.stats.probes = pts.size();
  out.stats.bake_ms =
      std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return out;
}

}  // namespace kelvview::probes
