// Facing triangulation: a planar loop turned to its facing direction, filled
// with a triangular lattice anchored in model space, and Delaunay-triangulated.

#include <cmath>

#include "kelvview/procgen/body/smooth.hpp"

namespace kelvview::procgen::smooth {

namespace {

using body::cross;
using body::dot;
using body::sub;

// a * (1 / |a|) when that reciprocal is finite and positive.
std::optional<Vec3> normalised(const Vec3& a) {
  // A zero-length vector gives an infinite reciprocal and an overflowed length gives 0; both
  // answer nullopt, so callers must have a fallback direction.
  const float inv = 1.0f / body::length(a);
  if (!(std::isfinite(inv) && inv > 0)) return std::nullopt;
  return body::scale(a, inv);
}

int64_t to_i64(double v) {
  return kelv_data::num::sat_cast<int64_t>(v);
}

}  // namespace

// Lays rows along A, stacked along B, and keeps the points inside the loop by an even-odd test. u
// and v are measured from the model origin, not from the loop, so coplanar loops with the same
// normal, spacing, side and row offset draw from one lattice. `n` must be unit length.
std::vector<Vec3> lattice_points(std::span<const Vec3> face, const Vec3& n,
                                 std::span<const Vec3> clearance, float spacing, Report* report) {
  if (face.empty()) return {};
  float xsum = 0;
  bool below = false, above = false;
  for (const Vec3& c : face) {
    xsum += c[0];
    below = below || c[0] < -0.01f;
    above = above || c[0] > 0.01f;
  }
  // Mirroring a loop in x reverses cross(n, A) relative to the mirrored loop; flipping B by the
  // side of x = 0 undoes that, so left and right loops get mirrored lattices.
  const float sigma = xsum < 0 ? -1.0f : 1.0f;
  const bool spans = below && above;

  std::optional<Vec3> a_axis;
  // Projecting z into the plane degenerates as n nears z, so from |n.z| = 0.9 on the y axis is
  // projected instead.
  if (std::fabs(n[2]) < 0.9f) a_axis = normalised(sub(Vec3{0, 0, 1}, body::scale(n, n[2])));
  const Vec3 A = a_axis ? *a_axis : body::unit_or_zero(sub(Vec3{0, 1, 0}, body::scale(n, n[1])));
  const Vec3 B = body::scale(cross(n, A), sigma);
  const Vec3 O = body::scale(n, dot(n, face[0]));

  std::vector<Vec2> poly(face.size());
  float min_u = INFINITY, max_u = -INFINITY, min_v = INFINITY, max_v = -INFINITY;
  for (size_t i = 0; i < face.size(); ++i) {
    poly[i] = {dot(face[i], A), dot(face[i], B)};
    min_u = body::min_num(min_u, poly[i][0]);
    max_u = body::max_num(max_u, poly[i][0]);
    min_v = body::min_num(min_v, poly[i][1]);
    max_v = body::max_num(max_v, poly[i][1]);
  }
  std::vector<Vec2> clear(clearance.size());
  for (size_t i = 0; i < clearance.size(); ++i)
    clear[i] = {dot(clearance[i], A), dot(clearance[i], B)};

  const double K = double(spacing);
  const double L = K * 1.7320508075688772 / 2;
  const int64_t r0 = to_i64(std::floor(double(min_v) / L)),
                r1 = to_i64(std::ceil(double(max_v) / L));
  const int64_t c0 = to_i64(std::floor(double(min_u) / K) - 1),
                c1 = to_i64(std::ceil(double(max_u) / K));
  // Counted in double because the saturated int64 bounds could overflow when subtracted or
  // multiplied. Rows 0..3 and columns -1..4 give 4 * 6 = 24 candidates.
  const double candidates = (double(r1) - double(r0) + 1) * (double(c1) - double(c0) + 1);
  if (!(candidates <= MAX_PLAN)) {
    if (report) ++report->refused_plans;
    return {};
  }
  const float keep = 0.55f * spacing;

  std::vector<Vec3> out;
  for (int64_t r = r0; r <= r1; ++r) {
    // A loop on both sides of x = 0 has a row at v = 0; others start half a row away, at v = L /
    // 2.
    const float v = float(spans ? double(r) * L : (double(r) + 0.5) * L);
    // Neighbouring rows are offset by half a spacing, which with the row height L makes
    // equilateral triangles. A negative odd r has remainder -1, so the test must be against 0, not
    // 1.
    const double shift = (r % 2 == 0) ? 0.25 : 0.75;
    for (int64_t c = c0; c <= c1; ++c) {
      const float u = float((double(c) + shift) * K);
      bool inside = false;
      for (size_t k = 0; k < poly.size(); ++k) {
        const Vec2& a = poly[k == 0 ? poly.size() - 1 : k - 1];
        const Vec2& b = poly[k];
        // The strict comparison on both ends counts a corner lying on the row once and skips level
        // edges, so the division below never sees b[1] == a[1].
        if ((a[1] > v) != (b[1] > v)) {
          const float ux = a[0] + (b[0] - a[0]) * ((v - a[1]) / (b[1] - a[1]));
          if (ux > u) inside = !inside;
        }
      }
      if (!inside) continue;
      bool clear_ok = true;
      for (size_t k = 0; k < clear.size() && clear_ok; ++k) {
        const Vec2& a = clear[k == 0 ? clear.size() - 1 : k - 1];
        const Vec2& b = clear[k];
        const float du = b[0] - a[0], dv = b[1] - a[1];
        // The floor keeps a zero-length edge from dividing by zero; t becomes 0 and the distance
        // is to its corner.
        float t = ((u - a[0]) * du + (v - a[1]) * dv) / std::max(du * du + dv * dv, 1e-12f);
        t = std::clamp(t, 0.0f, 1.0f);
        const float eu = u - (a[0] + t * du), ev = v - (a[1] + t * dv);
        clear_ok = std::sqrt(eu * eu + ev * ev) > keep;
      }
      if (!clear_ok) continue;
      out.push_back(body::add(O, body::add(body::scale(A, u), body::scale(B, v))));
    }
  }
  return out;
}

// Answers the corners first, in turned order with their original indices, then the lattice points
// with no index. `facing` must be unit length.
Facing triangulate_facing(std::span<const Vec3> corners, const Vec3& facing, float spacing,
                          Report* report) {
  const size_t n = corners.size();
  Facing out;
  if (n < 2) return out;
  Vec3 area{};
  for (size_t i = 0; i < n; ++i) area = body::add(area, cross(corners[i], corners[(i + 1) % n]));
  std::vector<uint32_t> order(n);
  // The summed cross products point along the loop's normal; if that opposes `facing`, four
  // corners are taken as 3, 2, 1, 0.
  const bool reverse = dot(area, facing) < 0;
  for (size_t i = 0; i < n; ++i) order[i] = uint32_t(reverse ? n - 1 - i : i);

  std::vector<Vec3> loop(n);
  for (size_t i = 0; i < n; ++i) loop[i] = corners[order[i]];
  const Vec3& p0 = loop[0];
  const Vec3 e = sub(loop[1], p0);
  const Vec3 f = facing;
  auto U = normalised(sub(e, body::scale(f, dot(f, e))));
  if (!U) {
    // The first edge gave no direction, so build a perpendicular from f alone. s takes f.z's sign,
    // so s + f.z cannot cancel to zero; f = (0, 0, 1) gives U = (0, 1, 0).
    const float s = std::signbit(f[2]) ? -1.0f : 1.0f;
    const float a = -1.0f / (s + f[2]);
    U = Vec3{f[0] * f[1] * a, s + f[1] * f[1] * a, -f[1]};
  }
  const Vec3 V = cross(f, *U);

  std::vector<Vec2> flat;
  flat.reserve(n);
  out.vertices.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    out.vertices.push_back({loop[i], order[i]});
    const Vec3 d = sub(loop[i], p0);
    flat.push_back({dot(d, *U), dot(d, V)});
  }
  for (const Vec3& q : lattice_points(loop, facing, loop, spacing, report)) {
    out.vertices.push_back({q, std::nullopt});
    const Vec3 d = sub(q, p0);
    flat.push_back({dot(d, *U), dot(d, V)});
  }
  // `flat` and `out.vertices` were filled in step, so an index names the same point in both.
  out.tris = delaunay_fill(flat, n);
  return out;
}

std::vector<float> mean_value_weights(std::span<const Vec2> polygon, const Vec2& q) {
  const size_t n = polygon.size();
  if (n == 0) return {};
  std::vector<double> dx(n), dy(n), r(n), tau(n), w(n);
  for (size_t i = 0; i < n; ++i) {
    dx[i] = double(polygon[i][0] - q[0]);
    dy[i] = double(polygon[i][1] - q[1]);
    r[i] = std::max(std::sqrt(dx[i] * dx[i] + dy[i] * dy[i]), 1e-12);
  }
  std::vector<float> out(n, 0.0f);
  // On a corner, or on an edge between two corners, the weights are the
  // corner's, or the edge's linear blend (the sum below would give the
  // corner no weight at all there).
  for (size_t i = 0; i < n; ++i)
    if (dx[i] == 0 && dy[i] == 0) {
      out[i] = 1;
      return out;
    }
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const double den = dx[i] * dx[j] + dy[i] * dy[j] + r[i] * r[j];
    // The denominator vanishes when q sees the two corners in opposite directions. Distances 1 and
    // 3 give weights 0.75 and 0.25.
    if (den < 1e-18) {
      out[i] = float(r[j] / (r[i] + r[j]));
      out[j] = float(r[i] / (r[i] + r[j]));
      if (i == j) out[i] = 1;
      return out;
    }
    // This is the tangent of half the signed angle the edge spans at q. From a square's centre
    // each is 1, so each corner ends with 0.25.
    tau[i] = (dx[i] * dy[j] - dy[i] * dx[j]) / den;
  }
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    w[i] = (tau[(i + n - 1) % n] + tau[i]) / r[i];
    sum += w[i];
  }
  for (size_t i = 0; i < n; ++i)
    out[i] = std::fabs(sum) < 1e-12 ? float(1.0 / double(n)) : float(w[i] / sum);
  return out;
}

}  // namespace kelvview::procgen::smooth
