#pragma once
// Reads the Ultra blades' indirect arguments back for tests and benchmarks.
// The args buffer is INDIRECT | STORAGE | COPY_DST only (no COPY_SRC), so a
// small compute pass copies its four words into a buffer that can be mapped.

#include <cstring>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/grass.hpp"

namespace kelv_test {

inline kelvview::render::BladeArgs read_blade_args(const gpu::Device& device,
                                                   const gpu::Buffer& args) {
  using U = gpu::BufferUsage;
  auto module = device.create_shader_module({.label = "blade args copy", .code = R"(
@group(0) @binding(0) var<storage, read> src: array<u32, 4>;
@group(0) @binding(1) var<storage, read_write> dst: array<u32, 4>;
@compute @workgroup_size(4)
fn cs(@builtin(local_invocation_index) i: u32) {
  dst[i] = src[i];
}
)"});
  auto storage = [](uint32_t binding, gpu::BufferBindingType type) {
    return gpu::BindGroupLayoutEntry{
        .binding = binding, .visibility = gpu::ShaderStage::Compute, .buffer = {.type = type}};
  };
  auto layout = device.create_bind_group_layout(
      {.label = "blade args copy",
       .entries = {storage(0, gpu::BufferBindingType::ReadOnlyStorage),
                   storage(1, gpu::BufferBindingType::Storage)}});
  auto pipeline = device.create_compute_pipeline(
      {.label = "blade args copy",
       .layout = device.create_pipeline_layout(
           {.label = "blade args copy", .bind_group_layouts = {layout}}),
       .compute = {.module = module, .entry_point = "cs"}});
  auto copy = device.create_buffer(
      {.label = "blade args copy", .size = 16, .usage = U::Storage | U::CopySrc});
  auto read = device.create_buffer(
      {.label = "blade args read", .size = 16, .usage = U::MapRead | U::CopyDst});
  auto group = device.create_bind_group(
      {.label = "blade args copy",
       .layout = layout,
       .entries = {{.binding = 0, .buffer = args}, {.binding = 1, .buffer = copy}}});
  auto enc = device.create_command_encoder();
  auto pass = enc.begin_compute_pass();
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.dispatch_workgroups(1);
  pass.end();
  enc.copy_buffer_to_buffer(copy, 0, read, 0, 16);
  auto index = device.queue().submit(enc.finish());
  read.map_async(gpu::MapMode::Read, 0, 16, [](gpu::MapAsyncStatus) {});
  device.poll(true, index);
  kelvview::render::BladeArgs out;
  std::memcpy(&out, read.get_mapped_range().data(), sizeof out);
  read.unmap();
  return out;
}

}  // namespace kelv_test
