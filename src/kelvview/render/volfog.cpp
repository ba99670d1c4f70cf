/*
 * Lights a 3D fog volume with compute passes and blends the result over the main pass. Per frame,
 * History::advance compares the camera with the last one and returns a Step, frame_u packs that
 * Step with the globals into the uniform block, and VolFog::dispatch records inject, then
 * integrate. A full-screen draw with the pipeline from apply and the group from apply_group then
 * reads the finished volume. Two history textures swap roles by the parity of history.frame, so
 * advance has to run once before each dispatch. The Gpu methods build the volume and its pipelines
 * on first use.
 */
#include "kelvview/render/volfog.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kelv-data/say.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/pipelines.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/set_parts.hpp"
#include "kelvview/render/shaders.hpp"

namespace kelvview::render {
// The camera-cut limits History::advance compares with: a distance moved between frames and a
// cosine between the two forward vectors. Raising CUT_COS therefore makes smaller turns count as
// cuts.
extern kelv_tune::tune::F32Cell CUT_DISTANCE, CUT_COS;

// The result keeps the order of `ms`. VolFog::create passes {false, true}, so index 0 reads
// single-sample depth and index 1 multisampled depth, the same index apply_layout uses.
std::array<gpu::ShaderModule, 2> volfog_shader(const gpu::Device& device, std::array<bool, 2> ms) {
  return shaders::depth_modules(device, "volfog.wgsl", "fog volume shader", ms);
}

// The shaft shadow map has to exist first, because VolFog::create binds its view and sampler into
// a bind group that is made once and kept.
volfog::VolFog& Gpu::init_volfog() {
  if (fog_pass.volume.filled()) return *fog_pass.volume.peek();
  FogShadowMap& shafts = init_fog_shadow();
  return fog_pass.volume.get(
      [&] { return volfog::VolFog::create(device, shafts.view, shafts.sampler); });
}

// Asking for a blend pipeline also builds the volume when it is not there yet, since the apply
// layouts and shader modules live in it.
const gpu::RenderPipeline& Gpu::init_fog_apply(uint32_t samples, gpu::TextureFormat target) {
  return init_volfog().apply(device, samples, target);
}
}  // namespace kelvview::render

namespace kelvview::volfog {

// Weight of the reprojected history in the fog volume's temporal blend.
// range: 0..0.99
// area: Graphics/Fog
KELV_TUNABLE_F32(HISTORY, 0.9f);
// Headlight scatter in the fog volume relative to the street lamps' gain.
// range: 0..1
// area: Graphics/Fog
KELV_TUNABLE_F32(HEAD_SCATTER, 0.15f);

namespace tune = kelv_tune::tune;
using gpu::ShaderStage;
using gpu::TextureSampleType;
using gpu::TextureViewDimension;

namespace {

constexpr ShaderStage COMPUTE = ShaderStage::Compute;
constexpr ShaderStage FRAGMENT = ShaderStage::Fragment;

gpu::BindGroupLayoutEntry uniform_entry(uint32_t binding, ShaderStage stage) {
  return {
      .binding = binding, .visibility = stage, .buffer = {.type = gpu::BufferBindingType::Uniform}};
}

// The defaults fit the 3D fog textures; the depth maps override the dimension, and only the main
// pass's depth can be multisampled.
gpu::BindGroupLayoutEntry texture_entry(uint32_t binding, ShaderStage stage, TextureSampleType type,
                                        TextureViewDimension dim = TextureViewDimension::D3,
                                        bool multisampled = false) {
  return {.binding = binding,
          .visibility = stage,
          .texture = {.sample_type = type, .view_dimension = dim, .multisampled = multisampled}};
}

// FORMAT here must stay the format volume_texture creates. Access is write-only, so a pass cannot
// read the texture it is filling; that is why the history needs two textures.
gpu::BindGroupLayoutEntry storage_entry(uint32_t binding) {
  return {.binding = binding,
          .visibility = COMPUTE,
          .storage_texture = {.access = gpu::StorageTextureAccess::WriteOnly,
                              .format = FORMAT,
                              .view_dimension = TextureViewDimension::D3}};
}

gpu::BindGroupLayoutEntry sampler_entry(uint32_t binding, ShaderStage stage,
                                        gpu::SamplerBindingType type) {
  return {.binding = binding, .visibility = stage, .sampler = {.type = type}};
}

// The size is fixed by COLUMNS and SLICES and does not follow the window, so a resize leaves these
// textures and their bind groups valid. Both usages are needed: a compute pass writes each texture
// as storage and a later pass reads it as a texture.
gpu::Texture volume_texture(const gpu::Device& d, const char* label) {
  using Usage = gpu::TextureUsage;
  return d.create_texture({.label = label,
                           .dimension = gpu::TextureDimension::D3,
                           .size = {COLUMNS[0], COLUMNS[1], SLICES},
                           .format = FORMAT,
                           .usage = Usage::TextureBinding | Usage::StorageBinding});
}

gpu::ComputePipeline compute(const gpu::Device& d, const char* label,
                             const gpu::BindGroupLayout& layout, const gpu::ShaderModule& module,
                             const char* entry) {
  return d.create_compute_pipeline(
      {.label = label,
       .layout = d.create_pipeline_layout({.label = label, .bind_group_layouts = {layout}}),
       .compute = {.module = module, .entry_point = entry}});
}

float dot3(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

// Mirrors the digits of n in `base` behind the point, which spreads successive n evenly over 0..1.
// For n = 6 (110 in binary) and base 2 the digits add 0, 0.25 and 0.125, giving 0.375. n = 0 gives
// 0. The base must be at least 2: with 1 the division never shrinks n and the loop would not end.
float radical_inverse(uint32_t n, uint32_t base) {
  float inv = 1.0f / float(base), f = inv, r = 0;
  for (; n > 0; n /= base, f *= inv) r += float(n % base) * f;
  return r;
}

// Builds the uniform block on the CPU only; it uploads nothing. `step` must be the one advance
// returned for this same frame, as it carries the previous matrix and the jitter that belong to
// it.
U frame_u(const render::Globals& g, const ViewInputs& view, const Step& step) {
  U u;
  u.inv_vp = render::mat_inverse(view.view_proj);
  u.cam = {g.cam_pos[0], g.cam_pos[1], g.cam_pos[2], 1};
  u.fwd = {view.forward[0], view.forward[1], view.forward[2], 0};
  u.fog = g.fog;
  u.sun = g.sun;
  u.sun_dir = g.sun_dir;
  u.fog2 = g.fog2;
  u.fog3 = {g.fog3[0], 0, 0, 0};
  u.fog4 = g.fog4;
  u.fog5 = g.fog5;
  // The view's own near plane goes here, while vol below starts at the volume's NEAR; both end at
  // view.far.
  u.proj = {view.proj[0], view.proj[5], view.near, view.far};
  u.vol = {NEAR, view.far, float(SLICES), float(COLUMNS[0])};
  u.scr = {view.width, view.height, view.proj[8], view.proj[9]};
  u.lamp_n = {g.lamp_n[0], g.lamp_n[1], g.lamp_n[2], view.lamp_gain};
  // These arrays are copied whole, so the two blocks must agree on their sizes; a change to one of
  // them alone stops the build here.
  static_assert(sizeof(u.lamps) == sizeof(g.lamps) && sizeof(u.spots) == sizeof(g.spots) &&
                sizeof(u.clouds) == sizeof(g.clouds));
  u.lamps = g.lamps;
  // Headlights get the lamp gain scaled down: a gain of 2 with HEAD_SCATTER at 0.15 gives 0.3. The
  // tunable is read on each call, so a change shows in the next block built.
  u.spot_n = {g.spot_n[0], 0, 0, view.lamp_gain * tune::load_f32(HEAD_SCATTER)};
  u.spots = g.spots;
  u.prev_vp = step.prev_vp;
  u.jit = step.jit;
  u.clouds = g.clouds;
  u.cloud_n = g.cloud_n;
  return u;
}

// Maps a sample count to its pipeline cell by its highest set bit: 1, 2, 4 and 8 give 0, 1, 2 and
// 3. Zero has no such bit and would wrap to a huge index, and 32 or more would pass cell 4, so
// both end the process.
size_t apply_cell(uint32_t samples) {
  if (samples == 0 || samples >= 32) {
    kelv_data::say::err("fog volume apply: sample count {}", samples);
    // _Exit need not flush open streams, so the message is pushed out first.
    std::fflush(stderr);
    std::_Exit(101);
  }
  return size_t(std::bit_width(samples) - 1);
}

// Decides whether the last frame's fog may be blended in, then stores this camera for the next
// call. After a cut, or on the first frame, the returned Step keeps its defaults.
Step History::advance(const Mat4& view_proj, const Vec3& c, const Vec3& f, float far_distance) {
  if (previous) {
    const Vec3 d{c[0] - cam[0], c[1] - cam[1], c[2] - cam[2]};
    const float cut = tune::load_f32(render::CUT_DISTANCE);
    // Written so that a NaN anywhere cuts too.
    const bool keep = dot3(d, d) <= cut * cut && dot3(f, fwd) >= tune::load_f32(render::CUT_COS) &&
                      far_distance == far;
    // run restarts with the history, so the jitter sequence begins anew after a cut.
    if (!keep) {
      previous = false;
      run = 0;
    }
  }
  Step s;
  if (previous && run >= 1) {
    // The + 1 keeps the index off 0, where all three offsets would be 0. With JITTER_FRAMES above
    // 1, a run of 1 gives index 2 and offsets of 0.25, 0.667 and 0.4. Bases 2, 3 and 5 share no
    // factor, which keeps the three axes from moving in step.
    const uint32_t r = run % JITTER_FRAMES + 1;
    s.jit = {radical_inverse(r, 2), radical_inverse(r, 3), radical_inverse(r, 5),
             tune::load_f32(HISTORY)};
    // Must be read before vp is overwritten below, or the history would be looked up with the
    // current camera.
    s.prev_vp = vp;
    run += 1;
  } else {
    // The frame that starts a run blends nothing but writes a history, so the next one can already
    // use it.
    run = 1;
  }
  vp = view_proj;
  cam = c;
  fwd = f;
  far = far_distance;
  previous = true;
  // Counts on through cuts, unlike run, because its parity picks which history texture is read and
  // which is written.
  frame += 1;
  return s;
}

// Makes everything except the apply pipelines, which depend on the target, and the apply group,
// which depends on the depth view. Binding numbers run across all the passes: 0 is the uniform
// block in each layout, and the samples are written at 5 and read at 6.
VolFog VolFog::create(const gpu::Device& d, const gpu::TextureView& shaft_map,
                      const gpu::Sampler& shaft_sampler) {
  VolFog v;
  v.volume_tex = volume_texture(d, "fog volume");
  v.samples_tex = volume_texture(d, "fog volume samples");
  v.history_tex = {volume_texture(d, "fog volume history 0"),
                   volume_texture(d, "fog volume history 1")};
  v.volume = v.volume_tex.create_view();
  v.samples = v.samples_tex.create_view();
  v.history_view = {v.history_tex[0].create_view(), v.history_tex[1].create_view()};
  v.globals = render::set_parts::uniform_buffer(d, "fog volume globals", sizeof(U));
  v.sampler = render::set_parts::clamped_linear(d, "fog volume");
  v.modules = render::volfog_shader(d, {false, true});

  using SB = gpu::SamplerBindingType;
  v.inject_layout = d.create_bind_group_layout(
      {.label = "fog volume inject",
       .entries = {uniform_entry(0, COMPUTE), storage_entry(5),
                   texture_entry(9, COMPUTE, TextureSampleType::Depth, TextureViewDimension::D2),
                   sampler_entry(10, COMPUTE, SB::Comparison)}});
  // The samples are declared unfilterable, so they are read texel by texel; the history is
  // filterable because a reprojected position falls between texels.
  v.integrate_layout = d.create_bind_group_layout(
      {.label = "fog volume integrate",
       .entries = {uniform_entry(0, COMPUTE), sampler_entry(3, COMPUTE, SB::Filtering),
                   storage_entry(4),
                   texture_entry(6, COMPUTE, TextureSampleType::UnfilterableFloat),
                   texture_entry(7, COMPUTE, TextureSampleType::Float), storage_entry(8)}});
  for (size_t i = 0; i < 2; ++i) {
    v.apply_layout[i] = d.create_bind_group_layout(
        {.label = "fog volume apply",
         .entries = {
             uniform_entry(0, FRAGMENT),
             texture_entry(1, FRAGMENT, TextureSampleType::Depth, TextureViewDimension::D2, i == 1),
             texture_entry(2, FRAGMENT, TextureSampleType::Float),
             sampler_entry(3, FRAGMENT, SB::Filtering)}});
  }
  // Neither compute layout binds the main pass's depth, so the single-sample module serves both
  // whatever the MSAA count.
  v.inject = compute(d, "fog volume inject", v.inject_layout, v.modules[0], "cs_inject");
  v.integrate =
      compute(d, "fog volume integrate", v.integrate_layout, v.modules[0], "cs_integrate");

  v.inject_group = d.create_bind_group({.label = "fog volume inject",
                                        .layout = v.inject_layout,
                                        .entries = {{.binding = 0, .buffer = v.globals},
                                                    {.binding = 5, .texture_view = v.samples},
                                                    {.binding = 9, .texture_view = shaft_map},
                                                    {.binding = 10, .sampler = shaft_sampler}}});
  // Group c reads history c and writes the other one, so the two groups are the two directions of
  // the swap.
  for (size_t c = 0; c < 2; ++c) {
    v.integrate_group[c] =
        d.create_bind_group({.label = "fog volume integrate",
                             .layout = v.integrate_layout,
                             .entries = {{.binding = 0, .buffer = v.globals},
                                         {.binding = 3, .sampler = v.sampler},
                                         {.binding = 4, .texture_view = v.volume},
                                         {.binding = 6, .texture_view = v.samples},
                                         {.binding = 7, .texture_view = v.history_view[c]},
                                         {.binding = 8, .texture_view = v.history_view[1 - c]}}});
  }
  return v;
}

// Records both passes. The uniform block's contents must be in place by the time the commands run.
void VolFog::dispatch(gpu::CommandEncoder& encoder) const {
  // Rounded up, so columns left over from a whole workgroup are still covered.
  constexpr uint32_t gx = (COLUMNS[0] + WORKGROUP - 1) / WORKGROUP;  // 20
  constexpr uint32_t gy = (COLUMNS[1] + WORKGROUP - 1) / WORKGROUP;  // 12
  {
    auto pass = encoder.begin_compute_pass({.label = "fog volume inject"});
    pass.set_pipeline(inject);
    pass.set_bind_group(0, inject_group);
    pass.dispatch_workgroups(gx, gy, SLICES);
    pass.end();
  }
  auto pass = encoder.begin_compute_pass({.label = "fog volume integrate"});
  pass.set_pipeline(integrate);
  // Frame 1 takes group 0, reading history 0 and writing 1; frame 2 takes group 1, reading 1 and
  // writing 0. Each frame thus reads what the one before it wrote.
  pass.set_bind_group(0, integrate_group[history.frame % 2 ? 0 : 1]);
  // One group deep, against SLICES for inject: covering the depth of a column is left to
  // cs_integrate.
  pass.dispatch_workgroups(gx, gy, 1);
  pass.end();
}

// Builds the pipeline for a sample count and target on first request. The cells tell HDR only from
// everything else, so the non-HDR target must keep one format throughout.
const gpu::RenderPipeline& VolFog::apply(const gpu::Device& d, uint32_t samples,
                                         gpu::TextureFormat target) {
  const size_t cell = apply_cell(samples);
  return apply_cells[target == render::HDR ? 1 : 0][cell].get([&] {
    const size_t kind = samples > 1 ? 1 : 0;
    using F = gpu::BlendFactor;
    // colour = source + destination x source alpha; the alpha is kept.
    const gpu::BlendState over{
        .color = {.operation = gpu::BlendOperation::Add,
                  .src_factor = F::One,
                  .dst_factor = F::SrcAlpha},
        .alpha = {
            .operation = gpu::BlendOperation::Add, .src_factor = F::Zero, .dst_factor = F::One}};
    return d.create_render_pipeline(
        {.label = "fog volume apply",
         .layout = d.create_pipeline_layout(
             {.label = "fog volume apply", .bind_group_layouts = {apply_layout[kind]}}),
         .vertex = {.module = modules[kind], .entry_point = "vs_full"},
         .multisample = {.count = samples},
         .fragment = gpu::FragmentState{.module = modules[kind],
                                        .entry_point = "fs_apply",
                                        .targets = {{.format = target, .blend = over}}}});
  });
}

// Makes a new group on each call, since the depth view belongs to the caller's targets.
// `multisampled` must match both that view and the pipeline, which takes the multisampled layout
// for any count above 1.
gpu::BindGroup VolFog::apply_group(const gpu::Device& d, const gpu::TextureView& depth,
                                   bool multisampled) const {
  return d.create_bind_group({.label = "fog volume apply",
                              .layout = apply_layout[multisampled ? 1 : 0],
                              .entries = {{.binding = 0, .buffer = globals},
                                          {.binding = 1, .texture_view = depth},
                                          {.binding = 2, .texture_view = volume},
                                          {.binding = 3, .sampler = sampler}}});
}

}  // namespace kelvview::volfog
