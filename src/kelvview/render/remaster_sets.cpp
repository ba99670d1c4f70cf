// The remaster look's first-use cells: the remaster pipeline sets by scene
// target and sample count, the studio set, the grass module and blade
// pipelines, and the SSAO, bloom and post sets.

#include <bit>
#include <cstdio>
#include <cstdlib>

#include "kelv-data/say.hpp"
#include "kelvview/render/gpu.hpp"

namespace kelvview::render {
namespace {

// Cell index of a sample count 1, 2, 4, 8 or 16; any other count is a
// broken invariant.
size_t samples_cell(uint32_t samples) {
  if (samples == 0 || samples > 16 || !std::has_single_bit(samples)) {
    kelv_data::say::err("sample count {}", samples);
    std::fflush(stderr);
    std::_Exit(101);
  }
  return size_t(std::countr_zero(samples));
}

}  // namespace

const PipelineSet& Gpu::init_pipelines_for(gpu::TextureFormat target, uint32_t samples) {
  size_t f = target == HDR ? 1 : 0;
  // Water joins with the module of the sample count's depth kind.
  return remaster_sets[f][samples_cell(samples)].get([&] {
    size_t kind = samples > 1 ? 1 : 0;
    WaterModule water{init_water().modules[kind], layouts.water_layout[kind]};
    return create_pipelines(device, layouts,
                            {.format = target,
                             .samples = samples,
                             .remaster = true,
                             .water = water,
                             .grass = grass_shader()});
  });
}

const PipelineSet& Gpu::init_pipelines() {
  return studio_set.get([&] {
    return create_pipelines(
        device, layouts,
        {.format = format, .samples = studio_samples(), .remaster = true, .studio = true});
  });
}

uint32_t Gpu::studio_samples() const {
  uint32_t samples = 1;
  for (uint32_t c : sample_counts)
    if (c <= STUDIO_MSAA) samples = std::max(samples, c);
  return samples;
}

const gpu::ShaderModule& Gpu::grass_shader() {
  return grass_pass.module.get([&] { return grass_module(device); });
}

BladeGpu& Gpu::init_grass_blades() {
  const gpu::ShaderModule& module = grass_shader();
  return grass_pass.blades.get([&] { return blade_resources(device, layouts, module); });
}

const gpu::RenderPipeline& Gpu::init_grass_blade_draw(uint32_t samples, gpu::TextureFormat target) {
  size_t f = target == HDR ? 1 : 0;
  const gpu::ShaderModule& module = grass_shader();
  return grass_pass.blade_draw[f][samples_cell(samples)].get(
      [&] { return blade_pipeline(device, layouts, module, samples, target); });
}

Ssao& Gpu::init_ssao() {
  return effects_pass.ssao.get([&] { return ssao_pipelines(device); });
}

const gpu::RenderPipeline& Gpu::init_ssao_apply(uint32_t samples, gpu::TextureFormat scene) {
  size_t f = scene == HDR ? 1 : 0;
  return effects_pass.ssao_apply[f][samples_cell(samples)].get(
      [&] { return ssao_apply_pipeline(device, init_ssao(), samples, scene); });
}

Bloom& Gpu::init_bloom() {
  return post_pass.bloom.get([&] { return bloom_pipelines(device); });
}

PostPipelines& Gpu::init_post() {
  return post_pass.post.get([&] { return post_pipelines(device, format); });
}

}  // namespace kelvview::render
