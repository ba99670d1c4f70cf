/*
 * Builds the renderer's fixed GPU objects and hands out the bind groups and targets made from
 * them. Gpu::create works in dependency order: bind group layouts come first, then the pipeline
 * layouts made of them, then pipelines, buffers, samplers and the environment probe.
 * globals_bind_groups later joins those buffers, the sampler and the probe's views with the views
 * of one scene, so it needs a finished create. The remaining methods make single-sample targets,
 * end the GPU profile and copy the velocity history out and back.
 */
#include "kelvview/render/gpu.hpp"

#include "kelv-data/appdata.hpp"

#include <cstring>

#include "kelvview/render/device.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/shaders.hpp"
#include "kelvview/revmeter.hpp"

namespace kelvview::render {
namespace {

using gpu::BindGroupLayoutEntry;
using gpu::BufferBindingType;
using gpu::BufferUsage;
using gpu::SamplerBindingType;
using gpu::ShaderStage;
using gpu::TextureSampleType;
using gpu::TextureUsage;
using gpu::TextureViewDimension;

constexpr ShaderStage V = ShaderStage::Vertex;
constexpr ShaderStage F = ShaderStage::Fragment;
constexpr ShaderStage C = ShaderStage::Compute;

// Sets only the buffer member; the sampler and texture members keep their defaults, and that is
// what makes the entry a buffer binding.
BindGroupLayoutEntry buffer(uint32_t binding, ShaderStage vis, BufferBindingType type) {
  return {.binding = binding, .visibility = vis, .buffer = {.type = type}};
}
BindGroupLayoutEntry uniform(uint32_t binding, ShaderStage vis) {
  return buffer(binding, vis, BufferBindingType::Uniform);
}
// Filtering suits ordinary colour textures; a shadow lookup that compares depths has to ask for
// Comparison.
BindGroupLayoutEntry sampler(uint32_t binding, ShaderStage vis,
                             SamplerBindingType type = SamplerBindingType::Filtering) {
  return {.binding = binding, .visibility = vis, .sampler = {.type = type}};
}
// The default type is filterable float. Depth, integer and unfilterable textures must name theirs,
// because the layout has to agree with both the shader's declaration and the bound view.
BindGroupLayoutEntry texture(uint32_t binding, ShaderStage vis, TextureViewDimension dim,
                             TextureSampleType type = TextureSampleType::Float,
                             bool multisampled = false) {
  return {.binding = binding,
          .visibility = vis,
          .texture = {.sample_type = type, .view_dimension = dim, .multisampled = multisampled}};
}

constexpr TextureViewDimension D2 = TextureViewDimension::D2;

gpu::BindGroupLayout layout(const gpu::Device& d, const char* label,
                            std::vector<BindGroupLayoutEntry> entries) {
  return d.create_bind_group_layout({.label = label, .entries = std::move(entries)});
}

// The position in `groups` is the group number the shader uses, so reordering a list changes what
// each @group index means.
gpu::PipelineLayout pipeline_layout(const gpu::Device& d, const char* label,
                                    std::vector<gpu::BindGroupLayout> groups) {
  return d.create_pipeline_layout({.label = label, .bind_group_layouts = std::move(groups)});
}

// Both layouts are alike except for the depth at binding 1: element 0 takes a single-sample depth
// texture, element 1 a multisampled one. They are separate because a layout fixes whether a
// texture is multisampled.
std::array<gpu::BindGroupLayout, 2> water_layouts(const gpu::Device& d) {
  std::array<gpu::BindGroupLayout, 2> out;
  for (int i = 0; i < 2; ++i) {
    out[i] = layout(
        d, "water",
        {texture(0, F, D2), texture(1, F, D2, TextureSampleType::Depth, i == 1), texture(2, F, D2),
         texture(3, F, D2), sampler(4, F), texture(5, F, TextureViewDimension::D3)});
  }
  return out;
}

// CopyDst is what allows Queue::write_buffer to refill the buffer each frame.
gpu::Buffer uniform_buffer(const gpu::Device& d, const char* label, uint64_t size) {
  return d.create_buffer(
      {.label = label, .size = size, .usage = BufferUsage::Uniform | BufferUsage::CopyDst});
}

}  // namespace

// Copies the first 256 bytes of a default-constructed RevLook as they lie in memory. RevLook must
// therefore be trivially copyable, at least 256 bytes long and laid out as the shader reads it.
std::array<uint8_t, 256> rev_look_uniform() {
  revmeter::RevLook look;
  std::array<uint8_t, 256> out;
  std::memcpy(out.data(), &look, out.size());
  return out;
}

// A render attachment shows one layer, so each face needs its own 2D view besides the cube view
// used for sampling. The texture must have at least six layers.
std::array<gpu::TextureView, 6> env_probe_faces(const gpu::Texture& probe) {
  std::array<gpu::TextureView, 6> out;
  for (uint32_t i = 0; i < 6; ++i) {
    out[i] = probe.create_view({.label = "env probe face",
                                .dimension = TextureViewDimension::D2,
                                .base_array_layer = i,
                                .array_layer_count = 1});
  }
  return out;
}

std::unique_ptr<Gpu> Gpu::create(const gpu::Adapter& adapter, const gpu::Device& device,
                                 const gpu::Queue& queue, gpu::TextureFormat format) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<Gpu> g(new Gpu);
  g->device = device;
  g->queue = queue;
  g->format = format;
  const gpu::Device& d = device;
  // The driver's program binaries are kept beside the light probes' cache,
  // so that a later run links the scene programs without compiling them.
  if (const auto base = kelv_data::appdata::program_cache_dir())
    d.set_program_cache(*base / "cache" / "programs");

  // 1. Limits, features, sample counts.
  g->max_texture_2d = d.limits().max_texture_dimension_2d;
  // Asks the device, not the adapter: a feature the adapter offers counts only when the device was
  // created with it.
  bool adapter_features =
      gpu::has(d.features(), gpu::Feature::TextureAdapterSpecificFormatFeatures);
  g->sample_counts = supported_sample_counts(adapter, format, adapter_features);
  // Software rasterisers multisample the remaster scene at a crawl (llvmpipe:
  // about 75 s for a 160 x 100 race frame at 4 samples against 0.1 s at
  // one), so their remaster views draw one sample; SSAA and the post AA
  // still apply.
  const std::string renderer = adapter.info().device;
  // Compared by prefix because the reported name goes on after the driver's own name. The cap
  // drops from 16 to 1; sample_counts itself is left as it is.
  if (renderer.starts_with("llvmpipe") || renderer.starts_with("softpipe")) g->msaa_cap = 1;

  // 2. The scene module.
  Layouts& L = g->layouts;
  L.shader = d.create_shader_module({.label = "shader", .code = shaders::scene_source()});

  // 3. Bind group layouts, then pipeline layouts.
  g->globals_layout = layout(
      d, "globals",
      {uniform(0, V | F | C), texture(1, F | C, TextureViewDimension::D2Array),
       sampler(2, V | F | C), texture(3, F, D2), texture(4, F, TextureViewDimension::Cube),
       texture(5, F, D2), texture(6, V | F, TextureViewDimension::D3, TextureSampleType::Uint),
       texture(7, V | F, TextureViewDimension::D3), texture(8, V | F, TextureViewDimension::D3),
       texture(9, F, TextureViewDimension::D2Array), uniform(10, F),
       buffer(11, V, BufferBindingType::ReadOnlyStorage),
       buffer(12, V, BufferBindingType::ReadOnlyStorage)});
  // A group of its own for one sampler, so a draw changes its anisotropy by binding another group
  // at index 1 while the globals stay bound.
  auto aniso_layout = layout(d, "anisotropic sampler", {sampler(0, F)});
  // The layout has no sampler, so the shader can only load texels by coordinate, and unfilterable
  // formats are accepted too.
  g->motion_blur_layout =
      layout(d, "motion blur", {texture(0, F, D2, TextureSampleType::UnfilterableFloat)});
  g->shadow_map_layout = layout(
      d, "shadow map",
      {uniform(0, F), texture(1, F, D2, TextureSampleType::Depth),
       sampler(2, F, SamplerBindingType::Comparison),
       texture(3, F, TextureViewDimension::D2Array, TextureSampleType::Depth), uniform(4, F)});
  // Takes group 2 in the caster's pipeline layout, where the remaster layout has the shadow map
  // group. The map being drawn is thus not also bound for reading in the same pass.
  g->shadow_caster_layout = layout(d, "shadow caster", {uniform(0, V)});
  L.water = water_layouts(d);
  // Visible to both stages because the grass's fragment shader and the blades' compute placement
  // read it, in each case as group 3.
  L.grass_edge =
      layout(d, "grass edge", {texture(0, F | C, D2), sampler(1, F | C), texture(2, F | C, D2)});
  L.grass_blades = layout(
      d, "grass blades",
      {buffer(1, C, BufferBindingType::ReadOnlyStorage), buffer(2, C, BufferBindingType::Storage),
       buffer(3, C, BufferBindingType::Storage), buffer(4, C, BufferBindingType::Storage)});
  // Binding 3 again, this time read-only for the vertex stage: the placement pass writes this
  // buffer through the layout above, and vertex shaders may not have writable storage.
  L.grass_blades_read =
      layout(d, "grass blades read", {buffer(3, V, BufferBindingType::ReadOnlyStorage)});

  L.layout = pipeline_layout(d, "layout", {g->globals_layout});
  // The water, grass and blade layouts begin with these same three groups, so groups 0 to 2 stay
  // bound when a pass switches between their pipelines.
  L.remaster = pipeline_layout(d, "remaster layout",
                               {g->globals_layout, aniso_layout, g->shadow_map_layout});
  L.shadow_caster = pipeline_layout(d, "shadow caster layout",
                                    {g->globals_layout, aniso_layout, g->shadow_caster_layout});
  // Has to come after the shader module and the two shadow layouts, whose handles it receives
  // here.
  g->shadow_pass.base = {d, L.shader, L.shadow_caster, g->shadow_caster_layout,
                         g->shadow_map_layout};
  {
    shaders::Source blur = shaders::source("blur.wgsl");
    L.blur_shader =
        d.create_shader_module({.label = "motion blur shader", .code = std::string(blur.view())});
  }
  L.motion_blur = pipeline_layout(d, "motion blur", {g->motion_blur_layout});
  // The index means the same as in water_layouts: 0 for single-sample depth, 1 for multisampled
  // depth.
  for (int i = 0; i < 2; ++i) {
    L.water_layout[i] = pipeline_layout(
        d, "water layout", {g->globals_layout, aniso_layout, g->shadow_map_layout, L.water[i]});
  }
  L.grass = pipeline_layout(d, "grass layout",
                            {g->globals_layout, aniso_layout, g->shadow_map_layout, L.grass_edge});
  // The empty handle holds the place of group 2, which keeps the grass edge at group 3 as in the
  // grass layout. Without it the edge would slide to group 2.
  L.blade_placement = pipeline_layout(d, "grass blade placement layout",
                                      {g->globals_layout, L.grass_blades, {}, L.grass_edge});
  L.blade =
      pipeline_layout(d, "grass blade layout",
                      {g->globals_layout, aniso_layout, g->shadow_map_layout, L.grass_blades_read});

  // 4. The classic set.
  g->classic = create_pipelines(d, L, {.format = format, .samples = 1, .remaster = false});

  // 5. Buffers.
  g->globals = uniform_buffer(d, "globals", sizeof(Globals));
  // One buffer per car mesh: queue writes land before the submitted commands run, so with a shared
  // buffer every car of a submission would be drawn with the last one's values. 48 buffers of 7744
  // bytes make 371712 bytes.
  for (size_t i = 0; i < MAX_CARS; ++i)
    g->car_globals.push_back(uniform_buffer(d, "car globals", sizeof(Globals)));
  g->prop_globals = uniform_buffer(d, "prop globals", sizeof(Globals));
  // A record is 2 + 2 x 8 = 18 rows of 16 bytes, or 288 bytes; 4096 records take 1179648 bytes.
  g->prop_lights = d.create_buffer({.label = "prop lights",
                                    .size = PROP_RECS * PROP_REC * 16,
                                    .usage = BufferUsage::Storage | BufferUsage::CopyDst});
  // One 32-bit index per vertex: 1048576 vertices x 4 bytes = 4 MiB.
  g->prop_of = d.create_buffer({.label = "prop light records",
                                .size = PROP_VERTS * 4,
                                .usage = BufferUsage::Storage | BufferUsage::CopyDst});

  // 6. Samplers.
  g->scene_sampler_desc = {.address_mode_u = gpu::AddressMode::Repeat,
                           .address_mode_v = gpu::AddressMode::Repeat,
                           .address_mode_w = gpu::AddressMode::ClampToEdge,
                           .mag_filter = gpu::FilterMode::Linear,
                           .min_filter = gpu::FilterMode::Linear,
                           .mipmap_filter = gpu::MipmapFilterMode::Linear,
                           .lod_min_clamp = 0,
                           .lod_max_clamp = 32};
  g->scene_sampler = d.create_sampler(g->scene_sampler_desc);
  // The push order fixes the index of each level: anisotropy 4 is element 2. Levels above 1
  // require linear mag, min and mipmap filters, which the copied descriptor has, so changing a
  // filter there affects these samplers as well.
  for (uint16_t level : ANISOTROPY_LEVELS) {
    gpu::SamplerDescriptor sd = g->scene_sampler_desc;
    sd.max_anisotropy = level;
    g->anisotropic.push_back(
        d.create_bind_group({.label = "anisotropic sampler",
                             .layout = aniso_layout,
                             .entries = {{.binding = 0, .sampler = d.create_sampler(sd)}}}));
  }

  // 7. The UI pipeline, its uniforms and the rev meter's look.
  std::tie(g->ui_pass.pipeline, g->ui_pass.layout) = ui_pipelines(d, format, false);
  g->ui_globals = uniform_buffer(d, "ui globals", sizeof(UiGlobals));
  auto look = rev_look_uniform();
  g->rev_look = d.create_buffer_init({.label = "rev look",
                                      .size = look.size(),
                                      .usage = BufferUsage::Uniform | BufferUsage::CopyDst},
                                     look);

  // 8. The environment probe.
  constexpr TextureUsage probe_usage =
      TextureUsage::CopySrc | TextureUsage::TextureBinding | TextureUsage::RenderAttachment;
  EnvProbe& p = g->probe_pass.textures;
  p.texture = d.create_texture({.label = "env probe",
                                .size = {PROBE_SIZE, PROBE_SIZE, 6},
                                .format = HDR,
                                .usage = probe_usage});
  p.faces = env_probe_faces(p.texture);
  // A single layer serves all six faces, which are drawn one after another, so no face may rely on
  // the depth left by the previous one.
  p.depth = d.create_texture({.label = "env probe depth",
                              .size = {PROBE_SIZE, PROBE_SIZE, 1},
                              .format = DEPTH,
                              .usage = TextureUsage::RenderAttachment});
  p.depth_view = p.depth.create_view();
  // Stands in for the probe's cube while its faces are drawn, since a texture cannot be attachment
  // and sampled input of the same pass. It needs six layers to be viewed as a cube, but one texel
  // each is enough.
  p.dummy = d.create_texture(
      {.label = "env dummy", .size = {1, 1, 6}, .format = HDR, .usage = probe_usage});
  p.dummy_cube = p.dummy.create_view({.dimension = TextureViewDimension::Cube});
  p.cube = p.texture.create_view({.dimension = TextureViewDimension::Cube});

  // 9. Timestamps; every cell is empty.
  g->created_at = g->created_frame = std::chrono::steady_clock::now();
  return g;
}

// The last frames' answers are waited for once, at the end.
Gpu::~Gpu() {
  // Runs in the destructor's body, while the device and the profile are still alive. The rows are
  // discarded; if the profile was already finished, this does nothing.
  finish_profile();
}

// The order matters: wait for the GPU, let end_frame gather the answers that have now arrived,
// take the rows, and only then destroy the profile that holds them. Without a profile the answer
// is empty, so a second call is harmless.
std::vector<ProfileRow> Gpu::finish_profile() {
  if (!profile) return {};
  device.poll(true);
  profile->end_frame();
  auto rows = profile->take_rows();
  profile.reset();
  return rows;
}

// Bind groups cannot be changed once made, so a new scene view means calling this again. With 48
// car buffers it makes 2 x (1 + 48 + 1) = 100 groups.
GlobalsGroups Gpu::globals_bind_groups(const SceneViews& v) const {
  // Only the Globals buffer and the cube differ between groups; the other eleven bindings are
  // shared. The entries must match globals_layout binding for binding.
  auto group = [&](const gpu::Buffer& buf, const gpu::TextureView& cube) {
    return device.create_bind_group({.label = "globals",
                                     .layout = globals_layout,
                                     .entries = {{.binding = 0, .buffer = buf},
                                                 {.binding = 1, .texture_view = v.textures},
                                                 {.binding = 2, .sampler = scene_sampler},
                                                 {.binding = 3, .texture_view = v.sky},
                                                 {.binding = 4, .texture_view = cube},
                                                 {.binding = 5, .texture_view = v.sky_hdri},
                                                 {.binding = 6, .texture_view = v.probe[0]},
                                                 {.binding = 7, .texture_view = v.probe[1]},
                                                 {.binding = 8, .texture_view = v.probe[2]},
                                                 {.binding = 9, .texture_view = v.pack},
                                                 {.binding = 10, .buffer = v.pack_map},
                                                 {.binding = 11, .buffer = prop_lights},
                                                 {.binding = 12, .buffer = prop_of}}});
  };
  GlobalsGroups out;
  out.main = group(globals, probe_pass.textures.cube);
  // Keeps the order of car_globals, so group i reads the uniforms written to buffer i.
  for (const auto& b : car_globals) out.cars.push_back(group(b, probe_pass.textures.cube));
  out.props = group(prop_globals, probe_pass.textures.cube);
  // The same buffers again with the dummy cube, so switching families changes the reflections'
  // source and no uniform has to be rewritten.
  out.main_dummy = group(globals, probe_pass.textures.dummy_cube);
  for (const auto& b : car_globals)
    out.cars_dummy.push_back(group(b, probe_pass.textures.dummy_cube));
  out.props_dummy = group(prop_globals, probe_pass.textures.dummy_cube);
  return out;
}

// The format is HDR whatever the window's format, so pipelines drawing here must be built for HDR.
// Only the view is returned, and the code relies on it to keep the texture alive.
gpu::TextureView Gpu::colour_target(const std::string& label, uint32_t width,
                                    uint32_t height) const {
  return device
      .create_texture({.label = label,
                       .size = {width, height, 1},
                       .format = HDR,
                       .usage = TextureUsage::TextureBinding | TextureUsage::RenderAttachment})
      .create_view();
}

// Single-sample, and it must have the size of the colour target it is paired with. TextureBinding
// lets later passes read the depth.
gpu::TextureView Gpu::depth_target(uint32_t width, uint32_t height) const {
  return device
      .create_texture({.label = "depth",
                       .size = {width, height, 1},
                       .format = DEPTH,
                       .usage = TextureUsage::TextureBinding | TextureUsage::RenderAttachment})
      .create_view();
}

// Copies instead of moving, so the live history stays in place, and finishes the copy before
// give_back ends the access. An empty history is saved as an empty optional. The histories kept in
// `frames` are not part of it.
std::optional<VelocityHistory> Gpu::save_view_state() {
  auto& h = velocity.take();
  std::optional<VelocityHistory> copy = h;
  velocity.give_back();
  return copy;
}

// Replaces whatever history has built up since the save. Passing an empty optional clears it,
// leaving no previous camera or transforms.
void Gpu::restore_view_state(std::optional<VelocityHistory> saved) {
  velocity.take() = std::move(saved);
  velocity.give_back();
}

}  // namespace kelvview::render
