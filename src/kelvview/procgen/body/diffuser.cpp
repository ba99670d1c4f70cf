/*
 * Cuts faces along axis planes and keeps the faces around them joined. split_concave first breaks
 * up outlines that turn both ways, because slice_face builds a single polygon per side. slice_face
 * adds each new edge point to a list owned by the caller, which may span many faces. That list
 * then goes through sort_cuts, dedup_cuts and insert_points, in that order, so that every face
 * touching a cut edge gains the same corner.
 */
#include "kelvview/procgen/body/diffuser.hpp"

#include <cmath>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/cuts.hpp"

namespace kelvview::procgen::diffuser {

using body::add;
using body::cross;
using body::dot;
using body::grid_key;
using body::scale;
using body::sub;

namespace {

template <size_t N>
std::array<float, N> lerp(const std::array<float, N>& a, const std::array<float, N>& b, float t) {
  std::array<float, N> r;
  for (size_t k = 0; k < N; ++k) r[k] = a[k] + (b[k] - a[k]) * t;
  return r;
}

// Points, colours and uvs must stay the same length, as the other functions index them together.
void push_corner(CagePoly& f, const Vec3& p, const Vec4& c, const Vec2& uv) {
  f.points.push_back(p);
  f.colours.push_back(c);
  f.uvs.push_back(uv);
}

void copy_corner(CagePoly& f, const CagePoly& src, size_t i) {
  push_corner(f, src.points[i], src.colours[i], src.uvs[i]);
}

}  // namespace

std::vector<CagePoly> split_concave(CagePoly face) {
  const auto& p = face.points;
  const size_t n = p.size();
  std::vector<CagePoly> out;
  bool neg = false, pos = false;
  // A triangle cannot be concave. Larger faces count as concave when their turns, measured against
  // the face normal, have both signs; nearly straight corners count as neither.
  if (n > 3)
    for (size_t i = 0; i < n; ++i) {
      const Vec3 a = sub(p[(i + 1) % n], p[i]), b = sub(p[(i + 2) % n], p[(i + 1) % n]);
      const float t = dot(cross(a, b), face.normal);
      neg = neg || t < -1e-9f;
      pos = pos || t > 1e-9f;
    }
  if (!neg || !pos) {
    out.push_back(std::move(face));
    return out;
  }
  Vec3 s{0, 0, 0};
  for (size_t i = 0; i < n; ++i) s = add(s, cross(p[i], p[(i + 1) % n]));
  Vec3 nn = face.normal;
  const float r = 1.0f / std::sqrt(dot(s, s));
  if (std::isfinite(r) && r > 0) nn = scale(s, r);
  // sg takes the sign of nn[2], so sg + nn[2] is at least 1 in size and the division below cannot
  // hit zero. v and w then span the plane at right angles to nn, with v x w = nn, so the flat
  // outline runs counter-clockwise.
  const float sg = std::isnan(nn[2]) ? nn[2] : std::copysign(1.0f, nn[2]);
  const float a = -1.0f / (sg + nn[2]);
  const float b = nn[0] * nn[1] * a;
  const Vec3 v = {b, sg + nn[1] * nn[1] * a, -nn[1]};
  const Vec3 w = cross(nn, v);
  std::vector<Vec2> flat(n);
  for (size_t i = 0; i < n; ++i) flat[i] = {dot(p[i], v), dot(p[i], w)};
  for (const body::Tri& t : body::triangulate(flat)) {
    CagePoly tri = cuts::empty_like(face);
    for (const uint32_t i : t) copy_corner(tri, face, i);
    // A warped face gives triangles that tilt differently, so each needs its own normal.
    cuts::refresh_normal(tri);
    out.push_back(std::move(tri));
  }
  return out;
}

std::optional<std::pair<CagePoly, CagePoly>> slice_face(const CagePoly& face, int axis, float at,
                                                        std::vector<Vec3>& cuts) {
  const size_t n = face.points.size();
  std::vector<float> d(n);
  bool below = false, above = false;
  for (size_t i = 0; i < n; ++i) {
    d[i] = face.points[i][size_t(axis)] - at;
    below = below || d[i] < -cuts::ON;
    above = above || d[i] > cuts::ON;
  }
  if (!below || !above) return std::nullopt;
  CagePoly lower = cuts::empty_like(face), upper = cuts::empty_like(face);
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    // A corner within ON of the plane goes to both sides and makes no new point, which avoids
    // sliver edges.
    if (d[i] <= cuts::ON) copy_corner(lower, face, i);
    if (d[i] >= -cuts::ON) copy_corner(upper, face, i);
    const bool crosses =
        (d[i] < -cuts::ON && d[j] > cuts::ON) || (d[i] > cuts::ON && d[j] < -cuts::ON);
    if (!crosses) continue;
    size_t lo = i, hi = j;
    // Neighbours walk a shared edge in opposite directions. Ordering its ends by grid key makes
    // both compute the same sum, so their cut points agree to the last bit when the ends do.
    if (grid_key(face.points[j]) < grid_key(face.points[i])) std::swap(lo, hi);
    const Vec3 &pl = face.points[lo], &ph = face.points[hi];
    const float t = (at - pl[size_t(axis)]) / (ph[size_t(axis)] - pl[size_t(axis)]);
    Vec3 x = lerp(pl, ph, t);
    // Rounding in the blend could leave the point just off the plane; this puts it exactly on it.
    x[size_t(axis)] = at;
    const Vec4 c = lerp(face.colours[lo], face.colours[hi], t);
    const Vec2 uv = lerp(face.uvs[lo], face.uvs[hi], t);
    push_corner(lower, x, c, uv);
    push_corner(upper, x, c, uv);
    cuts.push_back(x);
  }
  if (lower.points.size() < 3 || upper.points.size() < 3) return std::nullopt;
  return std::pair{std::move(lower), std::move(upper)};
}

void sort_cuts(std::vector<Vec3>& cuts) {
  std::stable_sort(cuts.begin(), cuts.end(), [](const Vec3& a, const Vec3& b) {
    // Compares x, then y, then z, which brings equal points next to each other.
    for (size_t k = 0; k < 3; ++k) {
      if (body::total_less(a[k], b[k])) return true;
      if (body::total_less(b[k], a[k])) return false;
    }
    return false;
  });
}

void dedup_cuts(std::vector<Vec3>& cuts) {
  std::vector<Vec3> kept;
  for (const Vec3& p : cuts)
    if (kept.empty() || grid_key(p) != grid_key(kept.back())) kept.push_back(p);
  cuts = std::move(kept);
}

CagePoly insert_points(const CagePoly& face, std::span<const Vec3> cuts) {
  CagePoly out = cuts::empty_like(face);
  const size_t n = face.points.size();
  struct Candidate {
    float u;
    Vec3 p;
  };
  std::vector<Candidate> cand;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    copy_corner(out, face, i);
    const Vec3 &a = face.points[i], &b = face.points[j];
    const float len = body::length(sub(b, a));
    // Written as a negation so that a NaN length is skipped as well.
    if (!(len >= 1e-6f)) continue;
    const Vec3 dir = scale(sub(b, a), 1.0f / len);
    cand.clear();
    for (const Vec3& p : cuts) {
      const float u = dot(sub(p, a), dir);
      // Keeps points more than 0.1 mm from both ends and, below, less than 0.2 mm off the edge's
      // line.
      if (!(u > 1e-4f && u < len - 1e-4f)) continue;
      if (!(body::length(sub(add(a, scale(dir, u)), p)) < 2e-4f)) continue;
      cand.push_back({u, p});
    }
    if (cand.empty()) continue;
    // Corners must follow the direction of walk: cuts at 0.7 and 0.3 m go in as 0.3, 0.7.
    body::sort_total(cand, [](const Candidate& c) { return c.u; });
    const auto ka = grid_key(a), kb = grid_key(b);
    std::optional<body::GridKey> last;
    for (const Candidate& c : cand) {
      const auto k = grid_key(c.p);
      if (last && *last == k) continue;
      last = k;
      // A point in the weld cell of an end would only double that corner.
      if (k == ka || k == kb) continue;
      const float t = c.u / len;
      push_corner(out, c.p, lerp(face.colours[i], face.colours[j], t),
                  lerp(face.uvs[i], face.uvs[j], t));
    }
  }
  return out;
}

}  // namespace kelvview::procgen::diffuser
