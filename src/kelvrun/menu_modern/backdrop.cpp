/*
 * Builds the camera, model instances and frosted-glass shapes for the 3D pictures behind and
 * inside the menu. holo_view wraps the result of holo_request as a screen layer, while car_view
 * frames a single car for a preview; both place the body and wheels through car_instances. Layout
 * arrives in canvas units and leaves in window pixels by way of PixelMap. The code keeps no state
 * of its own: it reads the menu scene, settings and animation time from the game, and returns
 * nothing when the scene has no picture to show.
 */
#include "kelvrun/menu_modern/backdrop.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_scene.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvview/ui/canvas.hpp"

namespace kelvrun::menu_modern {

namespace {

using Mat = std::array<float, 16>;
using V3 = std::array<float, 3>;

// Canvas units to window pixels: one scale and the letterbox offsets (a
// stretching canvas scales each axis by its own ratio).
struct PixelMap {
  float kx = 1, ky = 1, ox = 0, oy = 0;
  Point operator()(Point p) const { return {p[0] * kx + ox, p[1] * ky + oy}; }
};

// Keeps the canvas proportions unless the canvas stretches: the smaller ratio is the scale and the
// spare room is split evenly. A 640 by 480 canvas in a 1600 by 960 window has ratios 2.5 and 2, so
// the scale is 2 and each side bar is (1600 - 1280) / 2 = 160 pixels. A height ratio that is not a
// number, from 0 / 0, gives way to the width ratio.
PixelMap pixel_map(uint32_t window_w, uint32_t window_h) {
  const auto canvas = kelvview::ui::Canvas::for_window(window_w, window_h);
  const float ww = float(window_w), wh = float(window_h);
  const float rw = ww / canvas.w, rh = wh / canvas.h;
  if (canvas.stretch) return {rw, std::isnan(rh) ? rw : rh, 0, 0};
  const float k = std::isnan(rh) ? rw : std::min(rw, rh);
  return {k, k, (ww - canvas.w * k) / 2, (wh - canvas.h * k) / 2};
}

// m x translate(o): the same matrix with its origin moved to m (o, 1).
Mat translated(const Mat& m, const V3& o) {
  // Matrices are stored by columns with the origin in elements 12 to 14, so only those change and
  // the rotation is kept.
  Mat r = m;
  for (int row = 0; row < 3; ++row)
    r[size_t(12 + row)] = m[size_t(row)] * o[0] + m[size_t(4 + row)] * o[1] +
                          m[size_t(8 + row)] * o[2] + m[size_t(12 + row)];
  return r;
}

// A zero vector becomes straight ahead along -z, for which aim gives yaw 0 and pitch 0, so no
// division by zero reaches the camera.
V3 normalised(V3 v) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return len > 0 ? V3{v[0] / len, v[1] / len, v[2] / len} : V3{0, 0, -1};
}

// yaw atan2(dx, -dz) and pitch asin(dy) of a unit direction.
void aim(kelvview::render::Camera& cam, const V3& d) {
  cam.yaw = std::atan2(d[0], -d[2]);
  // Rounding can push a unit component slightly past 1, where asin has no value, hence the clamp.
  cam.pitch = std::asin(std::clamp(d[1], -1.0f, 1.0f));
}

}  // namespace

Mat body_matrix(V3 p, std::array<float, 2> h) {
  return front::car_body_matrix(p[0], p[1], p[2], 0, h[0], h[1]);
}

// Each car owns five consecutive ids, the body first and then its four wheels: car 3 uses 15 for
// the body and 16 to 19 for the wheels. A car without wheel data gets its body alone.
std::vector<front::ModelInstance> car_instances(const front::Game& game, size_t car,
                                                const Mat& body) {
  std::vector<front::ModelInstance> out;
  out.emplace_back(uint64_t(5 * car), body);
  const auto& wheels = game.backdrops->menu_scene.wheels;
  if (car < wheels.size())
    for (size_t k = 0; k < 4; ++k)
      out.emplace_back(uint64_t(5 * car + k + 1), translated(body, wheels[car].offsets[k]));
  return out;
}

// Gives no view for a scene of another kind, or for a drive scene whose drive is absent. Otherwise
// it settles the pivot, heading and orbit angle first, since the camera is derived from them, and
// then the glass.
std::optional<HoloView> holo_request(const front::Game& game, uint32_t window_w, uint32_t window_h,
                                     std::optional<Rect> disc, std::span<const GlassCard> cards,
                                     std::optional<DialFace> dial) {
  const front::MenuScene& scene = game.backdrops->menu_scene;
  const float t = game.anim_time;
  HoloView v;
  V3 pivot;
  std::array<float, 2> heading;
  float base, height;
  if (scene.kind == front::MENU_SCENE_DRIVE && scene.drive) {
    v.instances = scene.drive->instances;
    pivot = scene.drive->position;
    heading = scene.drive->heading;
    // One full turn takes HOLO_ORBIT_PERIOD on the animation clock. The hologram below only sways,
    // by 0.08 radians or about 4.6 degrees to either side.
    base = t * 2 * std::numbers::pi_v<float> / HOLO_ORBIT_PERIOD;
    height = HOLO_DRIVE_HEIGHT;
    v.road_fade = HOLO_ROAD_FADE;
  } else if (scene.kind == front::MENU_SCENE_HOLOGRAM) {
    pivot = scene.spot;
    heading = scene.heading;
    v.instances = car_instances(game, game.prefs->settings.car, body_matrix(pivot, heading));
    base = 0.08f * std::sin(0.3f * t);
    height = HOLO_HEIGHT;
    v.road_fade = 0;
  } else {
    return std::nullopt;
  }
  // The camera circles the pivot at HOLO_DIST, HOLO_ANGLE off the heading.
  {
    const float theta = base + HOLO_ANGLE, C = std::cos(theta), S = std::sin(theta);
    float hx = heading[0], hz = heading[1];
    const float hl = std::sqrt(hx * hx + hz * hz);
    if (hl > 0)
      hx /= hl, hz /= hl;
    else
      hx = 0, hz = 1;
    // Turns the unit heading by theta around the vertical. At theta 0 the eye stands straight
    // ahead of the car; a heading of (0, 1) gives the offset HOLO_DIST * (sin theta, cos theta).
    const V3 eye{pivot[0] + HOLO_DIST * (C * hx + S * hz), pivot[1] + height,
                 pivot[2] + HOLO_DIST * (C * hz - S * hx)};
    V3 target{pivot[0], pivot[1] + 0.7f, pivot[2]};
    // Without a disc the aim slides sideways, at right angles to the view, which moves the car off
    // the middle of the picture. With a disc the car stays centred.
    if (!disc) {
      float dx = pivot[0] - eye[0], dz = pivot[2] - eye[2];
      const float dl = std::sqrt(dx * dx + dz * dz);
      if (dl > 0)
        dx /= dl, dz /= dl;
      else
        dx = 0, dz = 1;
      target[0] += HOLO_SHIFT * dz;
      target[2] -= HOLO_SHIFT * dx;
    }
    v.camera.eye = eye;
    aim(v.camera, normalised({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]}));
    v.camera.roll = 0, v.camera.zoom = 1, v.camera.far_scale = 1;
  }
  // Where the picture is frosted, in window pixels.
  const PixelMap px = pixel_map(window_w, window_h);
  const auto canvas = kelvview::ui::Canvas::for_window(window_w, window_h);
  GlassView& g = v.glass;
  const DialFace face = dial ? *dial : DialFace{{canvas.w / 2 + DIAL_DX, DIAL_CY}, DIAL_R};
  const Point dial_px = px(face.centre);
  if (disc) {
    g.disc = 1;
    g.disc_centre = px({disc->x + disc->w / 2, disc->y + disc->h / 2});
    g.disc_half = {disc->w / 2 * px.kx, disc->h / 2 * px.ky};
    g.disc_rounding = 10 * px.kx;
  } else {
    g.disc_centre = dial_px;
  }
  // Cards alone leave no dial to frost, so its radius is zero and its chord lies above the top
  // edge of the window.
  if (!cards.empty() && !disc && !dial) {
    g.dial_radius = 0;
    g.dial_chord = -1;
  } else {
    g.dial_radius = face.radius * px.kx;
    // The horizontal scale serves for both the radius and the chord, so the dial stays round even
    // on a stretching canvas.
    g.dial_chord = dial_px[1] + CHORD * face.radius * px.kx;
  }
  // Cards past GLASS_CARDS are dropped, which keeps the writes inside the fixed array.
  const size_t n = std::min(cards.size(), GLASS_CARDS);
  for (size_t i = 0; i < n; ++i) {
    const Rect& r = cards[i].rect;
    const Point c = px({r.x + r.w / 2, r.y + r.h / 2});
    g.cards[i] = {c[0], c[1], r.w / 2 * px.kx, r.h / 2 * px.ky};
  }
  g.card_count = n;
  // One corner radius serves all cards, taken from the first.
  g.card_radius = cards.empty() ? 0.0f : cards[0].radius * px.kx;
  // Blur grows with the window so the frost looks alike at any size: BLUR_PX applies at a height
  // of 1125 and doubles at 2250.
  g.blur = float(window_h) * BLUR_PX / 1125 * (cards.empty() ? 1.0f : CARD_BLUR);
  return v;
}

std::vector<front::ScreenLayer> holo_view(const front::Game& game, uint32_t window_w,
                                          uint32_t window_h, std::optional<Rect> disc,
                                          std::span<const GlassCard> cards,
                                          std::optional<DialFace> dial) {
  std::vector<front::ScreenLayer> out;
  if (auto v = holo_request(game, window_w, window_h, disc, cards, dial))
    out.emplace_back(front::MenuBackdropLayer{std::move(*v)});
  return out;
}

// Frames the chosen car so that its bounding sphere fits the preview square. It gives nothing
// outside the hologram scene or when the car setting is past the installed list.
std::optional<CarPreview> car_view(const front::Game& game, uint32_t window_w, uint32_t window_h,
                                   float s, float W, float x, float y, float size, float angle,
                                   float zoom) {
  const front::MenuScene& scene = game.backdrops->menu_scene;
  const size_t c = game.prefs->settings.car;
  if (scene.kind != front::MENU_SCENE_HOLOGRAM || c >= game.installed->cars.size())
    return std::nullopt;
  CarPreview p;
  // The height of the first wheel's lowest point relative to the body origin. Subtracting it puts
  // that point at the height of the spot: a wheel at 0.3 with radius 0.35 gives -0.05, so the body
  // is raised by 0.05.
  p.height_offset =
      c < scene.wheels.size() ? scene.wheels[c].offsets[0][1] - scene.wheels[c].radius : 0.0f;
  p.body =
      body_matrix({scene.spot[0], scene.spot[1] - p.height_offset, scene.spot[2]}, scene.heading);
  p.instances = car_instances(game, c, p.body);
  const auto& sphere = game.installed->cars[c].model_extent;
  // Carries the sphere's centre from model space into the world, so the camera aims at the middle
  // of the car rather than at its origin.
  const V3 aim_at{
      p.body[0] * sphere[0] + p.body[4] * sphere[1] + p.body[8] * sphere[2] + p.body[12],
      p.body[1] * sphere[0] + p.body[5] * sphere[1] + p.body[9] * sphere[2] + p.body[13],
      p.body[2] * sphere[0] + p.body[6] * sphere[1] + p.body[10] * sphere[2] + p.body[14]};
  float ux = 0, uz = -1;
  {
    const float inv =
        1 / std::sqrt(scene.heading[0] * scene.heading[0] + scene.heading[1] * scene.heading[1]);
    // A zero heading makes the inverse infinite, and the default direction along -z then stands.
    if (std::isfinite(inv) && inv > 0) ux = scene.heading[0] * inv, uz = scene.heading[1] * inv;
  }
  const float k = std::tan(scene.fov * std::numbers::pi_v<float> / 180 * 0.5f) / zoom;
  // Equals the radius divided by the sine of half the view angle, the distance at which the sphere
  // just touches the edges of the view. With k = 0.75 it is 1.25 / 0.75, about 1.67 radii.
  const float d = sphere[3] * std::sqrt(1 + k * k) / k;
  // Cosine and sine of a fixed elevation of 0.35 radians, about 20 degrees. Their squares add up
  // to 1, so the eye stays exactly d from the aim point at every angle.
  constexpr float CE = 0.9393727f, SE = 0.3428978f;
  const float ca = std::cos(angle), sa = std::sin(angle);
  const V3 eye{aim_at[0] + d * CE * (ux * ca + uz * sa), aim_at[1] + d * SE,
               aim_at[2] + d * CE * (uz * ca - ux * sa)};
  kelvview::render::Camera& cam = p.camera;
  cam.eye = eye;
  aim(cam, normalised({aim_at[0] - eye[0], aim_at[1] - eye[1], aim_at[2] - eye[2]}));
  cam.roll = 0, cam.zoom = zoom, cam.far_scale = 1;
  {
    const float sy = std::sin(cam.yaw), cy = std::cos(cam.yaw);
    const float sp = std::sin(cam.pitch), cp = std::cos(cam.pitch);
    // Rebuilt from yaw and pitch by the same convention as aim, so the view matrix agrees with the
    // camera.
    const V3 f{sy * cp, sp, -cy * cp};
    const V3 side = normalised({-f[2], 0, f[0]});  // f x (0, 1, 0)
    const V3 up{side[1] * f[2] - side[2] * f[1], side[2] * f[0] - side[0] * f[2],
                side[0] * f[1] - side[1] * f[0]};
    const auto dot = [](const V3& a, const V3& b) {
      return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    // Stored by columns, with side, up and -f as the rows of the rotation. The last column moves
    // the eye to the origin, and points in front of it get a negative z.
    p.view = {side[0], up[0], -f[0], 0, side[1],         up[1],         -f[1],       0,
              side[2], up[2], -f[2], 0, -dot(side, eye), -dot(up, eye), dot(f, eye), 1};
  }
  p.view_slope = k;
  p.viewport_size = size * s;
  // x and y are laid out on a 1280 by 720 design whose middle, (640, 360), lands on (W / 2, 240)
  // in the canvas. Offsets from the middle are scaled by s.
  p.viewport_centre = {W / 2 + (x - 640) * s, 240 + (y - 360) * s};
  const PixelMap px = pixel_map(window_w, window_h);
  const Point tl = px({p.viewport_centre[0] - size * s / 2, p.viewport_centre[1] - size * s / 2});
  p.viewport = {tl[0], tl[1], size * s * px.kx, size * s * px.ky};
  return p;
}

// Leaves the layer as it was when custom colours are off. Otherwise the three colours are gathered
// first and assigned together, each with its finish.
void custom_paint(front::CarPreviewLayer& layer, const front::Settings& s) {
  if (!s.custom_car_colours) return;
  std::array<std::array<uint8_t, 3>, 3> colours{};
  for (size_t i = 0; i < 3; ++i) {
    colours[i] = {s.car_colours[i].r, s.car_colours[i].g, s.car_colours[i].b};
    layer.finishes[i] = uint8_t(s.car_finish[i]);
  }
  layer.colours = colours;
}

}  // namespace kelvrun::menu_modern
