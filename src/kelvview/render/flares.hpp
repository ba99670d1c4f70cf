#pragma once
// The computed lens flares of the remaster look: for the lamps nearest the
// eye whose light lands inside the picture, a chain of flare elements (a
// veil and a streak on the light, ghosts, a disc and a ring along the line
// from the light through the picture's centre) as camera-facing quads, and
// for each light its record for the flare visibility pass, which scales the
// light's element colours by the share of depth taps that see the light.
//
// Element vertices follow the halo conventions: colour (1, 1, 1, -(kind +
// 1)), the light's colour times the element's gain as the tint (`normal`);
// the visibility pass dims the colour in place and the halo shader
// multiplies shape, tint and colour, so a covered light's elements vanish.
// The quads stand FLARE_DEPTH in front of the eye, nearer than anything
// drawn, so only the visibility hides them. Scene space; values only.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kelvview/mesh/vertex.hpp"
#include "kelvview/render/camera.hpp"
#include "kelvview/render/effect_sets.hpp"

namespace kelvview::scene {
struct Halo;
struct Scene;
}  // namespace kelvview::scene

namespace kelvview::render {

using mesh::Vertex;

// A light that may flare: where it is and its colour times its strength.
struct FlareSource {
  std::array<float, 3> position{};
  std::array<float, 3> colour{};
};

// How one view sees: the camera, its focal length and picture size (output
// pixels), the world-to-clip matrix without jitter, the far plane, and how
// much daylight the scene holds (flare_daylight of its sun and ambient).
struct FlareView {
  std::array<float, 3> eye{};
  CameraAxes axes{};
  float focal = 1, width = 1, height = 1, far = 1;
  Mat4 view_proj = IDENTITY;
  float daylight = 0;
};

struct FlareElements {
  std::vector<Vertex> vertices;
  // One per flaring light, nearest first; v.x counts from the first vertex
  // of `vertices` (the caller adds where the list lands).
  std::vector<FlareLight> lights;
};

/// Distance of the element quads in front of the eye, metres.
inline constexpr float FLARE_DEPTH = 0.4f;
/// Elements drawn for each flaring light.
inline constexpr size_t FLARE_ELEMENTS = 6;

/// A car lamp's flare against a street lamp's: car lamps are smaller.
inline constexpr float CAR_FLARE = 0.5f;

// The lamps `halos`, placed by `m`, as lights that may flare: each at the
// middle of its segment, its colour times `gain`.
void add_flare_sources(std::vector<FlareSource>& out, std::span<const scene::Halo> halos,
                       const Mat4& m, float gain);

// The lamps of car mesh `model`: an imported model's own (none when it has
// none), else its generated body's when that body is what is drawn
// (`generated`) and has lamps, else the classic model's; none for a model the
// scene does not have.
std::span<const scene::Halo> car_lamps(const scene::Scene& sc, uint32_t model, bool generated);

// Whether `eye` lies inside the car of mesh `model` placed by `m`: within
// its wheel hubs' span along and across the car (widened by the wheel
// radius) and below a cabin's height over them. The in-car view stands
// there; the followed car's body and wheels are then not drawn, and its own lamps, round
// the eye, draw no halos.
// False for a model the scene has no wheel hubs for.
bool eye_in_car(const scene::Scene& sc, uint32_t model, const Mat4& m,
                const std::array<float, 3>& eye);

// A car's lamps, placed by its matrix `m`, as lights that may flare at
// CAR_FLARE; none for the car the camera follows (its own lamps stand
// round the eye) or for a see-through car.
void add_car_flare_sources(std::vector<FlareSource>& out, std::span<const scene::Halo> lamps,
                           const Mat4& m, bool followed, bool see_through);

// The daylight of a scene lit by `sun` and `ambient` (gamma colours): the
// sum of their luminances, 0 (night) and up.
float flare_daylight(const std::array<float, 3>& sun, const std::array<float, 3>& ambient);

// The elements of the MAX_FLARES sources nearest the eye that lie in front
// of it, within the far plane and inside the picture.
//
// A lens flare shows a lamp that is bright against what surrounds it, so
// its strength and size follow the lamp's light at the lens:
//  - within FLARE_NEAR of the eye a light has its full chain; farther off
//    the elements on the light (veil, streak) shrink as FLARE_NEAR / the
//    distance (no smaller than FLARE_NEAR_MIN of their size) and dim alike,
//    and the ghosts along the line through the centre dim as its square:
//    a lamp far ahead is a small spot on it, not a veil over what stands
//    round it, and its ghosts all but vanish;
//  - in daylight (FlareView::daylight from FLARE_DAY_FROM to FLARE_DAY_FULL)
//    every element fades to FLARE_DAYLIGHT of its night strength;
//  - a lamp partly hidden keeps the visibility pass's dimming (the share of
//    its depth taps that see it).
FlareElements flare_elements(std::span<const FlareSource> sources, const FlareView& view);

// The flare visibility pass's Params: near, far, the clearance in front of
// a light that still counts as its own lamp housing (FLARE_CLEARANCE).
FlareParams flare_params(float near, float far);

}  // namespace kelvview::render
