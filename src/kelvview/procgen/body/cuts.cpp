/*
 * Samples and edits a cage of polygons: it finds the surface heights at a point seen from above,
 * builds and mirrors faces, and applies the body file's mirror, push, warp, paint and carbon
 * lines. Lines run in order on the same cage, so a later line sees what the earlier ones left.
 * Edits that move points recompute the face normal but keep it on its old side. Paint and carbon
 * pick faces by tag and centre, and warps take their strength from smooth profiles.
 */
#include "kelvview/procgen/body/cuts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/procgen/body/body.hpp"

namespace kelvview::procgen {

// Projects along the normal's largest axis, so the weave is stretched least. Ties go to z, then x.
Vec2 carbon_uv(const Vec3& p, const Vec3& n) {
  const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  if (az >= ax && az >= ay) return {p[0] / CARBON_TILE, -p[1] / CARBON_TILE};
  if (ax >= ay) return {p[2] / CARBON_TILE, -p[1] / CARBON_TILE};
  return {p[0] / CARBON_TILE, p[2] / CARBON_TILE};
}

}  // namespace kelvview::procgen

namespace kelvview::procgen::cuts {

using body::add;
using body::cross;
using body::dot;
using body::newell;
using body::scale;
using body::sub;

namespace {

bool in_range(float v, float lo, float hi) {
  return lo <= v && v <= hi;
}

bool point_in_box(const Vec3& p, const Vec3& lo, const Vec3& hi) {
  return in_range(p[0], lo[0], hi[0]) && in_range(p[1], lo[1], hi[1]) &&
         in_range(p[2], lo[2], hi[2]);
}

// Tangent at an inner point from the secants of its two spans (weights h).
float pchip_tangent(float h0, float s0, float h1, float s1) {
  // Slopes of opposite sign, or a flat one, get a level tangent. That keeps the curve from
  // overshooting at a peak and keeps zero out of the divisions below.
  if (s0 * s1 <= 0) return 0;
  const float w1 = h0 + 2 * h1, w2 = h1 + 2 * h0;
  // Weighted harmonic mean, which leans to the gentler slope: equal spans with slopes 1 and 3 give
  // 6 / (3 + 1) = 1.5.
  return (w1 + w2) / (w1 / s0 + w2 / s1);
}

}  // namespace

// ---- sampling -----------------------------------------------------------------

float profile_at(Profile p, float x) {
  // The points must be in ascending x. An empty profile counts as 1 everywhere, and outside its
  // range a profile holds its end values.
  if (p.empty()) return 1.0f;
  const size_t n = p.size();
  if (p[0][0] >= x) return p[0][1];
  if (x >= p[n - 1][0]) return p[n - 1][1];
  size_t k = n - 2;
  for (size_t i = 0; i + 1 < n; ++i)
    if (x < p[i + 1][0]) {
      k = i;
      break;
    }
  const auto span = [&](size_t i) { return p[i + 1][0] - p[i][0]; };
  const auto secant = [&](size_t i) { return (p[i + 1][1] - p[i][1]) / std::max(span(i), 1e-6f); };
  const float h = span(k), hf = std::max(h, 1e-6f), s = secant(k);
  // The first and last points get level tangents, so the curve meets the held end values without a
  // kink. Between (0, 0) and (1, 1) alone, x 0.25 gives 0.156.
  const float m0 = k == 0 ? 0 : pchip_tangent(span(k - 1), secant(k - 1), h, s);
  const float m1 = k + 2 >= n ? 0 : pchip_tangent(h, s, span(k + 1), secant(k + 1));
  const float t = (x - p[k][0]) / hf, t2 = t * t, t3 = t2 * t;
  return p[k][1] * (2 * t3 - 3 * t2 + 1) + m0 * hf * (t3 - 2 * t2 + t) +
         p[k + 1][1] * (3 * t2 - 2 * t3) + m1 * hf * (t3 - t2);
}

// Splits each polygon into a fan from its first corner and intersects the triangles with the
// vertical line through x, z. Heights come back highest first.
std::vector<float> heights_at(std::span<const CagePoly> cage, float x, float z) {
  std::vector<float> hs;
  for (const CagePoly& f : cage) {
    const auto& pts = f.points;
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
      const Vec3 &p0 = pts[0], &pi = pts[i], &pj = pts[i + 1];
      const float ax = pi[0] - p0[0], az = pi[2] - p0[2];
      const float bx = pj[0] - p0[0], bz = pj[2] - p0[2];
      const float qx = x - p0[0], qz = z - p0[2];
      const float det = ax * bz - bx * az;
      // A triangle standing upright has no area seen from above and gives no height; the negated
      // test also skips NaN.
      if (!(std::fabs(det) >= 1e-9f)) continue;
      const float u = (ax * qz - qx * az) / det;
      const float v = (qx * bz - qz * bx) / det;
      // Here u weighs pj and v weighs pi. Edges count as inside, so a point on a shared edge is
      // hit more than once, and the thinning below removes the repeats.
      if (!(u >= 0 && v >= 0 && u + v <= 1)) continue;
      hs.push_back(p0[1] + (pj[1] - p0[1]) * u + (pi[1] - p0[1]) * v);
    }
  }
  std::stable_sort(hs.begin(), hs.end(), [](float a, float b) { return body::total_less(b, a); });
  std::vector<float> kept;
  // Compares with the last height kept, not the last one seen: of 1.0, 0.9995 and 0.9988 the first
  // and third stay.
  for (const float h : hs)
    if (kept.empty() || !(std::fabs(kept.back() - h) < 1e-3f)) kept.push_back(h);
  return kept;
}

std::array<Ground, 4> measure_sections(const std::array<Vec3, 4>& points,
                                       std::span<const CagePoly> cage) {
  std::array<Ground, 4> out;
  for (size_t i = 0; i < 4; ++i) {
    const Vec3& p = points[i];
    // Stands when nothing lies below the point: the flag is false and the height is NaN, so check
    // the flag before using y.
    out[i] = {false, {p[0], std::numeric_limits<float>::quiet_NaN(), p[2]}};
    // Heights descend, so the first one more than 1 mm under the point is the nearest surface
    // below it.
    for (const float h : heights_at(cage, p[0], p[2]))
      if (h < p[1] - 0.001f) {
        out[i] = {true, {p[0], h - LEG_BURY, p[2]}};
        break;
      }
  }
  return out;
}

// A zero vector makes r infinite and an overflowing one makes it 0; both give no result, so
// callers supply a fallback direction.
std::optional<Vec3> reciprocal_unit(const Vec3& s) {
  const float r = 1.0f / std::sqrt(dot(s, s));
  if (!(std::isfinite(r) && r > 0)) return std::nullopt;
  return scale(s, r);
}

// Copies the look but leaves points, colours and uvs empty; the caller must fill those three to
// equal length.
CagePoly empty_like(const CagePoly& look) {
  CagePoly f;
  f.normal = look.normal;
  f.layer = look.layer;
  f.env = look.env;
  f.smooth_deg = look.smooth_deg;
  f.step = look.step;
  f.tag = look.tag;
  return f;
}

// Winds the outline so that its normal agrees with facing. If the outline has no area, facing
// itself becomes the normal, so it should be of unit length. Every corner takes the look's first
// colour and uv.
CagePoly poly_like(const CagePoly& look, std::vector<Vec3> outline, const Vec3& facing) {
  if (dot(newell(outline), facing) < 0 && outline.size() >= 2)
    std::reverse(outline.begin(), outline.end());
  Vec3 n = reciprocal_unit(newell(outline)).value_or(facing);
  if (dot(n, facing) < 0) n = scale(n, -1);
  CagePoly f = empty_like(look);
  f.normal = n;
  f.colours.assign(outline.size(), look.colours.empty() ? Vec4{1, 1, 1, 1} : look.colours[0]);
  f.uvs.assign(outline.size(), look.uvs.empty() ? Vec2{0, 0} : look.uvs[0]);
  f.points = std::move(outline);
  return f;
}

// An edit may reverse the computed direction, but the result stays on the old normal's side.
// Points without area keep the old normal.
Vec3 refreshed_normal(std::span<const Vec3> points, const Vec3& old) {
  Vec3 n = reciprocal_unit(newell(points)).value_or(old);
  if (dot(n, old) < 0) n = scale(n, -1);
  return n;
}

void refresh_normal(CagePoly& face) {
  face.normal = refreshed_normal(face.points, face.normal);
}

// Each axis must differ by less than half of WELD. Matching does not chain: a may match b and b
// match c while a and c do not.
bool weld_match(const Vec3& a, const Vec3& b) {
  for (size_t k = 0; k < 3; ++k)
    if (!(std::fabs(a[k] - b[k]) / WELD < 0.5f)) return false;
  return true;
}

// Uses signed x, so it picks one side of the car only. A face without points passes.
bool corners_in_box(const CagePoly& face, const Vec3& lo, const Vec3& hi) {
  return std::all_of(face.points.begin(), face.points.end(),
                     [&](const Vec3& p) { return point_in_box(p, lo, hi); });
}

// Tests the plain mean of the corners with x made positive, so one box picks faces on both sides:
// a centre at x -0.8 is tested as 0.8.
bool centre_in_box(const CagePoly& face, const Vec3& lo, const Vec3& hi) {
  if (face.points.empty()) return false;
  Vec3 c{0, 0, 0};
  for (const Vec3& p : face.points) c = add(c, p);
  c = scale(c, 1.0f / float(face.points.size()));
  return point_in_box({std::fabs(c[0]), c[1], c[2]}, lo, hi);
}

// ---- box and profile edits ------------------------------------------------------

CagePoly mirror_face(const CagePoly& face) {
  // Negating x alone would turn the winding over, so the corner order is reversed, and colours and
  // uvs with it to stay with their corners.
  CagePoly m = face;
  std::reverse(m.points.begin(), m.points.end());
  std::reverse(m.colours.begin(), m.colours.end());
  std::reverse(m.uvs.begin(), m.uvs.end());
  for (Vec3& p : m.points) p[0] = -p[0];
  m.normal[0] = -m.normal[0];
  return m;
}

std::vector<CagePoly> mirrored_in_box(std::span<const CagePoly> faces, const Vec3& lo,
                                      const Vec3& hi) {
  std::vector<CagePoly> out;
  for (const CagePoly& f : faces)
    if (corners_in_box(f, lo, hi)) out.push_back(mirror_face(f));
  return out;
}

void apply_mirrors(Cage& cage, std::span<const bodyfile::MirrorBox> lines) {
  for (const auto& line : lines) {
    // Copies are collected before any is appended, since growing the cage would invalidate the
    // range being read. A line therefore does not mirror its own copies, but later lines can.
    auto copies = mirrored_in_box(cage, line.lo, line.hi);
    for (CagePoly& c : copies) cage.push_back(std::move(c));
  }
}

void apply_pushes(Cage& cage, std::span<const bodyfile::Push> lines) {
  for (const auto& line : lines) {
    const Vec3 &lo = line.lo, &hi = line.hi, &by = line.by;
    for (CagePoly& f : cage) {
      bool moved = false;
      for (Vec3& p : f.points) {
        const bool yz = in_range(p[1], lo[1], hi[1]) && in_range(p[2], lo[2], hi[2]);
        if (!yz) continue;
        // The mirrored range is tried only when this one fails, so a point lying in both moves
        // once.
        if (in_range(p[0], lo[0], hi[0])) {
          p = add(p, by);
          moved = true;
        } else if (in_range(p[0], -hi[0], -lo[0])) {
          // The other side moves in mirror image: with by x 0.1, a point at 0.7 goes to 0.8 and
          // one at -0.7 to -0.8.
          p = {p[0] - by[0], p[1] + by[1], p[2] + by[2]};
          moved = true;
        }
      }
      if (moved) refresh_normal(f);
    }
  }
}

// The three factors multiply, so a zero on one axis cancels the warp, while an empty profile
// leaves its axis unrestricted.
float warp_weight(const bodyfile::Warp& warp, const Vec3& p) {
  return profile_at(warp.x, std::fabs(p[0])) * profile_at(warp.y, p[1]) * profile_at(warp.z, p[2]);
}

namespace {

// Moves p by one warp; false when its weight is 0.
bool warp_once(const bodyfile::Warp& warp, Vec3& p) {
  // Taken before p changes, so all three axes move by the same weight.
  const float w = warp_weight(warp, p);
  if (w == 0) return false;
  p[0] += p[0] < 0 ? -warp.by[0] * w : warp.by[0] * w;
  p[1] += warp.by[1] * w;
  p[2] += warp.by[2] * w;
  return true;
}

}  // namespace

Vec3 warp_point(std::span<const bodyfile::Warp> warps, Vec3 p) {
  // Each warp is weighed at the position the previous one left, as in apply_warps, so a loose
  // point follows the cage exactly.
  for (const auto& w : warps) warp_once(w, p);
  return p;
}

void apply_warps(Cage& cage, std::span<const bodyfile::Warp> lines) {
  for (const auto& line : lines)
    for (CagePoly& f : cage) {
      bool moved = false;
      // warp_once stands left of the || so that it runs for every point; the other way round, the
      // first moved point would stop the rest from moving.
      for (Vec3& p : f.points) moved = warp_once(line, p) || moved;
      if (moved) refresh_normal(f);
    }
}

void apply_paints(Cage& cage, std::span<const bodyfile::Paint> lines) {
  for (const auto& line : lines) {
    const auto t = std::find_if(cage.begin(), cage.end(), [&](const CagePoly& f) {
      return f.tag == line.like && !f.points.empty();
    });
    if (t == cage.end()) continue;
    // A copy, because the loop below may repaint the very face that t points to.
    const CagePoly look = *t;
    for (CagePoly& f : cage) {
      if (f.tag != line.from || !centre_in_box(f, line.lo, line.hi)) continue;
      std::fill(f.colours.begin(), f.colours.end(), look.colours[0]);
      std::fill(f.uvs.begin(), f.uvs.end(), look.uvs[0]);
      f.layer = look.layer;
      f.env = look.env;
      // The new tag lets later lines treat the face as one of the kind it was painted like.
      f.tag = line.like;
    }
  }
}

void apply_carbon(Cage& cage, std::span<const bodyfile::Carbon> lines, float layer) {
  for (const auto& line : lines)
    for (CagePoly& f : cage) {
      if (f.tag != line.from || !centre_in_box(f, line.lo, line.hi)) continue;
      for (size_t i = 0; i < f.points.size(); ++i) {
        // Uses the stored normal, so it must be current when this runs. The tag is left alone, so
        // a later carbon line can match the face again.
        f.uvs[i] = carbon_uv(f.points[i], f.normal);
        f.colours[i] = CARBON_TINT;
      }
      f.layer = layer;
      f.env = mesh::CARBON_ENV;
    }
}

}  // namespace kelvview::procgen::cuts
