// Gpu::draw_frame in the classic look: one render pass in the view's
// rectangle with, in order, the sky band, the world and its far silhouettes,
// the props, the cars, the blob shadows, the flat skid marks, the halos, the
// smoke, the sparks and the see-through cars; then the classic motion blur
// (main view only) and the view's 2D layer.
//
// Uniforms: the "globals" buffer carries the view (the world is pre-lit:
// ambient.w 0); "prop globals" the lit scene objects, whose vertices are
// placed in scene space here, each lit through its own record in "prop
// lights" (the world lights nearest the object's origin, its tint) that
// "prop light records" names per vertex; one "car globals" buffer per car
// mesh drawn, with the car's matrix and the world lights nearest the car. Fog: the classic depth fog from the track's
// cue start to the far plane, far = the scene's view distance x the
// player's view distance x the camera's far scale.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>

#include <cstdio>

#include "kelv-data/say.hpp"
#include "kelv-sim/cheats.hpp"
#include "kelvview/render/bytes.hpp"
#include "kelvview/render/cull.hpp"
#include "kelvview/render/flares.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {

// The old frame's opacity when the classic motion blur lays it over the new one.
// range: 0..0.95
// area: Graphics/Motion blur
KELV_TUNABLE_F32(MOTION_BLUR_ALPHA, 0.5f);
// How far from the eye the remaster look draws generated car bodies at the
// car detail distance's 100 % and car detail High, metres; farther cars take
// their detail levels.
// range: 10..400
// area: Graphics/View
KELV_TUNABLE_F32(CAR_LOD_REACH, 60.0f);
// The share of that reach kept at car detail Medium and at Low: the lower
// settings give up the generated body nearer the eye.
// range: 0..1
// area: Graphics/View
KELV_TUNABLE_F32(CAR_LOD_MEDIUM, 0.5f);
// range: 0..1
// area: Graphics/View
KELV_TUNABLE_F32(CAR_LOD_LOW, 0.25f);

namespace tune = kelv_tune::tune;

float generated_car_reach(const RemasterView& view) {
  float share = 1;
  if (view.car_detail == CarDetail::Medium) share = tune::load_f32(CAR_LOD_MEDIUM);
  if (view.car_detail == CarDetail::Low) share = tune::load_f32(CAR_LOD_LOW);
  return tune::load_f32(CAR_LOD_REACH) * float(view.car_lod_distance) / 100 * share;
}

namespace {

using V3 = std::array<float, 3>;

V3 transform_point(const Mat4& m, const V3& p) {
  return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12],
          m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
          m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

V3 transform_dir(const Mat4& m, const V3& d) {
  return {m[0] * d[0] + m[4] * d[1] + m[8] * d[2], m[1] * d[0] + m[5] * d[1] + m[9] * d[2],
          m[2] * d[0] + m[6] * d[1] + m[10] * d[2]};
}

float dist2(const V3& a, const V3& b) {
  const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}

Vec4 v4(const V3& v, float w) {
  return {v[0], v[1], v[2], w};
}

// Indexes of the world's point lights nearest `origin`, nearest first, at
// most `room` (at most MAX_MYW); returns how many were put into `best`.
size_t nearest_light_indexes(const scene::Scene* s, const V3& origin, size_t room,
                             std::array<uint32_t, MAX_MYW>& best) {
  if (!s) return 0;
  room = std::min(room, MAX_MYW);
  const auto& lights = s->world_lights.lights;
  std::array<float, MAX_MYW> d2{};
  size_t n = 0;
  for (uint32_t i = 0; i < lights.size() && room > 0; ++i) {
    const float d = dist2(lights[i].pos, origin);
    if (n == room && d >= d2[n - 1]) continue;
    size_t at = n < room ? n++ : n - 1;
    while (at > 0 && d2[at - 1] > d) {
      d2[at] = d2[at - 1], best[at] = best[at - 1];
      --at;
    }
    d2[at] = d, best[at] = i;
  }
  return n;
}

// The world's point lights nearest `origin`, nearest first, into myw (at
// most MAX_MYW); returns how many.
float nearest_lights(Globals& g, const scene::Scene* s, const V3& origin) {
  std::array<uint32_t, MAX_MYW> best{};
  const size_t n = nearest_light_indexes(s, origin, MAX_MYW, best);
  for (size_t k = 0; k < n; ++k) {
    const auto& l = s->world_lights.lights[best[k]];
    g.myw[2 * k] = v4(l.pos, l.range);
    g.myw[2 * k + 1] = v4(l.colour, l.strength);
  }
  return float(n);
}

// The lit objects' own light records ("prop lights", PROP_REC rows each:
// origin and count, two rows per light, tint) and the record index of each
// of their vertices ("prop light records", by index in the frame vertices).
struct PropRecords {
  std::vector<Vec4> rows;
  std::vector<uint32_t> of;

  // A record for the object at `m`'s origin with the lights nearest it;
  // false when the records are full (the object is then not drawn).
  bool add(const scene::Scene* s, const Mat4& m, const V3& tint, Range r) {
    const size_t k = rows.size() / PROP_REC;
    if (k >= PROP_RECS || r.count == 0 || size_t(r.first) + r.count > PROP_VERTS) return false;
    const V3 origin = {m[12], m[13], m[14]};
    std::array<uint32_t, MAX_MYW> best{};
    const size_t n = nearest_light_indexes(s, origin, PROP_REC_LIGHTS, best);
    rows.resize(rows.size() + PROP_REC, Vec4{});
    Vec4* rec = &rows[k * PROP_REC];
    rec[0] = v4(origin, float(n));
    for (size_t i = 0; i < n; ++i) {
      const auto& l = s->world_lights.lights[best[i]];
      rec[1 + 2 * i] = v4(l.pos, l.range);
      rec[2 + 2 * i] = v4(l.colour, l.strength);
    }
    rec[PROP_REC - 1] = v4(tint, 0);
    if (of.size() < size_t(r.first) + r.count) of.resize(size_t(r.first) + r.count, 0);
    std::fill(of.begin() + r.first, of.begin() + r.first + r.count, uint32_t(k));
    return true;
  }
};

// The per-frame vertex list with its room: an append that does not fit
// whole is dropped.
struct VertexList {
  std::vector<Vertex>& out;
  Range add(std::span<const Vertex> v) {
    const size_t whole = v.size() / 3 * 3;
    if (whole == 0 || out.size() + whole > FRAME_VERTICES) return {};
    Range r{uint32_t(out.size()), uint32_t(whole)};
    out.insert(out.end(), v.begin(), v.begin() + ptrdiff_t(whole));
    return r;
  }
  // The mesh placed by `m` (positions and normals), whole or not at all.
  Range add_placed(std::span<const Vertex> v, const Mat4& m) {
    const size_t whole = v.size() / 3 * 3;
    if (whole == 0 || out.size() + whole > FRAME_VERTICES) return {};
    Range r{uint32_t(out.size()), uint32_t(whole)};
    for (size_t i = 0; i < whole; ++i) {
      Vertex p = v[i];
      p.pos = transform_point(m, p.pos);
      p.normal = transform_dir(m, p.normal);
      out.push_back(p);
    }
    return r;
  }
};

// The tint of a halo's smooth glow (remaster): its picture's mean colour in
// the lamp's colour, so a red lamp glows red.
V3 lamp_tint(const scene::Halo& h) {
  return {h.tint[0] * h.colour[0], h.tint[1] * h.colour[1], h.tint[2] * h.colour[2]};
}

// The quad of halo `h` round `c`: half sides hx along `x` and hy along
// `y`, uv 0..1 with v down the picture, the halo conventions' kind in the
// colour's alpha.
void push_halo_quad(std::vector<Vertex>& quads, const scene::Halo& h, const V3& c, const V3& x,
                    float hx, const V3& y, float hy, float kind) {
  auto corner = [&](float sx, float sy, float u, float v) {
    Vertex o;
    for (int i = 0; i < 3; ++i) o.pos[i] = c[i] + sx * hx * x[i] + sy * hy * y[i];
    o.uv = {u, v};
    o.color = {h.colour[0], h.colour[1], h.colour[2], kind};
    o.layer = h.texture;
    o.normal = lamp_tint(h);
    return o;
  };
  const Vertex q[4] = {corner(-1, -1, 0, 1), corner(1, -1, 1, 1), corner(1, 1, 1, 0),
                       corner(-1, 1, 0, 0)};
  for (int i : {0, 1, 2, 0, 2, 3}) quads.push_back(q[i]);
}

// One camera-facing quad per halo, `m` placing the halo records.
void add_halos(std::vector<Vertex>& quads, std::span<const scene::Halo> halos, const Mat4& m,
               const CameraAxes& axes) {
  for (const scene::Halo& h : halos) {
    const V3 a = transform_point(m, h.p0), b = transform_point(m, h.p1);
    const V3 c = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    const float r = h.size > 0 ? h.size : std::max(std::sqrt(dist2(a, b)) / 2, HALO_RADIUS);
    push_halo_quad(quads, h, c, axes.right, r, axes.up, r, 1);
  }
}

// One strip per car lamp halo (the remaster look's smooth halos): a quad
// along the lamp's segment as the camera sees it, as long as the segment
// plus the halo's radius on each end and twice the radius across, kind 4
// (the halo shader's lamp strip glows across it only). A segment seen end
// on becomes an ordinary camera-facing halo.
void add_strips(std::vector<Vertex>& quads, std::span<const scene::Halo> halos, const Mat4& m,
                const CameraAxes& axes) {
  const V3& f = axes.forward;
  for (const scene::Halo& h : halos) {
    const V3 a = transform_point(m, h.p0), b = transform_point(m, h.p1);
    const V3 c = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    const float r = h.size > 0 ? h.size : HALO_RADIUS / 4;
    // The segment across the view direction.
    V3 along = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float k = along[0] * f[0] + along[1] * f[1] + along[2] * f[2];
    for (int i = 0; i < 3; ++i) along[i] -= k * f[i];
    const float len = std::sqrt(dist2(along, {0, 0, 0}));
    if (!(len > 1e-3f)) {
      push_halo_quad(quads, h, c, axes.right, r, axes.up, r, 1);
      continue;
    }
    const V3 x = {along[0] / len, along[1] / len, along[2] / len};
    const V3 y = {f[1] * x[2] - f[2] * x[1], f[2] * x[0] - f[0] * x[2], f[0] * x[1] - f[1] * x[0]};
    push_halo_quad(quads, h, c, x, len / 2 + r, y, r, 4);
  }
}

// The car preview's paint on the body of the previewed car: its stock
// colours with the chosen finishes, replaced by the chosen colours with the
// glow as a brightness gain.
void preview_paint(Globals& cg, const PreviewPaint& p, const scene::Scene* sc, uint32_t model) {
  cg.paint = {};
  if (!p.slot || model % scene::CAR_MESHES != 0 || model / scene::CAR_MESHES != *p.slot) return;
  const size_t car = *p.slot;
  for (size_t i = 0; i < 3; ++i) {
    V3 stock{};
    if (sc && car < sc->car_colours.size())
      for (size_t k = 0; k < 3; ++k) stock[k] = float(sc->car_colours[car][3 * i + k]) / 255;
    cg.paint[i] = v4(stock, float(std::min<uint8_t>(p.finishes[i], 2) + 1));
    cg.paint[3 + i] = v4(p.colours[i], 1 + p.glow);
  }
}

}  // namespace

std::optional<WarpParams> name_look_warp(uint8_t look, float phase, float height) {
  using namespace kelv_sim::cheats;
  if (look != NAME_LOOK_UNDERWATER && look != NAME_LOOK_CLUB) return std::nullopt;
  // The ripple's amplitude is given for 480 lines and scales with the height.
  return WarpParams{phase, WOBBLE_ZOOM + WOBBLE_BREATH * std::cos(phase),
                    WOBBLE_AMP_PX * height / 480, WOBBLE_WAVES};
}

std::optional<ViewRect> view_rect(const std::optional<Viewport>& viewport, uint32_t width,
                                  uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  if (!viewport) return ViewRect{0, 0, width, height, true};
  const Viewport& vp = *viewport;
  // Not-a-number and negative sizes leave nothing.
  if (!(vp.width > 0 && vp.height > 0) || !std::isfinite(vp.x) || !std::isfinite(vp.y))
    return std::nullopt;
  const double x0 = std::clamp(std::round(double(vp.x)), 0.0, double(width));
  const double y0 = std::clamp(std::round(double(vp.y)), 0.0, double(height));
  const double x1 = std::clamp(std::round(double(vp.x) + double(vp.width)), 0.0, double(width));
  const double y1 = std::clamp(std::round(double(vp.y) + double(vp.height)), 0.0, double(height));
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return ViewRect{uint32_t(x0), uint32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0), false};
}

Vec4 sky_band(const Camera& camera, float focal, float width, float height, uint32_t image_width,
              uint32_t image_height, float horizon, bool mirrored) {
  const float two_pi = 2 * std::numbers::pi_v<float>;
  // Screen row of the horizon ahead, 0 top to 1 bottom.
  const float horizon_y = 0.5f + focal * std::tan(camera.pitch) / height;
  float across = 2 * std::atan(width / 2 / focal) / two_pi;  // u per screen width
  if (mirrored) across = -across;
  const float centre = camera.yaw / two_pi;
  if (image_width == 0 || image_height == 0) return {horizon_y, 1e-6f, centre, across};
  // One turn spans width / |across| pixels; the image keeps its aspect.
  const float band = float(image_height) / float(image_width) * width / std::abs(across) / height;
  return {horizon_y - (1 - horizon) * band, band, centre, across};
}

void ceiling_rows(Globals& g, const CeilingSky& sky, const Mat4& m, const V3& eye, float far,
                  bool textured) {
  g.sky_top = v4(sky.top, g.sky_top[3]);
  g.sky_bottom = v4(sky.bottom, g.sky_bottom[3]);
  // The gradient over the whole picture, top row first.
  const std::array<std::array<float, 2>, 4> screen = {{{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}};
  for (size_t k = 0; k < 4; ++k) {
    g.hell[2 * k] = {screen[k][0], screen[k][1], 1, 0};
    g.hell[2 * k + 1] = {0, 0, screen[k][1] > 0 ? 0.0f : 1.0f, 0};
  }
  // The ceiling's corners as (clip / w, w): the shader multiplies back, so
  // corners behind the eye still clip right.
  const std::array<std::array<float, 2>, 4> corners = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
  for (size_t k = 0; k < 4; ++k) {
    const V3 p = {eye[0] + corners[k][0] * far, eye[1] + CEILING_HEIGHT,
                  eye[2] + corners[k][1] * far};
    const float cx = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    const float cy = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    float cw = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
    if (std::abs(cw) < 1e-6f) cw = 1e-6f;
    g.hell[8 + 2 * k] = {cx / cw, cy / cw, cw, textured ? 1.0f : 0.0f};
    g.hell[8 + 2 * k + 1] = {sky.scroll[0] + corners[k][0] * far / CEILING_TILE,
                             sky.scroll[1] + corners[k][1] * far / CEILING_TILE, 0.5f, 0};
  }
}

CachedTarget& FrameState::target(const gpu::Device& device, const TargetKey& key) {
  auto it = targets.find(key);
  if (it != targets.end()) return it->second;
  using U = gpu::TextureUsage;
  CachedTarget t;
  t.texture =
      device.create_texture({.label = "frame history",
                             .size = {key.width, key.height, 1},
                             .format = key.format,
                             .sample_count = key.samples,
                             .usage = U::RenderAttachment | U::TextureBinding | U::CopyDst});
  t.view = t.texture.create_view();
  return targets.emplace(key, std::move(t)).first->second;
}

void FrameState::report_skipped(std::string_view pass) {
  if (skipped.contains(pass)) return;
  skipped.emplace(pass);
  kelv_data::say::err("{} skipped: its pipeline could not be built", pass);
}

void FrameState::forget_scene() {
  targets.clear();
  trail_time.reset();
}

// The camera, projection and plan of one view.
struct Gpu::FrameView {
  ViewRect rect;
  float w = 0, h = 0, focal = 0, far = 0;
  Mat4 view_m = IDENTITY, plain_proj = IDENTITY, proj = IDENTITY;
  bool remaster = false;
  ViewPlan plan{};
  std::array<float, 2> jitter{};
  CameraAxes axes{};
};

void Gpu::draw_frame(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                     const gpu::TextureView& depth, uint32_t width, uint32_t height,
                     const Camera& camera, const RemasterView& view, const Frame& frame) {
  const auto rect = view_rect(frame.viewport, width, height);
  if (!rect || !scene_) return;

  // Earlier views in this encoder must run before this view's buffer writes.
  queue.submit(encoder.finish());
  encoder = device.create_command_encoder({.label = "frame"});

  FrameView v = frame_view(*rect, camera, view, frame);
  const Globals g = frame_globals(encoder, v, camera, view, frame);
  ViewDraws d = frame_lists(v, g, camera, view, frame);

  if (frame.hologram) {
    ViewDraws holo;
    holo.solid = std::move(d.solid);
    draw_hologram(encoder, target, depth, width, height, *rect, view, frame, holo);
    draw_overlay(frame, encoder, target, width, height);
    return;
  }
  if (v.remaster) {
    d.view_proj = g.view_proj;
    d.plain_view_proj = mat_mul(v.plain_proj, v.view_m);
    d.proj = v.proj;
    d.near = NEAR_PLANE, d.far = v.far, d.focal = v.focal;
    d.eye = camera.eye;
    d.forward = v.axes.forward;
    d.jitter = v.jitter;
    if (frame.studio)
      draw_studio(encoder, target, *rect, view, d);
    else
      draw_remaster(encoder, target, *rect, v.plan, view, frame, d, g);
  } else {
    draw_classic(encoder, target, depth, width, height, v, g, frame, d);
  }
  // The warp reads the finished picture; the classic look's history keeps
  // it unwarped.
  if (rect->full)
    if (auto warp = name_look_warp(frame.name_look, frame.wobble_phase, float(height)))
      draw_underwater(encoder, target, width, height, *warp);
  draw_overlay(frame, encoder, target, width, height);
}

Gpu::FrameView Gpu::frame_view(const ViewRect& r, const Camera& camera, const RemasterView& view,
                               const Frame& frame) {
  const ViewRect* rect = &r;
  const scene::Scene* sc = frame.scene;
  const float w = float(rect->width), h = float(rect->height);
  const float focal = focal_length(w, h, view.fov_x, camera.zoom);
  const float far = std::max(
      (sc ? sc->view_distance : 180.0f) * view.view_distance * camera.far_scale, NEAR_PLANE * 2);
  const Mat4 view_m = view_matrix(camera);
  const Mat4 plain_proj = projection_matrix(focal, w, h, NEAR_PLANE, far, frame.mirrored);
  // The view's plan; the main view's TAA jitters the projection.
  const bool remaster = view.graphics_mode == GraphicsMode::Remaster;
  std::vector<uint32_t> counts;
  for (uint32_t c : sample_counts)
    if (c <= msaa_cap) counts.push_back(c);
  const ViewPlan plan = plan_view(
      view, sc, frame, *rect, focal,
      {.sample_counts = counts,
       .max_2d = max_texture_2d,
       .grass_trail = bool(scene_->grass_trail.trail),
       .volfog_usable = [this](uint32_t n,
                               bool hdr) { return volfog_usable(n, hdr ? HDR : format); },
       .blades_usable = [this](uint32_t n,
                               bool hdr) { return grass_blades_usable(n, hdr ? HDR : format); }});
  std::array<float, 2> jitter{};
  if (const auto& passes = plan.passes) {
    if (passes->ssaa_lowered && !frames.ssaa_reported) {
      kelv_data::say::err("SSAA lowered to {}x: the render size would pass the device's limit",
                          2u << passes->ssaa_stop);
      frames.ssaa_reported = true;
    }
    if (passes->taa) {
      jitter = TAA_JITTER[frames.jitter_index % TAA_JITTER.size()];
      frames.jitter_index = (frames.jitter_index + 1) % uint32_t(TAA_JITTER.size());
    }
  }
  const Mat4 proj = plan.passes && plan.passes->taa
                        ? jittered(plain_proj, jitter, float(plan.passes->render_width),
                                   float(plan.passes->render_height))
                        : plain_proj;
  const CameraAxes axes = camera_axes(camera);
  return {*rect, w, h, focal, far, view_m, plain_proj, proj, remaster, plan, jitter, axes};
}

Globals Gpu::frame_globals(gpu::CommandEncoder& encoder, FrameView& v, const Camera& camera,
                           const RemasterView& view, const Frame& frame) {
  const ViewRect* rect = &v.rect;
  const SceneGpu& sg = *scene_;
  const scene::Scene* sc = frame.scene;
  const float w = v.w, h = v.h, focal = v.focal, far = v.far;
  const Mat4& view_m = v.view_m;
  const Mat4& proj = v.proj;
  const bool remaster = v.remaster;
  const ViewPlan& plan = v.plan;
  const float time =
      shot_time
          ? *shot_time
          : std::chrono::duration<float>(std::chrono::steady_clock::now() - created_at).count();

  // ---- the view's globals ----
  Globals g;
  g.view_proj = mat_mul(proj, view_m);
  g.view = view_m;
  g.cam_pos = v4(camera.eye, 1);
  // Pre-lit world (w 0); smoke and soft-ground skids still read the ambient.
  g.ambient = v4(sc ? sc->object_ambient : V3{0.5f, 0.5f, 0.5f}, 0);
  const float fog_start = (sc ? sc->cue_start : 0.2f) * far;
  g.params = {fog_start, far, view.brightness, view.fog ? 1.0f : 0.0f};
  if (sc) {
    g.fog = v4(frame.fog_colour.value_or(sc->cue_colour), 0);
    g.sun = v4(sc->light_colour, sc->specular_factor);
    g.sun_dir = v4(view_sun(sg, view), 0);
    g.sky_top = v4(sc->sky_top, 0);
    g.sky_bottom = v4(sc->sky_bottom, 0);
    g.obj_bright = v4(sc->object_brightness, 0);
    g.env[1] = float(sc->env_layer.value_or(0));
  } else {
    g.obj_bright = {1, 1, 1, 0};
  }
  // The reflective paint needs the track's environment picture.
  g.env[0] = view.car_shading == CarShading::Reflection && sc && sc->env_layer ? 1.0f : 0.0f;
  const uint32_t sky_w = sc && sc->background ? sc->background->width : 0;
  const uint32_t sky_h = sc && sc->background ? sc->background->height : 0;
  g.sky_geom = sky_band(camera, focal, w, h, view.sky_image ? sky_w : 0, view.sky_image ? sky_h : 0,
                        sc ? sc->horizon : 0.25f, frame.mirrored);
  g.gain = {view.brightness * frame.gain[0], view.brightness * frame.gain[1],
            view.brightness * frame.gain[2], 1};
  // The cloud ceiling replaces the sky band; it is textured with the
  // track's environment picture when there is one.
  if (frame.ceiling)
    ceiling_rows(g, *frame.ceiling, g.view_proj, camera.eye, far, sc && sc->env_layer);
  g.water_t = {time, 0, NEAR_PLANE, far};
  // No light probe volume in the classic look: x 0; the gains are carried.
  g.local = {0, view.bounce_gain, view.occlusion_strength, 0};
  if (scene_->local.bound) {
    const LocalLightGpu& l = scene_->local;
    g.local_box = {float(l.origin[0]), float(l.origin[1]), float(l.origin[2]), 0};
  }
  if (remaster) {
    fill_remaster_globals(g, sc, view, plan, frame, camera.eye, far,
                          plan.passes && plan.passes->hdr);
    g.sky_inv = mat_inverse(g.view_proj);
    g.local = local_row(view, scene_->local.bound,
                        scene_->local.bound
                            ? local_strength(scene_->local, std::chrono::steady_clock::now())
                            : 0.0f);
  }
  if (frame.hologram) hologram_clip(g, frame.glass, frame.road_fade);
  // The reflections' environment probe, above the followed car (main view).
  if (remaster && rect->full && !frame.hologram) {
    V3 centre = camera.eye;
    if (!frame.followed_car.empty()) {
      const Mat4& m = frame.followed_car.front().matrix;
      centre = {m[12], m[13] + PROBE_LIFT, m[14]};
    }
    draw_env_probe(encoder, g, view, frame, centre, far);
  }
  // A volumetric view leaves its fog to the volume (the probe faces above
  // keep theirs); fog3.w is the volume's far distance.
  if (plan.fog.volumetric) {
    g.env[3] = float(uint32_t(g.env[3] + 0.5f) | flag::VOLFOG);
    g.fog3[3] = far;
  }
  queue.write_buffer(globals, 0, bytes(g));
  return g;
}

ViewDraws Gpu::frame_lists(const FrameView& v, const Globals& g, const Camera& camera,
                           const RemasterView& view, const Frame& frame) {
  const SceneGpu& sg = *scene_;
  const scene::Scene* sc = frame.scene;
  const float w = v.w, h = v.h, focal = v.focal, far = v.far;
  const Mat4& view_m = v.view_m;
  const Mat4& plain_proj = v.plain_proj;
  const bool remaster = v.remaster;
  const CameraAxes& axes = v.axes;

  // ---- the per-frame vertices ----
  std::vector<Vertex>& staging = frames.staging;
  staging.clear();
  VertexList list{staging};
  std::vector<Range> prop_ranges;
  std::vector<Vertex> halos;
  // The lamps that may flare (remaster look, smooth flares).
  const bool flares = remaster && view.lens_flares && view.smooth_flares && !frame.studio;
  std::vector<FlareSource> flare_sources;
  // Each lit object is lit by the lights nearest its own origin.
  PropRecords records;
  auto place_prop = [&](const Instance& p) {
    if (!sc || p.model >= sc->props.size()) return;  // an unknown slot is skipped
    const Range r = list.add_placed(sc->props[p.model], p.matrix);
    if (!records.add(sc, p.matrix, p.tint, r)) return;
    prop_ranges.push_back(r);
    if (p.model < sc->prop_halos.size()) {
      if (view.halos) add_halos(halos, sc->prop_halos[p.model], p.matrix, axes);
      if (flares) add_flare_sources(flare_sources, sc->prop_halos[p.model], p.matrix, 1);
    }
  };
  for (const Instance& p : frame.props) place_prop(p);
  if (frame.finish_emblem) place_prop(*frame.finish_emblem);
  std::vector<Range> unlit_meshes, lit_meshes;
  for (const MeshDraw& m : frame.meshes) {
    const Range r = list.add_placed(m.vertices, m.matrix);
    if (!m.lit)
      unlit_meshes.push_back(r);
    else if (records.add(sc, m.matrix, {1, 1, 1}, r))
      lit_meshes.push_back(r);
  }
  const Range shadows = v.plan.shadows.blobs ? list.add(frame.shadows) : Range{};
  const Range skids = list.add(frame.skids);

  // ---- car globals: cars, the second list, then the see-through cars ----
  std::vector<CarDraw> solid, ghosts;
  size_t slots = 0;
  // The car slot whose body was left out because the eye sits in it.
  std::optional<uint32_t> eye_in_slot;
  auto add_car = [&](const Instance& c, std::vector<CarDraw>& into) {
    const size_t room = std::min({car_globals.size(), sg.groups.cars.size(), MAX_CARS});
    if (c.model >= sg.cars.size() || slots >= room) return;
    // From inside the followed car (the in-car view, the mirror) its shell,
    // drawn one-sided, hides nothing: only the backs of its inner parts
    // would show (lamp plates, the grille's vents with the road through
    // them), so its body is left out. Its wheels, which that body hides
    // from a seat in it, go with it: alone they stand round the eye with
    // their open inner sides towards it. The wheels follow their body in
    // the list.
    const uint32_t slot = c.model / scene::CAR_MESHES;
    if (c.followed && sc && c.model % scene::CAR_MESHES == 0) {
      eye_in_slot.reset();
      if (eye_in_car(*sc, c.model, c.matrix, camera.eye)) {
        eye_in_slot = slot;
        return;
      }
    }
    if (c.followed && c.model % scene::CAR_MESHES != 0 && eye_in_slot == slot) return;
    Globals cg = g;
    cg.model = c.matrix;
    const V3 origin = {c.matrix[12], c.matrix[13], c.matrix[14]};
    cg.ambient = v4(sc ? sc->object_ambient : V3{0.5f, 0.5f, 0.5f}, 1);
    cg.myw_n = {nearest_lights(cg, sc, origin), 1, 0, 0};
    cg.spot_n[2] = c.wheel_spin;
    if (remaster) preview_paint(cg, frame.preview, sc, c.model);
    queue.write_buffer(car_globals[slots], 0, bytes(cg));
    // The generated body within the car detail distance of the eye (remaster
    // look), else the body at the instance's level, in both looks.
    const float lod = v.plan.car_reach;
    const bool near = remaster && dist2(origin, camera.eye) <= lod * lod;
    const VertexBuffer* mesh = car_buffer(sg, c.model, c.level, view, near);
    into.push_back({slots++, c.model, c.level, c.matrix, mesh});
    if (!sc) return;
    // A generated body carries its own lamps.
    const auto lamps = car_lamps(*sc, c.model, is_generated_body(sg, c.model, mesh));
    // From inside the car its own lamps are behind the glass or the bonnet.
    if (c.followed && eye_in_car(*sc, c.model, c.matrix, camera.eye)) return;
    if (view.halos && remaster && view.smooth_halos)
      add_strips(halos, lamps, c.matrix, axes);
    else if (view.halos)
      add_halos(halos, lamps, c.matrix, axes);
    if (flares) add_car_flare_sources(flare_sources, lamps, c.matrix, c.followed, &into == &ghosts);
  };
  for (const Instance& c : frame.cars) add_car(c, solid);
  for (const Instance& c : frame.cars_second) add_car(c, solid);
  for (const Instance& c : frame.see_through) add_car(c, ghosts);

  if (view.halos && sc && !frame.studio) add_halos(halos, sc->halos, IDENTITY, axes);
  if (flares && sc) add_flare_sources(flare_sources, sc->halos, IDENTITY, 1);
  const Range halo_range = list.add(halos);
  // The flare elements of the lamps nearest the eye; their lights' first
  // vertices are made absolute once the list has its place.
  FlareElements flare_list;
  if (flares && !flare_sources.empty())
    flare_list = flare_elements(
        flare_sources, {.eye = camera.eye,
                        .axes = axes,
                        .focal = focal,
                        .width = w,
                        .height = h,
                        .far = far,
                        .view_proj = mat_mul(plain_proj, view_m),
                        .daylight = flare_daylight({g.sun[0], g.sun[1], g.sun[2]},
                                                   {g.ambient[0], g.ambient[1], g.ambient[2]})});
  const Range flare_range = list.add(flare_list.vertices);
  if (flare_range.count == 0) flare_list.lights.clear();
  for (FlareLight& l : flare_list.lights) l.v[0] += flare_range.first;
  const Range smoke = view.smoke ? list.add(frame.smoke) : Range{};
  const Range sparks = view.sparks ? list.add(frame.sparks) : Range{};
  const Range light_walls = remaster ? list.add(frame.light_walls) : Range{};
  const Range trails = remaster ? list.add(frame.trails) : Range{};

  write_frame_lists(staging, g, sc, records.rows, records.of);

  ViewDraws d;
  d.props = std::move(prop_ranges);
  d.unlit_meshes = std::move(unlit_meshes);
  d.lit_meshes = std::move(lit_meshes);
  d.shadows = shadows, d.skids = skids, d.halos = halo_range, d.smoke = smoke, d.sparks = sparks;
  d.light_walls = light_walls, d.trails = trails;
  d.flares = flare_range;
  d.flare_lights = std::move(flare_list.lights);
  d.solid = std::move(solid);
  d.ghosts = std::move(ghosts);
  return d;
}

void Gpu::write_frame_lists(std::span<const Vertex> staging, const Globals& g,
                            const scene::Scene* sc, std::span<const Vec4> light_rows,
                            std::span<const uint32_t> light_of) {
  if (!frames.vertices)
    frames.vertices =
        device.create_buffer({.label = "frame vertices",
                              .size = FRAME_VERTICES * sizeof(Vertex),
                              .usage = gpu::BufferUsage::Vertex | gpu::BufferUsage::Storage |
                                       gpu::BufferUsage::CopyDst | gpu::BufferUsage::CopySrc});
  if (!staging.empty())
    queue.write_buffer(frames.vertices, 0,
                       {reinterpret_cast<const uint8_t*>(staging.data()), staging.size_bytes()});

  // Scene objects: lit by their own records, each the lights nearest the
  // object's origin.
  Globals pg = g;
  pg.ambient = v4(sc ? sc->object_ambient : V3{0.5f, 0.5f, 0.5f}, 1);
  pg.myw_n = {0, 2, 0, 0};
  queue.write_buffer(prop_globals, 0, bytes(pg));
  if (!light_rows.empty()) {
    queue.write_buffer(
        prop_lights, 0,
        {reinterpret_cast<const uint8_t*>(light_rows.data()), light_rows.size_bytes()});
    queue.write_buffer(prop_of, 0,
                       {reinterpret_cast<const uint8_t*>(light_of.data()), light_of.size_bytes()});
  }
}

void Gpu::draw_classic(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                       const gpu::TextureView& depth, uint32_t width, uint32_t height,
                       const FrameView& v, const Globals& g, const Frame& frame,
                       const ViewDraws& d) {
  const ViewRect* rect = &v.rect;
  const SceneGpu& sg = *scene_;
  const scene::Scene* sc = frame.scene;
  const float w = v.w, h = v.h;
  const std::vector<Range>& prop_ranges = d.props;
  const std::vector<Range>& unlit_meshes = d.unlit_meshes;
  const std::vector<Range>& lit_meshes = d.lit_meshes;
  const Range shadows = d.shadows, skids = d.skids, halo_range = d.halos, smoke = d.smoke,
              sparks = d.sparks;
  const std::vector<CarDraw>& solid = d.solid;
  const std::vector<CarDraw>& ghosts = d.ghosts;

  // ---- the history (main full-window view with motion blur only) ----
  // The history is a copy of the target: it needs a target of the window's
  // size that can be copied from.
  const gpu::Texture target_tex = target.texture();
  const bool blur = v.plan.classic_motion_blur &&
                    has(target_tex.usage(), gpu::TextureUsage::CopySrc) &&
                    target_tex.width() == width && target_tex.height() == height &&
                    target_tex.sample_count() == 1;
  CachedTarget* history = nullptr;
  if (blur)
    history = &frames.target(device, {width, height, Look::Classic, target_tex.format(), 1});

  // ---- the pass ----
  profile_begin(encoder);
  const Vec4 clear = v4(frame.fog_colour.value_or(sc ? sc->cue_colour : V3{0, 0, 0}), 1);
  auto pass = encoder.begin_render_pass(
      {.label = "classic view",
       .color_attachments = {{.view = target,
                              .load_op = rect->full ? gpu::LoadOp::Clear : gpu::LoadOp::Load,
                              .clear_value = {clear[0], clear[1], clear[2], 1}}},
       .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth}});
  pass.set_viewport(float(rect->x), float(rect->y), w, h, 0, 1);
  pass.set_scissor_rect(rect->x, rect->y, rect->width, rect->height);
  const GlobalsGroups& groups = sg.groups;
  auto draw = [&](const gpu::Buffer& b, Range r) {
    if (r.count == 0) return;
    pass.set_vertex_buffer(0, b);
    pass.draw(r.count, 1, r.first);
  };
  const char* tris = frame.mirrored ? "tris mirrored" : "tris";

  pass.set_bind_group(0, groups.main);
  if (!frame.studio) {  // a car preview shows its cars alone
    pass.set_pipeline(classic.get(frame.ceiling ? "hell sky" : "sky"));
    pass.draw(frame.ceiling ? 12 : 3);
  }
  // The world's chunks within the view.
  const std::vector<Range> world =
      frame.studio ? std::vector<Range>{}
                   : chunks_in_clip(sg.tris_chunks, {0, sg.tris.count / 3 * 3}, g.view_proj);
  pass.set_pipeline(classic.get(tris));
  for (Range r : world) draw(sg.tris.buffer, r);
  for (Range r : unlit_meshes) draw(frames.vertices, r);
  if (!frame.studio) {
    pass.set_pipeline(classic.far_silhouettes()[frame.mirrored ? 1 : 0]);
    for (Range r : world) draw(sg.tris.buffer, r);
  }

  pass.set_bind_group(0, groups.props);
  pass.set_pipeline(classic.get(tris));
  for (Range r : prop_ranges) draw(frames.vertices, r);
  for (Range r : lit_meshes) draw(frames.vertices, r);

  for (const CarDraw& c : solid) {
    if (!mesh_in_clip(g.view_proj, c.matrix, *c.mesh)) continue;
    pass.set_bind_group(0, groups.cars[c.slot]);
    draw(c.mesh->buffer, {0, c.mesh->count / 3 * 3});
  }

  pass.set_bind_group(0, groups.main);
  if (shadows.count) pass.set_pipeline(classic.get("shadows")), draw(frames.vertices, shadows);
  if (skids.count) pass.set_pipeline(classic.get("skid marks flat")), draw(frames.vertices, skids);
  if (halo_range.count) pass.set_pipeline(classic.get("halos")), draw(frames.vertices, halo_range);
  if (smoke.count) pass.set_pipeline(classic.get("smoke")), draw(frames.vertices, smoke);
  if (sparks.count) pass.set_pipeline(classic.get("sparks")), draw(frames.vertices, sparks);
  if (!ghosts.empty()) {
    pass.set_pipeline(classic.get("ghost car"));
    for (const CarDraw& c : ghosts) {
      pass.set_bind_group(0, groups.cars[c.slot]);
      draw(c.mesh->buffer, {0, c.mesh->count / 3 * 3});
    }
  }

  if (history && history->filled) {
    auto group =
        device.create_bind_group({.label = "motion blur",
                                  .layout = motion_blur_layout,
                                  .entries = {{.binding = 0, .texture_view = history->view}}});
    const double a = std::clamp(double(tune::load_f32(MOTION_BLUR_ALPHA)), 0.0, 1.0);
    pass.set_pipeline(classic.get("motion blur"));
    pass.set_bind_group(0, group);
    pass.set_blend_constant({a, a, a, a});
    pass.draw(3);
  }
  pass.end();
  profile_end(encoder, "classic view");

  if (history) {
    profile_begin(encoder);
    encoder.copy_texture_to_texture({.texture = target_tex}, {.texture = history->texture},
                                    {width, height, 1});
    history->filled = true;
    profile_end(encoder, "motion blur history");
  }
}

void Gpu::draw_overlay(const Frame& frame, gpu::CommandEncoder& encoder,
                       const gpu::TextureView& target, uint32_t width, uint32_t height) {
  if (frame.overlay && has_atlas()) {
    const ui::Batch& b = *frame.overlay;
    upload_ui_verts(encoder, target, width, height, b.canvas, b.triangles(), std::nullopt,
                    b.sdf.get());
    if (!b.glow_indices.empty())
      draw_glow(encoder, target, width, height, b.canvas, b.glow_triangles(), b.sdf.get());
  }
}

}  // namespace kelvview::render
