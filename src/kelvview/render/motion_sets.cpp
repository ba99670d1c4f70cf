/*
 * Builds the GPU objects for velocity motion blur, late sparks and depth of field, and computes
 * the depth of field uniform from lens values. Whatever reads the scene depth exists twice, for
 * single-sampled and multisampled depth, and depth_kind picks the index. The free functions create
 * objects from a device; the Gpu methods at the end call them through cells, so each set is made
 * on first use and then shared. The motion, blur and spark pipelines take their modules and
 * layouts from the one VelBlur, which init_velocity therefore provides first.
 */
#include "kelvview/render/motion_sets.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelv-tune/tune.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/set_parts.hpp"
#include "kelvview/render/shaders.hpp"

namespace kelvview::render {

extern kelv_tune::tune::F32Cell DOF_MAX, DOF_STEP, DOF_SENSOR_MM, DOF_F_NUMBER;

using gpu::TextureSampleType;
using namespace set_parts;

namespace {

constexpr gpu::ShaderStage VERTEX_FRAGMENT = gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment;

gpu::VertexBufferLayout scene_vertex(std::vector<gpu::VertexAttribute> attributes) {
  return {.array_stride = sizeof(Vertex), .attributes = std::move(attributes)};
}

}  // namespace

// The thin lens gives a blur diameter of f * f / (n * (s - f)) on the sensor, which the last
// factor turns into pixels. A 36 mm sensor with a 50 mm lens at f/2, focused at 5.05 m, gives
// 0.0025 / (2 * 5) = 0.00025 m, or about 13.3 px on an image 1920 px wide.
float dof_scale(float fov_x, float sensor_mm, float f_number, float focus, float image_width) {
  float sensor = sensor_mm / 1000;
  float f = std::max(0.5f * sensor / std::tan(0.5f * fov_x), 1e-4f);
  // Keeps s - f above zero: a focus at or inside the focal length would otherwise divide by zero
  // or turn the result negative.
  float s = std::max(focus, 1.01f * f);
  float n = std::max(f_number, 0.1f);
  return f * f / (n * (s - f)) * image_width / sensor;
}

DofU dof_uniform(float fov_x_deg, float focus, float image_width, float near, float far, bool hdr) {
  namespace tune = kelv_tune::tune;
  const float fov_x = fov_x_deg * std::numbers::pi_v<float> / 180;
  const float k = dof_scale(fov_x, tune::load_f32(DOF_SENSOR_MM), tune::load_f32(DOF_F_NUMBER),
                            focus, image_width);
  // The order must match DofU's fields. DOF_MAX is a fraction of the image width, so the largest
  // radius scales with resolution: 0.01 would give 19.2 px at 1920, and the result never falls
  // below 1 px.
  return {{k, focus, std::max(tune::load_f32(DOF_MAX) * image_width, 1.0f), near},
          {far, hdr ? 1.0f : 2.2f, tune::load_f32(DOF_STEP), 0}};
}

// The flags stand in depth_kind order, so index 0 is the single-sampled variant and index 1 the
// multisampled one.
std::array<gpu::ShaderModule, 2> vblur_shader(const gpu::Device& d) {
  return shaders::depth_modules(d, "vblur.wgsl", "velocity blur shader", {false, true});
}

std::array<gpu::ShaderModule, 2> dof_shader(const gpu::Device& d) {
  return shaders::depth_modules(d, "dof.wgsl", "dof shader", {false, true});
}

VelBlur velocity_pipelines(const gpu::Device& d) {
  VelBlur v;
  v.modules = vblur_shader(d);
  for (size_t i = 0; i < 2; ++i) {
    // The two layouts differ only in binding 2, the depth texture that is multisampled for kind 1.
    // The depth at binding 6, declared beside a comparison sampler, is the same for both. Motion,
    // blur and spark pipelines of one kind all use this layout, so a change here touches all
    // three.
    v.layout[i] = d.create_bind_group_layout(
        {.label = "velocity blur",
         .entries = {texture_entry(0, TextureSampleType::Float), sampler_entry(1),
                     texture_entry(2, TextureSampleType::Depth, i == 1),
                     texture_entry(3, TextureSampleType::UnfilterableFloat),
                     uniform_entry(4, VERTEX_FRAGMENT), uniform_entry(5),
                     texture_entry(6, TextureSampleType::Depth),
                     sampler_entry(7, gpu::SamplerBindingType::Comparison),
                     texture_entry(8, TextureSampleType::UnfilterableFloat)}});
  }
  // Holds VEL_MAX entries of 128 bytes, picked by instance index, so a velocity pass can't have
  // more draws than that.
  v.car_matrices =
      d.create_buffer({.label = "car velocity matrices",
                       .size = sizeof(CarVel) * shaders::VEL_MAX,
                       .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
  v.car_layout = d.create_bind_group_layout(
      {.label = "car velocity", .entries = {uniform_entry(0, gpu::ShaderStage::Vertex)}});
  v.car_group = d.create_bind_group({.label = "car velocity",
                                     .layout = v.car_layout,
                                     .entries = {{.binding = 0, .buffer = v.car_matrices}}});
  // The car matrices sit in group 1; group 0 is the blur passes' own.
  auto car_pipeline_layout =
      d.create_pipeline_layout({.label = "car velocity", .bind_group_layouts = {{}, v.car_layout}});
  // Reads only the position but steps by the whole Vertex, so it can draw the scene's own vertex
  // buffers. Depth is tested and written, so where cars overlap, the nearest surface's velocity
  // remains whatever the draw order.
  v.car_velocity = d.create_render_pipeline(
      {.label = "car velocity",
       .layout = car_pipeline_layout,
       .vertex = {.module = v.modules[0],
                  .entry_point = "vs_vel",
                  .buffers = {scene_vertex({{gpu::VertexFormat::Float32x3, 0, 0}})}},
       .depth_stencil = gpu::DepthStencilState{.format = DEPTH,
                                               .depth_write_enabled = true,
                                               .depth_compare = gpu::CompareFunction::Less},
       .fragment = gpu::FragmentState{
           .module = v.modules[0], .entry_point = "fs_vel", .targets = {{.format = HDR}}}});
  v.motion_dummy = d.create_texture({.label = "velocity motion dummy",
                                     .size = {1, 1, 1},
                                     .format = HDR,
                                     .usage = gpu::TextureUsage::TextureBinding});
  v.motion_dummy_view = v.motion_dummy.create_view();
  v.uniform = uniform_buffer(d, "velocity blur globals", sizeof(BlurU));
  v.sampler = clamped_linear(d, "velocity blur");
  return v;
}

// The target is HDR whatever the scene's format, so the depth kind alone tells these pipelines
// apart.
gpu::RenderPipeline velocity_motion_pipeline(const gpu::Device& d, const VelBlur& set,
                                             size_t kind) {
  return fullscreen_pipeline(d, "velocity motion", set.modules[kind], set.layout[kind], "vs_blur",
                             "fs_motion", HDR, std::nullopt);
}

gpu::RenderPipeline velocity_blur_pipeline(const gpu::Device& d, const VelBlur& set,
                                           gpu::TextureFormat scene, size_t kind) {
  return fullscreen_pipeline(d, "velocity blur", set.modules[kind], set.layout[kind], "vs_blur",
                             "fs_blur", scene, std::nullopt);
}

gpu::RenderPipeline late_spark_pipeline(const gpu::Device& d, const gpu::ShaderModule& module,
                                        const gpu::BindGroupLayout& layout,
                                        gpu::TextureFormat format) {
  using F = gpu::BlendFactor;
  auto pl = d.create_pipeline_layout({.label = "late sparks", .bind_group_layouts = {layout}});
  // Colour is purely additive, so the order of sparks doesn't matter to it. Alpha accumulates as
  // coverage: 0.5 over 0.5 gives 0.5 + 0.5 * (1 - 0.5) = 0.75.
  gpu::BlendState blend{
      .color = {.operation = gpu::BlendOperation::Add, .src_factor = F::One, .dst_factor = F::One},
      .alpha = {.operation = gpu::BlendOperation::Add,
                .src_factor = F::One,
                .dst_factor = F::OneMinusSrcAlpha}};
  // There is no depth state, so no hardware depth test takes place; depth reaches the shader only
  // through the layout's textures. The attribute offsets 0, 12 and 20 follow from three and two
  // floats of four bytes and must agree with Vertex.
  return d.create_render_pipeline(
      {.label = "late sparks",
       .layout = pl,
       .vertex = {.module = module,
                  .entry_point = "vs_spark",
                  .buffers = {scene_vertex({{gpu::VertexFormat::Float32x3, 0, 0},
                                            {gpu::VertexFormat::Float32x2, 12, 1},
                                            {gpu::VertexFormat::Float32x4, 20, 2}})}},
       .fragment = gpu::FragmentState{.module = module,
                                      .entry_point = "fs_spark",
                                      .targets = {{.format = format, .blend = blend}}}});
}

DofPipelines dof_pipelines(const gpu::Device& d, gpu::TextureFormat format) {
  using F = gpu::BlendFactor;
  DofPipelines p;
  p.modules = dof_shader(d);
  for (size_t i = 0; i < 2; ++i) {
    // Only the circle of confusion pass binds depth, so it alone needs a layout and pipeline for
    // each depth kind.
    p.coc_layout[i] = d.create_bind_group_layout(
        {.label = "dof coc",
         .entries = {texture_entry(0, TextureSampleType::UnfilterableFloat),
                     texture_entry(1, TextureSampleType::Depth, i == 1), uniform_entry(2)}});
    p.coc[i] = fullscreen_pipeline(d, "dof coc", p.modules[i], p.coc_layout[i], "vs_dof", "fs_coc",
                                   HDR, std::nullopt);
  }
  // Binding 1 is left out and the uniform stays at 2, because the gather shares its shader module
  // with the pass above.
  p.gather_layout = d.create_bind_group_layout(
      {.label = "dof gather",
       .entries = {texture_entry(0, TextureSampleType::UnfilterableFloat), uniform_entry(2)}});
  // The colour is replaced, the target's alpha kept.
  gpu::BlendState keep_alpha{
      .color = {.operation = gpu::BlendOperation::Add, .src_factor = F::One, .dst_factor = F::Zero},
      .alpha = {
          .operation = gpu::BlendOperation::Add, .src_factor = F::Zero, .dst_factor = F::One}};
  std::array<gpu::TextureFormat, 2> formats = {format, HDR};
  // Both gathers use module 0, as they bind no depth. Index 0 writes the target format and index 1
  // HDR.
  for (size_t i = 0; i < 2; ++i)
    p.gather[i] = fullscreen_pipeline(d, "dof gather", p.modules[0], p.gather_layout, "vs_dof",
                                      "fs_dof", formats[i], keep_alpha);
  p.uniform = uniform_buffer(d, "dof globals", sizeof(DofU));
  return p;
}

VelBlur& Gpu::init_velocity() {
  return post_pass.velocity_blur.get([&] { return velocity_pipelines(device); });
}

const gpu::RenderPipeline& Gpu::init_velocity_motion(bool multisampled) {
  VelBlur& v = init_velocity();
  size_t k = depth_kind(multisampled);
  return v.motion[k].get([&] { return velocity_motion_pipeline(device, v, k); });
}

const gpu::RenderPipeline& Gpu::init_velocity_blur(gpu::TextureFormat scene, bool multisampled) {
  VelBlur& v = init_velocity();
  size_t k = depth_kind(multisampled);
  // HDR with multisampled depth lands in [1][1]. Every other format shares slot 0, which keeps the
  // format it was first built with, so callers must pass one and the same non-HDR format.
  return v.blur[scene == HDR ? 1 : 0][k].get(
      [&] { return velocity_blur_pipeline(device, v, scene, k); });
}

const gpu::RenderPipeline& Gpu::init_late_sparks(gpu::TextureFormat scene, bool multisampled) {
  VelBlur& v = init_velocity();
  size_t k = depth_kind(multisampled);
  // Takes the blur's module and layout of the same depth kind, so a bind group made for the blur
  // layout fits here too.
  return v.sparks[scene == HDR ? 1 : 0][k].get(
      [&] { return late_spark_pipeline(device, v.modules[k], v.layout[k], scene); });
}

DofPipelines& Gpu::init_dof() {
  // The cell has no key: the value `format` has at the first call is fixed into the first gather
  // pipeline.
  return post_pass.dof.get([&] { return dof_pipelines(device, format); });
}

}  // namespace kelvview::render
