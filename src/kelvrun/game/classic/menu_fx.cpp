/*
 * Loads and animates the line art behind the classic menus: two turning rings and wireframe shapes
 * that fly towards the viewer. load_backdrop fills a MenuFx with shapes, palette and index image;
 * move_flyers brings the flyers nearer and respawns those that have come close; draw_vector_art
 * projects them and sends each line through ramp_line. There lines are clipped and cut up, and
 * ramp_colour tints each piece from the background pixel beneath it. Drawing only reads the
 * MenuFx, so its clock has to be advanced elsewhere.
 */
#include "kelvrun/game/classic/menu_fx.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "kelv-data/game.hpp"
#include "kelv-data/lob.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/tbl.hpp"
#include "kelv-data/tga.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {
namespace {

constexpr float STEP_RAD = float(2.0 * std::numbers::pi / 4096.0);
constexpr float NOTCH = 0.02617994f;  // 1.5 degrees: the gaps between ring segments

// Steps the shared seed, wrapping at 32 bits, and returns the whole state. Callers mostly shift it
// down by 16, because the low bits of such a generator repeat after short periods.
uint32_t lcg(uint32_t& x) {
  x = x * 1103515245u + 12345u;
  return x;
}

// Liang-Barsky: narrows [t0, t1] to where p t <= q holds; false when empty.
bool clip_edge(float p, float q, float& t0, float& t1) {
  // A line parallel to the edge is wholly inside or wholly outside, so the sign of q decides and
  // the division by zero is avoided. Otherwise a negative p marks an entry, which can raise t0,
  // and a positive p an exit, which can lower t1.
  if (p == 0) return q >= 0;
  const float t = q / p;
  if (p < 0) {
    if (t > t1) return false;
    t0 = std::max(t0, t);
  } else {
    if (t < t0) return false;
    t1 = std::min(t1, t);
  }
  return true;
}

}  // namespace

// The mask wraps angles at 4096 steps, one full turn, so sums that overflow 32 bits still land on
// the right angle. A step count of 1024 is a quarter turn, sine 1.
Spin Spin::of_steps(uint32_t a1, uint32_t a2, uint32_t a3) {
  const float r1 = float(a1 & 0xFFFu) * STEP_RAD, r2 = float(a2 & 0xFFFu) * STEP_RAD,
              r3 = float(a3 & 0xFFFu) * STEP_RAD;
  return {std::sin(r1), std::cos(r1), std::sin(r2), std::cos(r2), std::sin(r3), std::cos(r3)};
}

std::optional<LineShape> load_line_object(const std::filesystem::path& game, uint32_t n) {
  auto bytes = kelv_data::game::read_file(game, fmt::format("Data/LINEOBJ/lobj{:02}.lob", n));
  if (!bytes) return std::nullopt;
  auto unpacked = kelv_data::tbl::unpack(*bytes);
  if (!unpacked) return std::nullopt;
  auto lob = kelv_data::lob::Lob::parse(unpacked->data);
  if (!lob) return std::nullopt;

  LineShape shape;
  shape.points = lob->points;
  std::array<float, 3> lo, hi;
  // Starting from infinities, an axis with no number in it ends with lo above hi and is then not
  // centred. NaN coordinates do not affect the bounds.
  lo.fill(std::numeric_limits<float>::infinity());
  hi.fill(-std::numeric_limits<float>::infinity());
  for (const auto& p : shape.points)
    for (size_t a = 0; a < 3; ++a)
      if (!std::isnan(p[a])) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
  float s = 0;
  for (auto& p : shape.points)
    for (size_t a = 0; a < 3; ++a) {
      if (lo[a] <= hi[a]) p[a] -= (lo[a] + hi[a]) * 0.5f;
      s = std::max(s, std::abs(p[a]));
    }
  // Needs its own pass, as s is final only once all points are centred. One factor for all three
  // axes keeps the proportions, and the largest coordinate becomes SCALE; a shape of size zero is
  // left as it is.
  if (s > 0)
    for (auto& p : shape.points)
      for (float& v : p) v *= SCALE / s;
  for (const auto& pair : lob->pairs) {
    const uint32_t a = kelv_data::num::sat_cast<uint32_t>(pair[0]);
    const uint32_t b = kelv_data::num::sat_cast<uint32_t>(pair[1]);
    // Pairs that point past the points are dropped, so the lines can index them directly.
    if (a < shape.points.size() && b < shape.points.size()) shape.lines.push_back({a, b});
  }
  return shape;
}

std::vector<LineShape> load_line_objects(const std::filesystem::path& game) {
  std::vector<LineShape> out;
  // Objects that fail to load are skipped, so a place in the result need not match the file's
  // number.
  for (uint32_t n = 0; n <= 8; ++n)
    if (auto s = load_line_object(game, n)) out.push_back(std::move(*s));
  return out;
}

MenuFx load_backdrop(const std::filesystem::path& game) {
  MenuFx fx;
  fx.shapes = load_line_objects(game);
  if (auto bytes = kelv_data::game::read_file(game, "Data/back.tga")) {
    if (auto tga = kelv_data::tga::Tga::parse(*bytes)) {
      fx.colour_map = std::move(tga->palette);
      if (!tga->indexes.empty()) {
        fx.index_image = std::move(tga->indexes);
        fx.width = tga->width;
        fx.height = tga->height;
      }
    }
  }
  // Comes last because a flyer picks its shape from those loaded; with no time passed it places
  // the flyers whose z is 200 or less.
  move_flyers(fx, 0);
  return fx;
}

ProjectedPoint project_point(std::array<float, 3> p, const Spin& r, std::array<float, 3> o,
                             std::array<float, 2> centre) {
  const auto [px, py, pz] = p;
  // The depth row is not the cross product of the other two (minus before
  // c2 c3 s1), as the classic menus have it.
  const float z = (r.c2 * r.s3 * r.s1 - r.s2 * r.c3) * px +
                  (r.s3 * r.s2 - r.c2 * r.c3 * r.s1) * py + r.c1 * r.c2 * pz + o[2] + 6.0f;
  // Points behind the eye or too near it end here, before the division by z.
  if (z <= 0.5f) return {};
  const float x = (r.c2 * r.c3 + r.s3 * r.s2 * r.s1) * px +
                  (r.s2 * r.c3 * r.s1 - r.c2 * r.s3) * py + r.c1 * r.s2 * pz;
  const float y = r.c1 * r.s3 * px + r.c1 * r.c3 * py - r.s1 * pz;
  // Focal lengths 288 across and 240 down.
  return {true, centre[0] + (o[0] + x) * 288.0f / z, centre[1] + (o[1] + y) * 240.0f / z};
}

void project_points(std::span<const std::array<float, 3>> points, const Spin& spin,
                    std::array<float, 3> offset, std::array<float, 2> centre,
                    std::vector<ProjectedPoint>& out) {
  // Resized rather than rebuilt, so a caller can reuse one vector for shape after shape.
  out.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i)
    out[i] = project_point(points[i], spin, offset, centre);
}

void move_flyers(MenuFx& fx, double ms) {
  // Without shapes the remainder below would divide by zero.
  if (fx.shapes.empty()) return;
  for (Flyer& f : fx.flyers) {
    f.z -= float(double(f.speed) * ms);
    if (f.z > 200.0f) continue;
    uint32_t& x = fx.seed;
    // All the values come from one seed in a fixed order, so adding, dropping or swapping a draw
    // changes every later flyer.
    f.shape = ((lcg(x) >> 16) & 0x7FFFu) % fx.shapes.size();
    // Gives 0.25 to just under 4.25 units of depth per millisecond.
    f.speed = float(((lcg(x) >> 16) & 0x1FFFu) + 512) / 2048.0f;
    f.x = float(int32_t((lcg(x) >> 16) & 0x7FFu) - 1024);
    f.y = float(int32_t((lcg(x) >> 16) & 0x7FFu) - 1024);
    // A flyer near the axis would come straight at the viewer, so one of its coordinates is pushed
    // out to 300 or -300.
    if (std::abs(f.x) < 260.0f && std::abs(f.y) < 260.0f) {
      const float v = (lcg(x) & 0x10000u) ? 300.0f : -300.0f;
      if (lcg(x) & 0x40000u)
        f.y = v;
      else
        f.x = v;
    }
    f.z = float(((lcg(x) >> 16) & 0x7FFu) + 1024);
    for (uint32_t& s : f.spin) s = (lcg(x) >> 16) & 0x7FFFu;
    // The result is not needed, but the step moves the seed on and so is part of the sequence.
    lcg(x);
  }
}

std::array<float, 4> ramp_colour(const MenuFx& fx, uint32_t v, uint32_t level) {
  // Added in 64 bits so that a large level cannot wrap below the cap. Red sits in the lowest byte
  // of an entry and alpha in the highest; an entry the palette lacks comes out white.
  const uint64_t e = std::min<uint64_t>(uint64_t(v) + level, RAMP_MAX);
  if (e >= fx.colour_map.size()) return {1, 1, 1, 1};
  const uint32_t c = fx.colour_map[e];
  return {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
          float((c >> 16) & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
}

uint32_t ramp_line(const MenuFx& fx, kelvview::ui::Batch& batch, float x0, float y0, float x1,
                   float y1, uint32_t level) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    return 0;
  const float dx = x1 - x0, dy = y1 - y0;
  float t0 = 0, t1 = 1;
  if (!clip_edge(-dx, x0, t0, t1) || !clip_edge(dx, CANVAS[0] - x0, t0, t1) ||
      !clip_edge(-dy, y0, t0, t1) || !clip_edge(dy, CANVAS[1] - y0, t0, t1) || t0 > t1)
    return 0;
  const float ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
  const float len = std::hypot(bx - ax, by - ay);
  // Pieces are at most 8 units long: 20 units give 3 pieces. A line of no length still gives one.
  const uint32_t n = std::max(kelv_data::num::sat_cast<uint32_t>(std::ceil(len / 8.0f)), 1u);
  const uint64_t wmax = fx.width > 0 ? fx.width - 1 : 0, hmax = fx.height > 0 ? fx.height - 1 : 0;
  for (uint32_t i = 0; i < n; ++i) {
    const float u0 = float(i) / float(n), u1 = float(i + 1) / float(n);
    const float px0 = ax + (bx - ax) * u0, py0 = ay + (by - ay) * u0;
    const float px1 = ax + (bx - ax) * u1, py1 = ay + (by - ay) * u1;
    // The piece's midpoint picks the pixel. Negative values are raised to 0 and large ones held at
    // the last column or row; with no image the index falls back to 0.
    const uint64_t col = std::min<uint64_t>(
        kelv_data::num::sat_cast<uint64_t>(std::max((px0 + px1) * 0.5f, 0.0f)), wmax);
    const uint64_t row = std::min<uint64_t>(
        kelv_data::num::sat_cast<uint64_t>(std::max((py0 + py1) * 0.5f, 0.0f)), hmax);
    const uint64_t at = row * fx.width + col;
    const uint32_t v = at < fx.index_image.size() ? fx.index_image[at] : 0;
    batch.line({px0, py0}, {px1, py1}, 1.0f, ramp_colour(fx, v, level));
  }
  return n;
}

void draw_rings(const MenuFx& fx, kelvview::ui::Batch& batch, float c, float phase) {
  constexpr float PI = std::numbers::pi_v<float>;
  // x squashed by 0.8333 as in the classic art.
  const auto at = [&](float a, float r) {
    return std::array{150.0f + 0.8333f * r * std::sin(a), c + r * std::cos(a)};
  };
  // Each group of four 15 degree chords forms one tooth: two at radius 200, two at 160. The
  // notches pull in the ends of the outer pair, and the extra lines join those ends to the inner
  // pair, which closes an outline of six teeth.
  for (uint32_t d = 0; d < 24; ++d) {
    float a0 = float(d) * PI / 12.0f, a1 = float(d + 1) * PI / 12.0f;
    if (d % 4 == 0) a0 += NOTCH;
    if (d % 4 == 1) a1 -= NOTCH;
    a0 += phase;
    a1 += phase;
    const float r = (d & 2) ? 160.0f : 200.0f;
    const auto p1 = at(a1, r), p0 = at(a0, r);
    ramp_line(fx, batch, p1[0], p1[1], p0[0], p0[1], 16);
    if (d % 4 == 3) {
      const auto o = at(a1 + NOTCH, 200.0f);
      ramp_line(fx, batch, o[0], o[1], p1[0], p1[1], 16);
    } else if (d % 4 == 2) {
      const auto o = at(a0 - NOTCH, 200.0f);
      ramp_line(fx, batch, o[0], o[1], p0[0], p0[1], 16);
    }
  }
}

void draw_vector_art(const MenuFx& fx, kelvview::ui::Batch& batch) {
  const float t = float(fx.clock / 1000.0);
  draw_rings(fx, batch, 100.0f, t);
  draw_rings(fx, batch, 470.0f, -t);
  // One step per millisecond turns the first angle once in about 4.1 s; the others run 7 and 3
  // times slower, so the tumbling does not look like a plain rotation.
  const uint32_t T = kelv_data::num::sat_cast<uint32_t>(fx.clock);
  std::vector<ProjectedPoint> pts;
  for (const Flyer& f : fx.flyers) {
    if (f.shape >= fx.shapes.size()) continue;
    const LineShape& shape = fx.shapes[f.shape];
    // Shapes brighten along the ramp as they approach: level 2 from a depth of 1920 outwards, 16
    // at 1024 and 29 at 200.
    const uint32_t level =
        kelv_data::num::sat_cast<uint32_t>(std::round(std::max(32.0f - f.z / 64.0f, 2.0f)));
    const Spin spin = Spin::of_steps(f.spin[0] + T, f.spin[1] + T / 7, f.spin[2] + T / 3);
    project_points(shape.points, spin, {f.x, f.y, f.z}, {320.0f, 200.0f}, pts);
    for (const auto& [a, b] : shape.lines) {
      // A line with one end too near is dropped whole, since that end has no usable position on
      // the canvas.
      if (a >= pts.size() || b >= pts.size() || !pts[a].visible || !pts[b].visible) continue;
      ramp_line(fx, batch, pts[a].x, pts[a].y, pts[b].x, pts[b].y, level);
    }
  }
}

}  // namespace kelvrun::front
