#pragma once
// Hand-made pictures for the render tests: RGBA8 and half-float textures
// from functions of the pixel, and one full-screen draw.

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "render_fixture.hpp"

namespace render_test {

using Image = std::vector<uint8_t>;

inline uint16_t half_of(float f) {
  if (f == 0) return 0;
  uint32_t b;
  std::memcpy(&b, &f, 4);
  uint32_t sign = (b >> 16) & 0x8000;
  int e = int((b >> 23) & 255) - 127 + 15;
  uint32_t m = (b >> 13) & 1023;
  return uint16_t(sign | (uint32_t(e) << 10) | m);
}

// An RGBA8 picture from a function of the pixel (0..255 per channel).
inline Image picture(uint32_t w, uint32_t h, const std::function<Px(uint32_t, uint32_t)>& f) {
  Image out(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      auto c = f(x, y);
      for (size_t i = 0; i < 4; ++i) out[(size_t(y) * w + x) * 4 + i] = uint8_t(c[i]);
    }
  return out;
}

// A sampled texture holding `data` (tight rows; 8 bytes a texel for rgba16float).
inline gpu::Texture upload(uint32_t w, uint32_t h, std::span<const uint8_t> data,
                           gpu::TextureFormat f = gpu::TextureFormat::Rgba8Unorm) {
  using U = gpu::TextureUsage;
  auto t = gpu().device.create_texture({.label = "test picture",
                                        .size = {w, h, 1},
                                        .format = f,
                                        .usage = U::TextureBinding | U::CopyDst});
  uint32_t bpp = f == gpu::TextureFormat::Rgba16Float ? 8 : 4;
  gpu().queue.write_texture({.texture = t}, data, {.bytes_per_row = w * bpp, .rows_per_image = h},
                            {w, h, 1});
  return t;
}

// An rgba16float texture from a function of the pixel.
inline gpu::Texture upload_half(uint32_t w, uint32_t h,
                                const std::function<std::array<float, 4>(uint32_t, uint32_t)>& f) {
  std::vector<uint16_t> texels;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (float c : f(x, y)) texels.push_back(half_of(c));
  return upload(w, h, bytes_of(texels.data(), texels.size() * 2), gpu::TextureFormat::Rgba16Float);
}

inline void fullscreen(const gpu::Texture& dst, const gpu::RenderPipeline& p,
                       const gpu::BindGroup& group) {
  auto enc = gpu().device.create_command_encoder();
  auto pass = enc.begin_render_pass({.color_attachments = {{.view = dst.create_view()}}});
  pass.set_pipeline(p);
  pass.set_bind_group(0, group);
  pass.draw(3);
  pass.end();
  submit(enc);
}

}  // namespace render_test

namespace render_test {

// An rgba16float texture read back as floats, four a texel, rows top first.
inline std::vector<float> read_half(const gpu::Texture& tex) {
  return read_halves(tex, 4);
}

// A depth32float texture of w x h cleared to `value`, usable as a binding.
inline gpu::Texture cleared_depth(uint32_t w, uint32_t h, float value) {
  using U = gpu::TextureUsage;
  auto t = gpu().device.create_texture({.label = "test depth",
                                        .size = {w, h, 1},
                                        .format = gpu::TextureFormat::Depth32Float,
                                        .usage = U::RenderAttachment | U::TextureBinding});
  auto enc = gpu().device.create_command_encoder();
  auto pass =
      enc.begin_render_pass({.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
                                 .view = t.create_view(), .depth_clear_value = value}});
  pass.end();
  submit(enc);
  return t;
}

}  // namespace render_test
