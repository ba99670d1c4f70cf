/*
 * Shares one GPU device and renderer between tests and moves pixels back to the CPU for checking.
 * The first call of env() or gpu() sets everything up, and later calls return the same objects, so
 * renderer state and recorded errors carry over from test to test. Drawing goes into a texture
 * from target() through an encoder handed to submit(). The read functions record and submit a copy
 * of their own and wait for it, so the drawing must be submitted before they are called.
 */
#pragma once
// One headless renderer for the render tests (rgba8unorm, llvmpipe), small
// readback helpers, and a device error hook: any error the device reports
// while a test runs fails it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelv-gpu/device.hpp"
#include "kelvview/render/device.hpp"
#include "kelvview/render/gpu.hpp"

namespace render_test {

struct Env {
  gpu::Adapter adapter;
  gpu::Device device;
  // Stays null when the adapter or device request fails.
  std::unique_ptr<kelvview::render::Gpu> gpu;
  // Never emptied here; a test that cares only about its own errors compares the size before and
  // after.
  std::vector<std::string> errors;
};

inline Env& env() {
  static Env* e = [] {
    auto* e = new Env;
    auto instance = kelvview::render::new_instance();
    auto adapter = instance.request_adapter();
    if (!adapter) {
      ADD_FAILURE() << adapter.error();
      return e;
    }
    e->adapter = *adapter;
    auto device = kelvview::render::request_device(*adapter);
    if (!device) {
      ADD_FAILURE() << device.error();
      return e;
    }
    e->device = *device;
    // Set before Gpu::create so that errors during its setup are caught too. It captures the
    // pointer because env() is still initialising its static here and must not be re-entered.
    e->device.set_error_callback([e](gpu::ErrorType, std::string_view m) {
      e->errors.emplace_back(m);
      ADD_FAILURE() << "gpu error: " << m;
    });
    e->gpu = kelvview::render::Gpu::create(*adapter, *device, device->queue(),
                                           gpu::TextureFormat::Rgba8Unorm);
    return e;
  }();
  return *e;
}

inline kelvview::render::Gpu& gpu() {
  return *env().gpu;
}

// A view, not a copy: the object must outlive its use.
inline std::span<const uint8_t> bytes_of(const void* p, size_t n) {
  return {static_cast<const uint8_t*>(p), n};
}

// A 4-byte colour target with copy-out.
inline gpu::Texture target(uint32_t w, uint32_t h,
                           gpu::TextureFormat f = gpu::TextureFormat::Rgba8Unorm) {
  using U = gpu::TextureUsage;
  return gpu().device.create_texture(
      {.label = "test target",
       .size = {w, h, 1},
       .format = f,
       .usage = U::RenderAttachment | U::CopySrc | U::TextureBinding});
}

// Reads a texture back as tight rows of texel_bytes a texel, top row first.
inline std::vector<uint8_t> read_rows(const gpu::Texture& tex, uint32_t texel_bytes) {
  auto& g = gpu();
  uint32_t w = tex.width(), h = tex.height();
  // Texture copies need rows that are a multiple of 256 bytes: 160 RGBA8 texels take 640 bytes and
  // are padded to 768.
  uint32_t row = (w * texel_bytes + 255) / 256 * 256;
  auto buf =
      g.device.create_buffer({.label = "test readback",
                              .size = uint64_t(row) * h,
                              .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  auto enc = g.device.create_command_encoder();
  enc.copy_texture_to_buffer({.texture = tex},
                             {.buffer = buf, .layout = {.bytes_per_row = row, .rows_per_image = h}},
                             {w, h, 1});
  auto index = g.queue.submit(enc.finish());
  buf.map_async(gpu::MapMode::Read, 0, buf.size(), [](gpu::MapAsyncStatus) {});
  // Waits for the copy and lets the mapping complete; the range can be read only after that.
  g.device.poll(true, index);
  auto range = buf.get_mapped_range();
  std::vector<uint8_t> out;
  out.reserve(size_t(w) * h * texel_bytes);
  // Drops the padding, taking for example 640 of each 768 bytes.
  for (uint32_t y = 0; y < h; ++y)
    out.insert(out.end(), range.begin() + size_t(y) * row,
               range.begin() + size_t(y) * row + size_t(w) * texel_bytes);
  buf.unmap();
  return out;
}

// Reads an RGBA8 texture back as tight rows.
inline std::vector<uint8_t> read_rgba8(const gpu::Texture& tex) {
  return read_rows(tex, 4);
}

inline float float_of_half(uint16_t h) {
  int e = (h >> 10) & 31, m = h & 1023;
  // Exponent 0 means a subnormal without the implicit leading bit. 0x3C00 has e = 15 and m = 0,
  // giving 1024 * 2^-10 = 1.
  float f = e == 0 ? std::ldexp(float(m), -24) : std::ldexp(float(m | 1024), e - 25);
  return (h & 0x8000) ? -f : f;
}

// Half-float texels of a texture read back as floats, channels texels a
// pixel, rows top first.
inline std::vector<float> read_halves(const gpu::Texture& tex, uint32_t channels) {
  const std::vector<uint8_t> bytes = read_rows(tex, channels * 2);
  std::vector<float> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    uint16_t v;
    std::memcpy(&v, bytes.data() + i * 2, 2);
    out[i] = float_of_half(v);
  }
  return out;
}

using Px = std::array<int, 4>;
// Returns ints so that channels can be subtracted without wrapping.
inline Px px(const std::vector<uint8_t>& img, uint32_t w, uint32_t x, uint32_t y) {
  size_t i = (size_t(y) * w + x) * 4;
  return {img[i], img[i + 1], img[i + 2], img[i + 3]};
}

inline void submit(gpu::CommandEncoder& enc) {
  gpu().queue.submit(enc.finish());
}

}  // namespace render_test
