/*
 * Turns the view's settings, the scene and the frame into plain numbers for the GPU: the plan of
 * sizes and passes, the rows of Globals, and the matrices of shadows, probe faces and jitter. The
 * lights pass through in a fixed order: fill_remaster_globals writes the nearest lamps and spots,
 * assign_spot_layers then gives some of them shadow layers in a w component, and spot_records
 * reads those layers back to build one matrix per layer. A layer of -1 means no shadow. Matrices
 * are column-major, m[column * 4 + row], and the flags travel as a float in env[3].
 */
#include "kelvview/render/remaster_frame.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "kelvview/scene/scene.hpp"

namespace kelvview::render {

namespace {

using V3 = std::array<float, 3>;

float dist2(const V3& a, const V3& b) {
  const float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}

float dot(const V3& a, const V3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Approximates sRGB to linear with a 2.2 power, so 0.5 becomes about 0.218. Negative input is cut
// to 0 because pow would give NaN.
float lin(float c) {
  return std::pow(std::max(c, 0.0f), 2.2f);
}

// Indexes of `n` items nearest first by `d2`, at most `room`.
template <typename D2>
std::vector<uint32_t> nearest(size_t n, size_t room, D2 d2) {
  std::vector<std::pair<float, uint32_t>> all;
  all.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    const float d = d2(i);
    // NaN would break the sort's ordering, and an infinite distance is how a caller leaves an item
    // out.
    if (std::isfinite(d)) all.push_back({d, i});
  }
  const size_t keep = std::min(room, all.size());
  // Pairs compare by distance and then by index, so equal distances resolve to the lower index and
  // the choice does not flicker between frames.
  std::partial_sort(all.begin(), all.begin() + ptrdiff_t(keep), all.end());
  std::vector<uint32_t> out(keep);
  for (size_t k = 0; k < keep; ++k) out[k] = all[k].second;
  return out;
}

}  // namespace

// The largest supported count not above the wanted one, or 1 if none fits: 8 wanted with {1, 4}
// supported gives 4.
uint32_t supported_samples(uint32_t wanted, std::span<const uint32_t> supported) {
  uint32_t best = 1;
  for (uint32_t c : supported)
    if (c <= wanted) best = std::max(best, c);
  return best;
}

// The factor per side, so the pixel count grows by 2, 4, 8 or 16: stop 0 gives about 1.414 and
// stop 3 gives 4. Higher stops count as 3.
float ssaa_scale(uint32_t stop) {
  return std::sqrt(float(2u << std::min(stop, 3u)));
}

RemasterPlan plan_remaster(const RemasterView& view, uint32_t width, uint32_t height,
                           std::span<const uint32_t> sample_counts, uint32_t max_2d, bool main_view,
                           bool has_focus, bool has_frost) {
  RemasterPlan p;
  p.width = width, p.height = height;
  p.render_width = width, p.render_height = height;
  p.hdr = view.hdr;
  if (view.render_aa == RenderAaKind::Msaa)
    p.samples = supported_samples(2u << aa_stop(view.render_aa_strength), sample_counts);
  if (view.render_aa == RenderAaKind::Ssaa) {
    uint32_t stop = aa_stop(view.render_aa_strength);
    // Lowers the stop until both sides fit the texture limit. For 3840 x 2160 and a limit of 8192,
    // stop 3 needs a width of 15360 and stop 2 needs 10861, so stop 1 is taken with 7680 x 4320
    // and ssaa_lowered is set.
    for (;;) {
      const float s = ssaa_scale(stop);
      const auto w = uint32_t(std::lround(float(width) * s));
      const auto h = uint32_t(std::lround(float(height) * s));
      // Stop 0 has to leave the loop here, since the unsigned decrement below would wrap round.
      if ((w <= max_2d && h <= max_2d) || stop == 0) {
        if (w <= max_2d && h <= max_2d) {
          p.ssaa = s, p.render_width = w, p.render_height = h;
        } else {
          p.ssaa_lowered = true;  // not even the lowest stop fits: no SSAA
          break;
        }
        p.ssaa_stop = stop;
        break;
      }
      --stop;
      p.ssaa_lowered = true;
    }
  }
  p.ssao = view.ssao > 0;
  // Bloom needs the HDR chain, so the setting alone does not turn it on.
  p.bloom = p.hdr && view.bloom > 0;
  p.fxaa = view.post_aa == PostAaKind::Fxaa;
  p.smaa = view.post_aa == PostAaKind::Smaa;
  p.taa = main_view && view.post_aa == PostAaKind::Taa;
  p.velocity = main_view && view.motion_blur && view.velocity_blur;
  p.dof = has_focus;
  p.frost = has_frost;
  p.volfog = main_view && view.fog && view.fog_style == FogStyle::Volumetric;
  return p;
}

uint32_t view_flags(const RemasterView& view, bool hdr, bool texture_pack) {
  uint32_t f = 0;
  if (view.pixel_light) f |= flag::PIXEL_LIGHT;
  if (view.pixel_fog) f |= flag::PIXEL_FOG;
  if (view.clear_coat) f |= flag::CLEAR_COAT;
  if (hdr) f |= flag::LINEAR;
  if (view.smooth_halos) f |= flag::SMOOTH_HALOS;
  // Repeats the bloom condition of plan_remaster and also needs smooth halos; keep the two in
  // step.
  if (hdr && view.bloom > 0 && view.smooth_halos) f |= flag::HALO_BLOOM;
  if (view.lens_flares && view.smooth_flares) f |= flag::LENS_FLARES;
  if (view.shadows && view.real_shadows) f |= flag::SHADOW;
  if (view.signs) f |= flag::SIGN_SHEEN;
  if (view.fog_style != FogStyle::Classic) f |= flag::REMASTER_FOG;
  if (view.texture_pack && texture_pack) f |= flag::TEXTURE_PACK;
  return f;
}

// Row 0 is the centre with z negated and the density per metre. The other rows turn an offset from
// the centre by the yaw and divide it by the half sizes, so the cloud's surface lies at 1: with a
// half size of 20 the factor is 0.05, and 20 m along that axis gives 1. The floor of 0.001 keeps a
// flat cloud from dividing by zero.
std::array<Vec4, 4> cloud_rows(const scene::Cloud& c, float k) {
  const float ix = 1 / std::max(c.half[0], 0.001f), iy = 1 / std::max(c.half[1], 0.001f),
              iz = 1 / std::max(c.half[2], 0.001f);
  const float a = c.yaw * std::numbers::pi_v<float> / 180;
  const float C = std::cos(a), S = std::sin(a);
  return {{{c.centre[0], c.centre[1], -c.centre[2], c.density / 100 * k},
           {C * ix, 0, S * ix, 0},
           {0, iy, 0, 0},
           {S * iz, 0, -C * iz, 0}}};
}

// For callers without a plan: derives one from the view and scene, then fills as below.
void fill_remaster_globals(Globals& g, const scene::Scene* sc, const RemasterView& view,
                           const Frame& frame, const V3& eye, float reach, bool hdr) {
  fill_remaster_globals(g, sc, view, plan_for_fill(view, sc), frame, eye, reach, hdr);
}

void fill_remaster_globals(Globals& g, const scene::Scene* sc, const RemasterView& view,
                           const ViewPlan& plan, const Frame& frame, const V3& eye, float reach,
                           bool hdr) {
  const bool pack = sc && !sc->texture_pack.layers.empty();
  // A float holds whole numbers exactly up to 2^24, so the flag bits survive as long as they stay
  // below that. Later steps read them back, so this comes first.
  g.env[3] = float(view_flags(view, hdr, pack));
  // Car shading: 2 with the live paint, 1 the reflection, 0 none.
  g.env[0] = view.car_shading == CarShading::Reflection ? (view.car_paint ? 2.0f : 1.0f) : 0.0f;
  g.env[2] = 0;  // no dynamic lights of their own yet: lamps and car spots light the scene
  // Percent to factor, held between 0.2 and 2.
  const float k = float(std::clamp(view.fog_strength, 20u, 200u)) / 100;
  const scene::FogTune fog = sc ? sc->fog : scene::FogTune::BASE;
  // The fog tune's density is an optical depth per 100 m at the ground.
  const float ground = sc ? sc->ground_level : 0.0f;
  // Division by 100 turns the depth per 100 m into one per metre: 0.3 at strength 100 becomes
  // 0.003.
  g.fog2 = {fog.density / 100 * k, ground, 1 / std::max(fog.height, 0.001f), fog.glow};
  const bool hdri = sc && sc->sky && view.sky_hdri;
  float turn = 0, exposure = 0;
  if (hdri) {
    // The scene's own yaw and both view offsets add up in degrees before the change to radians.
    turn = (sc->sky->yaw + view.sky_turn.value_or(0) + view.sky_look.yaw.value_or(0)) *
           std::numbers::pi_v<float> / 180;
    // The view's override wins, then the sky's own exposure if positive, then 1. Without an HDRI
    // it stays 0.
    exposure = view.sky_look.exposure.value_or(sc->sky->exposure > 0 ? sc->sky->exposure : 1.0f);
  }
  g.fog3 = {fog.anisotropy, turn, exposure, 0};
  V3 colour{};
  switch (fog.colour.kind) {
    case scene::FogColour::Kind::Sky:
      // The HDRI's horizon is used as it stands; the other scene colours go through lin first.
      if (hdri)
        colour = sc->sky->horizon;
      else
        colour = sc ? V3{lin(sc->sky_bottom[0]), lin(sc->sky_bottom[1]), lin(sc->sky_bottom[2])}
                    : V3{0.5f, 0.5f, 0.5f};
      break;
    case scene::FogColour::Kind::Track:
      colour = sc ? V3{lin(sc->cue_colour[0]), lin(sc->cue_colour[1]), lin(sc->cue_colour[2])}
                  : V3{0.5f, 0.5f, 0.5f};
      break;
    case scene::FogColour::Kind::Rgb:
      colour = {lin(fog.colour.rgb[0]), lin(fog.colour.rgb[1]), lin(fog.colour.rgb[2])};
      break;
  }
  // A colour given by the frame replaces the one chosen above, but the tune's brightness and tint
  // still apply to it.
  if (frame.fog_colour) {
    const auto& c = *frame.fog_colour;
    colour = {lin(c[0]), lin(c[1]), lin(c[2])};
  }
  for (size_t i = 0; i < 3; ++i) g.fog4[i] = colour[i] * fog.brightness * fog.tint[i];
  g.fog4[3] = fog.sky_haze;
  const float ramp = view.view_distance;
  // Start and full are fractions of the view distance: 0.25 at a distance of 800 puts the start at
  // 200.
  g.fog5 = {fog.start * ramp, fog.full * ramp, fog.opacity, fog.curve};
  if (plan.fog.style == FogStyle::Classic) g.fog5[2] = 0;

  // The water bodies' rows (the first MAX_WATER bodies) and the water pass's
  // mode: the remaster frame binds the scene copy and the depth (1), and
  // with the scene reflections on the surfaces trace them (2).
  g.water = {};
  if (sc && view.water) {
    // Bodies past MAX_WATER are dropped in scene order, not by distance.
    const size_t bodies = std::min(sc->water_rows.size(), MAX_WATER);
    for (size_t b = 0; b < bodies; ++b)
      for (size_t r = 0; r < WATER_ROWS; ++r)
        for (size_t i = 0; i < 4; ++i)
          g.water[b * WATER_ROWS + r][i] = sc->water_rows[b][4 * r + i];
  }
  g.water_t[1] = view.water ? (view.water_reflections ? 2.0f : 1.0f) : 0.0f;

  // The sky's irradiance replaces the ambient when the HDRI lights the scene.
  g.sky_sh = {};
  if (hdri && view.sky_look.ambient) {
    const V3 tint = view.sky_look.ambient_tint.value_or(V3{1, 1, 1});
    for (size_t i = 0; i < 9; ++i)
      g.sky_sh[i] = {sc->sky->sh[i][0] * tint[0], sc->sky->sh[i][1] * tint[1],
                     sc->sky->sh[i][2] * tint[2], 0};
    // Marks the coefficients as present. It must follow the loop, which writes 0 into this
    // component.
    g.sky_sh[0][3] = 1;
  }

  // Street lamps nearest the eye first.
  g.lamps = {};
  g.lamp_n = {0, LAMP_CONE_INNER, LAMP_CONE_OUTER, LAMP_WORLD_SHADOW};
  if (sc && view.dynamic_lights) {
    const auto& lamps = sc->lamp_lights;
    const auto pick =
        nearest(lamps.size(), MAX_LAMPS, [&](uint32_t i) { return dist2(lamps[i].centre, eye); });
    for (size_t n = 0; n < pick.size(); ++n) {
      const scene::LampLight& l = lamps[pick[n]];
      g.lamps[2 * n] = {l.centre[0], l.centre[1], l.centre[2], l.range};
      // The -1 means no shadow layer until assign_spot_layers hands one out.
      g.lamps[2 * n + 1] = {l.colour[0], l.colour[1], l.colour[2], -1};
    }
    g.lamp_n[0] = float(pick.size());
  }

  // Car light spots nearest the eye first (lamp shadow layers below).
  g.spots = {};
  g.spot_n[0] = 0;
  if (view.dynamic_lights) {
    const auto& lamps = frame.car_lamps;
    const auto pick =
        nearest(lamps.size(), MAX_SPOTS, [&](uint32_t i) { return dist2(lamps[i].position, eye); });
    for (size_t n = 0; n < pick.size(); ++n) {
      const CarLamp& l = lamps[pick[n]];
      g.spots[4 * n] = {l.position[0], l.position[1], l.position[2], l.range};
      // The kind in w is what assign_spot_layers tests to pick out headlights.
      g.spots[4 * n + 1] = {l.colour[0], l.colour[1], l.colour[2], float(l.kind)};
      g.spots[4 * n + 2] = {l.axis[0], l.axis[1], l.axis[2], 0};
      g.spots[4 * n + 3] = {l.up[0], l.up[1], l.up[2], -1};
    }
    g.spot_n[0] = float(pick.size());
  }

  // Clouds within the fog's reach, nearest first.
  g.clouds = {};
  g.cloud_n = {};
  if (sc && plan.fog.clouds) {
    const auto& clouds = sc->clouds;
    // The reach is tested against the near side of a sphere round the cloud, while the order goes
    // by the centre. A cloud 500 away with a largest half size of 80 counts as 420, so a reach of
    // 450 keeps it. Infinity makes nearest skip the cloud.
    auto d2 = [&](uint32_t i) {
      const scene::Cloud& c = clouds[i];
      const V3 centre{c.centre[0], c.centre[1], -c.centre[2]};
      const float r = std::max({c.half[0], c.half[1], c.half[2], 0.0f});
      const float d = std::sqrt(dist2(centre, eye)) - r;
      return d <= reach ? dist2(centre, eye) : std::numeric_limits<float>::infinity();
    };
    const auto pick = nearest(clouds.size(), MAX_CLOUDS, d2);
    for (size_t n = 0; n < pick.size(); ++n) {
      const auto rows = cloud_rows(clouds[pick[n]], k);
      for (size_t r = 0; r < 4; ++r) g.clouds[4 * n + r] = rows[r];
    }
    g.cloud_n[0] = float(pick.size());
  }

  fill_grass_globals(g, sc, view, plan.grass, frame);
  // Runs after the lamp and spot rows and their counts are written, since it reads the counts and
  // the kinds and overwrites the layers.
  assign_spot_layers(g, plan.shadows);
  // A car preview samples no shadow maps (they hold the main view's casters).
  if (!plan.shadows.car_map)
    g.env[3] = float(uint32_t(g.env[3] + 0.5f) & ~(flag::SHADOW | flag::SPOT));
}

void fill_grass_globals(Globals& g, const scene::Scene* sc, const RemasterView& view,
                        const Frame& frame) {
  fill_grass_globals(g, sc, view, plan_for_fill(view, sc).grass, frame);
}

void fill_grass_globals(Globals& g, const scene::Scene* sc, const RemasterView& view,
                        const GrassChoice& grass, const Frame& frame) {
  // Cleared before the early return, so a view without grass keeps no rows from an earlier fill.
  g.grass = {};
  g.grass_cars = {};
  g.grass_n = {0, 0, 0, grass.pixels_per_metre};
  g.grass_map = {};
  if (!sc || !grass.bodies) return;
  // The bodies' rows, their reaches (row 1 x, row 4 z) scaled by the range.
  const float range = float(std::clamp(view.grass_range, 50u, 250u)) / 100;
  const size_t bodies = std::min(sc->grass_rows.size(), MAX_GRASS);
  for (size_t b = 0; b < bodies; ++b) {
    for (size_t r = 0; r < GRASS_ROWS; ++r)
      for (size_t i = 0; i < 4; ++i) g.grass[b * GRASS_ROWS + r][i] = sc->grass_rows[b][4 * r + i];
    // Scales the copy in g, so the scene's rows stay unscaled and a refill does not compound the
    // range.
    g.grass[b * GRASS_ROWS + 1][0] *= range;
    g.grass[b * GRASS_ROWS + 4][2] *= range;
  }
  const size_t cars = std::min(frame.grass_cars.size(), MAX_GRASS_CARS);
  for (size_t i = 0; i < cars; ++i) {
    const GrassCar& c = frame.grass_cars[i];
    g.grass_cars[3 * i] = {c.position[0], c.position[1], c.position[2], c.half_length};
    g.grass_cars[3 * i + 1] = {c.forward[0], c.forward[1], c.half_width, 0};
    g.grass_cars[3 * i + 2] = {c.velocity[0], c.velocity[1], 0, 0};
  }
  g.grass_n[0] = float(cars);
  if (const auto& e = sc->grass_edges; e && e->width > 0 && e->height > 0 && e->texel > 0) {
    if (grass.edge_map) g.grass_n[1] = e->scale;
    // Origin and inverse size map a world position to 0..1 across the edge map: 512 texels of 0.5
    // cover 256, which gives 1/256. The scale stays 0 when the choice has no edge map.
    g.grass_map = {e->origin[0], e->origin[1], 1 / (float(e->width) * e->texel),
                   1 / (float(e->height) * e->texel)};
  }
  g.grass_n[2] = grass.blades ? 1.0f : 0.0f;
}

// May run again on filled globals: it resets the layers and the SPOT bit first, then hands them
// out anew. Rows are sorted nearest first, so the nearest lights get the layers when there are too
// few.
void assign_spot_layers(Globals& g, const ShadowChoice& shadows) {
  for (size_t n = 0; n < MAX_LAMPS; ++n) g.lamps[2 * n + 1][3] = -1;
  for (size_t n = 0; n < MAX_SPOTS; ++n) g.spots[4 * n + 3][3] = -1;
  // Adding 0.5 before the cast rounds the stored float to the whole number it stands for.
  uint32_t flags = uint32_t(g.env[3] + 0.5f) & ~flag::SPOT;
  const bool on = shadows.lamp_layers;
  bool any = false;
  if (on && shadows.street_lamps) {
    const auto lamps = std::min<size_t>(size_t(std::max(g.lamp_n[0], 0.0f)), MAX_LAMPS);
    for (size_t n = 0; n < lamps && n < LAMP_LAYERS; ++n) {
      g.lamps[2 * n + 1][3] = float(n);
      any = true;
    }
  }
  if (on) {
    const auto spots = std::min<size_t>(size_t(std::max(g.spot_n[0], 0.0f)), MAX_SPOTS);
    // Headlights start at LAMP_LAYERS even when fewer street lamps took a layer, so the two ranges
    // never overlap. A skipped spot uses up no layer.
    uint32_t layer = LAMP_LAYERS;
    for (size_t n = 0; n < spots && layer < SPOT_LAYERS; ++n) {
      if (g.spots[4 * n + 1][3] != 0) continue;  // headlights only
      g.spots[4 * n + 3][3] = float(layer++);
      any = true;
    }
  }
  if (any) flags |= flag::SPOT;
  g.env[3] = float(flags);
}

// A perspective view along axis with depth 0 at near and 1 at far; w is the distance along the
// axis. For near 1 and far 10, a and b are both about -1.111, so a point at distance 10 gets z =
// 11.11 - 1.11 = 10, and z / w = 1.
Mat4 spot_view(const V3& pos, const V3& axis, const V3& up_hint, float tan_half, float near,
               float far) {
  auto norm = [](V3 v, V3 fallback) {
    const float l = std::sqrt(dist2(v, {0, 0, 0}));
    // Written as a negated test so that NaN takes the fallback too.
    if (!(l > 1e-6f) || !std::isfinite(l)) return fallback;
    return V3{v[0] / l, v[1] / l, v[2] / l};
  };
  const V3 f = norm(axis, {0, -1, 0});
  V3 r = norm(cross(f, up_hint), {0, 0, 0});
  // The zero fallback signals an up hint parallel to the axis; a world axis that is not close to f
  // then takes its place.
  if (r == V3{0, 0, 0})
    r = norm(cross(f, std::abs(f[1]) < 0.9f ? V3{0, 1, 0} : V3{0, 0, 1}), {1, 0, 0});
  const V3 u = cross(r, f);
  const float t = std::max(tan_half, 1e-3f);
  // Far is at least twice near, which keeps n - fa away from zero.
  const float n = std::max(near, 1e-3f), fa = std::max(far, n * 2);
  const float a = fa / (n - fa), b = n * fa / (n - fa);
  Mat4 m{};
  for (size_t c = 0; c < 3; ++c) {
    m[c * 4 + 0] = r[c] / t;
    m[c * 4 + 1] = u[c] / t;
    m[c * 4 + 2] = -a * f[c];
    m[c * 4 + 3] = f[c];
  }
  m[12] = -dot(r, pos) / t;
  m[13] = -dot(u, pos) / t;
  m[14] = a * dot(f, pos) + b;
  m[15] = -dot(f, pos);
  return m;
}

SpotU spot_records(const Globals& g, uint32_t size, uint32_t pcf) {
  SpotU s;
  const float texel = 1.0f / float(std::max(size, 1u));
  auto put = [&](float layer, const Vec4& light, const V3& axis, const V3& up, float tan_half) {
    // Drops lights without a layer, NaN included, and keeps k inside the arrays.
    if (!(layer >= 0) || layer >= float(SPOT_LAYERS)) return;
    const auto k = size_t(layer + 0.5f);
    const V3 pos{light[0], light[1], light[2]};
    s.vp[k] = spot_view(pos, axis, up, tan_half, SPOT_NEAR, light[3]);
    s.light[k] = light;
    // The last value is the cosine of the half angle: a tangent of 0.75 gives 0.8.
    s.p[k] = {1, SPOT_BIAS, texel, 1 / std::sqrt(1 + tan_half * tan_half)};
    // The first value is the width of one texel at distance 1: tangent 1 on a 1024 map gives about
    // 0.00195. Multiply by the distance for the size farther out.
    s.q[k] = {2 * tan_half * texel, float(pcf), 0, 0};
  };
  const auto lamps = std::min<size_t>(size_t(std::max(g.lamp_n[0], 0.0f)), MAX_LAMPS);
  // Turns the outer cone's cosine into a tangent: 0.6 gives 0.8 / 0.6 = 1.333. The clamp keeps the
  // divisor off zero and the cone from closing.
  const float cs = std::clamp(g.lamp_n[2], 0.05f, 0.999f);
  const float lamp_tan = std::sqrt(1 - cs * cs) / cs;
  for (size_t n = 0; n < lamps; ++n)
    put(g.lamps[2 * n + 1][3], g.lamps[2 * n], {0, -1, 0}, {0, 0, 1}, lamp_tan);
  const auto spots = std::min<size_t>(size_t(std::max(g.spot_n[0], 0.0f)), MAX_SPOTS);
  for (size_t n = 0; n < spots; ++n) {
    const Vec4& a = g.spots[4 * n + 2];
    const Vec4& u = g.spots[4 * n + 3];
    // Spots that are not headlights still carry -1 here, so put passes over them.
    put(u[3], g.spots[4 * n], {a[0], a[1], a[2]}, {u[0], u[1], u[2]}, HEAD_SHADOW_TAN);
  }
  return s;
}

// Looks no further than the counted rows, in the same ranges spot_records walks.
bool spot_layers_given(const Globals& g) {
  const auto lamps = std::min<size_t>(size_t(std::max(g.lamp_n[0], 0.0f)), MAX_LAMPS);
  for (size_t n = 0; n < lamps; ++n)
    if (g.lamps[2 * n + 1][3] >= 0) return true;
  const auto spots = std::min<size_t>(size_t(std::max(g.spot_n[0], 0.0f)), MAX_SPOTS);
  for (size_t n = 0; n < spots; ++n)
    if (g.spots[4 * n + 3][3] >= 0) return true;
  return false;
}

Mat4 probe_face_view(const V3& pos, uint32_t face) {
  // Right, up and forward of each face: the cube sampler's s axis, minus its
  // t axis (rows run down) and the major axis.
  static constexpr std::array<std::array<V3, 3>, 6> AXES = {{
      {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
      {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
      {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
      {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
      {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
  }};
  // In each row right x up equals forward, the opposite handedness to spot_view, so these views
  // mirror the scene and reverse triangle winding. A face above 5 is taken as 5.
  const auto& [r, u, f] = AXES[std::min(face, 5u)];
  Mat4 m{};
  for (size_t c = 0; c < 3; ++c) {
    m[c * 4 + 0] = r[c];
    m[c * 4 + 1] = u[c];
    m[c * 4 + 2] = -f[c];
  }
  m[12] = -dot(r, pos);
  m[13] = -dot(u, pos);
  m[14] = dot(f, pos);
  m[15] = 1;
  return m;
}

// A strength of 0 is the off state; the other two values are filled in either way.
Vec4 local_row(const RemasterView& view, bool bound, float strength) {
  const bool on = bound && view.graphics_mode == GraphicsMode::Remaster && view.local_light;
  return {on ? strength : 0.0f, view.bounce_gain, view.occlusion_strength, 0};
}

// An orthographic sun view round the sphere at c with radius r, which must be above zero as the
// matrix divides by it. The eye sits r + 8 towards the sun and the depth is 2r + 16, leaving 8
// spare at both ends: for r = 40 the sphere spans 8 to 88 of 96, or about 0.083 to 0.917.
ShadowU shadow_fit(const V3& c, float r, const V3& sun_in) {
  V3 sun = sun_in;
  float len = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  // A zero or non-finite direction is replaced by a sun straight overhead.
  if (!(len > 0) || !std::isfinite(len)) sun = {0, 1, 0}, len = 1;
  for (float& s : sun) s /= len;
  // Right and up axes across the sun's direction.
  V3 ref = std::abs(sun[1]) < 0.99f ? V3{0, 1, 0} : V3{0, 0, -1};
  // Near the vertical ref is another axis, because the cross product with a parallel one would
  // vanish and the division below would fail.
  V3 right = cross(ref, sun);
  const float rl = std::sqrt(dist2(right, {0, 0, 0}));
  for (float& v : right) v /= rl;
  const V3 up = cross(sun, right);
  const float depth = 2 * r + 16;
  const V3 eye{c[0] + sun[0] * (r + 8), c[1] + sun[1] * (r + 8), c[2] + sun[2] * (r + 8)};
  ShadowU u;
  Mat4& m = u.vp;
  for (int i = 0; i < 3; ++i) {
    m[size_t(i * 4 + 0)] = right[size_t(i)] / r;
    m[size_t(i * 4 + 1)] = up[size_t(i)] / r;
    m[size_t(i * 4 + 2)] = -sun[size_t(i)] / depth;
    m[size_t(i * 4 + 3)] = 0;
  }
  m[12] = -dot(right, c) / r;
  m[13] = -dot(up, c) / r;
  m[14] = dot(sun, eye) / depth;
  m[15] = 1;
  u.p = {depth, 1.0f / float(SHADOW_SIZE), 0.001f, 0};
  return u;
}

// Gauss-Jordan elimination in double precision, turning m into the identity while the same row
// steps build the inverse in inv. A singular matrix returns IDENTITY, so a caller cannot tell that
// case from a true identity.
Mat4 mat_inverse(const Mat4& in) {
  std::array<double, 16> m{}, inv{};
  for (size_t i = 0; i < 16; ++i) m[i] = in[i];
  for (size_t i = 0; i < 4; ++i) inv[i * 4 + i] = 1;
  for (size_t c = 0; c < 4; ++c) {
    size_t p = c;
    // Takes the largest entry left in the column as pivot, which avoids a zero on the diagonal and
    // limits rounding error.
    for (size_t r = c + 1; r < 4; ++r)
      if (std::abs(m[c * 4 + r]) > std::abs(m[c * 4 + p])) p = r;
    if (!(std::abs(m[c * 4 + p]) > 1e-30)) return IDENTITY;
    for (size_t k = 0; k < 4; ++k) {
      std::swap(m[k * 4 + c], m[k * 4 + p]);
      std::swap(inv[k * 4 + c], inv[k * 4 + p]);
    }
    const double d = m[c * 4 + c];
    for (size_t k = 0; k < 4; ++k) m[k * 4 + c] /= d, inv[k * 4 + c] /= d;
    for (size_t r = 0; r < 4; ++r) {
      if (r == c) continue;
      // Kept in a local because the loop overwrites this entry when k equals c.
      const double f = m[c * 4 + r];
      for (size_t k = 0; k < 4; ++k) {
        m[k * 4 + r] -= f * m[k * 4 + c];
        inv[k * 4 + r] -= f * inv[k * 4 + c];
      }
    }
  }
  Mat4 out;
  for (size_t i = 0; i < 16; ++i) out[i] = float(inv[i]);
  return out;
}

// Shifts the picture by a jitter in pixels. Adding a multiple of the w row makes the shift the
// same at each depth after the divide. NDC is 2 wide, so 0.25 pixel at width 1000 is 0.0005; y is
// negated because pixel rows run down.
Mat4 jittered(const Mat4& proj, std::array<float, 2> jitter, float width, float height) {
  Mat4 m = proj;
  const float dx = 2 * jitter[0] / std::max(width, 1.0f);
  const float dy = -2 * jitter[1] / std::max(height, 1.0f);
  for (size_t c = 0; c < 4; ++c) {
    m[c * 4 + 0] += dx * m[c * 4 + 3];
    m[c * 4 + 1] += dy * m[c * 4 + 3];
  }
  return m;
}

}  // namespace kelvview::render
