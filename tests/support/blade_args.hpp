#pragma once
// Reads the Ultra blades' indirect arguments and records back for tests and
// benchmarks. The args buffer is INDIRECT | STORAGE | COPY_DST only and the
// records buffer STORAGE only (no COPY_SRC), so a small compute pass copies
// their words into a buffer that can be mapped.

#include <algorithm>
#include <cstring>
#include <vector>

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

// The first `count` records of a records buffer.
inline std::vector<kelvview::render::Blade> read_blade_records(const gpu::Device& device,
                                                               const gpu::Buffer& records,
                                                               uint32_t count) {
  using U = gpu::BufferUsage;
  std::vector<kelvview::render::Blade> out(count);
  if (count == 0) return out;
  auto module = device.create_shader_module({.label = "blade records copy", .code = R"(
@group(0) @binding(0) var<storage, read> src: array<u32>;
@group(0) @binding(1) var<storage, read_write> dst: array<u32>;
@compute @workgroup_size(64)
fn cs(@builtin(global_invocation_id) id: vec3<u32>) {
  let i = id.x + id.y * 4194240u;
  if (i < arrayLength(&dst)) {
    dst[i] = src[i];
  }
}
)"});
  auto storage = [](uint32_t binding, gpu::BufferBindingType type) {
    return gpu::BindGroupLayoutEntry{
        .binding = binding, .visibility = gpu::ShaderStage::Compute, .buffer = {.type = type}};
  };
  auto layout = device.create_bind_group_layout(
      {.label = "blade records copy",
       .entries = {storage(0, gpu::BufferBindingType::ReadOnlyStorage),
                   storage(1, gpu::BufferBindingType::Storage)}});
  auto pipeline = device.create_compute_pipeline(
      {.label = "blade records copy",
       .layout = device.create_pipeline_layout(
           {.label = "blade records copy", .bind_group_layouts = {layout}}),
       .compute = {.module = module, .entry_point = "cs"}});
  const uint64_t bytes = uint64_t(count) * sizeof(kelvview::render::Blade);
  auto copy = device.create_buffer(
      {.label = "blade records copy", .size = bytes, .usage = U::Storage | U::CopySrc});
  auto read = device.create_buffer(
      {.label = "blade records read", .size = bytes, .usage = U::MapRead | U::CopyDst});
  auto group = device.create_bind_group(
      {.label = "blade records copy",
       .layout = layout,
       .entries = {{.binding = 0, .buffer = records}, {.binding = 1, .buffer = copy}}});
  auto enc = device.create_command_encoder();
  auto pass = enc.begin_compute_pass();
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  // 65535 groups of 64 words a row.
  const uint64_t groups = (bytes / 4 + 63) / 64;
  pass.dispatch_workgroups(uint32_t(std::min<uint64_t>(groups, 65535)),
                           uint32_t((groups + 65534) / 65535));
  pass.end();
  enc.copy_buffer_to_buffer(copy, 0, read, 0, bytes);
  auto index = device.queue().submit(enc.finish());
  read.map_async(gpu::MapMode::Read, 0, bytes, [](gpu::MapAsyncStatus) {});
  device.poll(true, index);
  std::memcpy(out.data(), read.get_mapped_range().data(), bytes);
  read.unmap();
  return out;
}

}  // namespace kelv_test
