#pragma once
// The remaster look's pass plan and uniform fills: which passes a view runs
// (sample count, SSAA scale, HDR, SSAO, bloom, the post AA, TAA and the
// velocity blur; plan_view, view_plan.hpp, makes the view's whole plan), the
// flag word, the fog, lamp, spot, cloud and local-light rows of Globals, the
// car shadow map's fit, and the uniforms of the HDR chain. Pure functions of
// their inputs (no GPU), shared by the frame renderer (draw_remaster.cpp)
// and its tests.
//
// Ownership: values only. Units: metres, pixels, seconds.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "kelvview/render/camera.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/render/globals.hpp"
#include "kelvview/render/remaster_view.hpp"
#include "kelvview/render/shadows.hpp"
#include "kelvview/render/view_plan.hpp"

namespace kelvview::scene {
struct Scene;
struct Cloud;
}  // namespace kelvview::scene

namespace kelvview::render {

/// Levels of the bloom chain at most.
inline constexpr uint32_t BLOOM_LEVELS = 6;
/// Draws of the velocity pass at most (the velocity shader's MAX_CARS).
inline constexpr size_t VEL_MAX = 128;
/// Half size of the square the car shadow map covers, metres.
inline constexpr float CAR_SHADOW_REACH = 28.0f;
/// How far ahead of the eye the car shadow map is centred, metres.
inline constexpr float CAR_SHADOW_AHEAD = 18.0f;
/// Cosines of the street lamps' inner and outer cone half angles (40 and 70 degrees).
inline constexpr float LAMP_CONE_INNER = 0.766f, LAMP_CONE_OUTER = 0.342f;
/// How strongly a lamp's shadow darkens the baked world.
inline constexpr float LAMP_WORLD_SHADOW = 0.5f;
/// Tangent of the half angle of a headlight's shadow layer.
inline constexpr float HEAD_SHADOW_TAN = 0.8f;
/// Cars whose origin lies this near a headlight (m) are its own car: they
/// cast nothing into its layer.
inline constexpr float HEAD_OWN_CAR = 3.0f;
/// Height of the environment probe above the followed car's origin, metres.
inline constexpr float PROBE_LIFT = 1.0f;
/// The near plane of a lamp shadow layer, metres.
inline constexpr float SPOT_NEAR = 0.1f;
/// The least depth bias of a lamp shadow layer towards its light, metres.
inline constexpr float SPOT_BIAS = 0.02f;

// The largest supported count up to `wanted` (at least 1).
uint32_t supported_samples(uint32_t wanted, std::span<const uint32_t> supported);
// The SSAA scale per axis of a stop 0..3: the square root of 2, 4, 8 or 16.
float ssaa_scale(uint32_t stop);

// The plan of a view of `rect` size. History passes (TAA, velocity blur,
// the volumetric fog) run only in the main full-window view; DOF only with a focus. SSAA lowers
// its stop until the render size fits `max_2d`.
RemasterPlan plan_remaster(const RemasterView& view, uint32_t width, uint32_t height,
                           std::span<const uint32_t> sample_counts, uint32_t max_2d, bool main_view,
                           bool has_focus, bool has_frost);

// The flag word of a view (Globals.env.w bits, see globals.hpp).
uint32_t view_flags(const RemasterView& view, bool hdr, bool texture_pack);

// Rows of one cloud with the density scale k (1 at fog strength 100 %).
std::array<Vec4, 4> cloud_rows(const scene::Cloud& cloud, float k);

// The remaster rows of a view's Globals: flag word, fog (fog2..fog5), sky
// terms, street lamps and car spots nearest `eye` first, clouds within
// `reach` nearest first, the grass rows and cars, the lamp shadow layers, the water
// bodies' rows and the water pass mode (water_t.y). Fields outside these are
// kept.
// The clouds, the grass rows and the shadow flags and layers follow `plan`;
// a car preview's plan drops the SHADOW and SPOT flags. The form without a
// plan fills as plan_for_fill plans.
void fill_remaster_globals(Globals& g, const scene::Scene* scene, const RemasterView& view,
                           const ViewPlan& plan, const Frame& frame,
                           const std::array<float, 3>& eye, float reach, bool hdr);
void fill_remaster_globals(Globals& g, const scene::Scene* scene, const RemasterView& view,
                           const Frame& frame, const std::array<float, 3>& eye, float reach,
                           bool hdr);

// The grass rows of a view's Globals (fill_remaster_globals calls it): the
// scene's first MAX_GRASS bodies with their shell and blade reaches scaled
// by the grass range, the first MAX_GRASS_CARS pressing cars, grass_n x
// (cars), y (the edge map's metres at 1; 0 without the plan's edge map), z
// (1 with the plan's blades) and w (the plan's pixels per metre at 1 m
// depth), and the edge map's transform. All zero but grass_n.w without the
// plan's grass bodies (the classic look, the grass off, no grass bodies).
void fill_grass_globals(Globals& g, const scene::Scene* scene, const RemasterView& view,
                        const GrassChoice& grass, const Frame& frame);
// As plan_for_fill plans the grass.
void fill_grass_globals(Globals& g, const scene::Scene* scene, const RemasterView& view,
                        const Frame& frame);

// Lamp shadow layers of a view's Globals (fill_remaster_globals first):
// with the plan's lamp layers, the nearest LAMP_LAYERS street lamps (the
// plan's street lamps) take layers 0.. and the nearest HEAD_LAYERS
// headlights layers LAMP_LAYERS..; SPOT is set in the flag word when any
// layer is taken. Lights without a layer keep -1.
void assign_spot_layers(Globals& g, const ShadowChoice& shadows);

// The world-to-clip view of a lamp shadow layer: from `pos` looking along
// `axis` (`up` the picture's up hint), a square frustum whose half angle
// has the tangent `tan_half`, depth 0..1 from `near` to `far`.
Mat4 spot_view(const std::array<float, 3>& pos, const std::array<float, 3>& axis,
               const std::array<float, 3>& up, float tan_half, float near, float far);

// The atlas record of the layers assign_spot_layers gave out (an atlas of
// `size` texels, PCF radius `pcf`); unused layers keep fade 0.
SpotU spot_records(const Globals& g, uint32_t size, uint32_t pcf);
// Whether assign_spot_layers gave any light a layer.
bool spot_layers_given(const Globals& g);

// The view matrix of environment probe face `face` (0..5: +x, -x, +y, -y,
// +z, -z) seen from `pos`, oriented as a cube texture is sampled: with a
// 90-degree square projection, clip +y is the face's first row. The faces
// are mirror images, so their meshes are drawn with clockwise front faces.
Mat4 probe_face_view(const std::array<float, 3>& pos, uint32_t face);

// Globals.local of a view: (x, bounce gain, sky occlusion strength, 0), x the
// volume's strength when the remaster look and the local light are on and a
// real volume is bound, else 0.
Vec4 local_row(const RemasterView& view, bool bound, float strength);

// The orthographic sun view of the car shadow map over a square of half side
// r centred at `centre`, depth 0..1 over 2r + 16 metres along the sun.
ShadowU shadow_fit(const std::array<float, 3>& centre, float r, const std::array<float, 3>& sun);

// The inverse of a column-major matrix (identity when it has none).
Mat4 mat_inverse(const Mat4& m);

// A view-projection with the TAA jitter (pixels from the centre) on a
// width x height render.
Mat4 jittered(const Mat4& proj, std::array<float, 2> jitter, float width, float height);

}  // namespace kelvview::render
