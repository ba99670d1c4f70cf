#pragma once
// The anti-aliasing pipeline sets: the SSAA box downsample and FXAA ("aa"),
// SMAA (edges, weights, blend) and TAA (resolve, sharpen). Each set is built
// on first use into a cell of the Gpu and kept; the frame renderer makes the
// targets and bind groups, writes the uniforms described here and records
// the passes: the downsample right after the scene, the TAA resolve and
// sharpen on the scene before bloom, SMAA or FXAA after the post pass.

#include <array>
#include <cstdint>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/globals.hpp"

namespace kelvview::render {

/// Format of the SMAA edge target (x left edge, y top edge).
inline constexpr gpu::TextureFormat SMAA_EDGES = gpu::TextureFormat::Rg8Unorm;
/// Format of the SMAA weight target.
inline constexpr gpu::TextureFormat SMAA_WEIGHTS = gpu::TextureFormat::Rgba8Unorm;

/// Sub-pixel offsets of the TAA jitter (Halton 2, 3) in pixels from the pixel centre.
inline constexpr std::array<std::array<float, 2>, 8> TAA_JITTER = {{{0.0f, -0.1667f},
                                                                    {-0.25f, 0.1667f},
                                                                    {0.25f, -0.3889f},
                                                                    {-0.375f, -0.0556f},
                                                                    {0.125f, 0.2778f},
                                                                    {-0.125f, -0.2778f},
                                                                    {0.375f, 0.0556f},
                                                                    {-0.4375f, 0.3889f}}};

// "aa globals" (aa.wgsl's out_size): output width and height in pixels, the
// render scale per axis (SSAA scene width over output width, 1 without), the
// FXAA sub-pixel quality.
using AaU = Vec4;

// The AA set: entry 0 of `down` draws into the target format, entry 1 into HDR.
struct AaPipelines {
  gpu::ShaderModule module;  // "aa shader"
  gpu::BindGroupLayout layout;
  gpu::Sampler sampler;
  gpu::Buffer uniform;  // "aa globals"
  std::array<gpu::RenderPipeline, 2> down;
  gpu::RenderPipeline fxaa;  // the target format
};

// "smaa preset": edge threshold, search reach in pixels, 0, corner rounding.
using SmaaU = Vec4;

struct SmaaPipelines {
  gpu::ShaderModule module;  // "smaa shader"
  gpu::BindGroupLayout layout;
  gpu::Buffer uniform;                 // "smaa preset"
  gpu::RenderPipeline edges, weights;  // SMAA_EDGES, SMAA_WEIGHTS
  gpu::RenderPipeline blend;           // the target format
};

// "taa globals" (taa.wgsl's TaaU).
struct TaaU {
  Vec4 sizes{};  // output width, height; render width, height
  Vec4 p{};      // history weight, sharpen, 1 with history, motion to pixels per frame
  Vec4 q{};      // 1 on the linear HDR scene, 0, 0, 0
};
static_assert(sizeof(TaaU) == 48);

// Both pairs: entry 0 the target format, entry 1 HDR.
struct TaaPipelines {
  gpu::ShaderModule module;  // "taa shader"
  gpu::BindGroupLayout layout;
  gpu::Sampler sampler;
  gpu::Buffer uniform;  // "taa globals"
  std::array<gpu::RenderPipeline, 2> resolve, sharpen;
};

// The FXAA sub-pixel quality of a post-AA strength stop (0 = 2x .. 3 = 16x).
float fxaa_quality(uint32_t stop);
// The SMAA preset of a post-AA strength stop (0 = 2x .. 3 = 16x).
SmaaU smaa_preset(uint32_t stop);
// The TAA history weight of a strength stop (0 = 2x .. 3 = 16x).
float taa_history_weight(uint32_t stop);

AaPipelines aa_pipelines(const gpu::Device& device, gpu::TextureFormat format);
SmaaPipelines smaa_pipelines(const gpu::Device& device, gpu::TextureFormat format);
TaaPipelines taa_pipelines(const gpu::Device& device, gpu::TextureFormat format);

}  // namespace kelvview::render
