#include "kelvview/render/water.hpp"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kelv-data/say.hpp"
#include "kelvview/embedded.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/scene_upload.hpp"
#include "kelvview/render/set_parts.hpp"
#include "kelvview/render/shaders.hpp"
#include "kelvview/ui/image.hpp"

namespace kelvview::render {

gpu::TextureView water_detail_map(const gpu::Device& d, gpu::Queue& queue, std::string_view label,
                                  std::span<const uint8_t> png) {
  auto image = ui::decode_png(png);
  // has_single_bit is false for 0, so an empty image stops here as well. A power-of-two edge
  // halves exactly from level to level, which the shift in the upload loop relies on.
  if (!image || image->w != image->h || !std::has_single_bit(image->w)) {
    kelv_data::say::err("water detail map");
    std::abort();
  }
  uint32_t edge = image->w;
  auto levels = mip_chain(image->rgba, edge);
  auto tex =
      d.create_texture({.label = std::string(label),
                        .size = {edge, edge, 1},
                        .format = gpu::TextureFormat::Rgba8Unorm,
                        .mip_level_count = uint32_t(levels.size()),
                        .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  for (uint32_t n = 0; n < levels.size(); ++n) {
    // For an edge of 512, level 3 is 64 texels wide with rows of 256 bytes and level 9 is 1 texel.
    uint32_t e = std::max(edge >> n, 1u);
    queue.write_texture({.texture = tex, .mip_level = n}, levels[n],
                        {.bytes_per_row = 4 * e, .rows_per_image = e}, {e, e, 1});
  }
  return tex.create_view();
}

WaterGpu water_resources(const gpu::Device& d, gpu::Queue& queue, const Layouts& layouts) {
  WaterGpu w;
  for (size_t i = 0; i < 2; ++i) {
    shaders::Source water = shaders::source("water.wgsl");
    std::string code = shaders::scene_source();
    // Keeps the first line of water.wgsl from joining the scene source's last line.
    code += '\n';
    code += shaders::depth_variant("water.wgsl", water.view(), i == 1);
    w.modules[i] = d.create_shader_module({.label = "water shader", .code = std::move(code)});
  }
  w.normal =
      water_detail_map(d, queue, "water normal", embedded::bytes(embedded::Blob::WaterNormal));
  w.foam = water_detail_map(d, queue, "water foam", embedded::bytes(embedded::Blob::WaterFoam));
  w.sampler = set_parts::clamped_linear(d, "water scene");
  auto placeholder = [&](const char* label, gpu::TextureFormat f, gpu::TextureDimension dim,
                         uint32_t samples) {
    // WebGPU accepts a multisampled texture only with RenderAttachment usage, so the flag is added
    // although nothing here renders into it.
    return d.create_texture(
        {.label = label,
         .dimension = dim,
         .size = {1, 1, 1},
         .format = f,
         .sample_count = samples,
         .usage = gpu::TextureUsage::TextureBinding |
                  (samples > 1 ? gpu::TextureUsage::RenderAttachment : gpu::TextureUsage::None)});
  };
  w.no_fog = placeholder("water no fog volume", HDR, gpu::TextureDimension::D3, 1);
  w.no_scene =
      placeholder("water no scene", gpu::TextureFormat::Rgba8Unorm, gpu::TextureDimension::D2, 1);
  w.no_depth = placeholder("water no depth", DEPTH, gpu::TextureDimension::D2, 1);
  w.no_depth_ms = placeholder("water no depth", DEPTH, gpu::TextureDimension::D2, 4);
  w.no_fog_view = w.no_fog.create_view();
  w.no_scene_view = w.no_scene.create_view();
  w.no_depth_view = w.no_depth.create_view();
  w.no_depth_ms_view = w.no_depth_ms.create_view();
  // The bindings mirror those in WaterPass::draw, which puts the view's own textures at 0, 1 and,
  // if it has fog, 5; a change to one list has to be made in the other.
  for (size_t i = 0; i < 2; ++i) {
    w.group[i] = d.create_bind_group(
        {.label = "water",
         .layout = layouts.water[i],
         .entries = {{.binding = 0, .texture_view = w.no_scene_view},
                     {.binding = 1, .texture_view = i == 1 ? w.no_depth_ms_view : w.no_depth_view},
                     {.binding = 2, .texture_view = w.normal},
                     {.binding = 3, .texture_view = w.foam},
                     {.binding = 4, .sampler = w.sampler},
                     {.binding = 5, .texture_view = w.no_fog_view}}});
  }
  return w;
}

WaterGpu& Gpu::init_water() {
  return water_pass.resources.get([&] { return water_resources(device, queue, layouts); });
}

}  // namespace kelvview::render
