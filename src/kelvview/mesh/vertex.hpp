#pragma once
// The mesh vertex of every scene and generated mesh (world, objects, cars,
// wheels, generated bodies and parts, world fill, water, grass) and the
// shading codes carried in its `env` field.
//
// Wire format, 56 bytes, one step per vertex, read by the scene shaders at
// these locations:
//   location 0  pos     float32x3  offset  0  model space, metres
//   location 1  uv      float32x2  offset 12  texture coordinates
//   location 2  color   float32x4  offset 20  linear RGBA (some kinds keep a code in alpha)
//   location 3  layer   float32    offset 36  scene texture array layer; negative = untextured
//   location 4  normal  float32x3  offset 40  model space
//   location 5  env     float32    offset 52  shading code (below)
//
// Shading codes are compared with a margin of 0.5, except the paint finishes:
// the paint band is 0.5 < env < 2.5; inside it env > 1.9 is metallic,
// 1.5 < env <= 1.9 pearl, else gloss.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvview::mesh {

struct Vertex {
  std::array<float, 3> pos{};
  std::array<float, 2> uv{};
  std::array<float, 4> color{};
  float layer = -1.0f;
  std::array<float, 3> normal{};
  float env = 0.0f;

  bool operator==(const Vertex&) const = default;
};
static_assert(sizeof(Vertex) == 56);
static_assert(offsetof(Vertex, pos) == 0 && offsetof(Vertex, uv) == 12 &&
              offsetof(Vertex, color) == 20 && offsetof(Vertex, layer) == 36 &&
              offsetof(Vertex, normal) == 40 && offsetof(Vertex, env) == 52);

/// Plain surface.
inline constexpr float PLAIN_ENV = 0.0f;
/// Body paint of a car: the car-shading option's lacquer.
inline constexpr float GLOSS_ENV = 1.0f;
/// Body paint in a pearl zone.
inline constexpr float PEARL_ENV = 1.75f;
/// Body paint in a metallic zone.
inline constexpr float METALLIC_ENV = 2.0f;
/// Polished rim metal.
inline constexpr float METAL_ENV = 3.0f;
/// Self-lit lamp parts (lenses, LED bars): own colour, unlit.
inline constexpr float LAMP_ENV = 4.0f;
/// Brake caliper: turned back by the wheel's spin so it does not spin with the wheel.
inline constexpr float CALIPER_ENV = 5.0f;
/// Carbon fibre; the next texture layer holds its normal and roughness.
inline constexpr float CARBON_ENV = 6.0f;
/// Tyre tread; the next texture layer holds its normal and roughness.
inline constexpr float TYRE_ENV = 7.0f;
/// Retro-reflective road sign face.
inline constexpr float RETRO_ENV = 8.0f;
/// Environment-mapped scene object polygon.
inline constexpr float PROP_ENV = 9.0f;
/// Untextured self-lit scene object face (classic look: its colour, unlit).
inline constexpr float SELF_LIT_ENV = 10.0f;
/// Water surface of water body b (0..3) is WATER_ENV + b.
inline constexpr float WATER_ENV = 16.0f;
/// Grass polygon of grass body b (0..3) is GRASS_ENV + b.
inline constexpr float GRASS_ENV = 32.0f;

}  // namespace kelvview::mesh
