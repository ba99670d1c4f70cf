#include "kelvview/render/flares.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kelv-tune/tune.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {

// How far in front of a flaring light the drawn scene may be and still
// count as the light's own lamp housing, metres.
// range: 0..8
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_CLEARANCE, 1.0f);
// Half the side of the square of depth taps round a flaring light, metres
// at the light's depth.
// range: 0.02..4
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_TAP_SPREAD, 0.3f);
// The least half side of the tap square, pixels.
// range: 0..32
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_TAP_PX_MIN, 2.0f);
// The largest half side of the tap square, pixels.
// range: 1..64
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_TAP_PX_MAX, 12.0f);
// Distance at which a light's flare has faded out, metres.
// range: 10..1000
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_REACH, 150.0f);
// The flare elements' brightness.
// range: 0..4
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_GAIN, 1.0f);
// Distance within which a light makes its full flare; farther lights make
// smaller, dimmer flares.
// range: 1..200
// unit: m
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_NEAR, 12.0f);
// The least size of the elements on a far light, a share of their full size.
// range: 0.05..1
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_NEAR_MIN, 0.2f);
// The flares' strength in full daylight, a share of their night strength.
// range: 0..1
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_DAYLIGHT, 0.15f);
// The scene daylight (sun plus ambient luminance) where flares begin to fade.
// range: 0..4
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_DAY_FROM, 0.4f);
// The scene daylight at which flares have faded to FLARE_DAYLIGHT.
// range: 0..4
// area: Graphics/Flares
KELV_TUNABLE_F32(FLARE_DAY_FULL, 1.0f);

namespace tune = kelv_tune::tune;

namespace {

using V3 = std::array<float, 3>;

// How far above its wheel hubs a car's cabin reaches, metres.
constexpr float CABIN_HEIGHT = 1.6f;

float dot(const V3& a, const V3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float smoothstep(float e0, float e1, float x) {
  if (!(e1 > e0)) return x < e0 ? 0.0f : 1.0f;
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

float luminance(const V3& c) {
  return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

// One element of a light's chain: its shape kind (the halo shader's flare
// kinds), its place along the line from the light (0) through the picture's
// centre (0.5) to the mirrored point (1), its half size as a share of the
// picture's height and its gain.
struct Element {
  float kind, along, size, gain;
};
constexpr std::array<Element, FLARE_ELEMENTS> CHAIN = {{
    {3, 0.0f, 0.10f, 0.20f},    // veil round the light
    {4, 0.0f, 0.30f, 0.12f},    // horizontal streak through it
    {1, 0.45f, 0.04f, 0.03f},   // hexagonal ghost
    {0, 0.8f, 0.025f, 0.035f},  // soft disc
    {2, 1.25f, 0.07f, 0.02f},   // ring
    {1, 1.6f, 0.05f, 0.02f},    // far ghost
}};

}  // namespace

void add_flare_sources(std::vector<FlareSource>& out, std::span<const scene::Halo> halos,
                       const Mat4& m, float gain) {
  for (const scene::Halo& h : halos) {
    V3 c;
    for (size_t i = 0; i < 3; ++i)
      c[i] = m[i] * (h.p0[0] + h.p1[0]) / 2 + m[4 + i] * (h.p0[1] + h.p1[1]) / 2 +
             m[8 + i] * (h.p0[2] + h.p1[2]) / 2 + m[12 + i];
    out.push_back({c, {h.colour[0] * gain, h.colour[1] * gain, h.colour[2] * gain}});
  }
}

std::span<const scene::Halo> car_lamps(const scene::Scene& sc, uint32_t model, bool generated) {
  if (model % scene::CAR_MESHES == 0) return sc.body_lamps(model / scene::CAR_MESHES, generated);
  if (model < sc.car_halos.size()) return sc.car_halos[model];
  return {};
}

bool eye_in_car(const scene::Scene& sc, uint32_t model, const Mat4& m, const V3& eye) {
  const size_t slot = model / scene::CAR_MESHES;
  if (slot >= sc.wheel_hubs.size()) return false;
  // The eye in the car's frame: m's columns are its axes (perhaps scaled).
  V3 local;
  const V3 d = {eye[0] - m[12], eye[1] - m[13], eye[2] - m[14]};
  for (size_t a = 0; a < 3; ++a) {
    const V3 axis = {m[4 * a], m[4 * a + 1], m[4 * a + 2]};
    const float len2 = dot(axis, axis);
    if (!(len2 > 0)) return false;
    local[a] = dot(d, axis) / len2;
  }
  const scene::WheelHubs& w = sc.wheel_hubs[slot];
  V3 lo = w.hubs[0], hi = w.hubs[0];
  for (const auto& h : w.hubs)
    for (size_t a = 0; a < 3; ++a) lo[a] = std::min(lo[a], h[a]), hi[a] = std::max(hi[a], h[a]);
  const float r = w.radius;
  return local[0] > lo[0] - r && local[0] < hi[0] + r && local[2] > lo[2] - r &&
         local[2] < hi[2] + r && local[1] > lo[1] - r && local[1] < hi[1] + CABIN_HEIGHT;
}

void add_car_flare_sources(std::vector<FlareSource>& out, std::span<const scene::Halo> lamps,
                           const Mat4& m, bool followed, bool see_through) {
  if (followed || see_through) return;
  add_flare_sources(out, lamps, m, CAR_FLARE);
}

float flare_daylight(const std::array<float, 3>& sun, const std::array<float, 3>& ambient) {
  return std::max(luminance(sun), 0.0f) + std::max(luminance(ambient), 0.0f);
}

FlareElements flare_elements(std::span<const FlareSource> sources, const FlareView& v) {
  FlareElements out;
  const float reach = std::min(tune::load_f32(FLARE_REACH), v.far);
  const float day =
      smoothstep(tune::load_f32(FLARE_DAY_FROM), tune::load_f32(FLARE_DAY_FULL), v.daylight);
  const float gain = tune::load_f32(FLARE_GAIN) * (1 - day * (1 - tune::load_f32(FLARE_DAYLIGHT)));
  const float near = std::max(tune::load_f32(FLARE_NEAR), 0.001f);
  const float near_min = std::clamp(tune::load_f32(FLARE_NEAR_MIN), 0.0f, 1.0f);
  if (!(reach > 0) || !(v.focal > 0) || !(v.height > 0) || !(v.width > 0)) return out;
  // The candidates: in front of the eye, within reach, inside the picture.
  struct Seen {
    float d2;
    uint32_t index;
    float sx, sy, depth, u, w;
  };
  std::vector<Seen> seen;
  for (uint32_t i = 0; i < sources.size(); ++i) {
    const V3& p = sources[i].position;
    const V3 d = {p[0] - v.eye[0], p[1] - v.eye[1], p[2] - v.eye[2]};
    const float depth = dot(d, v.axes.forward);
    const float d2 = dot(d, d);
    if (!(depth > NEAR_PLANE) || !(d2 < reach * reach)) continue;
    const Mat4& m = v.view_proj;
    const float cx = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    const float cy = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    const float cw = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
    if (!(cw > 0)) continue;
    const float nx = cx / cw, ny = cy / cw;
    if (!(std::abs(nx) <= 1 && std::abs(ny) <= 1)) continue;
    seen.push_back({d2, i, dot(d, v.axes.right) / depth, dot(d, v.axes.up) / depth, depth,
                    0.5f + 0.5f * nx, 0.5f - 0.5f * ny});
  }
  const size_t keep = std::min(seen.size(), MAX_FLARES);
  std::partial_sort(seen.begin(), seen.begin() + ptrdiff_t(keep), seen.end(),
                    [](const Seen& a, const Seen& b) {
                      return a.d2 < b.d2 || (a.d2 == b.d2 && a.index < b.index);
                    });
  const float px_min = std::max(tune::load_f32(FLARE_TAP_PX_MIN), 0.0f);
  const float px_max = std::max(tune::load_f32(FLARE_TAP_PX_MAX), px_min);
  const float spread = tune::load_f32(FLARE_TAP_SPREAD);
  const V3 &r = v.axes.right, &u = v.axes.up, &f = v.axes.forward;
  for (size_t n = 0; n < keep; ++n) {
    const Seen& s = seen[n];
    const FlareSource& src = sources[s.index];
    const float dist = std::sqrt(s.d2);
    const float fade = (1 - smoothstep(0.4f * reach, reach, dist)) * gain;
    // The light's share of a near light's flare at the lens (see the header).
    const float at_lens = std::max(std::min(near / dist, 1.0f), near_min);
    FlareLight light;
    const float tap_px = std::clamp(v.focal * spread / s.depth, px_min, px_max);
    light.p = {s.u, s.w, s.depth, tap_px / v.width};
    light.v = {uint32_t(out.vertices.size()), uint32_t(FLARE_ELEMENTS * 6), 0, 0};
    out.lights.push_back(light);
    for (const Element& e : CHAIN) {
      // The element's direction off the view axis, then its quad at
      // FLARE_DEPTH; sizes follow the picture's height.
      const float k = 1 - 2 * e.along;
      const float ex = s.sx * k, ey = s.sy * k;
      V3 c;
      for (size_t i = 0; i < 3; ++i) c[i] = v.eye[i] + FLARE_DEPTH * (f[i] + ex * r[i] + ey * u[i]);
      const bool on_light = e.along == 0;
      const float scale = on_light ? at_lens : 1.0f;
      const float strength = on_light ? at_lens : at_lens * at_lens;
      const float half = e.size * scale * v.height / v.focal * FLARE_DEPTH;
      auto corner = [&](float a, float b, float tu, float tv) {
        Vertex o;
        for (size_t i = 0; i < 3; ++i) o.pos[i] = c[i] + half * (a * r[i] + b * u[i]);
        o.uv = {tu, tv};
        o.color = {1, 1, 1, -(e.kind + 1)};
        o.layer = -1;
        for (size_t i = 0; i < 3; ++i) o.normal[i] = src.colour[i] * e.gain * strength * fade;
        return o;
      };
      const Vertex q[4] = {corner(-1, -1, 0, 1), corner(1, -1, 1, 1), corner(1, 1, 1, 0),
                           corner(-1, 1, 0, 0)};
      for (int i : {0, 1, 2, 0, 2, 3}) out.vertices.push_back(q[i]);
    }
  }
  return out;
}

FlareParams flare_params(float near, float far) {
  return {near, far, std::max(tune::load_f32(FLARE_CLEARANCE), 0.0f), 0};
}

}  // namespace kelvview::render
