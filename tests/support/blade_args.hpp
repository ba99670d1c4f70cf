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

// The first `bytes` (a multiple of 4) of the storage buffer `src`, copied
// word by word by a compute pass into a buffer that can be mapped.
inline std::vector<uint8_t> read_storage(const gpu::Device& device, const gpu::Buffer& src,
                                         uint64_t bytes) {
  using U = gpu::BufferUsage;
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  if (bytes == 0) return out;
  auto module = device.create_shader_module({.label = "storage copy", .code = R"(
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
      {.label = "storage copy",
       .entries = {storage(0, gpu::BufferBindingType::ReadOnlyStorage),
                   storage(1, gpu::BufferBindingType::Storage)}});
  auto pipeline = device.create_compute_pipeline(
      {.label = "storage copy",
       .layout =
           device.create_pipeline_layout({.label = "storage copy", .bind_group_layouts = {layout}}),
       .compute = {.module = module, .entry_point = "cs"}});
  auto copy = device.create_buffer(
      {.label = "storage copy", .size = bytes, .usage = U::Storage | U::CopySrc});
  auto read = device.create_buffer(
      {.label = "storage read", .size = bytes, .usage = U::MapRead | U::CopyDst});
  auto group = device.create_bind_group(
      {.label = "storage copy",
       .layout = layout,
       .entries = {{.binding = 0, .buffer = src}, {.binding = 1, .buffer = copy}}});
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
  std::memcpy(out.data(), read.get_mapped_range().data(), out.size());
  read.unmap();
  return out;
}

inline kelvview::render::BladeArgs read_blade_args(const gpu::Device& device,
                                                   const gpu::Buffer& args) {
  kelvview::render::BladeArgs out;
  std::memcpy(&out, read_storage(device, args, sizeof out).data(), sizeof out);
  return out;
}

// The first `count` records of a records buffer.
inline std::vector<kelvview::render::Blade> read_blade_records(const gpu::Device& device,
                                                               const gpu::Buffer& records,
                                                               uint32_t count) {
  std::vector<kelvview::render::Blade> out(count);
  const auto raw = read_storage(device, records, uint64_t(count) * sizeof(kelvview::render::Blade));
  if (!raw.empty()) std::memcpy(out.data(), raw.data(), raw.size());
  return out;
}

}  // namespace kelv_test
