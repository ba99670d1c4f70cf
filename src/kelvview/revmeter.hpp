#pragma once
// The glass rev meter's shape and look. Its coordinate frame is the art's
// own ("meter units", x right, y up): BOUNDS is the art's box and SPINE the
// tube's centre line from the left end, each point (x, y, progress, radius):
// progress 0..1 is the fill at which the lit part reaches the point, radius
// the tube's half-width there before the thickness factor. The UI shading
// computes the tube from these; the batch pushes one quad.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvview::revmeter {

// min x, min y, max x, max y of the tube's art.
inline constexpr std::array<float, 4> BOUNDS = {-7.0225f, -2.2871f, 7.0892f, 2.3901f};
inline constexpr float BOUNDS_W = 14.1117f;
inline constexpr float BOUNDS_H = 4.6772f;

inline constexpr size_t REV_N = 45;
extern const std::array<std::array<float, 4>, REV_N> SPINE;

// The meter's width in canvas units at 100 %, the classic rev meter art's.
inline constexpr float WIDTH = 127.0f;

// The look: glow, inner glow, glass alpha, spec, bloom, thickness, depth,
// roundness, whole percentages.
inline constexpr size_t FIELDS = 8;
using Look = std::array<uint32_t, FIELDS>;
inline constexpr Look DEFAULT_LOOK = {100, 100, 100, 100, 100, 100, 41, 210};

// The glass look constants, one uniform buffer of 16 vec4.
struct RevLook {
  std::array<std::array<float, 4>, 5> ramp = {{{0.10f, 1.0f, 0.06f, 0.0f},
                                               {0.35f, 1.0f, 0.02f, 0.22f},
                                               {1.0f, 0.86f, 0.0f, 0.5f},
                                               {1.0f, 0.34f, 0.0f, 0.75f},
                                               {1.0f, 0.04f, 0.0f, 1.0f}}};
  // ramp blur, emission, core, spill
  std::array<float, 4> misc = {0.07f, 1.125f, 0.6f, 0.35f};
  // facing base and gain, muted saturation and value
  std::array<float, 4> fm = {0.9f, 0.6f, 0.55f, 0.28f};
  // unlit glow, unlit alpha, lit alpha, Fresnel F0
  std::array<float, 4> ua = {0.12f, 0.4f, 0.85f, 0.04f};
  // environment colour and the share of the Fresnel term mixed towards it
  std::array<float, 4> env = {0.70f, 0.72f, 0.76f, 0.8f};
  // strip lights: direction to the light (x right, y up, z to the viewer), strength
  std::array<float, 4> key = {0.0f, 0.68f, 0.73f, 1.0f};
  std::array<float, 4> rim = {0.0f, -0.707f, 0.707f, 0.45f};
  std::array<float, 4> kick_l = {-0.87f, 0.12f, 0.48f, 0.35f};
  std::array<float, 4> kick_r = {0.87f, 0.12f, 0.48f, 0.35f};
  std::array<float, 4> strip_width = {0.037f, 0.026f, 0.024f, 0.024f};  // radians
  std::array<float, 4> strip_len = {0.94f, 0.94f, 0.24f, 0.24f};        // radians
  // halo strength, radius (meter units), colour gain, 0
  std::array<float, 4> halo = {0.8f, 0.3f, 1.3f, 0.0f};
};
static_assert(sizeof(RevLook) == 256);
inline constexpr size_t GPU_BYTES = 16 * 16;
inline constexpr std::array<std::string_view, 4> LIGHT_NAMES = {"key", "rim", "kick_l", "kick_r"};

// The meter x where the lit part ends for a fill: one unit left of BOUNDS at
// 0 or less, one unit right at 1 or more, else interpolated on the spine.
float cut_x(float fill);

// The generated prefix of the UI shader module: a comment line, REV_N and the
// private array REV_SPINE of vec4 (x, y, progress, radius), one point a line.
// Numbers are the shortest decimals that read back to the same f32, always
// with a digit after the point ("0.0", "0.06").
std::string spine_wgsl();
// One point as "vec4<f32>(x, y, z, w)".
std::string vec4_literal(const std::array<float, 4>& p);

}  // namespace kelvview::revmeter
