#pragma once
// The classic wheel's hub, measured for the generated wheels: the affine map
// from the wheel's side plane (y, z) to its alloy texture, the rim colour
// read round the rim, and which side of the car the wheel's textured face
// looks to; and the generated wheel of one classic wheel built from them
// (the car build's wheel steps).
//
// Frame: the classic wheel object's own coordinates, metres. Runs on the
// scene's loading thread; reads the scene's texture layers, adds the "tyre"
// pair when it is missing.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kelv-data/myo.hpp"
#include "kelv-data/pdi.hpp"
#include "kelvview/procgen/wheels/alloy.hpp"
#include "kelvview/procgen/wheels/rimfile.hpp"
#include "kelvview/scene/textures.hpp"

namespace kelvview::scene {

struct HubSample {
  uint32_t present = 0;        // 1 when a map was fitted; else only side is set
  procgen::Vec4 colour{};      // the first textured polygon's colour x brightness / 255
  procgen::Vec4 rim_colour{};  // mean texture colour round the rim x colour
  procgen::UvMap uv{};         // u = m0 y + m1 z + m2, v = m3 y + m4 z + m5
  float layer = 0;             // texture layer of the first textured polygon
  float side = 1;              // -1 left of the car, +1 right
};

// Wheels are numbered 0 front left, 1 front right, 2 back right, 3 back left.
HubSample measure_wheel_hub(const kelv_data::myo::Myo& wheel, SceneTextures& textures,
                            const std::vector<kelv_data::pdi::Pdi>& containers,
                            const Vec3& brightness, size_t wheel_number);

// The hub texture sampler: the hub layer's colour (RGB 0..1) at (y, z), uv
// clamped to 0..1, nearest of the 256 x 256 texels.
procgen::Vec3 hub_colour(const HubSample& hub, const Layer& pixels, float y, float z);

// The AlloyMap (when the hub was measured) and the side sign of one wheel.
struct WheelAlloy {
  std::optional<procgen::AlloyMap> alloy;
  float side = 1;
};
WheelAlloy build_wheels(const kelv_data::myo::Myo& wheel, SceneTextures& textures,
                        const std::vector<kelv_data::pdi::Pdi>& containers, const Vec3& brightness,
                        size_t wheel_number);

// The generated wheel of a classic wheel object: its radius and half width,
// the AlloyMap, the "tyre" pair, the car's rim recipe (dropped without an
// AlloyMap) and the rim look read through the hub sampler.
std::vector<Vertex> generated_wheel(const kelv_data::myo::Myo& wheel, SceneTextures& textures,
                                    const std::vector<kelv_data::pdi::Pdi>& containers,
                                    const Vec3& brightness, size_t wheel_number,
                                    const std::optional<procgen::RimRecipe>& recipe);

}  // namespace kelvview::scene
