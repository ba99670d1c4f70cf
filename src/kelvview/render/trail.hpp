#pragma once
// The grass trail's pipelines: "grass trail relax" takes this frame's step
// off every texel of the scene's trail texture (reverse subtract) and
// "grass trail stamp" writes each car footprint's strength (max). The trail
// texture itself comes with the scene upload (GrassTrailGpu).

#include <array>
#include <cstdint>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/globals.hpp"

namespace kelvview::render {

// "grass trail" (trail.wgsl's TrailUniform): map = the edge map's transform
// (origin xz, 1 / extent xz, as Globals::grass_map); t = (this frame's relax
// step, simulation time now, 1 / TRAIL_RELAX, 0).
struct TrailUniform {
  Vec4 map{};
  Vec4 t{};
};
static_assert(sizeof(TrailUniform) == 32);

// One car footprint, an instance of the stamp pass (the shader reads the
// first 40 bytes).
struct TrailStamp {
  std::array<float, 2> pos{};   // the car's xz
  std::array<float, 2> fwd{};   // its forward xz, unit
  std::array<float, 2> half{};  // hull half length, half width
  std::array<float, 2> vel{};   // velocity xz
  std::array<float, 2> tt{};    // the stamp's simulation time, its tail (s)
  std::array<float, 2> pad{};
};
static_assert(sizeof(TrailStamp) == 48);

struct TrailGpu {
  gpu::ShaderModule module;  // "grass trail"
  gpu::BindGroupLayout layout;
  gpu::Buffer uniform;  // "grass trail"
  gpu::Buffer stamps;   // "grass trail stamps": room for MAX_GRASS_CARS, rewritten each pass
  gpu::BindGroup group;
  gpu::RenderPipeline relax, stamp;  // r8unorm, red only
};

// The uniform of a frame that advanced the simulation by `dt` seconds to `now`.
TrailUniform trail_uniform(const Vec4& map, double dt, double now);

TrailGpu trail_pipelines(const gpu::Device& device);

}  // namespace kelvview::render
