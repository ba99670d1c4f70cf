/*
 * Builds a wheel as a plain triangle list by sweeping 2D profiles of (position along the axle,
 * radius) around the axle. build_wheel derives the tyre, face, lip and inner profiles, thins them,
 * and sends each through revolve_profile; with both a recipe and an alloy, build_rim supplies the
 * face instead. RimFace gives the face depth at a radius and is the common surface that the
 * profile helpers follow. Triangles from revolve_profile and push_rim_tri both end in
 * push_oriented, which sets the winding from the vertex normals, so those normals must be right
 * before a triangle is pushed.
 */
#include "kelvview/procgen/wheels/wheel.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/wheels/rim.hpp"

namespace kelvview::procgen {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

template <size_t N>
float distance_to_segment(const std::array<float, N>& p, const std::array<float, N>& a,
                          const std::array<float, N>& b) {
  float dd = 0, pd = 0;
  for (size_t k = 0; k < N; ++k) {
    dd += (b[k] - a[k]) * (b[k] - a[k]);
    pd += (p[k] - a[k]) * (b[k] - a[k]);
  }
  // A segment of almost no length is treated as its start point, avoiding a division by zero.
  const float t = dd < 1e-18f ? 0.0f : std::clamp(pd / dd, 0.0f, 1.0f);
  float s = 0;
  for (size_t k = 0; k < N; ++k) {
    const float d = p[k] - (a[k] + t * (b[k] - a[k]));
    s += d * d;
  }
  return std::sqrt(s);
}

using body::cross;
using body::unit_or_zero;

bool finite(const Vertex& v) {
  for (float f : v.pos)
    if (!std::isfinite(f)) return false;
  for (float f : v.normal)
    if (!std::isfinite(f)) return false;
  for (float f : v.color)
    if (!std::isfinite(f)) return false;
  return std::isfinite(v.uv[0]) && std::isfinite(v.uv[1]);
}

// Appends A, B, C, or A, C, B when the triangle faces against the sum of its
// vertex normals; drops it below |n|^2 1e-14.
void push_oriented(std::vector<Vertex>& out, const Vertex& a, const Vertex& b, const Vertex& c,
                   bool swap_on_negative_only) {
  const Vec3 ab{b.pos[0] - a.pos[0], b.pos[1] - a.pos[1], b.pos[2] - a.pos[2]};
  const Vec3 ac{c.pos[0] - a.pos[0], c.pos[1] - a.pos[1], c.pos[2] - a.pos[2]};
  const Vec3 n = cross(ab, ac);
  // The length of n is twice the area, so the limit removes triangles below about 0.05 square
  // millimetres. The negated comparison drops NaN as well.
  if (!(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] >= 1e-14f)) return;
  float facing = 0;
  for (size_t k = 0; k < 3; ++k) facing += n[k] * (a.normal[k] + b.normal[k] + c.normal[k]);
  // Both forms agree for every ordinary value, zero included. They differ only when facing is NaN:
  // the first keeps the given order, the second swaps.
  const bool keep = swap_on_negative_only ? !(facing < 0) : facing >= 0;
  out.push_back(a);
  out.push_back(keep ? b : c);
  out.push_back(keep ? c : b);
}

}  // namespace

// ---- simplification and curves --------------------------------------------------

template <size_t N>
std::vector<uint32_t> simplify_polyline(std::span<const std::array<float, N>> pts, float tol) {
  const size_t n = pts.size();
  if (n < 3) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(i);
    return out;
  }
  // Starts from the two end points and repeatedly keeps the point farthest from the current chord,
  // as long as it is more than tol away. An explicit stack replaces recursion, and because results
  // are flags, the order of work does not affect the ascending output.
  std::vector<uint8_t> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  std::vector<std::pair<size_t, size_t>> stack{{0, n - 1}};
  while (!stack.empty()) {
    const auto [i, j] = stack.back();
    stack.pop_back();
    if (j <= i + 1) continue;
    size_t best = i + 1;
    // Below any real distance, so the first point measured always becomes the candidate.
    float far = -1;
    for (size_t k = i + 1; k < j; ++k) {
      const float d = distance_to_segment(pts[k], pts[i], pts[j]);
      if (d > far) {
        far = d;
        best = k;
      }
    }
    if (far > tol) {
      keep[best] = 1;
      stack.push_back({i, best});
      stack.push_back({best, j});
    }
  }
  return kept_indexes(keep, 0, n);
}

// The template body lives in this source file, so a point size needed by another file has to be
// instantiated here.
template std::vector<uint32_t> simplify_polyline<2>(std::span<const std::array<float, 2>>, float);
template std::vector<uint32_t> simplify_polyline<4>(std::span<const std::array<float, 4>>, float);
template std::vector<uint32_t> simplify_polyline<7>(std::span<const std::array<float, 7>>, float);

float smooth_curve_at(std::span<const Vec2> p, float x) {
  const size_t n = p.size();
  if (n == 0) return 0;
  // Outside its range the curve holds its end value instead of extrapolating. The points must be
  // in ascending x for this and for the search below.
  if (n == 1 || x <= p[0][0]) return p[0][1];
  if (x >= p[n - 1][0]) return p[n - 1][1];
  // Stops at the last segment at the latest, so i + 1 is always a valid index.
  size_t i = 0;
  while (i + 2 < n && !(x < p[i + 1][0])) ++i;
  const auto tangent = [&](size_t lo, size_t hi) {
    const float run = p[hi][0] - p[lo][0];
    return std::fabs(run) < 1e-9f ? 0.0f : (p[hi][1] - p[lo][1]) / run;
  };
  // The slope at a point is taken across its two neighbours, or across the single adjoining
  // segment at either end of the curve.
  const float m0 = tangent(i == 0 ? 0 : i - 1, i + 1);
  const float m1 = tangent(i, std::min(i + 2, n - 1));
  const float h = p[i + 1][0] - p[i][0];
  if (std::fabs(h) < 1e-9f) return p[i][1];
  const float s = (x - p[i][0]) / h, s2 = s * s, s3 = s2 * s;
  // Cubic Hermite blend that passes through both points with slopes m0 and m1. For (0,0), (1,1),
  // (2,0) at x = 0.5 the slopes are 1 and 0, giving 0.125 + 0.5 = 0.625.
  return (2 * s3 - 3 * s2 + 1) * p[i][1] + (s3 - 2 * s2 + s) * h * m0 +
         (3 * s2 - 2 * s3) * p[i + 1][1] + (s3 - s2) * h * m1;
}

namespace {
float smooth_over(std::span<const RimDishPoint> pts, float x) {
  std::vector<Vec2> xy;
  xy.reserve(pts.size());
  for (const RimDishPoint& p : pts) xy.push_back({p.u, p.d});
  return smooth_curve_at(xy, x);
}
}  // namespace

std::vector<std::vector<RimDishPoint>> split_at_sharp(std::span<const RimDishPoint> curve) {
  std::vector<std::vector<RimDishPoint>> pieces(1);
  for (size_t i = 0; i < curve.size(); ++i) {
    pieces.back().push_back(curve[i]);
    // A sharp point closes one piece and opens the next, so A, B (sharp), C becomes A B and B C.
    // The first and last points never split, and an empty curve still gives one empty piece.
    if (i > 0 && i + 1 < curve.size() && curve[i].sharp != 0) pieces.push_back({curve[i]});
  }
  return pieces;
}

float curve_at(std::span<const RimDishPoint> curve, float x) {
  if (std::none_of(curve.begin(), curve.end(), [](const RimDishPoint& p) { return p.sharp != 0; }))
    return smooth_over(curve, x);
  const auto pieces = split_at_sharp(curve);
  // Picks the last piece starting at or before x, or the first piece when x lies before them all.
  // Evaluating a piece alone keeps slopes from reaching across the crease, which would round it
  // off.
  const std::vector<RimDishPoint>* pick = &pieces.front();
  for (const auto& piece : pieces)
    if (!piece.empty() && piece.front().u <= x) pick = &piece;
  return smooth_over(*pick, x);
}

std::vector<float> sharp_dish_stops(const std::optional<std::vector<RimDishPoint>>& curve) {
  // ring_positions keeps record order, so the sort must come first: unique only removes
  // neighbouring repeats.
  std::vector<float> out = ring_positions(curve);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

float RimFace::operator()(float r) const {
  const float u = std::clamp(r / rim_radius, 0.0f, 1.0f);
  // Without at least two curve points the depth follows a power law, full at the axle and zero at
  // the rim edge. At u = 0.75 it is 0.25^1.5 = 0.125 of dish. Radii past the rim are clamped and
  // take the edge depth.
  const float d = curve && curve->size() >= 2 ? curve_at(*curve, u) : dish * std::pow(1 - u, 1.5f);
  return face_x - half_width * d;
}

RimFace rim_face(const RimRecipe& recipe, float rim_radius, float half_width) {
  RimFace f;
  f.face_x = (1 - recipe.face_inset) * half_width;
  f.half_width = half_width;
  f.rim_radius = rim_radius;
  f.dish = recipe.dish;
  // Stores the address of the recipe's own profile, so the recipe must outlive the returned face.
  f.curve = recipe.dish_profile ? &*recipe.dish_profile : nullptr;
  return f;
}

// ---- revolve ---------------------------------------------------------------------

void revolve_profile(std::vector<Vertex>& out, const WheelSpec& spec, std::span<const Vec2> pts,
                     std::span<const Vec4> colours, bool alloy, size_t from, size_t to,
                     bool textured, float layer) {
  // The span includes both from and to, and every profile point needs a colour. A call that breaks
  // this appends nothing.
  if (!(from < to) || to >= pts.size() || colours.size() < pts.size()) return;
  const size_t count = to - from + 1;
  std::vector<float> arc(count, 0);
  for (size_t i = 1; i < count; ++i)
    arc[i] = arc[i - 1] + std::hypot(pts[from + i][0] - pts[from + i - 1][0],
                                     pts[from + i][1] - pts[from + i - 1][1]);
  // Rounded to a whole number, at least one, so the texture meets itself where the sweep closes.
  const float tiles = std::max(1.0f, std::round(2 * PI * spec.radius / TYRE_TILE));
  const auto seg = segment_normals(pts);
  // Normals come from the whole profile, not just from..to. Neighbouring spans revolved in
  // separate calls therefore get the same normal at their common point, and no shading seam shows.
  const auto normals = vertex_normals(seg, 0, pts.size() - 1);
  const bool use_alloy = !textured && alloy && spec.alloy;
  const float env = textured ? TYRE_ENV : 0.0f;
  constexpr float K = RIM_TEXTURE / RIM;
  std::array<float, SEGMENTS + 1> sn, cs;
  for (uint32_t k = 0; k <= SEGMENTS; ++k) {
    // The extra last column wraps to angle 0 and matches the first exactly in position, which
    // closes the surface. It exists separately because its texture coordinate differs.
    const float a = 2 * PI * float(k % SEGMENTS) / float(SEGMENTS);
    sn[k] = std::sin(a);
    cs[k] = std::cos(a);
  }
  // Every vertex of the swept points, ring by ring.
  std::vector<Vertex> grid(count * (SEGMENTS + 1));
  for (size_t i = 0; i < count; ++i) {
    const Vec2& p = pts[from + i];
    const Vec2& nrm = normals[from + i];
    for (uint32_t k = 0; k <= SEGMENTS; ++k) {
      Vertex& v = grid[i * (SEGMENTS + 1) + k];
      v.pos = {spec.side * p[0], p[1] * sn[k], -p[1] * cs[k]};
      v.normal = {spec.side * nrm[0], nrm[1] * sn[k], -nrm[1] * cs[k]};
      v.color = colours[from + i];
      v.env = env;
      if (textured) {
        v.uv = {arc[i] / TYRE_TILE, tiles * float(k) / float(SEGMENTS)};
        v.layer = layer;
      } else if (use_alloy) {
        // Projects the vertex flat onto the wheel's face plane, then applies the 2x3 affine map of
        // the alloy.
        const float pp = K * p[1] * sn[k], qq = K * p[1] * cs[k];
        const UvMap& m = spec.alloy->map;
        v.uv = {m[0] * pp + m[1] * qq + m[2], m[3] * pp + m[4] * qq + m[5]};
        v.layer = spec.alloy->layer;
      }
    }
  }
  const auto at = [&](size_t i, uint32_t k) -> const Vertex& {
    return grid[i * (SEGMENTS + 1) + k];
  };
  for (size_t c = 0; c + 1 < count; ++c)
    for (uint32_t k = 0; k < SEGMENTS; ++k) {
      // Where a profile point sits on the axle, one of the two triangles collapses and
      // push_oriented drops it.
      push_oriented(out, at(c, k), at(c, k + 1), at(c + 1, k + 1), true);
      push_oriented(out, at(c, k), at(c + 1, k + 1), at(c + 1, k), true);
    }
}

// ---- the wheel -------------------------------------------------------------------

namespace {

std::vector<Vec4> solid(const Vec4& c, size_t n) {
  return std::vector<Vec4>(n, c);
}

}  // namespace

TyreSizes tyre_sizes(const RimRecipe& rc, float R) {
  TyreSizes s;
  s.rim = rc.rim * R;
  s.bead = (rc.rim + rc.bead) * R;
  // Lies slightly inside the midpoint of bead and tread. As semi is the remainder up to R, the
  // section always peaks at the wheel radius: R = 0.3 and bead = 0.2 give centre 0.244 and semi
  // 0.056.
  s.centre = (R + s.bead) / 2 - 0.02f * R;
  s.semi = R - s.centre;
  const float q = std::clamp((s.centre - s.bead) / s.semi, 0.0f, 1.0f);
  // Solves the section curve for the angle at which it has dropped to the bead radius. A profile
  // running from -t0 to PI + t0 then starts and ends on the bead.
  s.t0 = std::asin(std::pow(q, rc.tyre_shape / 2));
  return s;
}

std::vector<Vertex> build_wheel(const WheelSpec& spec) {
  const RimRecipe defaults = RimRecipe::builtin();
  const RimRecipe& rc = spec.recipe ? *spec.recipe : defaults;
  const float R = spec.radius, W = spec.half_width;
  const TyreSizes sizes = tyre_sizes(rc, R);
  const float rr = sizes.rim, yc = sizes.centre, a = sizes.semi, t0 = sizes.t0;
  const float e = 2 / rc.tyre_shape;
  // Largest gap between a circle of radius R and a 32-sided polygon, about 1.4 mm at R = 0.3.
  // Profiles need no finer detail than this.
  const float sag = R * (1 - std::cos(PI / 32));
  // Tyre profile, span by span, each thinned to the 32-gon's sag.
  const std::array<float, 7> breaks = {-t0, 0, PI / 4, PI / 2, 3 * PI / 4, PI, PI + t0};
  std::vector<float> params = {-t0};
  size_t i45 = 0, i135 = 0;
  for (size_t s = 0; s < 6; ++s) {
    const float lo = breaks[s], hi = breaks[s + 1];
    // When t0 is zero the first and last spans have no width and are skipped.
    if (std::fabs(hi - lo) > 1e-6f) {
      std::array<float, 17> ts;
      for (size_t k = 0; k <= 16; ++k) ts[k] = lo + float(k) * (hi - lo) / 16;
      const auto points = tyre_section_point(ts, W, e, yc, a);
      const auto kept = simplify_polyline<2>(points, s == 5 ? 2 * sag : sag);
      // Starts at 1 because a span's first sample is the last one of the span before it.
      for (size_t k = 1; k < kept.size(); ++k) params.push_back(ts[kept[k]]);
    }
    // Span ends always survive the thinning, so these indexes land exactly on 45 and 135 degrees,
    // the limits of the textured tread.
    if (s == 1) i45 = params.size() - 1;
    if (s == 3) i135 = params.size() - 1;
  }
  const std::vector<Vec2> tyre = tyre_section_point(params, W, e, yc, a);
  // Face, lip and inner profiles.
  const RimFace face = rim_face(rc, rr, W);
  std::vector<Vec2> face_pts;
  for (uint32_t k = 0; k <= 32; ++k) {
    const float u = float(k) / 32;
    face_pts.push_back({face(u * rr), u * rr});
  }
  std::vector<Vec2> face_profile;
  for (uint32_t k : simplify_polyline<2>(face_pts, sag)) face_profile.push_back(face_pts[k]);
  const Vec2 b = tyre.front(), c = tyre.back();
  // Joins the rim edge of the face to the outer bead, where the tyre section starts, so the parts
  // meet without a gap.
  const std::vector<Vec2> lip = {{face.face_x, rr}, {b[0] + 0.01f * W, (b[1] + rr) / 2}, b};
  const float inner_x = -(1 - rc.inner_inset) * W;
  // Starts at the far bead, steps to the inner plane and runs in to the axle, closing the back of
  // the wheel.
  const std::vector<Vec2> inner = {c, {inner_x, c[1]}, {inner_x, 0}};
  // Colours.
  const Vec3& tint = spec.tint;
  Vec4 tyre_colour{}, inner_colour{}, grey{}, tread{};
  for (size_t k = 0; k < 3; ++k) {
    tyre_colour[k] = std::min(float(rc.tyre_rgb[k]) * tint[k] / 255.0f, 1.0f);
    inner_colour[k] = std::min(float(rc.tyre_rgb[k] >> 1) * tint[k] / 255.0f, 1.0f);
    grey[k] = std::min(94.0f * tint[k] / 255.0f, 1.0f);
    // Dividing by TYRE_TEX_MEAN can take a channel above 1, so the limit here is 2 rather than 1.
    tread[k] = std::min(tyre_colour[k] / TYRE_TEX_MEAN, 2.0f);
  }
  tyre_colour[3] = inner_colour[3] = grey[3] = tread[3] = 1;
  const Vec4 face_colour = spec.alloy ? spec.alloy->face_colour : grey;
  const Vec4 lip_colour = spec.alloy ? spec.alloy->lip_colour : grey;
  const bool rim = spec.recipe && spec.alloy;

  std::vector<Vertex> out;
  const auto piece = [&](const std::vector<Vec2>& pts, const Vec4& colour, bool alloy, size_t from,
                         size_t to, bool textured, float layer) {
    const size_t mark = out.size();
    revolve_profile(out, spec, pts, solid(colour, pts.size()), alloy, from, to, textured, layer);
    // Checked piece by piece, so a bad value costs that piece alone and the rest of the wheel
    // stays.
    keep_finite(out, mark);
    return mark;
  };
  if (!rim) piece(face_profile, face_colour, true, 0, face_profile.size() - 1, false, 0);
  const size_t lip_mark = piece(lip, lip_colour, false, 0, lip.size() - 1, false, 0);
  if (rim)
    for (size_t k = lip_mark; k < out.size(); ++k) out[k].env = METAL_ENV;
  if (spec.tyre_texture) {
    piece(tyre, tyre_colour, false, 0, i45, false, 0);
    piece(tyre, tyre_colour, false, i135, tyre.size() - 1, false, 0);
    piece(tyre, tread, false, i45, i135, true, spec.tyre_layer);
  } else {
    piece(tyre, tyre_colour, false, 0, tyre.size() - 1, false, 0);
  }
  piece(inner, inner_colour, false, 0, inner.size() - 1, false, 0);
  if (rim) build_rim(out, spec, *spec.alloy, rr, W, face);
  return out;
}

// ---- profile and ring operations ---------------------------------------------------

std::vector<Vec2> tyre_section_point(std::span<const float> angles, float a, float e, float c,
                                     float b) {
  std::vector<Vec2> out;
  out.reserve(angles.size());
  for (float t : angles) {
    const float co = std::cos(t), si = std::sin(t);
    // A superellipse with half-widths a and b, centred at radius c. Powers are taken of absolute
    // values and the sign is put back, because a negative base with a fractional exponent gives
    // NaN. With e = 0.5, cos 45 degrees = 0.71 becomes 0.84, a squarer shoulder than an ellipse.
    out.push_back({std::copysign(1.0f, co) * std::pow(std::fabs(co), e) * a,
                   std::copysign(1.0f, si) * std::pow(std::fabs(si), e) * b + c});
  }
  return out;
}

std::vector<Vec2> backing_profile(float x_b, float r_b, uint32_t i0, uint32_t i1) {
  std::vector<Vec2> out;
  // Includes i1, so i0 = i1 gives one point, and i1 = BACKING_RINGS reaches the full radius r_b.
  for (uint32_t i = i0; i <= i1; ++i) out.push_back({x_b, float(i) * r_b / float(BACKING_RINGS)});
  return out;
}

std::vector<uint32_t> kept_indexes(std::span<const uint8_t> flags, size_t start, size_t end) {
  std::vector<uint32_t> out;
  for (size_t i = start; i < end && i < flags.size(); ++i)
    if (flags[i]) out.push_back(uint32_t(i));
  return out;
}

std::vector<Vec2> split_edges(std::span<const Vec2> outline) {
  std::vector<Vec2> out;
  const size_t n = outline.size();
  for (size_t k = 0; k < n; ++k) {
    const Vec2 p = outline[k], q = outline[(k + 1) % n];
    // Each edge emits its start and inner points but not its end, which the next edge supplies.
    // The closed outline thus grows from n to n * SPLIT points without repeats.
    for (uint32_t s = 0; s < SPLIT; ++s) {
      const float t = float(s) / float(SPLIT);
      out.push_back({p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t});
    }
  }
  return out;
}

std::vector<float> ring_positions(const std::optional<std::vector<RimDishPoint>>& records) {
  std::vector<float> out;
  if (!records) return out;
  for (const RimDishPoint& r : *records)
    if (r.sharp != 0 && r.u > 0 && r.u < 1) out.push_back(r.u);
  return out;
}

std::vector<float> inner_radii(std::span<const float> fractions, float s, float lo, float hi) {
  std::vector<float> out;
  for (float f : fractions) {
    const float r = f * s;
    // The margin keeps a ring from landing on either limit, where it would form a band of almost
    // no width.
    if (lo + 1e-5f < r && r < hi - 1e-5f) out.push_back(r);
  }
  return out;
}

std::vector<Vec2> cap_dome_profile(std::span<const float> fractions, float r_c, float h,
                                   const std::function<float(float)>& face) {
  std::vector<Vec2> out;
  // A parabola over the face: h higher at the centre and down to 4 mm above the face at c = 1.
  for (float c : fractions) out.push_back({(1 - c * c) * h + face(c * r_c) + 0.004f, c * r_c});
  return out;
}

std::vector<Vec2> face_follow_profile(std::span<const float> fractions, float r_o, float d,
                                      const std::function<float(float)>& face) {
  std::vector<Vec2> out;
  for (float t : fractions) {
    const float r = (r_o - d) * t;
    out.push_back({face(r) - 0.001f, r});
  }
  return out;
}

std::vector<Vec2> segment_normals(std::span<const Vec2> p) {
  std::vector<Vec2> out;
  for (size_t j = 0; j + 1 < p.size(); ++j) {
    const float dx = p[j + 1][0] - p[j][0], dr = p[j + 1][1] - p[j][1];
    const float inv = 1 / std::sqrt(dx * dx + dr * dr);
    // A zero-length segment gets a zero normal, which adds nothing when vertex_normals sums the
    // neighbours. Otherwise a profile running straight outwards gets (1, 0), facing along +x.
    if (!std::isfinite(inv) || inv == 0)
      out.push_back({0, 0});
    else
      out.push_back({dr * inv, -dx * inv});
  }
  return out;
}

std::vector<Vec2> vertex_normals(std::span<const Vec2> s, size_t i0, size_t i1) {
  std::vector<Vec2> out;
  for (size_t i = i0; i <= i1; ++i) {
    Vec2 sum{0, 0};
    // The first and last points have one neighbouring segment, the others two: (1, 0) and (0, 1)
    // average to (0.71, 0.71). If the sum vanishes, (1, 0) stands in so that no vertex is left
    // without a normal.
    if (i >= 1 && i - 1 < s.size()) sum = {sum[0] + s[i - 1][0], sum[1] + s[i - 1][1]};
    if (i < s.size()) sum = {sum[0] + s[i][0], sum[1] + s[i][1]};
    const float l = std::hypot(sum[0], sum[1]);
    if (!(l > 0) || !std::isfinite(l))
      out.push_back({1, 0});
    else
      out.push_back({sum[0] / l, sum[1] / l});
  }
  return out;
}

std::vector<RingVertex> caliper_ring(float a, std::span<const Vec2, 6> points,
                                     std::span<const Vec2, 6> normals, const Vec4& colour) {
  std::vector<RingVertex> out;
  const float s = std::sin(a), c = std::cos(a);
  for (size_t k = 0; k < 6; ++k) {
    const Vec2 p = points[k], n = normals[k];
    // Places (x, r) at angle a as (x, r sin a, r cos a). The third component is negated later in
    // push_rim_tri, which matches the layout of revolve_profile.
    out.push_back({colour, {p[0], p[1] * s, p[1] * c}, unit_or_zero({n[0], n[1] * s, n[1] * c})});
  }
  return out;
}

std::vector<RingVertex> spoke_station_ring(std::span<const Vec4> section, const Station& st,
                                           const std::function<float(float)>& face,
                                           const Vec4& colour) {
  std::vector<RingVertex> out;
  out.reserve(section.size());
  // A zero twist leaves the section values untouched. NaN goes through, so it shows up in the
  // vertices, where a finiteness check can find it.
  const bool twist = st.twist != 0 || std::isnan(st.twist);
  const float ct = std::cos(st.twist), sn = std::sin(st.twist);
  const bool lift = st.lift != 0 || std::isnan(st.lift);
  for (const Vec4& v : section) {
    float u = v[0], w = v[1], nu = v[2], nw = v[3];
    if (twist) {
      const float u2 = u * ct - w * sn, w2 = w * ct + u * sn;
      const float nu2 = nu * ct - nw * sn, nw2 = nw * ct + nu * sn;
      u = u2, w = w2, nu = nu2, nw = nw2;
    }
    const Vec3 p{(st.shift + u) * st.across[0] + st.radius * st.dir[0],
                 (st.shift + u) * st.across[1] + st.radius * st.dir[1],
                 (st.shift + u) * st.across[2] + st.radius * st.dir[2]};
    // Measured from face0 at each vertex's own distance from the axle, so the section bends with
    // the dish across its width as well as along its length.
    float h = face(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2])) - st.face0;
    if (lift) h += st.lift;
    out.push_back({colour,
                   {w + h, p[1], p[2]},
                   unit_or_zero({nw + st.across[0] * nu, st.across[1] * nu, st.across[2] * nu})});
  }
  return out;
}

// ---- shared helpers -----------------------------------------------------------------

void push_rim_tri(std::vector<Vertex>& out, float side, const RingVertex& a, const RingVertex& b,
                  const RingVertex& c) {
  const auto vertex = [side](const RingVertex& r) {
    Vertex v;
    // Moves (depth, x, y) into the wheel frame and mirrors it by side. Mirroring reverses the
    // winding, which push_oriented corrects from the equally mirrored normals, so callers need not
    // care about order.
    v.pos = {side * r.pos[0], r.pos[1], -r.pos[2]};
    v.normal = {side * r.normal[0], r.normal[1], -r.normal[2]};
    v.color = r.colour;
    return v;
  };
  push_oriented(out, vertex(a), vertex(b), vertex(c), false);
}

void keep_finite(std::vector<Vertex>& out, size_t mark) {
  if (mark > out.size()) return;
  // One bad vertex discards everything from mark on, not just its triangle. Whole triangles must
  // have been appended since mark, and it must be called before unrelated geometry follows.
  if (!std::all_of(out.begin() + ptrdiff_t(mark), out.end(), finite)) out.resize(mark);
}

}  // namespace kelvview::procgen
