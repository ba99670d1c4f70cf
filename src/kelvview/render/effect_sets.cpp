/*
 * Builds the pipelines of the special frames and runs the underwater warp. The free functions take
 * a device and formats and return a struct holding a pipeline and whatever module, layout, sampler
 * or uniform goes with it. The Gpu::init_ methods keep those structs in cells of effects_pass,
 * with separate cells where a format or sample kind is baked into the pipeline. Binding numbers in
 * the layouts must agree with both the shader source and the bind groups made by the passes that
 * draw with them.
 */
#include "kelvview/render/effect_sets.hpp"

#include <string>

#include "kelvview/render/bytes.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/set_parts.hpp"
#include "kelvview/render/shaders.hpp"

namespace kelvview::render {

using gpu::TextureSampleType;
using namespace set_parts;

namespace {

using F = gpu::BlendFactor;

// Colour added (one, one), alpha over (one, one minus source alpha).
constexpr gpu::BlendState ADD{
    .color = {.operation = gpu::BlendOperation::Add, .src_factor = F::One, .dst_factor = F::One},
    .alpha = {.operation = gpu::BlendOperation::Add,
              .src_factor = F::One,
              .dst_factor = F::OneMinusSrcAlpha}};

// Premultiplied over.
constexpr gpu::BlendComponent OVER{
    .operation = gpu::BlendOperation::Add, .src_factor = F::One, .dst_factor = F::OneMinusSrcAlpha};

}  // namespace

// The shell and the edges differ only in topology and fragment entry point, so both come from
// here. Colours simply add up, which makes the result independent of draw order, while alpha
// accumulates as coverage: 0.4 drawn over 0.5 gives 0.4 + 0.5 * 0.6 = 0.7. No depth state is
// given, so the pipeline belongs in a pass without a depth attachment.
gpu::RenderPipeline late_hologram_pipeline(const gpu::Device& d, const Layouts& layouts,
                                           gpu::TextureFormat format,
                                           gpu::PrimitiveTopology topology,
                                           std::string_view fragment) {
  return d.create_render_pipeline(
      {.label = "late hologram",
       .layout = layouts.remaster,
       .vertex = {.module = layouts.shader,
                  .entry_point = "vs_remaster",
                  .buffers = {scene_vertex_layout()}},
       .primitive = {.topology = topology},
       .fragment = gpu::FragmentState{.module = layouts.shader,
                                      .entry_point = std::string(fragment),
                                      .targets = {{.format = format, .blend = ADD}}}});
}

HoloPipelines hologram_pipelines(const gpu::Device& d, const Layouts& layouts,
                                 gpu::TextureFormat format) {
  // The order follows the fields of HoloPipelines, fill then edges. Both have the same type, so
  // swapping them would still compile and draw triangles as lines.
  return {late_hologram_pipeline(d, layouts, format, gpu::PrimitiveTopology::TriangleList,
                                 "fs_holo_fill"),
          late_hologram_pipeline(d, layouts, format, gpu::PrimitiveTopology::LineList, "fs_holo")};
}

SceneFrostPipeline scene_frost_pipeline(const gpu::Device& d, gpu::TextureFormat format) {
  SceneFrostPipeline p;
  p.module = module(d, "scenefrost.wgsl", "scene frost");
  p.layout = d.create_bind_group_layout({.label = "scene frost",
                                         .entries = {texture_entry(0, TextureSampleType::Float),
                                                     texture_entry(1, TextureSampleType::Float),
                                                     sampler_entry(2), uniform_entry(3)}});
  // Without a blend state the fragment output replaces the target's pixels instead of mixing with
  // them.
  p.pipeline = fullscreen_pipeline(d, "scene frost", p.module, p.layout, "vs_frost", "fs_frost",
                                   format, std::nullopt);
  p.sampler = clamped_linear(d, "scene frost");
  // Sized from FrostU, 13 vectors of 16 bytes, so raising SCENE_FROST_RECTS enlarges this buffer
  // too, but the array in the shader has to be changed by hand.
  p.uniform = uniform_buffer(d, "scene frost", sizeof(FrostU));
  return p;
}

UnderwaterPipeline underwater_pipeline(const gpu::Device& d, gpu::TextureFormat format) {
  UnderwaterPipeline p;
  p.module = module(d, "underwater.wgsl", "underwater");
  p.layout = d.create_bind_group_layout({.label = "underwater",
                                         .entries = {texture_entry(0, TextureSampleType::Float),
                                                     sampler_entry(1), uniform_entry(2)}});
  // No blending here either: the warped picture has to replace the unwarped one, or both would
  // show at once.
  p.pipeline = fullscreen_pipeline(d, "underwater", p.module, p.layout, "vs_warp", "fs_warp",
                                   format, std::nullopt);
  p.sampler = clamped_linear(d, "underwater");
  p.uniform = uniform_buffer(d, "underwater", sizeof(WarpU));
  return p;
}

StudioAaPipeline studio_aa_pipeline(const gpu::Device& d, gpu::TextureFormat format) {
  StudioAaPipeline p;
  p.module = module(d, "studioaa.wgsl", "studio aa");
  // The layout has one texture and no sampler, so the shader can only fetch texels directly. That
  // fits draw_studio, whose frame has exactly the size of the rectangle it is laid over.
  p.layout = d.create_bind_group_layout(
      {.label = "studio aa", .entries = {texture_entry(0, TextureSampleType::UnfilterableFloat)}});
  // The source colour is already multiplied by its coverage, so it is not scaled by alpha again. A
  // half-covered edge of colour 0.3 and alpha 0.5 over 0.8 gives 0.3 + 0.8 * 0.5 = 0.7, and a
  // texel of zero colour and alpha leaves the target as it was.
  p.pipeline = fullscreen_pipeline(d, "studio aa", p.module, p.layout, "vs_studio", "fs_studio",
                                   format, gpu::BlendState{OVER, OVER});
  return p;
}

// Joins the scene source and the frost source into one module, so that the frost shader can use
// the scene's declarations. The names of the two sources must therefore not collide.
HoloFrostPipeline hologram_frost_pipeline(const gpu::Device& d, const gpu::BindGroupLayout& globals,
                                          gpu::TextureFormat format) {
  HoloFrostPipeline p;
  shaders::Source frost = shaders::source("holofrost.wgsl");
  std::string code = shaders::scene_source();
  // Keeps the last line of the scene source apart from the first line of the frost source; a
  // closing line comment without a newline would otherwise swallow it.
  code += '\n';
  code += frost.view();
  p.module = d.create_shader_module({.label = "hologram frost", .code = std::move(code)});
  p.layout = d.create_bind_group_layout(
      {.label = "hologram frost",
       .entries = {texture_entry(0, TextureSampleType::Float),
                   texture_entry(1, TextureSampleType::Float), sampler_entry(2)}});
  // The position in this list is the group number. The two empty entries hold groups 1 and 2 open
  // so that the frost textures land in group 3, with the globals in group 0.
  auto pl = d.create_pipeline_layout(
      {.label = "hologram frost", .bind_group_layouts = {globals, {}, {}, p.layout}});
  p.pipeline = d.create_render_pipeline(
      {.label = "hologram frost",
       .layout = pl,
       .vertex = {.module = p.module, .entry_point = "vs_sky"},
       .fragment = gpu::FragmentState{.module = p.module,
                                      .entry_point = "fs_holo_frost",
                                      .targets = {{.format = format, .blend = ADD}}}});
  p.sampler = clamped_linear(d, "hologram frost");
  return p;
}

// A multisampled depth texture has a different type in WGSL, so the shader text and the layout
// entry both depend on the flag and must be given the same value.
FlareVisPipeline flare_visibility_pipeline(const gpu::Device& d, bool multisampled) {
  using gpu::BufferBindingType;
  constexpr gpu::ShaderStage C = gpu::ShaderStage::Compute;
  FlareVisPipeline p;
  shaders::Source src = shaders::source("flarevis.wgsl");
  p.module = d.create_shader_module(
      {.label = "flare visibility",
       .code = shaders::depth_variant("flarevis.wgsl", src.view(), multisampled)});
  // Binding 3 is writable storage: EffectsPass::draw_flare_visibility binds the frame's vertex
  // buffer there, so the shader can change flare vertices in place.
  p.layout = d.create_bind_group_layout(
      {.label = "flare visibility",
       .entries = {
           texture_entry(0, TextureSampleType::Depth, multisampled, C),
           {.binding = 1, .visibility = C, .buffer = {.type = BufferBindingType::Uniform}},
           {.binding = 2, .visibility = C, .buffer = {.type = BufferBindingType::ReadOnlyStorage}},
           {.binding = 3, .visibility = C, .buffer = {.type = BufferBindingType::Storage}}}});
  auto pl =
      d.create_pipeline_layout({.label = "flare visibility", .bind_group_layouts = {p.layout}});
  p.pipeline =
      d.create_compute_pipeline({.label = "flare visibility",
                                 .layout = pl,
                                 .compute = {.module = p.module, .entry_point = "cs_flare_vis"}});
  return p;
}

// The target format is part of a pipeline, so the HDR and the plain format each have a cell. The
// index and the format passed on must follow the same flag.
const HoloPipelines& Gpu::init_hologram(bool hdr) {
  return effects_pass.hologram[hdr ? 1 : 0].get(
      [&] { return hologram_pipelines(device, layouts, hdr ? HDR : format); });
}

SceneFrostPipeline& Gpu::init_scene_frost() {
  return effects_pass.scene_frost.get([&] { return scene_frost_pipeline(device, format); });
}

UnderwaterPipeline& Gpu::init_underwater() {
  return effects_pass.underwater.get([&] { return underwater_pipeline(device, format); });
}

// Warps the finished picture in place. A pass cannot sample the texture it renders to, so the
// target is first copied and the copy is then drawn back through the warp.
void Gpu::draw_underwater(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                          uint32_t width, uint32_t height, const WarpParams& warp) {
  using U = gpu::TextureUsage;
  const gpu::Texture tex = target.texture();
  // A texture copy needs equal formats and sample counts, a source with CopySrc and a region
  // inside both textures. When any of this does not hold, the target is left unwarped and nothing
  // is recorded.
  if (width == 0 || height == 0 || tex.width() != width || tex.height() != height ||
      tex.sample_count() != 1 || tex.format() != format || !has(tex.usage(), U::CopySrc))
    return;
  UnderwaterPipeline& p = init_underwater();
  if (!frames.usable(p.pipeline, "underwater")) return;
  // The copy is kept between frames and made again only when the size changes. CopyDst lets it
  // receive the picture and TextureBinding lets the warp read it.
  if (!p.copy || p.copy.width() != width || p.copy.height() != height)
    p.copy = device.create_texture({.label = "underwater copy",
                                    .size = {width, height, 1},
                                    .format = format,
                                    .usage = U::TextureBinding | U::CopyDst});
  // Must be recorded before the render pass opens, since copies are not allowed inside one.
  encoder.copy_texture_to_texture({.texture = tex}, {.texture = p.copy}, {width, height, 1});
  WarpU u;
  u.a = {warp.phase, warp.zoom, warp.amplitude, warp.waves};
  u.b = {float(width), float(height), 0, 0};
  // Queue writes land before the command buffer that is submitted later, not at this point in the
  // encoder. The one uniform therefore carries a single set of warp values per submit.
  queue.write_buffer(p.uniform, 0, bytes(u));
  // Made on each call because the copy behind binding 0 may just have been replaced.
  auto group =
      device.create_bind_group({.label = "underwater",
                                .layout = p.layout,
                                .entries = {{.binding = 0, .texture_view = p.copy.create_view()},
                                            {.binding = 1, .sampler = p.sampler},
                                            {.binding = 2, .buffer = p.uniform}}});
  auto pass = encoder.begin_render_pass(
      {.label = "underwater",
       .color_attachments = {{.view = target, .load_op = gpu::LoadOp::Load}}});
  pass.set_pipeline(p.pipeline);
  pass.set_bind_group(0, group);
  pass.draw(3);
  pass.end();
}

StudioAaPipeline& Gpu::init_studio_aa() {
  return effects_pass.studio_aa.get([&] { return studio_aa_pipeline(device, format); });
}

HoloFrostPipeline& Gpu::init_hologram_frost() {
  return effects_pass.hologram_frost.get(
      [&] { return hologram_frost_pipeline(device, globals_layout, format); });
}

// The flag must match the depth texture that will be bound, as the layout accepts only one of the
// two kinds.
const FlareVisPipeline& Gpu::init_flare_visibility(bool multisampled) {
  return effects_pass.flare_visibility[multisampled ? 1 : 0].get(
      [&] { return flare_visibility_pipeline(device, multisampled); });
}

}  // namespace kelvview::render
