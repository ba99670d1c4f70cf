#pragma once
// The pipelines of the special frames: the late hologram of the front end,
// the frosted scene behind the glass pause cards, the frosted hologram, the
// underwater warp, the composite of the menu car preview and the compute
// pass that measures how much of each lens-flare light is visible. Built on
// first use into cells of the Gpu; the frame renderer's passes make the
// targets and bind groups and fill the uniforms described here.

#include <array>
#include <cstdint>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/globals.hpp"
#include "kelvview/render/pipelines.hpp"

namespace kelvview::render {

/// Cards of a frosted scene.
inline constexpr size_t SCENE_FROST_RECTS = 12;
/// Samples of the menu car preview's offscreen frame.
inline constexpr uint32_t STUDIO_MSAA = 4;
/// Lens-flare lights measured a frame, nearest first.
inline constexpr size_t MAX_FLARES = 24;

// The late hologram of one scene target: the shell (triangles, fs_holo_fill)
// and the edges (lines, fs_holo), both added to the target.
struct HoloPipelines {
  gpu::RenderPipeline fill, edges;
};

// "scene frost" (scenefrost.wgsl's Frost): the cards (centre, half extents,
// window pixels), then (card count, corner radius, 0, 0).
struct FrostU {
  std::array<Vec4, SCENE_FROST_RECTS + 1> rects{};
};
static_assert(sizeof(FrostU) == 208);

struct SceneFrostPipeline {
  gpu::ShaderModule module;  // "scene frost"
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline pipeline;  // the target format
  gpu::Sampler sampler;          // "scene frost"
  gpu::Buffer uniform;           // "scene frost"
};

// "underwater" (underwater.wgsl's Warp): a = (phase in radians, zoom,
// amplitude in pixels, waves), b = (window width, height, 0, 0).
struct WarpU {
  Vec4 a{}, b{};
};
static_assert(sizeof(WarpU) == 32);

struct UnderwaterPipeline {
  gpu::ShaderModule module;  // "underwater"
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline pipeline;  // the target format
  gpu::Sampler sampler;          // "underwater"
  gpu::Buffer uniform;           // "underwater"
  gpu::Texture copy;             // the picture the warp reads: one window size, made on use
};

struct StudioAaPipeline {
  gpu::ShaderModule module;  // "studio aa"
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline pipeline;  // the target format, premultiplied over
};

struct HoloFrostPipeline {
  gpu::ShaderModule module;     // "hologram frost": the scene source and holofrost.wgsl
  gpu::BindGroupLayout layout;  // group 3
  gpu::RenderPipeline pipeline;
  gpu::Sampler sampler;  // "hologram frost"
};

// One light of the flare visibility pass (flarevis.wgsl's Light).
struct FlareLight {
  std::array<float, 4> p{};     // uv (y down), view depth (m), tap square half size in uv x
  std::array<uint32_t, 4> v{};  // first flare vertex, vertex count, 0, 0
};
static_assert(sizeof(FlareLight) == 32);

// The flare visibility pass's Params: near, far, clearance (m), 0.
using FlareParams = Vec4;

struct FlareVisPipeline {
  gpu::ShaderModule module;  // "flare visibility"
  gpu::BindGroupLayout layout;
  gpu::ComputePipeline pipeline;  // cs_flare_vis, 64 lights a workgroup
};

gpu::RenderPipeline late_hologram_pipeline(const gpu::Device& device, const Layouts& layouts,
                                           gpu::TextureFormat format,
                                           gpu::PrimitiveTopology topology,
                                           std::string_view fragment);
HoloPipelines hologram_pipelines(const gpu::Device& device, const Layouts& layouts,
                                 gpu::TextureFormat format);
SceneFrostPipeline scene_frost_pipeline(const gpu::Device& device, gpu::TextureFormat format);
UnderwaterPipeline underwater_pipeline(const gpu::Device& device, gpu::TextureFormat format);
StudioAaPipeline studio_aa_pipeline(const gpu::Device& device, gpu::TextureFormat format);
HoloFrostPipeline hologram_frost_pipeline(const gpu::Device& device,
                                          const gpu::BindGroupLayout& globals,
                                          gpu::TextureFormat format);
FlareVisPipeline flare_visibility_pipeline(const gpu::Device& device, bool multisampled);

}  // namespace kelvview::render
