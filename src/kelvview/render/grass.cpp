#include "kelvview/render/grass.hpp"

#include <algorithm>
#include <string>

#include "kelvview/render/bytes.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/shaders.hpp"

namespace kelvview::render {

namespace {

// The override constants of every grass entry point but the shells'.
std::vector<gpu::ConstantEntry> blade_constants() {
  return {{"BLADE_MAX", double(ULTRA_MAX_BLADES)},
          {"BLADE_SLICES", double(BLADE_SLICES)},
          {"BLADE_GROUP", double(BLADE_GROUP)}};
}

}  // namespace

gpu::ShaderModule grass_module(const gpu::Device& d) {
  shaders::Source grass = shaders::source("grass.wgsl");
  std::string code = shaders::scene_source();
  code += '\n';
  code += grass.view();
  return d.create_shader_module({.label = "grass shader", .code = std::move(code)});
}

BladeGpu blade_resources(const gpu::Device& d, const Layouts& layouts,
                         const gpu::ShaderModule& module) {
  using U = gpu::BufferUsage;
  BladeGpu b;
  b.placement = d.create_compute_pipeline({.label = "grass blade placement",
                                           .layout = layouts.blade_placement,
                                           .compute = {.module = module,
                                                       .entry_point = "cs_blades",
                                                       .constants = blade_constants()}});
  b.records = d.create_buffer({.label = "grass blade records",
                               .size = uint64_t(ULTRA_MAX_BLADES) * sizeof(Blade),
                               .usage = U::Storage});
  const BladeArgs args;
  b.args = d.create_buffer_init(
      {.label = "grass blade args", .size = sizeof args, .usage = U::Indirect | U::Storage | U::CopyDst},
      bytes(args));
  b.read = d.create_bind_group({.label = "grass blades read",
                                .layout = layouts.grass_blades_read,
                                .entries = {{.binding = 3, .buffer = b.records}}});
  return b;
}

gpu::RenderPipeline blade_pipeline(const gpu::Device& d, const Layouts& layouts,
                                   const gpu::ShaderModule& module, uint32_t samples,
                                   gpu::TextureFormat format) {
  return d.create_render_pipeline(
      {.label = "grass blades",
       .layout = layouts.blade,
       .vertex = {.module = module, .entry_point = "vs_blade", .constants = blade_constants()},
       .primitive = {.topology = gpu::PrimitiveTopology::TriangleStrip,
                     .cull_mode = gpu::CullMode::None},
       .depth_stencil = gpu::DepthStencilState{.format = DEPTH,
                                               .depth_write_enabled = true,
                                               .depth_compare = gpu::CompareFunction::LessEqual},
       .multisample = {.count = samples},
       .fragment = gpu::FragmentState{.module = module,
                                      .entry_point = "fs_blade",
                                      .constants = blade_constants(),
                                      .targets = {{.format = format}}}});
}

gpu::BindGroup blade_group(const gpu::Device& d, const Layouts& layouts, const gpu::Buffer& grass,
                           const BladeGpu& blades) {
  return d.create_bind_group({.label = "grass blades",
                              .layout = layouts.grass_blades,
                              .entries = {{.binding = 1, .buffer = grass},
                                          {.binding = 2, .buffer = blades.records},
                                          {.binding = 3, .buffer = blades.args}}});
}

std::array<uint32_t, 3> blade_dispatch(uint64_t triangles) {
  const uint64_t x = std::min<uint64_t>(triangles, BLADE_DISPATCH_W);
  const uint64_t y = (triangles + BLADE_DISPATCH_W - 1) / BLADE_DISPATCH_W;
  return {uint32_t(x), uint32_t(std::min<uint64_t>(y, UINT32_MAX)), BLADE_SLICES};
}

void place_blades(gpu::CommandEncoder& encoder, const BladeGpu& blades,
                  const gpu::BindGroup& globals, const gpu::BindGroup& placement,
                  const gpu::BindGroup& edge, uint64_t triangles) {
  // Bytes 4-7: the instance count.
  encoder.clear_buffer(blades.args, offsetof(BladeArgs, instance_count), sizeof(uint32_t));
  const auto [x, y, z] = blade_dispatch(triangles);
  if (x == 0) return;
  auto pass = encoder.begin_compute_pass({.label = "grass blade placement"});
  pass.set_pipeline(blades.placement);
  pass.set_bind_group(0, globals);
  pass.set_bind_group(1, placement);
  pass.set_bind_group(3, edge);
  pass.dispatch_workgroups(x, y, z);
  pass.end();
}

}  // namespace kelvview::render
