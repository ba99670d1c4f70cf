/*
 * Builds the fixed GPU objects of the ambient occlusion, bloom and post passes: shader modules,
 * bind group layouts, pipelines, samplers and uniform buffers. Each set is returned by value with
 * its uniform buffer unfilled, and no pass is recorded here. Layout entries have to agree with the
 * bindings the WGSL entry points use, so a change on one side needs the same change on the other.
 * The apply pipeline of the occlusion stands apart from its set because it depends on the sample
 * count and format of the main pass.
 */
#include "kelvview/render/post_sets.hpp"

#include <string>

#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/set_parts.hpp"
#include "kelvview/render/shaders.hpp"

namespace kelvview::render {
using gpu::TextureSampleType;
using namespace set_parts;

std::array<gpu::ShaderModule, 2> ssao_shader(const gpu::Device& device, std::array<bool, 2> ms) {
  return shaders::depth_modules(device, "ssao.wgsl", "ssao shader", ms);
}

Ssao ssao_pipelines(const gpu::Device& d) {
  Ssao s;
  s.modules = ssao_shader(d, {false, true});
  // Depth kind i pairs modules[i] with layout[i]: entry 1 is a multisampled texture for i = 1, so
  // a bind group made for one kind does not fit the other pipeline.
  for (size_t i = 0; i < 2; ++i) {
    s.layout[i] = d.create_bind_group_layout(
        {.label = "ssao",
         .entries = {uniform_entry(0), texture_entry(1, TextureSampleType::Depth, i == 1)}});
  }
  // Unfilterable and without a sampler, so the blur has to load exact texels instead of filtering
  // between them.
  s.blur_layout = d.create_bind_group_layout(
      {.label = "ssao blur", .entries = {texture_entry(2, TextureSampleType::UnfilterableFloat)}});
  s.apply_layout = d.create_bind_group_layout(
      {.label = "ssao apply",
       .entries = {uniform_entry(0), texture_entry(2, TextureSampleType::Float),
                   sampler_entry(3)}});
  for (size_t i = 0; i < 2; ++i) {
    s.gtao[i] = fullscreen_pipeline(d, "ssao", s.modules[i], s.layout[i], "vs_full", "fs_gtao",
                                    SSAO_FORMAT, std::nullopt);
  }
  // The blur layout holds no depth texture, so the single-sampled module serves both depth kinds.
  s.blur_h = fullscreen_pipeline(d, "ssao blur h", s.modules[0], s.blur_layout, "vs_full",
                                 "fs_blur_h", SSAO_FORMAT, std::nullopt);
  s.blur_v = fullscreen_pipeline(d, "ssao blur v", s.modules[0], s.blur_layout, "vs_full",
                                 "fs_blur_v", SSAO_FORMAT, std::nullopt);
  s.uniform = uniform_buffer(d, "ssao globals", sizeof(SsaoU));
  s.sampler = clamped_linear(d, "ssao");
  return s;
}

gpu::RenderPipeline ssao_apply_pipeline(const gpu::Device& d, const Ssao& ssao, uint32_t samples,
                                        gpu::TextureFormat scene) {
  using F = gpu::BlendFactor;
  auto layout =
      d.create_pipeline_layout({.label = "ssao apply", .bind_group_layouts = {ssao.apply_layout}});
  // Colour becomes destination times source, so a visibility of 0.5 over a scene value of 0.8
  // leaves 0.4. The scene's alpha is kept as it is.
  gpu::BlendState multiply{
      .color = {.operation = gpu::BlendOperation::Add, .src_factor = F::Zero, .dst_factor = F::Src},
      .alpha = {
          .operation = gpu::BlendOperation::Add, .src_factor = F::Zero, .dst_factor = F::One}};
  // The depth state is there to match the main pass's attachment; with compare Always and no
  // writes, depth neither rejects a pixel nor changes.
  return d.create_render_pipeline(
      {.label = "ssao apply",
       .layout = layout,
       .vertex = {.module = ssao.modules[0], .entry_point = "vs_full"},
       .depth_stencil = gpu::DepthStencilState{.format = DEPTH,
                                               .depth_write_enabled = false,
                                               .depth_compare = gpu::CompareFunction::Always},
       .multisample = {.count = samples},
       .fragment = gpu::FragmentState{.module = ssao.modules[0],
                                      .entry_point = "fs_apply",
                                      .targets = {{.format = scene, .blend = multiply}}}});
}

Bloom bloom_pipelines(const gpu::Device& d) {
  Bloom b;
  b.module = module(d, "bloom.wgsl", "bloom shader");
  b.layout = d.create_bind_group_layout({.label = "bloom",
                                         .entries = {texture_entry(0, TextureSampleType::Float),
                                                     sampler_entry(1), uniform_entry(2)}});
  b.prefilter = fullscreen_pipeline(d, "bloom prefilter", b.module, b.layout, "vs_bloom",
                                    "fs_prefilter", HDR, std::nullopt);
  b.down = fullscreen_pipeline(d, "bloom down", b.module, b.layout, "vs_bloom", "fs_down", HDR,
                               std::nullopt);
  using F = gpu::BlendFactor;
  // The up pass adds to what its target already holds, so that target must be loaded, not cleared.
  // The prefilter and down passes have no blend and overwrite.
  gpu::BlendComponent add{
      .operation = gpu::BlendOperation::Add, .src_factor = F::One, .dst_factor = F::One};
  b.up = fullscreen_pipeline(d, "bloom up", b.module, b.layout, "vs_bloom", "fs_up", HDR,
                             gpu::BlendState{add, add});
  b.sampler = clamped_linear(d, "bloom");
  // Four floats of 4 bytes.
  b.uniform = uniform_buffer(d, "bloom globals", 16);
  return b;
}

PostPipelines post_pipelines(const gpu::Device& d, gpu::TextureFormat format) {
  PostPipelines p;
  p.module = module(d, "post.wgsl", "post shader");
  // The picture at 0 is unfilterable and read texel by texel, while the bloom at 2 is filterable
  // and goes with the sampler at 3.
  p.layout = d.create_bind_group_layout(
      {.label = "post",
       .entries = {texture_entry(0, TextureSampleType::UnfilterableFloat), uniform_entry(1),
                   texture_entry(2, TextureSampleType::Float), sampler_entry(3)}});
  // The target format is baked in, so a change of format needs a new set.
  p.post = fullscreen_pipeline(d, "post", p.module, p.layout, "vs_post", "fs_post", format,
                               std::nullopt);
  p.uniform = uniform_buffer(d, "post globals", sizeof(PostU));
  // Nothing is uploaded, and the usage allows neither copies nor rendering into it, so it keeps
  // the zeros a WebGPU texture starts with and adds no light when bound as bloom.
  p.no_bloom = d.create_texture({.label = "no bloom",
                                 .size = {1, 1, 1},
                                 .format = HDR,
                                 .usage = gpu::TextureUsage::TextureBinding});
  p.no_bloom_view = p.no_bloom.create_view();
  p.sampler = clamped_linear(d, "post");
  return p;
}

}  // namespace kelvview::render
