#pragma once
// The remaster water's GPU resources: the two "water shader" modules (the
// scene source with water.wgsl, one per depth kind), the two detail maps
// (a tiling normal map; foam: red deep, green shore) with their mip chains,
// the "water scene" sampler and the placeholders that stand in for the
// water pass's scene copy, depth and fog volume. The water bodies' rows
// reach the shader through Globals (water, water_t).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kelv-gpu/device.hpp"

namespace kelvview::render {

struct Layouts;

struct WaterGpu {
  std::array<gpu::ShaderModule, 2> modules;  // "water shader": single-, multisampled depth
  gpu::TextureView normal;                   // "water normal", 512 x 512 with mips
  gpu::TextureView foam;                     // "water foam", 512 x 512 with mips
  gpu::Sampler sampler;                      // "water scene"
  gpu::Texture no_fog, no_scene, no_depth, no_depth_ms;
  gpu::TextureView no_fog_view, no_scene_view, no_depth_view, no_depth_ms_view;
  // "water" on the water layout of each depth kind, from the placeholders:
  // views that draw water without the water pass's scene copy bind it.
  std::array<gpu::BindGroup, 2> group;
};

// A detail map from embedded PNG bytes: a square power-of-two RGBA8 image
// with its whole mip chain (render::mip_chain), written through the queue. Anything else is a
// broken invariant: the program stops with "water detail map".
gpu::TextureView water_detail_map(const gpu::Device& device, gpu::Queue& queue,
                                  std::string_view label, std::span<const uint8_t> png);

WaterGpu water_resources(const gpu::Device& device, gpu::Queue& queue, const Layouts& layouts);

}  // namespace kelvview::render
