/*
 * Builds the depth maps that cars are drawn into as seen from the sun or a lamp, with the
 * pipelines and bind groups to draw and to sample them. Each map comes with a caster group,
 * holding just the uniform with its matrix, for the depth pass. The car map and the lamp atlases
 * also have a sampling group, and both kinds use one layout, so a later pass can bind either in
 * the same slot. Maps are made on first use and kept in the ShadowPass cells; making a lamp atlas
 * makes the car map first, because the atlas's sampling group refers to it.
 */
#include "kelvview/render/shadows.hpp"

#include <cstdio>
#include <cstdlib>

#include "kelv-data/say.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/shadow_pass.hpp"

namespace kelvview::render {
namespace {

using gpu::BufferUsage;
using gpu::TextureUsage;

// Drawn as a depth attachment first, then bound as a texture by the passes that sample it.
constexpr TextureUsage DEPTH_USAGE = TextureUsage::RenderAttachment | TextureUsage::TextureBinding;

gpu::Buffer uniform(const gpu::Device& d, const char* label, uint64_t size) {
  return d.create_buffer(
      {.label = label, .size = size, .usage = BufferUsage::Uniform | BufferUsage::CopyDst});
}

gpu::Texture depth_map(const gpu::Device& d, const char* label, uint32_t edge, uint32_t layers) {
  return d.create_texture(
      {.label = label, .size = {edge, edge, layers}, .format = DEPTH, .usage = DEPTH_USAGE});
}

// The sampler compares before it filters: a reference depth not beyond the stored one counts as 1,
// and linear filtering blends the results of neighbouring texels. Midway between four texels of
// which three pass, the result is 0.75.
gpu::SamplerDescriptor compare_sampler(const char* label) {
  return {.label = label,
          .mag_filter = gpu::FilterMode::Linear,
          .min_filter = gpu::FilterMode::Linear,
          .mipmap_filter = gpu::MipmapFilterMode::Nearest,
          .lod_min_clamp = 0,
          .lod_max_clamp = 32,
          .compare = gpu::CompareFunction::LessEqual};
}

gpu::BindGroup caster_group(const ShadowBase& g, const char* label, const gpu::Buffer& buffer) {
  return g.device.create_bind_group(
      {.label = label, .layout = g.caster, .entries = {{.binding = 0, .buffer = buffer}}});
}

// Bindings 0 to 2 come from the car map whichever atlas is given, so the lamp group still gives
// access to the car shadow. The entries must agree with the layout in g.sampling.
gpu::BindGroup sampling_group(const ShadowBase& g, const char* label, const ShadowMap& car,
                              const gpu::TextureView& atlas, const gpu::Buffer& spot) {
  return g.device.create_bind_group({.label = label,
                                     .layout = g.sampling,
                                     .entries = {{.binding = 0, .buffer = car.uniform},
                                                 {.binding = 1, .texture_view = car.view},
                                                 {.binding = 2, .sampler = car.sampler},
                                                 {.binding = 3, .texture_view = atlas},
                                                 {.binding = 4, .buffer = spot}}});
}

}  // namespace

// The result indexes SPOT_SIZES and the lamp cells, so it has to stay within 0 to 2. High and
// Ultra share the largest index; the return after the switch covers a value outside the
// enumerators.
uint32_t atlas(ShadowQuality quality) {
  switch (quality) {
    case ShadowQuality::Low:
      return 0;
    case ShadowQuality::Medium:
      return 1;
    case ShadowQuality::High:
    case ShadowQuality::Ultra:
      return 2;
  }
  return 2;
}

// There is no fragment stage, as only depth is written. Culling is off, so open or inward-facing
// triangles cast as well. The bias pushes the stored depth away from the light, by a constant plus
// a share that grows with the triangle's slope, so that a surface does not shadow itself; a clamp
// of 0 sets no limit.
gpu::RenderPipeline shadow_pipeline(const ShadowBase& g, std::string_view label, DepthBias bias) {
  return g.device.create_render_pipeline(
      {.label = std::string(label),
       .layout = g.caster_pipeline,
       .vertex = {.module = g.shader,
                  .entry_point = "vs_shadow",
                  .buffers = {scene_vertex_layout()}},
       .primitive = {.topology = gpu::PrimitiveTopology::TriangleList,
                     .front_face = gpu::FrontFace::Ccw,
                     .cull_mode = gpu::CullMode::None},
       .depth_stencil = gpu::DepthStencilState{.format = DEPTH,
                                               .depth_write_enabled = true,
                                               .depth_compare = gpu::CompareFunction::Less,
                                               .depth_bias = bias.constant,
                                               .depth_bias_slope_scale = bias.slope_scale,
                                               .depth_bias_clamp = bias.clamp},
       .multisample = {.count = 1}});
}

// Each layer has its own uniform because queue writes take effect before the passes submitted
// after them: with one shared buffer, every layer of a frame would be drawn with the matrix
// written last. n must not exceed the atlas's layer count, and 0 gives an empty list.
std::vector<LampShadowLayer> lamp_caster_pipelines(const gpu::Texture& atlas, const ShadowBase& g,
                                                   uint32_t n) {
  std::vector<LampShadowLayer> out;
  for (uint32_t i = 0; i < n; ++i) {
    LampShadowLayer l;
    l.view = atlas.create_view({.dimension = gpu::TextureViewDimension::D2,
                                .mip_level_count = 1,
                                .base_array_layer = i,
                                .array_layer_count = 1});
    l.uniform = uniform(g.device, "lamp shadow caster", sizeof(ShadowU));
    l.group = caster_group(g, "lamp shadow caster", l.uniform);
    out.push_back(std::move(l));
  }
  return out;
}

LampShadowDummy ShadowPass::lamp_dummy() const {
  const gpu::Device& device = base.device;
  LampShadowDummy d;
  d.texture = depth_map(device, "lamp shadow dummy", 1, 1);
  // The dimension is spelled out because the default view of a texture with one layer is D2, while
  // the sampling layout takes an array here, as the real atlas gives.
  d.array_view = d.texture.create_view({.dimension = gpu::TextureViewDimension::D2Array});
  d.uniform = uniform(device, "lamp shadow uniform", sizeof(SpotU));
  return d;
}

ShadowMap& ShadowPass::init_car() {
  const gpu::Device& device = base.device;
  return car.get([&] {
    ShadowMap m;
    m.map = depth_map(device, "car shadow map", SHADOW_SIZE, 1);
    m.view = m.map.create_view();
    m.uniform = uniform(device, "car shadow uniform", sizeof(ShadowU));
    m.sampler = device.create_sampler(compare_sampler(""));
    m.dummy = lamp_dummy();
    // Two groups share m.uniform, so one write serves both drawing and sampling. They are separate
    // because this one binds the map as a texture, which is not allowed in the pass that has it as
    // its writable depth attachment. The dummy must exist by now, since it fills bindings 3 and 4.
    m.group = sampling_group(base, "car shadow map", m, m.dummy.array_view, m.dummy.uniform);
    m.caster_group = caster_group(base, "car shadow caster", m.uniform);
    m.caster = shadow_pipeline(base, "car shadow caster", {2, 2.0f, 0});
    return m;
  });
}

LampShadowAtlas& ShadowPass::init_lamps(uint32_t index) {
  const gpu::Device& device = base.device;
  // Checked before lamps[index], which has three cells. _Exit skips the usual flushing of streams,
  // hence the explicit fflush.
  if (index > 2) {
    kelv_data::say::err("lamp shadow atlas {}", index);
    std::fflush(stderr);
    std::_Exit(101);
  }
  return lamps[index].get([&] {
    LampShadowAtlas a;
    a.size = SPOT_SIZES[index];
    a.atlas = depth_map(device, "lamp shadow atlas", a.size, SPOT_LAYERS);
    a.array_view = a.atlas.create_view({.dimension = gpu::TextureViewDimension::D2Array});
    a.uniform = uniform(device, "lamp shadow uniform", sizeof(SpotU));
    // The atlas's group holds the car map's uniform, view and sampler, so the car map is made here
    // if nothing has asked for it yet.
    const ShadowMap& car_map = init_car();
    a.group = sampling_group(base, "lamp shadows", car_map, a.array_view, a.uniform);
    a.layers = lamp_caster_pipelines(a.atlas, base, SPOT_LAYERS);
    // The bias is smaller than the 2 and 2.0 of the car and fog maps.
    a.caster = shadow_pipeline(base, "lamp shadow caster", {1, 1.5f, 0});
    return a;
  });
}

// No sampling group is made here; the view, uniform and sampler are left for the pass that samples
// the map to bind in a group of its own.
FogShadowMap& ShadowPass::init_fog() {
  const gpu::Device& device = base.device;
  return fog.get([&] {
    FogShadowMap f;
    f.map = depth_map(device, "fog shadow map", SHAFT_SIZE, 1);
    f.view = f.map.create_view();
    f.uniform = uniform(device, "fog shadow uniform", sizeof(ShadowU));
    f.sampler = device.create_sampler(compare_sampler("fog shadow"));
    f.caster_group = caster_group(base, "fog shadow caster", f.uniform);
    f.caster = shadow_pipeline(base, "fog shadow caster", {2, 2.0f, 0});
    return f;
  });
}

ShadowMap& Gpu::init_car_shadow() {
  return shadow_pass.init_car();
}

LampShadowAtlas& Gpu::init_lamp_shadows(uint32_t index) {
  return shadow_pass.init_lamps(index);
}

FogShadowMap& Gpu::init_fog_shadow() {
  return shadow_pass.init_fog();
}

// Unlike the three above, this returns a new texture and buffer on each call, which the caller
// then owns.
LampShadowDummy Gpu::lamp_shadow_dummy() {
  return shadow_pass.lamp_dummy();
}

}  // namespace kelvview::render
