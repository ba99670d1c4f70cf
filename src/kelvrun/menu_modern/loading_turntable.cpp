// The loading screen's lap turntable: the coming lap as a small 3D model on
// a round gridded table that turns once every TURN_S seconds, heights
// exaggerated EX times, curtains down to the ground, coloured by sector and
// lit from the start as the load proceeds. 2D meshes only; every frame is
// made afresh from the track summary, the time and the load.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "kelvrun/menu_modern/loading.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern::loading {

namespace {

using screen_text::Align;
using screen_text::Text;

constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;
constexpr Colour ICE = G_LINE;
constexpr Colour BRIGHT = rgb(0xf4fbff);

// A closed ring of 96 ground points of radius r round the lap's centre.
std::vector<Point> circle_points(const LapCamera& cam, float r) {
  std::vector<Point> out;
  out.reserve(96);
  // The last point stops one step short of the first, so whoever strokes the ring must close it.
  for (int j = 0; j < 96; ++j) {
    const float a = float(j) / 96 * TWO_PI;
    out.push_back(cam.project({r * std::cos(a), 0, r * std::sin(a)}).first);
  }
  return out;
}

// The colour of a curtain: top opacity at the higher top, bottom opacity at
// the lower foot, linear in canvas y between.
struct CurtainPaint {
  float top_y, bottom_y;
  Colour colour;
  float top_alpha, bottom_alpha;
  Colour operator()(Point p) const {
    float a = top_alpha;
    // Canvas y grows downward, so the top has the smaller y. A band of no height keeps the top
    // opacity instead of dividing by zero. With y from 100 to 200 and opacities 0.34 and 0.03, a
    // point at 150 gets 0.185.
    if (bottom_y > top_y) {
      const float t = std::clamp((p[1] - top_y) / (bottom_y - top_y), 0.0f, 1.0f);
      a = top_alpha + (bottom_alpha - top_alpha) * t;
    }
    return with_alpha(colour, a);
  }
};

void line(Mesh& m, Point a, Point b, float w, bool round, Colour c, float px) {
  const Point pts[2] = {a, b};
  m.stroke(pts, false, w, round, c, px);
}

std::vector<Point> circle(Point c, float r) {
  auto pts = kelvview::ui::vector::arc(c, r, 0, TWO_PI, 96);
  pts.pop_back();
  return pts;
}

// The lap points, or nothing when the track cannot be drawn.
std::vector<LapPoint> lap_of(const kelv_sim::race::TrackAnalysis* summary) {
  if (!summary || summary->outline.size() < 2) return {};
  const auto& o = summary->outline;
  float x0 = o[0].x, x1 = o[0].x, z0 = o[0].z, z1 = o[0].z, y0 = o[0].y;
  for (const auto& p : o) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
    y0 = std::min(y0, p.y);
  }
  auto lap = resample_lap(o, (x0 + x1) / 2, (z0 + z1) / 2, y0);
  if (lap.size() < 3) return {};
  return lap;
}

float yaw_of(const TurntableInput& in) {
  return in.fixed ? TURN_YAW0 : TURN_YAW0 + TWO_PI * in.time / TURN_S;
}

// The outline's height range in whole metres, never below 0.
float climb_of(const kelv_sim::race::TrackAnalysis& s) {
  // Reads the first outline point unchecked, so call this only once lap_of has returned points. It
  // measures the raw outline, not the resampled lap: heights from 12.3 to 57.9 give 46.
  float lo = s.outline[0].y, hi = s.outline[0].y;
  for (const auto& p : s.outline) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
  return std::max(0.0f, std::round(hi - lo));
}

// The first lap point whose height passes the test; 0 when none.
template <typename Pred>
size_t first_point(std::span<const LapPoint> lap, Pred pred) {
  for (size_t i = 0; i < lap.size(); ++i)
    if (pred(lap[i][1])) return i;
  return 0;
}

}  // namespace

// Steps evenly by outline index, not by distance, blends neighbours linearly and treats the
// outline as closed.
std::vector<LapPoint> resample_lap(std::span<const kelv_sim::race::Vec3> outline, float cx,
                                   float cz, float ymin) {
  std::vector<LapPoint> out;
  const size_t n = outline.size();
  if (n == 0) return out;
  out.reserve(LAP_POINTS);
  for (size_t i = 0; i < LAP_POINTS; ++i) {
    const float q = float(i) / float(LAP_POINTS) * float(n);
    const float fq = std::floor(q);
    // With 100 outline points, q = 99.25 blends a quarter of the way from point 99 back to point
    // 0. The modulo covers a q that rounds up to n.
    const size_t e = size_t(fq) % n;
    const size_t e1 = e + 1 == n ? 0 : e + 1;
    const float f = q - fq;
    const auto& a = outline[e];
    const auto& b = outline[e1];
    out.push_back(
        {a.x + (b.x - a.x) * f - cx, a.y + (b.y - a.y) * f - ymin, a.z + (b.z - a.z) * f - cz});
  }
  return out;
}

// Finds the zoom and vertical position that keep the whole table in its area. Reach is measured in
// plan from the centre, so yaw does not affect it and the size holds steady while the table turns.
LapCamera LapCamera::fit(std::span<const LapPoint> lap, float yaw, const MenuLayout& l) {
  LapCamera c;
  float reach = 0, H = 0;
  for (const auto& p : lap) {
    reach = std::max(reach, std::sqrt(p[0] * p[0] + p[2] * p[2]));
    H = std::max(H, p[1]);
  }
  c.R = 1.08f * reach;
  c.H = H;
  c.D = 5 * c.R;
  c.yaw = yaw;
  // The perspective factors of project() at the near and far edge of a circle of 1.08 R, which
  // takes in the long ticks at 1.07 R.
  const float near = c.D / (c.D - 1.08f * c.R * PITCH_COS);
  const float far = c.D / (c.D + 1.08f * c.R * PITCH_COS);
  const float a = 1.08f * c.R * PITCH_SIN;
  const float top = far * (a + 1.15f * EX * H * PITCH_COS);
  // k1 fits the width into 656 units and k2 the height into 410; the smaller one wins, so both
  // limits hold.
  const float k1 = 656 / (2.16f * c.R * near);
  const float k2 = 410 / (a * near + top);
  c.k = std::isnan(k2) ? k1 : std::min(k1, k2);
  // Half of the spare height goes above the model. If it takes 300 of the 410 units, 55 are left
  // on each side and its top lies at 36 + 55 = 91.
  c.cy = top * c.k + (410 - (a * near + top) * c.k) / 2 + 36;
  c.origin = l.centred(VIEW.x, VIEW.y);
  c.s = l.scale;
  return c;
}

std::pair<Point, float> LapCamera::project(const LapPoint& p) const {
  const float cs = std::cos(yaw), sn = std::sin(yaw);
  // Depth grows away from the viewer. Height does not enter it, so a top and its foot share one
  // depth.
  const float depth = p[2] * cs + p[0] * sn;
  // The factor is 1 at the centre, above 1 nearer and below 1 farther off. D is 5 R, so the
  // divisor stays positive for points on the table.
  const float f = D / (depth * PITCH_COS + D);
  const float vx = 340 + (p[0] * cs - p[2] * sn) * k * f;
  const float vy = cy - (EX * p[1] * PITCH_COS + depth * PITCH_SIN) * k * f;
  return {{origin[0] + s * vx, origin[1] + s * vy}, depth};
}

// Shapes are appended back to front, so the order of the numbered steps puts the curtains over the
// grid and each top line over its own curtain. The mesh stays empty when the lap cannot be drawn.
Mesh turntable_mesh(const TurntableInput& in, const MenuLayout& l) {
  Mesh m;
  const auto lap = lap_of(in.summary);
  if (lap.empty()) return m;
  const LapCamera cam = LapCamera::fit(lap, yaw_of(in), l);
  // Points that all share one spot in plan give R = 0 and a NaN zoom; the negated test also
  // catches an R that is NaN.
  if (!(cam.R > 0) || !std::isfinite(cam.k)) return m;
  const float s = l.scale, px = l.pixel, hair = l.hairline();
  const float R = cam.R;

  // 1. The ground disc: a centre vertex and 8 rings of 96.
  {
    const Point centre = cam.project({0, 0, 0}).first;
    const float reach = R * cam.k * s;
    // The shade follows distance on the canvas, not on the ground, so the glow is round on screen
    // although the disc is foreshortened. Halfway out, q = 0.5 gives an opacity of 0.105.
    auto colour_at = [&](Point p) {
      const float d = std::hypot(p[0] - centre[0], p[1] - centre[1]);
      const float q = std::min(reach > 0 ? d / reach : 1.0f, 1.0f);
      return Colour{(60 - 50 * q) / 255, (140 - 110 * q) / 255, (255 - 195 * q) / 255,
                    0.16f - 0.11f * q};
    };
    const uint32_t base = uint32_t(m.verts.size());
    m.verts.push_back({colour_at(centre), centre});
    for (int r = 1; r <= 8; ++r) {
      const float rho = R * float(r) / 8;
      for (int j = 0; j < 96; ++j) {
        const float a = float(j) / 96 * TWO_PI;
        const Point p = cam.project({rho * std::cos(a), 0, rho * std::sin(a)}).first;
        m.verts.push_back({colour_at(p), p});
      }
    }
    // Vertex base is the centre, and ring r starts at base + 1 + 96 (r - 1). The modulo turns step
    // 96 into step 0, which closes the disc.
    auto ring = [&](int r, int j) { return base + 1 + uint32_t((r - 1) * 96 + (j % 96)); };
    for (int j = 0; j < 96; ++j)
      m.indices.insert(m.indices.end(), {base, ring(1, j), ring(1, j + 1)});
    for (int r = 2; r <= 8; ++r)
      for (int j = 0; j < 96; ++j) {
        m.indices.insert(m.indices.end(), {ring(r - 1, j), ring(r, j), ring(r, j + 1)});
        m.indices.insert(m.indices.end(), {ring(r - 1, j), ring(r, j + 1), ring(r - 1, j + 1)});
      }
  }

  // 2. The ground grid every 100 m.
  for (float e = -100 * std::floor(R / 100); e <= R; e += 100) {
    // Half the chord at offset e, so grid lines end on the rim: R = 250 gives offsets from -200 to
    // 200, and at 200 the half chord is 150. The max keeps rounding from putting a negative under
    // the root.
    const float h = std::sqrt(std::max(R * R - e * e, 0.0f));
    line(m, cam.project({e, 0, -h}).first, cam.project({e, 0, h}).first, hair, false,
         with_alpha(ICE, 0.07f), px);
    line(m, cam.project({-h, 0, e}).first, cam.project({h, 0, e}).first, hair, false,
         with_alpha(ICE, 0.07f), px);
  }

  // 3. The rim; 4. the ticks.
  m.stroke(circle_points(cam, R), true, hair, false, with_alpha(ICE, 0.3f), px);
  for (int j = 0; j < 80; ++j) {
    const float a = float(j) / 80 * TWO_PI;
    const bool major = j % 8 == 0;
    const float r1 = (major ? 1.07f : 1.045f) * R;
    const Point p0 = cam.project({1.02f * R * std::cos(a), 0, 1.02f * R * std::sin(a)}).first;
    const Point p1 = cam.project({r1 * std::cos(a), 0, r1 * std::sin(a)}).first;
    if (major)
      line(m, p0, p1, std::max(px, 1.6f * s), false, with_alpha(BRIGHT, 0.7f), px);
    else
      line(m, p0, p1, hair, false, with_alpha(G_TEXT, 0.35f), px);
  }

  // Tops and feet.
  const size_t n = lap.size();
  std::vector<Point> tops(n), feet(n);
  std::vector<float> depth(n);
  for (size_t i = 0; i < n; ++i) {
    std::tie(tops[i], depth[i]) = cam.project(lap[i]);
    feet[i] = cam.project({lap[i][0], 0, lap[i][2]}).first;
  }

  // 5. The lap's ground line.
  m.stroke(feet, true, std::max(px, 5 * s), true,
           Colour{2.0f / 255, 6.0f / 255, 14.0f / 255, 0.55f}, px);
  // Must follow the wide dark stroke, which would otherwise cover this thin one.
  m.stroke(feet, true, std::max(px, 1.2f * s), true, with_alpha(ICE, 0.14f), px);

  // 6. The segments, farthest first.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  // Segment i runs from point i to the next, wrapping at the end. Comparing the summed depths of
  // both ends ranks segments as their mean depth would, and the stable sort keeps lap order on
  // ties.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return depth[a] + depth[(a + 1) % n] > depth[b] + depth[(b + 1) % n];
  });
  const float length = in.summary->length;
  const auto [s1, s2] = in.summary->splits;
  for (size_t i : order) {
    const size_t a = (i + 1) % n;
    // The segment's middle decides both its sector and whether it is lit, so a segment changes
    // colour as a whole. On a 4000 m lap, a mid of 0.25 gives d = 1000.
    const float mid = (float(i) + 0.5f) / float(LAP_POINTS);
    const float d = mid * length;
    const Colour sector = d < s1 ? G_S1 : (d < s2 ? G_S2 : G_S3);
    const bool lit = in.ready || in.fraction > mid;
    // A segment averaging 0.2 m or less above the base gets no curtain, just its top line.
    if (lap[i][1] + lap[a][1] > 0.4f) {
      const Point quad[4] = {tops[i], tops[a], feet[a], feet[i]};
      const CurtainPaint paint{std::min(tops[i][1], tops[a][1]), std::max(feet[i][1], feet[a][1]),
                               lit ? sector : ICE, lit ? 0.34f : 0.2f, lit ? 0.03f : 0.02f};
      m.fill_with(quad, paint, px / 2);
      if (i % 4 == 0 && lap[i][1] > 1)
        line(m, tops[i], feet[i], hair, false,
             lit ? with_alpha(sector, 0.35f) : with_alpha(ICE, 0.14f), px);
    }
    if (lit) {
      // Two wide, faint strokes under the solid one make the glow, so the widest goes first.
      line(m, tops[i], tops[a], 15.5f * s, true, with_alpha(sector, 0.06f), px);
      line(m, tops[i], tops[a], 9.5f * s, true, with_alpha(sector, 0.14f), px);
      line(m, tops[i], tops[a], std::max(px, 3.5f * s), true, sector, px);
    } else {
      line(m, tops[i], tops[a], std::max(px, 2.5f * s), true, with_alpha(ICE, 0.42f), px);
    }
  }

  // 7. The high point's dashed drop.
  const size_t j = first_point(lap, [&](float h) { return h >= cam.H - 0.05f; });
  // cam.H is the maximum of these same points, so a match exists; the 0.05 m slack picks the first
  // of nearly equal peaks.
  m.dashed_line(tops[j], feet[j], 3 * s, 3 * s, hair, with_alpha(BRIGHT, 0.6f), px);
  return m;
}

// Rebuilds the same lap and camera as the mesh from the same input, so the labels and markers land
// on the model, and then lays them over it.
void draw_turntable(Batch& batch, const TurntableInput& in, const MenuLayout& l) {
  const auto lap = lap_of(in.summary);
  if (lap.empty()) return;
  const LapCamera cam = LapCamera::fit(lap, yaw_of(in), l);
  if (!(cam.R > 0) || !std::isfinite(cam.k)) return;
  batch.mesh(turntable_mesh(in, l));
  const float s = l.scale, px = l.pixel;

  // The high point's labels.
  const size_t j = first_point(lap, [&](float h) { return h >= cam.H - 0.05f; });
  const Point top_j = cam.project(lap[j]).first;
  const Text height{HudFont::Glass, 15, {1, 1, 1, 1}};
  height.on_base(batch, l, fmt::format("+{} M", int(climb_of(*in.summary))), top_j[0],
                 top_j[1] - 12 * s, Align::Centre);
  const Text small{HudFont::GlassMed, 10, G_DIM};
  small.on_base(batch, l, "HIGH POINT", top_j[0], top_j[1] - 27 * s, Align::Centre);

  // The base marker.
  const size_t b = first_point(lap, [](float h) { return h <= 0.05f; });
  const Point foot_b = cam.project({lap[b][0], 0, lap[b][2]}).first;
  {
    Mesh dot;
    dot.fill(circle(foot_b, 3 * s), G_TEXT, px);
    batch.mesh(dot);
  }
  small.on_base(batch, l, "BASE 0 M", foot_b[0], foot_b[1] + 16 * s, Align::Centre);

  // The start/finish marker.
  const Point top0 = cam.project(lap[0]).first;
  {
    Mesh sf;
    const auto c = circle(top0, 5 * s);
    sf.fill(c, G_DARK, px);
    sf.stroke(c, true, std::max(px, 2 * s), true, {1, 1, 1, 1}, px);
    batch.mesh(sf);
  }
  const Text sf_text{HudFont::Glass, 10, G_TEXT};
  sf_text.on_base(batch, l, "S/F", top0[0] - 10 * s, top0[1] + 4 * s, Align::Right);

  // The progress marker.
  if (!in.ready) {
    const float u = std::clamp(in.fraction, 0.0f, 1.0f) * float(LAP_POINTS);
    const float fu = std::floor(u);
    // A fraction of 1 gives u = LAP_POINTS, which wraps to 0, so the marker finishes back at the
    // start.
    const size_t m0 = size_t(fu) % LAP_POINTS, m1 = (m0 + 1) % LAP_POINTS;
    const float f = u - fu;
    const LapPoint p{lap[m0][0] + (lap[m1][0] - lap[m0][0]) * f,
                     lap[m0][1] + (lap[m1][1] - lap[m0][1]) * f,
                     lap[m0][2] + (lap[m1][2] - lap[m0][2]) * f};
    const Point at = cam.project(p).first;
    // Swings between 0.125 and 0.25 about once every 1.13 s; a fixed picture holds 0.25.
    const float pulse = in.fixed ? 0.25f : 0.25f * (0.75f + 0.25f * std::sin(in.time * 1000 / 180));
    const Colour blue{111.0f / 255, 141.0f / 255, 1, 1};
    Mesh mk;
    const auto outer = circle(at, 14 * s);
    mk.shadow(outer, 12 * s, with_alpha(blue, 0.6f * pulse));
    mk.fill(outer, with_alpha(in.car_colour, pulse), px);
    const auto inner = circle(at, 7 * s);
    mk.shadow(inner, 12 * s, with_alpha(blue, 0.6f));
    mk.fill(inner, with_alpha(in.car_colour, 1), px);
    mk.stroke(inner, true, std::max(px, 2.4f * s), true, {1, 1, 1, 1}, px);
    batch.mesh(mk);
  }

  // The caption under the table.
  const Text caption{HudFont::GlassMed, 11, G_DIM, screen_text::spacing_of(24.0f / 11, 11)};
  caption.on_base(batch, l,
                  fmt::format("HEIGHTS X {:.0f} · BASE = LOWEST POINT OF THE LAP · {:.2f} KM", EX,
                              in.summary->length / 1000),
                  cam.origin[0] + 340 * s, cam.origin[1] + 474 * s, Align::Centre);
}

}  // namespace kelvrun::menu_modern::loading
