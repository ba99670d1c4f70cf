/*
 * Keeps one lazily created device, queue and adapter in env() and builds buffers, textures, shader
 * modules and passes on them. Errors from the device callback become failures of the running test
 * or, inside errors_of(), a list handed to the caller; the shared expect_errors flag decides
 * which. Read-back runs in two hops: read_texture() copies texels into a buffer with padded rows,
 * read_buffer() copies that into a mappable staging buffer and blocks on poll(), and the padding
 * is then cut away. render() records, ends and submits its pass by itself, so the result can be
 * read straight after.
 */
#pragma once
// A headless device shared by the GPU tests, and small helpers to draw and
// read back tiny images. Any error the device reports fails the running test.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelv-gpu/glsl.hpp"

namespace gpu_test {

struct Gpu {
  gpu::Device device;
  gpu::Queue queue;
  gpu::Adapter adapter;
  std::vector<std::string> errors;  // collected while `expect_errors` is set
  bool expect_errors = false;
};

// One device for the whole test program (creating GL contexts is slow).
inline Gpu& env() {
  // The initializer runs once, on the first call. The object is never deleted, so the raw pointer
  // held by the error callback stays valid until the program exits.
  static Gpu* g = [] {
    auto* g = new Gpu;
    auto instance = gpu::Instance::create({.debug = true});
    auto adapter = instance.request_adapter();
    if (!adapter) {
      ADD_FAILURE() << "no adapter: " << adapter.error();
      return g;
    }
    g->adapter = *adapter;
    auto device = adapter->request_device({.label = "test"});
    if (!device) {
      ADD_FAILURE() << "no device: " << device.error();
      return g;
    }
    g->device = *device;
    g->queue = device->queue();
    // The lambda captures the pointer, not a copy of the struct, so it sees the flag that
    // errors_of() flips later.
    g->device.set_error_callback([g](gpu::ErrorType, std::string_view m) {
      if (g->expect_errors) {
        g->errors.emplace_back(m);
      } else {
        ADD_FAILURE() << "gpu error: " << m;
      }
    });
    return g;
  }();
  return *g;
}

// Collects the errors of the calls made inside `fn`.
template <typename F>
std::vector<std::string> errors_of(F&& fn) {
  // Messages of an earlier call are dropped first. Only errors reported before `fn` returns are
  // collected, and calls must not nest, since the inner one clears the list and resets the flag.
  auto& g = env();
  g.errors.clear();
  g.expect_errors = true;
  fn();
  g.expect_errors = false;
  return std::move(g.errors);
}

// The span borrows the memory, so the source must outlive each use of it.
inline std::span<const uint8_t> bytes_of(const void* p, size_t n) {
  return {static_cast<const uint8_t*>(p), n};
}
template <typename T>
std::span<const uint8_t> bytes_of(const std::vector<T>& v) {
  return bytes_of(v.data(), v.size() * sizeof(T));
}

inline gpu::Buffer buffer_with(const std::vector<float>& data, gpu::BufferUsage usage) {
  return env().device.create_buffer_init({.label = "data", .usage = usage}, bytes_of(data));
}

// Reads a whole buffer back through a MAP_READ copy.
inline std::vector<uint8_t> read_buffer(const gpu::Buffer& src, uint64_t offset = 0,
                                        uint64_t size = gpu::WHOLE_SIZE) {
  auto& g = env();
  // WHOLE_SIZE means up to the end of the buffer: 64 bytes read from offset 16 give 48.
  if (size == gpu::WHOLE_SIZE) size = src.size() - offset;
  // With a staging copy `src` needs CopySrc but need not be mappable itself.
  auto staging =
      g.device.create_buffer({.label = "readback",
                              .size = size,
                              .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  auto enc = g.device.create_command_encoder();
  enc.copy_buffer_to_buffer(src, offset, staging, 0, size);
  auto index = g.queue.submit(enc.finish());
  bool done = false;
  staging.map_async(gpu::MapMode::Read, 0, size, [&](gpu::MapAsyncStatus s) {
    EXPECT_EQ(s, gpu::MapAsyncStatus::Success);
    done = true;
  });
  // Waits for the submission and its map callback, which writes to the local `done`; the mapped
  // range may be touched only after this.
  g.device.poll(true, index);
  EXPECT_TRUE(done);
  // The range points into mapped memory, so the bytes are copied out before unmap().
  auto range = staging.get_mapped_range();
  std::vector<uint8_t> out(range.begin(), range.end());
  staging.unmap();
  return out;
}

template <typename T>
std::vector<T> read_as(const gpu::Buffer& src, uint64_t offset = 0,
                       uint64_t size = gpu::WHOLE_SIZE) {
  auto raw = read_buffer(src, offset, size);
  // Rounds down to whole elements: 10 bytes read as float give 2 values and the last 2 bytes are
  // dropped.
  std::vector<T> out(raw.size() / sizeof(T));
  std::memcpy(out.data(), raw.data(), out.size() * sizeof(T));
  return out;
}

// Reads one mip level / layer range of a texture back as tight rows.
inline std::vector<uint8_t> read_texture(const gpu::Texture& tex, uint32_t texel_bytes,
                                         uint32_t mip = 0, uint32_t layer = 0,
                                         uint32_t layers = 1) {
  auto& g = env();
  // Each level halves the size, rounded down but never below 1: an 8x4 texture is 2x1 at mip 2.
  uint32_t w = std::max(1u, tex.width() >> mip), h = std::max(1u, tex.height() >> mip);
  uint32_t row = w * texel_bytes;
  // Rows in a texture-to-buffer copy are rounded up to a multiple of 256 bytes: 5 RGBA8 texels
  // take 20 bytes and are padded to 256, while a row of exactly 256 stays 256.
  uint32_t padded = (row + 255) / 256 * 256;
  auto buf =
      g.device.create_buffer({.label = "texture readback",
                              .size = uint64_t(padded) * h * layers,
                              .usage = gpu::BufferUsage::CopyDst | gpu::BufferUsage::CopySrc});
  auto enc = g.device.create_command_encoder();
  enc.copy_texture_to_buffer(
      {.texture = tex, .mip_level = mip, .origin = {0, 0, layer}},
      {.buffer = buf, .layout = {.bytes_per_row = padded, .rows_per_image = h}}, {w, h, layers});
  g.queue.submit(enc.finish());
  auto raw = read_buffer(buf);
  std::vector<uint8_t> out;
  // Keeps the first `row` bytes of each padded row. For 5x3 RGBA8 the rows start at 0, 256 and
  // 512, and the result is 60 bytes.
  for (uint32_t i = 0; i < h * layers; ++i) {
    out.insert(out.end(), raw.begin() + i * padded, raw.begin() + i * padded + row);
  }
  return out;
}

inline gpu::Texture target(uint32_t w, uint32_t h,
                           gpu::TextureFormat f = gpu::TextureFormat::Rgba8Unorm,
                           uint32_t samples = 1) {
  using U = gpu::TextureUsage;
  // Multisampled targets can only be rendered to; to read one, resolve it into a single-sample
  // target through render().
  U usage = U::RenderAttachment | (samples == 1 ? U::CopySrc | U::TextureBinding : U::None);
  return env().device.create_texture(
      {.label = "target", .size = {w, h, 1}, .format = f, .sample_count = samples, .usage = usage});
}

inline gpu::PipelineLayout empty_layout() {
  return env().device.create_pipeline_layout({.label = "empty"});
}

// A GLSL module of one vertex and one fragment entry point, "vs" and "fs".
inline gpu::ShaderModule glsl(const std::string& vs, const std::string& fs,
                              std::vector<gpu::GlslSlot> vs_slots = {},
                              std::vector<gpu::GlslSlot> fs_slots = {}) {
  // An empty source leaves its stage out. The version line is put in front here, so sources must
  // not bring their own.
  std::vector<gpu::GlslEntryPoint> entries;
  if (!vs.empty())
    entries.push_back({"vs", gpu::ShaderStage::Vertex, "#version 450\n" + vs, vs_slots});
  if (!fs.empty())
    entries.push_back({"fs", gpu::ShaderStage::Fragment, "#version 450\n" + fs, fs_slots});
  return gpu::create_glsl_module(env().device, "test module", std::move(entries));
}

inline gpu::ShaderModule glsl_compute(const std::string& cs,
                                      std::vector<gpu::GlslSlot> slots = {}) {
  return gpu::create_glsl_module(
      env().device, "test compute",
      {{"main", gpu::ShaderStage::Compute, "#version 450\n" + cs, slots}});
}

// Draws one pass into `view` cleared to `clear`, calling `fn` to record draws.
template <typename F>
void render(const gpu::TextureView& view, gpu::Color clear, F&& fn,
            std::optional<gpu::RenderPassDepthStencilAttachment> depth = std::nullopt,
            gpu::TextureView resolve = {}) {
  auto& g = env();
  auto enc = g.device.create_command_encoder({.label = "test"});
  auto pass = enc.begin_render_pass(
      {.label = "test pass",
       .color_attachments = {{.view = view, .resolve_target = resolve, .clear_value = clear}},
       .depth_stencil_attachment = depth});
  fn(pass);
  // The pass has to end before the encoder is finished.
  pass.end();
  g.queue.submit(enc.finish());
}

// RGBA8 pixel at (x, y) of tight rows of width w.
inline std::array<uint8_t, 4> px(const std::vector<uint8_t>& img, uint32_t w, uint32_t x,
                                 uint32_t y) {
  size_t i = (size_t(y) * w + x) * 4;
  return {img[i], img[i + 1], img[i + 2], img[i + 3]};
}

}  // namespace gpu_test
