/*
 * Builds and draws one stacked glass glyph per opponent close enough to have a fade.
 * proximity_arrows turns the session into world frames, draw_arrows piles glyph layers along each
 * frame's up axis, and project_arrow_point brings the layer points to the canvas. The frames stay
 * in simulation space, while the camera eye is in scene space with z negated, so the sign flips
 * once on the way in and once on the way out. Nothing is kept between calls.
 */
#include "kelvrun/hud/arrows.hpp"

#include <algorithm>
#include <cmath>

#include "kelvview/drive/proximity.hpp"
#include "kelvview/ui/font/ui_font.hpp"

namespace kelvrun::hud {

namespace px = kelvview::drive::proximity;
using kelv_sim::vec::Vec3;
using kelvview::ui::font::HudFont;

namespace {

V3 arr(Vec3 v) {
  return {v.x, v.y, v.z};
}
float dot3(const V3& a, const V3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The '»' glyph's horizontal bounds, or nothing without a bounded glyph.
std::optional<kelvview::ui::font::Bounds> arrow_bounds() {
  const auto& face = kelvview::ui::font::font(HudFont::Arrow);
  const auto it = face.glyphs.find(px::GLYPH);
  if (it == face.glyphs.end() || !it->second.bounds) return std::nullopt;
  return it->second.bounds;
}

}  // namespace

std::vector<Arrow> proximity_arrows(const kelvview::drive::Session& s) {
  using kelvview::drive::CamMode;
  std::vector<Arrow> out;
  if (s.cam_mode != CamMode::Chase && s.cam_mode != CamMode::FarChase) return out;
  // The glyph is looked up before any geometry, so a font without it costs no per-car work.
  if (s.in_start_fly_by() || !arrow_bounds()) return out;
  const auto& race = s.race;
  const size_t me = s.followed;
  if (me >= race.cars.size()) return out;
  const auto pose = race.car_view(me);
  const Vec3 right = pose.rot.axis[0], up = pose.rot.axis[1], fwd = pose.rot.axis[2];
  // The divisions by 4 take four corners for granted. Their mean is the ellipse's centre in car
  // space, which need not be the car's own origin.
  const auto& corners = race.cars[me].car.params.corners;
  float lx = 0, lz = 0;
  for (const auto& c : corners) {
    lx += c.x / 4;
    lz += c.z / 4;
  }
  // The largest distance from that centre on each axis gives the half extents, and OUT then widens
  // both to the ellipse's semi-axes.
  float ax = 0, az = 0;
  for (const auto& c : corners) {
    ax = std::max(ax, std::abs(c.x - lx));
    az = std::max(az, std::abs(c.z - lz));
  }
  ax += px::OUT;
  az += px::OUT;
  const float h = race.cars[me].car.model_offset() + px::LIFT;
  const auto mine = px::footprint(race, me);
  // Undoes the scene's z negation so that eye and arrow origins can be subtracted in one space.
  const Vec3 eye{s.camera.eye[0], s.camera.eye[1], -s.camera.eye[2]};
  for (size_t i = 0; i < race.cars.size() && i < s.proximity.fade.size(); ++i) {
    const float fade = s.proximity.fade[i];
    // Written as a negated comparison so that a NaN fade is skipped as well.
    if (!(fade > 0) || i == me || race.cars[i].progress.knocked_out) continue;
    const auto theirs = px::footprint(race, i);
    const float g = px::proximity_marks(mine, theirs);
    Arrow a;
    // 0 at a gap of RANGE or more, 1 at NEAR or less, and 0.5 halfway between.
    a.red = std::clamp((px::RANGE - g) / (px::RANGE - px::NEAR), 0.0f, 1.0f);
    a.alpha = fade;
    const float cx = (theirs[0][0] + theirs[1][0] + theirs[2][0] + theirs[3][0]) / 4;
    const float cz = (theirs[0][1] + theirs[1][1] + theirs[2][1] + theirs[3][1]) / 4;
    // Footprints hold only two ground coordinates, so the opponent's centre is taken at height 0.
    const Vec3 off{cx - pose.pos.x, -pose.pos.y, cz - pose.pos.z};
    float ox = dot(off, right), oz = dot(off, fwd);
    const float ol = std::hypot(ox, oz);
    // When both centres coincide there is no direction to normalise. The arrow then points
    // backwards instead of dividing by zero.
    float ux = 0, uz = -1;
    if (ol > 0) {
      ux = ox / ol;
      uz = oz / ol;
    }
    // Distance from the ellipse's centre to its edge along the unit direction. With semi-axes 2
    // and 4, direction (0, 1) gives 4 and (0.6, 0.8) gives 1 / sqrt(0.09 + 0.04), about 2.77.
    const float m = 1 / std::sqrt((ux / ax) * (ux / ax) + (uz / az) * (uz / az));
    const float ex = lx + ux * m, ez = lz + uz * m;
    const Vec3 o = pose.pos + ex * right + ez * fwd + h * up;
    const Vec3 d = ux * right + uz * fwd;
    const Vec3 side = cross(up, d);
    const Vec3 v = eye - o;
    a.origin = arr(o);
    a.dir = arr(d);
    a.side = arr(side);
    a.up = arr(up);
    a.view = {dot(d, v), dot(side, v), dot(up, v)};
    out.push_back(a);
  }
  return out;
}

std::optional<kelvview::ui::Point> project_arrow_point(const ArrowCamera& cam, const V3& p, float w,
                                                       float h) {
  const float cy = std::cos(cam.yaw), sy = std::sin(cam.yaw);
  const float cp = std::cos(cam.pitch), sp = std::sin(cam.pitch);
  const V3 d{p[0] - cam.eye[0], p[1] - cam.eye[1], -p[2] - cam.eye[2]};
  // At yaw 0 and pitch 0 this forward axis is (0, 0, -1), so the camera looks down negative z.
  const float depth = dot3({sy * cp, sp, -cy * cp}, d);
  // Rejecting here keeps the divisions by depth below away from zero, and a NaN depth fails the
  // test too.
  if (!(depth >= px::EYE_NEAR)) return std::nullopt;
  const float xv = dot3({cy, 0, sy}, d);
  const float yv = dot3({-sy * sp, cp, cy * sp}, d);
  // Up to 4:3 the width sets the focal length, beyond it the height does. Both meet at 4:3: 640 x
  // 480 gives 320 either way, and widening further only adds view at the sides.
  const float f = w <= h * 4 / 3 ? w / 2 : h * 2 / 3;
  return kelvview::ui::Point{w / 2 + f * xv / depth, h / 2 - f * yv / depth};
}

void draw_arrows(kelvview::ui::Batch& batch, const ArrowCamera& cam,
                 const std::vector<Arrow>& arrows) {
  const auto bounds = arrow_bounds();
  if (!bounds || arrows.empty()) return;
  // World metres per glyph unit. The floor of 1 keeps a glyph of zero width from dividing by zero.
  const float e = px::LENGTH / float(std::max((*bounds)[2] - (*bounds)[0], 1));
  const float w = batch.canvas.w, h = batch.canvas.h;
  for (const Arrow& a : arrows) {
    for (uint32_t k = 0; k < px::SLICES; ++k) {
      // The first slice lies at the origin and the last a full DEPTH above it, which needs SLICES
      // to be at least 2.
      const float lift = px::DEPTH * float(k) / float(px::SLICES - 1);
      const V3 ok{a.origin[0] + a.up[0] * lift, a.origin[1] + a.up[1] * lift,
                  a.origin[2] + a.up[2] * lift};
      // glass_glyph leaves out a layer whose grid has a point it cannot project.
      const auto project = [&](kelvview::ui::Point q) -> std::optional<kelvview::ui::Point> {
        const V3 wp{ok[0] + q[0] * e * a.dir[0] + q[1] * e * a.side[0],
                    ok[1] + q[0] * e * a.dir[1] + q[1] * e * a.side[1],
                    ok[2] + q[0] * e * a.dir[2] + q[1] * e * a.side[2]};
        return project_arrow_point(cam, wp, w, h);
      };
      batch.glass_glyph_at(HudFont::Arrow, px::GLYPH, project, px::GRID, a.red, a.alpha,
                           float(k) / float(px::SLICES - 1), a.view);
    }
  }
}

void draw_proximity(kelvview::ui::Batch& batch, const kelvview::drive::Session& session) {
  const ArrowCamera cam{session.camera.eye, session.camera.yaw, session.camera.pitch};
  draw_arrows(batch, cam, proximity_arrows(session));
}

}  // namespace kelvrun::hud
