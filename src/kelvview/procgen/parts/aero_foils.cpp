// Foil lofts on the cage (declared in aero.hpp): a Foil line's wing faces
// replaced by a closed aerofoil between its leading and trailing edge lines,
// with struts standing on the cage below.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvview/procgen/body/body.hpp"
#include "kelvview/procgen/body/cuts.hpp"
#include "kelvview/procgen/parts/aero.hpp"

namespace kelvview::procgen::aero {

using body::add;
using body::dot;
using body::length;
using body::scale;
using body::sub;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// The absolute x lets one box catch both sides of the body. Every corner must be inside, borders
// included, so a face that straddles the box stays in the cage.
bool caught_by(const bodyfile::Foil& foil, const CagePoly& f) {
  if (std::find(foil.from.begin(), foil.from.end(), f.tag) == foil.from.end()) return false;
  return std::all_of(f.points.begin(), f.points.end(), [&](const Vec3& p) {
    const float ax = std::fabs(p[0]);
    return foil.lo[0] <= ax && ax <= foil.hi[0] && foil.lo[1] <= p[1] && p[1] <= foil.hi[1] &&
           foil.lo[2] <= p[2] && p[2] <= foil.hi[2];
  });
}

// The camber line's height at chord fraction e of a section.
float camber_y(const FoilSection& s, float camber, float e) {
  // 4e(1 - e) is 0 at both ends and 1 at mid-chord, so camber is the peak rise as a fraction of
  // the chord length. This must stay in step with section_outline, or struts would miss the loft.
  return s.lead[1] + e * s.chord[1] + 4 * camber * e * (1 - e) * s.length * s.up[1];
}

CagePoly foil_face(const CagePoly& look, std::vector<Vec3> pts, const Vec3& facing) {
  CagePoly f = cuts::poly_like(look, std::move(pts), facing);
  f.smooth_deg = FOIL_SMOOTH;
  f.step = 0;
  return f;
}

// The 16 walls of one strut; none when a foot finds no ground.
std::optional<std::vector<CagePoly>> strut(const bodyfile::Foil& foil, std::span<const Vec3> le,
                                           std::span<const Vec3> te, std::span<const CagePoly> cage,
                                           std::span<const CagePoly> caught, float x, float f) {
  const FoilSection S = foil_section(foil, le, te, x);
  // A is the point on the camber line at chord fraction f; the strut's section is centred on it in
  // plan.
  const Vec3 A =
      add(add(S.lead, scale(S.chord, f)), scale(S.up, 4 * foil.camber * f * (1 - f) * S.length));
  const float ratio = foil.strut_width / std::max(foil.strut_chord, 1e-4f);
  const auto side = strut_side(A, foil.strut_chord, ratio);
  std::vector<Vec3> top(side.begin(), side.end());
  // The side is reflected about x = A[0] to close the ring. The front and back points lie on that
  // axis and are shared, so 9 + 7 = 16 points result.
  for (size_t j = STRUT_N - 1; j >= 1; --j)
    top.push_back({2 * A[0] - side[j][0], side[j][1], side[j][2]});
  // strut_side leaves y at 0, so the heights must be set before sample_height, which looks for
  // ground below each point.
  onto_camber(top, S, foil.camber);
  const auto feet = sample_height(cage, top);
  if (!feet) return std::nullopt;
  const CagePoly& look = pick_template(caught, A[0], A[2]);
  std::vector<CagePoly> out;
  const size_t n = top.size();
  for (size_t j = 0; j < n; ++j) {
    const size_t k = (j + 1) % n;
    const Vec3 m = scale(add(top[j], top[k]), 0.5f);
    out.push_back(
        foil_face(look, {(*feet)[j], (*feet)[k], top[k], top[j]}, {m[0] - A[0], 0, m[2] - A[2]}));
  }
  return out;
}

}  // namespace

float thickness_law(float s) {
  // At s = 1 the coefficients sum to 0, which closes the trailing edge; altering one alone would
  // open it.
  return 0.2969f * std::sqrt(s) - 0.1260f * s - 0.3516f * s * s + 0.2843f * s * s * s -
         0.1036f * s * s * s * s;
}

std::array<Vec3, 2 * FOIL_N> section_outline(const Vec3& lead, const Vec3& chord, const Vec3& up,
                                             float length, float thickness, float camber) {
  std::array<Vec3, 2 * FOIL_N> out;
  const auto point = [&](float s, float sign) {
    // The law peaks at about 0.1 near s = 0.3, so five times it is about a half: each surface
    // stands up to half the thickness off the camber line.
    const float h = sign * 5 * thickness * thickness_law(s) + 4 * camber * s * (1 - s);
    return add(add(lead, scale(chord, s)), scale(up, h * length));
  };
  // Stations crowd towards the leading edge, where the outline bends most: the first step is about
  // 0.006 of the chord, the last about 0.11.
  const auto station = [](size_t i) { return 1 - std::cos(float(i) * PI / (2 * float(FOIL_N))); };
  for (size_t j = 0; j <= FOIL_N; ++j) out[j] = point(station(FOIL_N - j), 1);
  // The lower side skips s = 0 and s = 1, which the upper side already holds: 15 + 13 = 28 points.
  for (size_t j = 1; j < FOIL_N; ++j) out[FOIL_N + j] = point(station(j), -1);
  return out;
}

FoilSection foil_section(const bodyfile::Foil& foil, std::span<const Vec3> le,
                         std::span<const Vec3> te, float x) {
  FoilSection s;
  // The edge curves cover only the +x half, so the absolute x serves both sides and the foil comes
  // out symmetric.
  const Vec3 l = point_at_x(le, std::fabs(x)), t = point_at_x(te, std::fabs(x));
  s.x = x;
  s.lead = {x, l[1], l[2]};
  s.chord = {0, t[1] - l[1], t[2] - l[2]};
  s.length = length(s.chord);
  const Vec3 k =
      s.length > 0 && std::isfinite(s.length) ? scale(s.chord, 1 / s.length) : Vec3{0, 0, -1};
  // Up is +y with its part along the chord removed. A vertical chord leaves nothing over, and
  // plain +y is used.
  s.up = body::unit(sub(Vec3{0, 1, 0}, scale(k, k[1]))).value_or(Vec3{0, 1, 0});
  s.outline = section_outline(s.lead, s.chord, s.up, s.length, foil.thickness, foil.camber);
  return s;
}

std::vector<FoilSection> span_sections(const bodyfile::Foil& foil, std::span<const Vec3> le,
                                       std::span<const Vec3> te, float span, uint32_t n) {
  std::vector<FoilSection> out;
  out.reserve(2 * size_t(n) + 1);
  // The count is widened to a signed type before negation, since an unsigned one would wrap. A
  // span of 0.9 with n = 3 gives seven sections from -0.9 to 0.9, the middle one exactly at 0.
  for (int64_t i = -int64_t(n); i <= int64_t(n); ++i)
    out.push_back(foil_section(foil, le, te, float(i) * span / float(n)));
  return out;
}

std::array<Vec3, STRUT_N + 1> strut_side(const Vec3& top, float chord, float ratio) {
  std::array<Vec3, STRUT_N + 1> out;
  for (size_t i = 0; i <= STRUT_N; ++i) {
    const float u = 1 - std::cos(float(i) * (PI / 2) / float(STRUT_N));
    // u runs from the front (+z) to the back. With ratio as width over chord, the widest x offset
    // is about half the strut's width.
    out[i] = {top[0] + 5 * ratio * thickness_law(u) * chord, 0, top[2] + chord / 2 - u * chord};
  }
  return out;
}

void onto_camber(std::span<Vec3> points, const FoilSection& s, float camber) {
  for (Vec3& p : points) {
    // The chord fraction is read from z alone. A chord with no z extent gives NaN, taken as 0, or
    // an infinity, which the clamp brings to 0 or 1.
    float e = (p[2] - s.lead[2]) / s.chord[2];
    e = std::isnan(e) ? 0 : std::clamp(e, 0.0f, 1.0f);
    p[1] = camber_y(s, camber, e);
  }
}

const CagePoly& pick_template(std::span<const CagePoly> caught, float x, float z) {
  std::vector<size_t> cand;
  for (size_t i = 0; i < caught.size(); ++i) {
    const Vec3& n = caught[i].normal;
    // Keeps faces tilted less than 60 degrees from level. Upright ones have little area in plan
    // and serve only when there are no others.
    if (std::fabs(n[1]) > 0.5f * length(n)) cand.push_back(i);
  }
  size_t chosen = 0;
  if (!cand.empty()) {
    std::optional<size_t> inside;
    for (const size_t i : cand) {
      const auto& p = caught[i].points;
      bool odd = false;
      for (size_t a = 0; a < p.size(); ++a) {
        const Vec3 &pa = p[a], &pb = p[(a + 1) % p.size()];
        // Even-odd count of the edges crossed towards +x. Edges that do not cross z are skipped,
        // which also keeps the division below from being by zero.
        if ((pa[2] > z) == (pb[2] > z)) continue;
        const float xc = pa[0] + (z - pa[2]) * (pb[0] - pa[0]) / (pb[2] - pa[2]);
        if (x < xc) odd = !odd;
      }
      if (odd) {
        inside = i;
        break;
      }
    }
    if (inside) {
      chosen = *inside;
    } else {
      // With no face over the point, the one whose corner mean is nearest in plan is taken.
      float best = 0;
      for (size_t c = 0; c < cand.size(); ++c) {
        const auto& p = caught[cand[c]].points;
        float mx = 0, mz = 0;
        for (const Vec3& q : p) {
          mx += q[0];
          mz += q[2];
        }
        mx /= float(p.size());
        mz /= float(p.size());
        const float d = (mx - x) * (mx - x) + (mz - z) * (mz - z);
        if (c == 0 || d < best) {
          best = d;
          chosen = cand[c];
        }
      }
    }
  }
  // Going back to the first caught face with the same tag gives a stable template for that tag,
  // whichever face was hit. The result refers into caught, which must not be empty and must
  // outlive its use.
  for (const CagePoly& f : caught)
    if (f.tag == caught[chosen].tag) return f;
  return caught[chosen];
}

uint32_t apply_foils(std::vector<CagePoly>& cage, std::span<const bodyfile::Foil> lines) {
  uint32_t left_out = 0;
  for (const auto& foil : lines) {
    std::vector<CagePoly> caught;
    for (const CagePoly& f : cage)
      if (caught_by(foil, f)) caught.push_back(f);
    if (caught.empty()) continue;
    // The old faces go before the struts look for ground, so feet cannot land on the wing being
    // replaced; caught keeps copies as templates.
    std::erase_if(cage, [&](const CagePoly& f) { return caught_by(foil, f); });
    const auto le = edge_curve(foil.le), te = edge_curve(foil.te);
    if (!le || !te) {
      ++left_out;
      continue;
    }
    if (le->empty() || te->empty()) continue;
    const float tl = le->back()[0], tt = te->back()[0];
    // The foil ends where the shorter edge line does, so both edges have points at every section.
    const float tip = tt < tl ? tt : tl;
    if (!(tip > 0) || !(foil.step > 0)) continue;
    // A tip at 0.9 with step 0.25 gives ceil(3.6) = 4 steps a side, nine sections in all. As tip
    // and step are above 0, n is at least 1 and span_sections never divides by 0.
    const double nd = std::ceil(double(tip) / double(foil.step));
    if (nd > MAX_COUNT) {
      ++left_out;
      continue;
    }
    const uint32_t n = uint32_t(nd);
    const auto secs = span_sections(foil, *le, *te, tip, n);
    std::vector<CagePoly> made;
    for (size_t i = 0; i + 1 < secs.size(); ++i) {
      const FoilSection &a = secs[i], &b = secs[i + 1];
      const Vec3 d = body::unit(add(a.up, b.up)).value_or(Vec3{0, 1, 0});
      const float xm = (a.x + b.x) / 2;
      const float zm = ((a.lead[2] + a.chord[2] / 2) + (b.lead[2] + b.chord[2] / 2)) / 2;
      const CagePoly& look = pick_template(caught, xm, zm);
      for (size_t g = 0; g < 2 * FOIL_N; ++g) {
        const size_t g1 = (g + 1) % (2 * FOIL_N);
        // Outline edges 0 to 13 are the upper surface and face up; 14 to 27, the last wrapping to
        // the trailing edge, face down.
        const Vec3 dir = g < FOIL_N ? d : scale(d, -1);
        // Two triangles, since the four corners between differing sections need not lie in one
        // plane.
        made.push_back(foil_face(look, {a.outline[g], a.outline[g1], b.outline[g1]}, dir));
        made.push_back(foil_face(look, {a.outline[g], b.outline[g1], b.outline[g]}, dir));
      }
    }
    for (const auto& [s, dx] : {std::pair{&secs.front(), -1.0f}, std::pair{&secs.back(), 1.0f}}) {
      const CagePoly& look = pick_template(caught, s->x, s->lead[2] + s->chord[2] / 2);
      made.push_back(foil_face(look, {s->outline.begin(), s->outline.end()}, {dx, 0, 0}));
    }
    for (const Vec2& st : foil.struts)
      for (const float side : {-1.0f, 1.0f})
        if (auto walls = strut(foil, *le, *te, cage, caught, side * st[0], st[1]))
          for (CagePoly& w : *walls) made.push_back(std::move(w));
    // Added only after the struts are built, so they stand on the cage without this foil; later
    // lines do see it.
    for (CagePoly& f : made) cage.push_back(std::move(f));
  }
  return left_out;
}

}  // namespace kelvview::procgen::aero
