// T-junction cutting, edge splitting and the Refine pass.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "kelvview/procgen/body/cuts.hpp"
#include "kelvview/procgen/body/parallel.hpp"
#include "kelvview/procgen/body/smooth_detail.hpp"

namespace kelvview::procgen::smooth {

namespace {

using body::grid_key;

// Whether the edge's new points are computed from its end (b's key greater on
// the first differing axis, or equal keys) rather than from its start.
bool from_end(const GridKey& ka, const GridKey& kb) {
  if (ka.x != kb.x) return kb.x > ka.x;
  if (ka.y != kb.y) return kb.y > ka.y;
  if (ka.z != kb.z) return kb.z > ka.z;
  return true;
}

Vec3 lerp3(const Vec3& a, const Vec3& b, float t) {
  return {b[0] * t + a[0] * (1 - t), b[1] * t + a[1] * (1 - t), b[2] * t + a[2] * (1 - t)};
}
Vec2 lerp2(const Vec2& a, const Vec2& b, float t) {
  return {b[0] * t + a[0] * (1 - t), b[1] * t + a[1] * (1 - t)};
}

CagePoly with_lists(const CagePoly& face, std::vector<Vec3> points, std::vector<Vec4> colours,
                    std::vector<Vec2> uvs) {
  CagePoly out = cuts::empty_like(face);
  out.points = std::move(points);
  out.colours = std::move(colours);
  out.uvs = std::move(uvs);
  return out;
}

// A point's distance from an edge's box, past the cut test's tolerance, that
// the rounding of the test can never bridge.
constexpr float NEAR_SLACK = 1e-3f;

// The indices, ascending, of the points of `by_z` (z and index, sorted) that
// lie in the box of a and b widened by `margin` on every side.
void near_points(std::span<const std::pair<float, uint32_t>> by_z, std::span<const Vec3> points,
                 const Vec3& a, const Vec3& b, float margin, std::vector<uint32_t>& out) {
  out.clear();
  Vec3 lo{}, hi{};
  for (size_t k = 0; k < 3; ++k) {
    lo[k] = std::min(a[k], b[k]) - margin;
    hi[k] = std::max(a[k], b[k]) + margin;
  }
  // An edge with a coordinate that is not a number cuts nothing.
  if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) return;
  auto it =
      std::lower_bound(by_z.begin(), by_z.end(), lo[2],
                       [](const std::pair<float, uint32_t>& e, float z) { return e.first < z; });
  for (; it != by_z.end() && it->first <= hi[2]; ++it) {
    const Vec3& q = points[it->second];
    if (q[0] >= lo[0] && q[0] <= hi[0] && q[1] >= lo[1] && q[1] <= hi[1]) out.push_back(it->second);
  }
  std::sort(out.begin(), out.end());
}

}  // namespace

// The edge length between two weld keys (f32, m).
float key_length(const GridKey& ka, const GridKey& kb) {
  const float dx = float(int64_t(kb.x) - int64_t(ka.x)) * 0.001f;
  const float dy = float(int64_t(kb.y) - int64_t(ka.y)) * 0.001f;
  const float dz = float(int64_t(kb.z) - int64_t(ka.z)) * 0.001f;
  return std::sqrt((dx * dx + dy * dy) + dz * dz);
}

uint64_t piece_count(float length, float step) {
  return kelv_data::num::sat_cast<uint64_t>(std::round(length / step));
}

Vec3 edge_point(const Vec3& pi, const Vec3& pj, const GridKey& ki, const GridKey& kj, uint64_t k,
                uint64_t n) {
  if (from_end(ki, kj)) return lerp3(pi, pj, float(k) / float(n));
  const float w = float(n - k) / float(n);
  return lerp3(pj, pi, w);
}

std::vector<CagePoly> t_junctions(std::span<const CagePoly> cage, bool open_only) {
  std::vector<Vec3> distinct;
  std::unordered_set<GridKey, KeyHash> seen;
  // The cage's directed edges, sorted, when open edges are asked for.
  std::vector<KeyPair> edges;
  for (const CagePoly& face : cage) {
    const size_t n = face.points.size();
    for (size_t i = 0; i < n; ++i) {
      const GridKey k = grid_key(face.points[i]);
      if (seen.insert(k).second) distinct.push_back(face.points[i]);
      if (open_only) edges.push_back({k, grid_key(face.points[(i + 1) % n])});
    }
  }
  std::sort(edges.begin(), edges.end());
  const float tol = open_only ? SEAM_TOL : WELD_T;
  // The finite distinct points by z: an edge looks only at those whose z lies
  // in its own range widened by more than the tolerance and the rounding of
  // the test (a point outside it fails the test), and tests them in their
  // order in `distinct`, so the cuts are those of a test of every point.
  std::vector<std::pair<float, uint32_t>> by_z;
  by_z.reserve(distinct.size());
  for (size_t i = 0; i < distinct.size(); ++i) {
    const Vec3& q = distinct[i];
    if (std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]))
      by_z.emplace_back(q[2], uint32_t(i));
  }
  std::sort(by_z.begin(), by_z.end());

  // Each face's cuts depend on the distinct points alone: the faces are cut on
  // threads, each into its own slot.
  std::vector<CagePoly> out(cage.size());
  struct Candidate {
    float t;
    Vec3 q;
  };
  body::for_chunks(
      cage.size(), body::chunk_grain(cage.size(), 16), [&](size_t, size_t begin, size_t end) {
        std::vector<Candidate> found;
        std::vector<uint32_t> near;
        for (size_t fi = begin; fi < end; ++fi) {
          const CagePoly& face = cage[fi];
          const size_t n = face.points.size();
          std::vector<Vec3> pts;
          std::vector<Vec4> cols;
          std::vector<Vec2> uvs;
          for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            const Vec3 &pi = face.points[i], &pj = face.points[j];
            pts.push_back(pi);
            cols.push_back(face.colours[i]);
            uvs.push_back(face.uvs[i]);
            const Vec3 e = body::sub(pj, pi);
            const float len = body::length(e);
            if (len < 1e-6f) continue;
            if (open_only &&
                std::binary_search(edges.begin(), edges.end(), KeyPair{grid_key(pj), grid_key(pi)}))
              continue;
            const Vec3 dir = body::scale(e, 1.0f / len);
            found.clear();
            near_points(by_z, distinct, pi, pj, tol + NEAR_SLACK + len * 1e-3f, near);
            for (const uint32_t qi : near) {
              const Vec3& q = distinct[qi];
              const float t = body::dot(body::sub(q, pi), dir);
              if (!(t > 0.002f && t < len - 0.002f)) continue;
              if (!(body::length(body::sub(body::add(pi, body::scale(dir, t)), q)) < tol)) continue;
              found.push_back({t, q});
            }
            body::sort_total(found, [](const Candidate& c) { return c.t; });
            for (const Candidate& c : found) {
              pts.push_back(c.q);
              cols.push_back(face.colours[i]);
              uvs.push_back(lerp2(face.uvs[i], face.uvs[j], c.t / len));
            }
          }
          out[fi] = with_lists(face, std::move(pts), std::move(cols), std::move(uvs));
        }
      });
  return out;
}

std::optional<CagePoly> split_edges(const CagePoly& face,
                                    std::span<const std::optional<float>> targets, Report* report) {
  const size_t n = face.points.size();
  bool any = false;
  double planned = double(n);
  std::vector<uint64_t> pieces(n, 0);
  std::vector<GridKey> keys(n);
  for (size_t i = 0; i < n; ++i) keys[i] = grid_key(face.points[i]);
  for (size_t i = 0; i < n && i < targets.size(); ++i) {
    if (!targets[i]) continue;
    any = true;
    const float len = key_length(keys[i], keys[(i + 1) % n]);
    pieces[i] = piece_count(len, *targets[i]);
    planned += double(pieces[i]);
  }
  if (!any) return std::nullopt;
  if (!(planned <= MAX_PLAN)) {
    if (report) ++report->refused_plans;
    return face;
  }

  std::vector<Vec3> pts;
  std::vector<Vec4> cols;
  std::vector<Vec2> uvs;
  pts.reserve(size_t(planned));
  cols.reserve(size_t(planned));
  uvs.reserve(size_t(planned));
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    pts.push_back(face.points[i]);
    cols.push_back(face.colours[i]);
    uvs.push_back(face.uvs[i]);
    const uint64_t n0 = pieces[i];
    const uint64_t count = n0 == 0 ? 1 : n0;
    for (uint64_t k = 1; k < n0; ++k) {
      const float q = float(k) / float(count);
      pts.push_back(edge_point(face.points[i], face.points[j], keys[i], keys[j], k, count));
      cols.push_back(face.colours[i]);
      uvs.push_back(lerp2(face.uvs[i], face.uvs[j], q));
    }
  }
  return with_lists(face, std::move(pts), std::move(cols), std::move(uvs));
}

std::optional<CagePoly> split_long_edges(const CagePoly& face, float step, Report* report) {
  const std::vector<std::optional<float>> targets(face.points.size(), step);
  return split_edges(face, targets, report);
}

// The triangles a refined cage will give: its corners after the split plus
// twice the lattice points its fill spacings put into each face's area.
double refine_plan(std::span<const CagePoly> cage, float step) {
  double total = 0;
  for (const CagePoly& face : cage) {
    const size_t n = face.points.size();
    Vec3 area{};
    for (size_t i = 0; i < n; ++i) {
      const GridKey ka = grid_key(face.points[i]), kb = grid_key(face.points[(i + 1) % n]);
      total += 1 + double(piece_count(key_length(ka, kb), step));
      area = body::add(area, body::cross(face.points[i], face.points[(i + 1) % n]));
    }
    const double spacing = face.step == 0 ? double(step) : double(face.step);
    if (spacing > 0) total += double(body::length(area)) / (0.8660254037844386 * spacing * spacing);
  }
  return total;
}

std::vector<CagePoly> refine(std::span<const CagePoly> cage, float step, bool seams,
                             Report* report) {
  std::vector<CagePoly> cut;
  if (seams) {
    cut = t_junctions(cage, true);
    cage = cut;
  }
  if (!(refine_plan(cage, step) <= MAX_PLAN)) {
    if (report) ++report->refused_plans;
    return {cage.begin(), cage.end()};
  }
  return refine_collect(cage, step, report);
}

CagePoly split_zone_edges(CagePoly face, const EdgeSet& edges, float step, Report* report) {
  const size_t n = face.points.size();
  std::vector<std::optional<float>> targets(n);
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    if (edges.contains({grid_key(face.points[(i + 1) % n]), grid_key(face.points[i])})) {
      targets[i] = step;
      any = true;
    }
  }
  if (!any) return face;
  auto out = split_edges(face, targets, report);
  out->step = 2 * step;
  return std::move(*out);
}

EdgeSpacings edge_spacings(std::span<const CagePoly> cage) {
  EdgeSpacings map;
  for (const CagePoly& face : cage) {
    if (!(face.step > 0)) continue;
    const size_t n = face.points.size();
    for (size_t i = 0; i < n; ++i)
      map[{grid_key(face.points[i]), grid_key(face.points[(i + 1) % n])}] = face.step;
  }
  return map;
}

}  // namespace kelvview::procgen::smooth

namespace kelvview::procgen {

std::vector<CagePoly> refine_collect(std::span<const CagePoly> faces, float step,
                                     smooth::Report* report) {
  // The faces are split on threads, each into its own slot, with a report
  // per chunk summed afterwards.
  std::vector<CagePoly> out(faces.size());
  const size_t grain = body::chunk_grain(faces.size(), 64);
  std::vector<smooth::Report> reports((faces.size() + grain - 1) / grain);
  body::for_chunks(faces.size(), grain, [&](size_t chunk, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      auto split = smooth::split_long_edges(faces[i], step, &reports[chunk]);
      out[i] = split ? std::move(*split) : faces[i];
      if (out[i].step == 0) out[i].step = step;
    }
  });
  if (report)
    for (const smooth::Report& r : reports) {
      report->refused_plans += r.refused_plans;
      report->unfaired_zones += r.unfaired_zones;
    }
  return out;
}

}  // namespace kelvview::procgen
