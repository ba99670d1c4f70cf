#pragma once
// The HDR chain's pipeline sets of the remaster look: screen-space ambient
// occlusion (GTAO at half size, a depth-aware blur, and the apply pass that
// multiplies it into the scene), the bloom chain (luma-weighted prefilter,
// 13-tap down, tent up) and the post pass (exposure, bloom, tonemapper,
// grade, vignette, grain). Each set is built on first use into a cell of the
// Gpu and kept; the frame renderer makes the targets and bind groups, writes
// the uniforms described here and records the passes.

#include <array>
#include <cstdint>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/globals.hpp"

namespace kelvview::render {

/// Format of the SSAO targets (visibility, view depth).
inline constexpr gpu::TextureFormat SSAO_FORMAT = gpu::TextureFormat::Rg16Float;

// The SSAO uniform "ssao globals" (ssao.wgsl's U, 64 bytes):
// p = (proj[0][0], proj[1][1], near, far); q = (radius m, fade start m,
// fade end m, strength); s = (full width, full height, 1 linear scene, 0);
// o = (lens shift x, y in NDC, 0, 0).
struct SsaoU {
  Vec4 p{}, q{}, s{}, o{};
};
static_assert(sizeof(SsaoU) == 64);

struct Ssao {
  std::array<gpu::ShaderModule, 2> modules;    // "ssao shader": single-, multisampled depth
  std::array<gpu::BindGroupLayout, 2> layout;  // "ssao", by depth kind
  gpu::BindGroupLayout blur_layout;            // "ssao blur"
  gpu::BindGroupLayout apply_layout;           // "ssao apply"
  std::array<gpu::RenderPipeline, 2> gtao;     // "ssao", by depth kind
  gpu::RenderPipeline blur_h, blur_v;          // "ssao blur h", "ssao blur v"
  gpu::Buffer uniform;                         // "ssao globals"
  gpu::Sampler sampler;                        // "ssao"
};

// The bloom uniform "bloom globals": threshold, knee, brightest light, 0.
struct Bloom {
  gpu::ShaderModule module;  // "bloom shader"
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline prefilter, down, up;
  gpu::Sampler sampler;
  gpu::Buffer uniform;
};

// The post uniform "post globals": p[0] = (frame, grade, vignette, grain),
// p[1] = (exposure, bloom weight, tonemapper 0 none 1 Neutral 2 ACES 3 AgX, 0).
struct PostU {
  Vec4 p0{}, p1{};
};
static_assert(sizeof(PostU) == 32);

struct PostPipelines {
  gpu::ShaderModule module;  // "post shader"
  gpu::BindGroupLayout layout;
  gpu::RenderPipeline post;  // the target format
  gpu::Buffer uniform;       // "post globals"
  gpu::Texture no_bloom;     // "no bloom", 1 x 1 rgba16float, all zero
  gpu::TextureView no_bloom_view;
  gpu::Sampler sampler;
};

// The two "ssao shader" modules, index 0 single-sampled depth, 1 multisampled
// (callers pass {false, true}).
std::array<gpu::ShaderModule, 2> ssao_shader(const gpu::Device& device, std::array<bool, 2> ms);
Ssao ssao_pipelines(const gpu::Device& device);
// The "ssao apply" pipeline of a main pass with that sample count and scene format.
gpu::RenderPipeline ssao_apply_pipeline(const gpu::Device& device, const Ssao& ssao,
                                        uint32_t samples, gpu::TextureFormat scene);
Bloom bloom_pipelines(const gpu::Device& device);
PostPipelines post_pipelines(const gpu::Device& device, gpu::TextureFormat format);

}  // namespace kelvview::render
