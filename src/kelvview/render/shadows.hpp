#pragma once
// The remaster look's shadow maps: the car shadow map (the sun's orthographic
// depth map of the cars near the camera), the lamp shadow atlases (one
// perspective layer per street lamp or headlight, one atlas per size), the
// lamp shadow dummy that fills the atlas slots when lamp shadows are off,
// and the fog shadow map of the volumetric fog's light shafts. Each lives in
// a first-use cell of the Gpu; the frame renderer fits the maps, writes the
// uniform records below and encodes the caster passes.
//
// ShadowU and SpotU are wire formats shared with "shader.wgsl" (group 2).

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/globals.hpp"
#include "kelvview/render/options.hpp"

namespace kelvview::render {

class Gpu;

/// Edge of the car shadow map in texels.
inline constexpr uint32_t SHADOW_SIZE = 2048;
/// Layers of the lamp shadow atlas.
inline constexpr uint32_t SPOT_LAYERS = 6;
/// The first atlas layers, for street lamps.
inline constexpr uint32_t LAMP_LAYERS = 4;
/// The remaining atlas layers, for car headlights.
inline constexpr uint32_t HEAD_LAYERS = SPOT_LAYERS - LAMP_LAYERS;
/// Edges of the three lamp shadow atlases.
inline constexpr std::array<uint32_t, 3> SPOT_SIZES = {512, 1024, 2048};
/// Edge of the fog shadow map in texels.
inline constexpr uint32_t SHAFT_SIZE = 1024;

// The shadow map's view: world to light clip (orthographic, depth 0..1 over
// p[0] metres); p = (depth range, 1 / map size, depth bias for surfaces not
// lit per pixel, overhead soft radius in uv or 0).
struct ShadowU {
  Mat4 vp = IDENTITY;
  Vec4 p{};
};
static_assert(sizeof(ShadowU) == 80);

// The lamp shadow atlas's per-layer record.
struct SpotU {
  std::array<Mat4, SPOT_LAYERS> vp{};     // world to the layer's clip space
  std::array<Vec4, SPOT_LAYERS> light{};  // position, shadow range (m)
  std::array<Vec4, SPOT_LAYERS> p{};      // fade, bias (m), 1 / atlas size, cone cosine
  std::array<Vec4, SPOT_LAYERS> q{};      // tangent per texel, PCF radius in texels
};
static_assert(sizeof(SpotU) == 672);

struct DepthBias {
  int32_t constant = 0;
  float slope_scale = 0;
  float clamp = 0;
};

struct LampShadowDummy {
  gpu::Texture texture;  // "lamp shadow dummy", 1 x 1 x 1
  gpu::TextureView array_view;
  gpu::Buffer uniform;  // "lamp shadow uniform", never written
};

struct ShadowMap {
  gpu::Texture map;  // "car shadow map"
  gpu::TextureView view;
  gpu::Buffer uniform;  // "car shadow uniform" (ShadowU)
  gpu::Sampler sampler;
  LampShadowDummy dummy;
  gpu::BindGroup group;         // "car shadow map" on the "shadow map" layout
  gpu::BindGroup caster_group;  // "car shadow caster"
  gpu::RenderPipeline caster;   // "car shadow caster"
};

struct LampShadowLayer {
  gpu::TextureView view;  // the layer alone, rendered into by its caster pass
  gpu::Buffer uniform;    // "lamp shadow caster" (ShadowU)
  gpu::BindGroup group;   // "lamp shadow caster"
};

struct LampShadowAtlas {
  uint32_t size = 0;
  gpu::Texture atlas;  // "lamp shadow atlas", size x size x SPOT_LAYERS
  gpu::TextureView array_view;
  gpu::Buffer uniform;   // "lamp shadow uniform" (SpotU)
  gpu::BindGroup group;  // "lamp shadows": car shadows and this atlas
  std::vector<LampShadowLayer> layers;
  gpu::RenderPipeline caster;  // "lamp shadow caster"
};

struct FogShadowMap {
  gpu::Texture map;  // "fog shadow map"
  gpu::TextureView view;
  gpu::Buffer uniform;          // "fog shadow uniform" (ShadowU)
  gpu::Sampler sampler;         // "fog shadow", comparison
  gpu::BindGroup caster_group;  // "fog shadow caster"
  gpu::RenderPipeline caster;   // "fog shadow caster"
};

// The atlas number of a shadow quality: Low 0, Medium 1, High and Ultra 2.
uint32_t atlas(ShadowQuality quality);

// What the shadow maps are built from: the device, the scene module, the
// casters' pipeline layout and the casters' and samplers' group layouts.
struct ShadowBase {
  gpu::Device device;
  gpu::ShaderModule shader;               // "shader"
  gpu::PipelineLayout caster_pipeline;    // "shadow caster layout"
  gpu::BindGroupLayout caster, sampling;  // "shadow caster", "shadow map"
};

// The depth-only caster pipeline of the shadow maps (vs_shadow of the scene
// module, the scene Vertex layout, no culling, depth32float with writes and
// compare less, one sample, no fragment stage).
gpu::RenderPipeline shadow_pipeline(const ShadowBase& base, std::string_view label, DepthBias bias);

// One record per atlas layer 0..n-1: the layer's view, its caster uniform
// and caster bind group. Builds no pipelines.
std::vector<LampShadowLayer> lamp_caster_pipelines(const gpu::Texture& atlas,
                                                   const ShadowBase& base, uint32_t n);

}  // namespace kelvview::render
