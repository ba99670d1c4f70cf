// Gpu::draw_frame in the remaster look: the passes of one view in order.
//
//  1. the car shadow map (the cars seen from the sun, fitted ahead of the eye)
//     and the lamp shadow layers (the cars seen from the nearest street lamps
//     and headlights);
//     then the grass trail and the Ultra blades' placement (draw_grass.cpp);
//  2. the main pass at the view's sample count (SSAA: at the render size) into
//     rgba16float (HDR off: the target format): sky, world, fill, props, the
//     caller's meshes, cars, grass shells and blades;
//  3. SSAO from the main depth (half size, blurred both ways); the
//     volumetric fog over the opaque scene (main view, draw_volfog.cpp);
//  4. water, when the scene has water bodies: the resolved scene is copied
//     and the surfaces drawn over it with the depth read-only;
//  5. the effects pass: the SSAO multiplied in, blob shadows (classic
//     shadows only), skids, light walls, halos, smoke, sparks; resolved;
//  6. velocity (main view): the cars' velocity draws (up to VEL_MAX), the
//     motion target, the velocity blur and the late sparks;
//  7. DOF (a focus given); SSAA down; TAA (main view) with its history;
//  8. bloom (up to BLOOM_LEVELS levels); post into the target format;
//     SMAA or FXAA; the scene frost inside its cards;
//  9. the finished picture laid over the window in the view's rectangle.
//
// History (TAA, velocity) belongs to the main full-window view only; mirror
// and preview views skip those passes. Transient uniform buffers are made per
// pass (one frame may hold several views with different sizes).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kelvview/render/bytes.hpp"
#include "kelvview/render/cull.hpp"
#include "kelvview/render/flares.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/view_draws.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {

// The sharpening after the TAA resolve.
// range: 0..1
// area: Graphics/Anti-aliasing
KELV_TUNABLE_F32(TAA_SHARPEN, 0.2f);
// The velocity blur's shutter, in frames.
// range: 0..4
// area: Graphics/Motion blur
KELV_TUNABLE_F32(VBLUR_SHUTTER, 1.5f);
// The longest velocity blur as a share of the picture's width.
// range: 0.005..0.5
// area: Graphics/Motion blur
KELV_TUNABLE_F32(VBLUR_MAX, 0.1f);
// A camera or car jump (m) the velocity blur takes for a cut.
// range: 1..200
// area: Graphics/Motion blur
KELV_TUNABLE_F32(CUT_DISTANCE, 15.0f);
// A camera turn whose cosine is below this is a cut.
// range: -1..1
// area: Graphics/Motion blur
KELV_TUNABLE_F32(CUT_COS, 0.8f);
// The SSAO's reach, metres.
// range: 0.1..6
// area: Graphics/Ambient occlusion
KELV_TUNABLE_F32(SSAO_RADIUS, 1.5f);
// Where the SSAO starts to fade out, metres.
// range: 5..400
// area: Graphics/Ambient occlusion
KELV_TUNABLE_F32(SSAO_FADE_NEAR, 60.0f);
// Where the SSAO is gone, metres.
// range: 10..600
// area: Graphics/Ambient occlusion
KELV_TUNABLE_F32(SSAO_FADE_FAR, 140.0f);
// The SSAO's darkening at the option's 100 %.
// range: 0..1
// area: Graphics/Ambient occlusion
KELV_TUNABLE_F32(SSAO_MAX, 0.7f);
// The bloom's threshold in linear light.
// range: 0..4
// area: Graphics/Bloom
KELV_TUNABLE_F32(BLOOM_THRESHOLD, 1.0f);
// The width of the bloom threshold's soft part.
// range: 0.01..2
// area: Graphics/Bloom
KELV_TUNABLE_F32(BLOOM_KNEE, 0.25f);
// The brightest light fed to the bloom.
// range: 1..16
// area: Graphics/Bloom
KELV_TUNABLE_F32(BLOOM_MAX, 3.0f);
// The bloom added at the option's 100 %.
// range: 0..16
// area: Graphics/Bloom
KELV_TUNABLE_F32(BLOOM_STRENGTH, 4.0f);
// The depth of field's largest blur as a share of the image width.
// range: 0.002..0.04
// area: Graphics/Depth of field
KELV_TUNABLE_F32(DOF_MAX, 0.012f);
// The depth of field gather's spiral step, pixels.
// range: 0.2..2
// area: Graphics/Depth of field
KELV_TUNABLE_F32(DOF_STEP, 0.5f);
// The depth of field's sensor width, mm.
// range: 5..70
// area: Graphics/Depth of field
KELV_TUNABLE_F32(DOF_SENSOR_MM, 36.0f);
// The depth of field's aperture (f-number).
// range: 0.1..32
// area: Graphics/Depth of field
KELV_TUNABLE_F32(DOF_F_NUMBER, 2.8f);

namespace tune = kelv_tune::tune;

namespace {

using U = gpu::TextureUsage;
using V3 = std::array<float, 3>;

gpu::Texture make(const gpu::Device& d, const char* label, uint32_t w, uint32_t h,
                  gpu::TextureFormat f, uint32_t samples, U usage) {
  return d.create_texture({.label = label,
                           .size = {std::max(w, 1u), std::max(h, 1u), 1},
                           .format = f,
                           .sample_count = samples,
                           .usage = usage});
}

// The anisotropic sampler group of a clamp 1, 2, 4, 8 or 16.
size_t aniso_index(uint16_t a) {
  for (size_t i = 0; i < ANISOTROPY_LEVELS.size(); ++i)
    if (ANISOTROPY_LEVELS[i] >= a) return i;
  return ANISOTROPY_LEVELS.size() - 1;
}

}  // namespace

const VertexBuffer* remaster_car_buffer(const SceneGpu& sg, uint32_t model, uint8_t level,
                                        const RemasterView& view, bool near) {
  if (near && view.generated_cars && model < sg.remaster_cars.size() && sg.remaster_cars[model] &&
      sg.remaster_cars[model]->count > 0)
    return &*sg.remaster_cars[model];
  // The detail levels are the body's, one set per car: body level 0 is the
  // classic body itself and levels 1..3 the car's lower-detail bodies.
  const size_t car = model / scene::CAR_MESHES;
  if (model % scene::CAR_MESHES == 0 && level > 0 && car < sg.car_levels.size()) {
    const auto& levels = sg.car_levels[car];
    const size_t l = std::min<size_t>(level, levels.size()) - 1;
    if (levels[l] && levels[l]->count > 0) return &*levels[l];
  }
  return model < sg.cars.size() ? &sg.cars[model] : nullptr;
}

void Gpu::draw_remaster(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                        const ViewRect& rect, const RemasterPlan& plan, const RemasterView& view,
                        const Frame& frame, const ViewDraws& d, const Globals& g) {
  const SceneGpu& sg = *scene_;
  const gpu::TextureFormat scene_format = plan.hdr ? HDR : format;
  const size_t fmt = plan.hdr ? 1 : 0;
  const uint32_t rw = plan.render_width, rh = plan.render_height;
  const uint32_t ow = plan.width, oh = plan.height;
  const bool ms = plan.samples > 1;
  const size_t kind = ms ? 1 : 0;

  // ---- targets ----
  RemasterTargets& t = frames.remaster[{ow, oh, rw, rh, plan.samples, plan.hdr, rect.full}];
  const auto RT = U::RenderAttachment | U::TextureBinding;
  if (!t.scene) {
    if (ms)
      t.scene_ms =
          make(device, "remaster scene", rw, rh, scene_format, plan.samples, U::RenderAttachment);
    t.depth = make(device, "remaster depth", rw, rh, DEPTH, plan.samples, RT);
    t.scene =
        make(device, "remaster resolved", rw, rh, scene_format, 1, RT | U::CopySrc | U::CopyDst);
    t.ldr_a = make(device, "remaster picture", ow, oh, format, 1, RT | U::CopySrc);
    t.ldr_b = make(device, "remaster picture aa", ow, oh, format, 1, RT | U::CopySrc);
  }
  auto need = [&](gpu::Texture& tex, const char* label, uint32_t w, uint32_t h,
                  gpu::TextureFormat f, U usage = U::RenderAttachment | U::TextureBinding) {
    if (!tex) tex = make(device, label, w, h, f, 1, usage);
    return tex.create_view();
  };

  // A full-screen pass of one pipeline and group into `dst`.
  auto full = [&](const gpu::TextureView& dst, const gpu::RenderPipeline& p,
                  const gpu::BindGroup& group, gpu::LoadOp load = gpu::LoadOp::Clear) {
    if (!p.built()) return;  // reported by the pass that chose it
    auto pass = encoder.begin_render_pass(
        {.label = "remaster post", .color_attachments = {{.view = dst, .load_op = load}}});
    pass.set_pipeline(p);
    pass.set_bind_group(0, group);
    pass.draw(3);
    pass.end();
  };
  auto uniform = [&](const char* label, std::span<const uint8_t> data) {
    return device.create_buffer_init({.label = label, .usage = gpu::BufferUsage::Uniform}, data);
  };

  // The profile's sections run from one mark to the next. With pass timing
  // on, each pass is also submitted and waited for, and its time recorded
  // under its name.
  auto last = std::chrono::steady_clock::now();
  profile_begin(encoder);
  auto mark = [&](const char* name, bool more = true) {
    profile_end(encoder, name);
    if (pass_times) {
      auto index = queue.submit(encoder.finish());
      device.poll(true, index);
      encoder = device.create_command_encoder({.label = "frame"});
      const auto now = std::chrono::steady_clock::now();
      pass_times->push_back({name, std::chrono::duration<double, std::milli>(now - last).count()});
      last = now;
    }
    if (more) profile_begin(encoder);
  };
  mark("setup");

  // ---- 1. the car shadow map ----
  ShadowMap& car = init_car_shadow();
  const bool real_shadows = (uint32_t(g.env[3] + 0.5f) & flag::SHADOW) != 0;
  // The solid cars' meshes that reach the map of `vp` into a depth-only
  // caster pass, but those `skip` leaves out.
  const auto draw_casters = [&](gpu::RenderPassEncoder& pass, const Mat4& vp, const auto& skip) {
    for (const CarDraw& c : d.solid) {
      const VertexBuffer* vb = c.mesh;
      if (!vb || vb->count < 3 || skip(c) || !mesh_in_clip(vp, c.matrix, *vb)) continue;
      pass.set_bind_group(0, sg.groups.cars[c.slot]);
      pass.set_vertex_buffer(0, vb->buffer);
      pass.draw(vb->count / 3 * 3);
    }
  };
  if (real_shadows && frames.usable(car.caster, "car shadow")) {
    const V3 centre = {d.eye[0] + d.forward[0] * CAR_SHADOW_AHEAD, d.eye[1],
                       d.eye[2] + d.forward[2] * CAR_SHADOW_AHEAD};
    const ShadowU su =
        shadow_fit(centre, CAR_SHADOW_REACH, {g.sun_dir[0], g.sun_dir[1], g.sun_dir[2]});
    queue.write_buffer(car.uniform, 0, bytes(su));
    auto pass = encoder.begin_render_pass(
        {.label = "car shadow",
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = car.view}});
    pass.set_pipeline(car.caster);
    pass.set_bind_group(1, anisotropic[0]);
    pass.set_bind_group(2, car.caster_group);
    draw_casters(pass, su.vp, [](const CarDraw&) { return false; });
    pass.end();
  }
  mark("car shadow");
  // ---- 1b. the lamp shadow layers: the cars seen from each lamp given one ----
  // (the fog shadow map waits for the volumetric fog that samples it)
  const gpu::BindGroup* shadow_group = &car.group;
  if ((uint32_t(g.env[3] + 0.5f) & flag::SPOT) != 0 &&
      frames.usable(init_lamp_shadows(atlas(view.shadow_quality)).caster, "lamp shadows")) {
    LampShadowAtlas& a = init_lamp_shadows(atlas(view.shadow_quality));
    const SpotU su = spot_records(g, a.size, view.shadow_quality == ShadowQuality::Ultra ? 2 : 1);
    queue.write_buffer(a.uniform, 0, bytes(su));
    for (uint32_t k = 0; k < SPOT_LAYERS && k < a.layers.size(); ++k) {
      if (su.p[k][0] <= 0) continue;  // no light in this layer
      const LampShadowLayer& layer = a.layers[k];
      const ShadowU cu{su.vp[k], {su.light[k][3], su.p[k][2], 0, 0}};
      queue.write_buffer(layer.uniform, 0, bytes(cu));
      auto pass = encoder.begin_render_pass(
          {.label = "lamp shadow",
           .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = layer.view}});
      pass.set_pipeline(a.caster);
      pass.set_bind_group(1, anisotropic[0]);
      pass.set_bind_group(2, layer.group);
      const V3 light = {su.light[k][0], su.light[k][1], su.light[k][2]};
      // A headlight is not shadowed by its own car.
      draw_casters(pass, su.vp[k], [&](const CarDraw& c) {
        const float dx = c.matrix[12] - light[0], dy = c.matrix[13] - light[1],
                    dz = c.matrix[14] - light[2];
        return k >= LAMP_LAYERS && dx * dx + dy * dy + dz * dz < HEAD_OWN_CAR * HEAD_OWN_CAR;
      });
      pass.end();
    }
    shadow_group = &a.group;
  }
  mark("lamp shadows");
  // ---- 1c. the grass trail and the Ultra blades' placement ----
  const GrassPlan grass = prepare_grass(encoder, view, frame, g, rect.full);
  mark("grass placement");
  // ---- 2. the main pass ----
  const PipelineSet& set = init_pipelines_for(scene_format, plan.samples);
  // One view of each target for the whole view's passes.
  const gpu::TextureView scene_view = t.scene.create_view();
  const gpu::TextureView colour_view = ms ? t.scene_ms.create_view() : scene_view;
  const gpu::TextureView depth_view = t.depth.create_view();
  const gpu::BindGroup& aniso = anisotropic[aniso_index(view.anisotropy)];
  const char* tris = frame.mirrored ? "tris mirrored" : "tris";
  const bool water = view.water && sg.water && sg.water->count >= 3 && !sg.water_rows.empty();
  bool meshes = true;  // the main pass's pipeline was built
  auto draw_buffer = [&meshes](gpu::RenderPassEncoder& pass, const gpu::Buffer& b, Range r) {
    if (r.count < 3 || !meshes) return;
    pass.set_vertex_buffer(0, b);
    pass.draw(r.count / 3 * 3, 1, r.first);
  };
  {
    const Vec4 fog = g.fog4;
    auto pass = encoder.begin_render_pass(
        {.label = "remaster main",
         .color_attachments = {{.view = colour_view, .clear_value = {fog[0], fog[1], fog[2], 1}}},
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth_view}});
    // An explicit scissor keeps llvmpipe's multisampled rasteriser from
    // walking the whole screen-space box of huge near triangles.
    pass.set_scissor_rect(0, 0, rw, rh);
    pass.set_bind_group(0, sg.groups.main);
    pass.set_bind_group(1, aniso);
    pass.set_bind_group(2, *shadow_group);
    const bool dome = frame.scene && frame.scene->sky && view.sky_hdri;
    const gpu::RenderPipeline& sky =
        set.get(frame.ceiling ? "hell sky" : dome ? "sky dome" : "sky");
    if (frames.usable(sky, "sky")) {
      pass.set_pipeline(sky);
      pass.draw(frame.ceiling ? 12 : 3);
    }
    meshes = frames.usable(set.get(tris), "main pass");
    if (meshes) pass.set_pipeline(set.get(tris));
    // The world: without its water triangles when the water draws them,
    // with tree models or cards as chosen.
    // Only the world's chunks within the view are drawn.
    const VertexBuffer* world = &sg.tris;
    const std::vector<WorldChunk>* chunks = &sg.tris_chunks;
    WorldRanges ranges{0, sg.tris.count, 0, sg.tris.count};
    if (water && sg.world_without_water) {
      world = &*sg.world_without_water;
      chunks = &sg.without_water_chunks;
      ranges = sg.without_water_ranges;
    } else if (sg.world_with_trees) {
      world = &*sg.world_with_trees;
      chunks = &sg.probe_chunks;
      ranges = sg.with_trees_ranges;
    }
    const Range part = view.tree_models
                           ? Range{ranges.models_start, ranges.models_end - ranges.models_start}
                           : Range{ranges.cards_start, ranges.cards_end - ranges.cards_start};
    for (Range r : chunks_in_clip(*chunks, part, d.view_proj)) draw_buffer(pass, world->buffer, r);
    if (view.world_fill && sg.fill) draw_buffer(pass, sg.fill->buffer, {0, sg.fill->count});
    for (Range r : d.unlit_meshes) draw_buffer(pass, frames.vertices, r);
    pass.set_bind_group(0, sg.groups.props);
    for (Range r : d.props) draw_buffer(pass, frames.vertices, r);
    for (Range r : d.lit_meshes) draw_buffer(pass, frames.vertices, r);
    for (const CarDraw& c : d.solid) {
      const VertexBuffer* vb = c.mesh;
      if (!vb || !mesh_in_clip(d.view_proj, c.matrix, *vb)) continue;
      pass.set_bind_group(0, sg.groups.cars[c.slot]);
      draw_buffer(pass, vb->buffer, {0, vb->count});
    }
    draw_grass(pass, grass, set, plan.samples, scene_format, rw, rh);
    pass.end();
    meshes = true;
  }

  mark("main");
  // ---- 3. SSAO ----
  gpu::TextureView ao_view;
  Ssao* ssao = nullptr;
  gpu::Buffer ssao_u;
  const uint32_t ssao_kind = ms ? 1 : 0;
  if (plan.ssao && frames.usable(init_ssao().gtao[ssao_kind], "ssao") &&
      frames.usable(init_ssao().blur_h, "ssao") && frames.usable(init_ssao().blur_v, "ssao") &&
      frames.usable(init_ssao_apply(plan.samples, scene_format), "ssao")) {
    ssao = &init_ssao();
    const SsaoU u{.p = {d.proj[0], d.proj[5], d.near, d.far},
                  .q = {tune::load_f32(SSAO_RADIUS), tune::load_f32(SSAO_FADE_NEAR),
                        tune::load_f32(SSAO_FADE_FAR),
                        tune::load_f32(SSAO_MAX) * float(std::min(view.ssao, 100u)) / 100},
                  .s = {float(rw), float(rh), 1, 0},
                  .o = {d.proj[8], d.proj[9], 0, 0}};
    ssao_u = uniform("ssao globals", bytes(u));
    const auto a = need(t.ao_a, "ssao", rw / 2, rh / 2, SSAO_FORMAT);
    const auto b = need(t.ao_b, "ssao blur", rw / 2, rh / 2, SSAO_FORMAT);
    full(a, ssao->gtao[kind],
         device.create_bind_group({.layout = ssao->layout[kind],
                                   .entries = {{.binding = 0, .buffer = ssao_u},
                                               {.binding = 1, .texture_view = depth_view}}}));
    auto blur = [&](const gpu::TextureView& from, const gpu::TextureView& to,
                    const gpu::RenderPipeline& p) {
      full(to, p,
           device.create_bind_group(
               {.layout = ssao->blur_layout, .entries = {{.binding = 2, .texture_view = from}}}));
    };
    blur(a, b, ssao->blur_h);
    blur(b, a, ssao->blur_v);
    ao_view = a;
  }

  mark("ssao");
  // ---- 3b. the volumetric fog over the opaque scene (draw_volfog.cpp) ----
  const gpu::TextureView* fog_volume_view =
      plan.volfog ? &draw_volfog(encoder, plan, view, frame, d, g, colour_view, depth_view,
                                  scene_format)
                  : nullptr;
  mark("volumetric fog");
  // ---- 4. water ----
  if (water && frames.usable(set.get("water"), "water")) {
    // The scene so far, resolved and copied: what the water refracts.
    if (ms) {
      auto pass = encoder.begin_render_pass(
          {.label = "water resolve",
           .color_attachments = {
               {.view = colour_view, .resolve_target = scene_view, .load_op = gpu::LoadOp::Load}}});
      pass.end();
    }
    need(t.scene_copy, "water scene", rw, rh, scene_format, U::TextureBinding | U::CopyDst);
    encoder.copy_texture_to_texture({.texture = t.scene}, {.texture = t.scene_copy}, {rw, rh, 1});
    WaterGpu& w = init_water();
    auto group = device.create_bind_group(
        {.label = "water",
         .layout = layouts.water[kind],
         .entries = {{.binding = 0, .texture_view = t.scene_copy.create_view()},
                     {.binding = 1, .texture_view = depth_view},
                     {.binding = 2, .texture_view = w.normal},
                     {.binding = 3, .texture_view = w.foam},
                     {.binding = 4, .sampler = w.sampler},
                     {.binding = 5,
                      .texture_view = fog_volume_view ? *fog_volume_view : w.no_fog_view}}});
    auto pass = encoder.begin_render_pass(
        {.label = "water",
         .color_attachments = {{.view = colour_view, .load_op = gpu::LoadOp::Load}},
         .depth_stencil_attachment =
             gpu::RenderPassDepthStencilAttachment{.view = depth_view, .depth_read_only = true}});
    pass.set_pipeline(set.get("water"));
    pass.set_bind_group(0, sg.groups.main);
    pass.set_bind_group(1, aniso);
    pass.set_bind_group(2, *shadow_group);
    pass.set_bind_group(3, group);
    draw_buffer(pass, sg.water->buffer, {0, sg.water->count});
    pass.end();
  }

  mark("water");
  // ---- 4b. the lens flares' visibility: their element colours dimmed in place ----
  const bool flares =
      d.flares.count >= 3 && !d.flare_lights.empty() && (uint32_t(g.env[3] + 0.5f) & flag::LENS_FLARES);
  if (flares && frames.usable(init_flare_visibility(ms).pipeline, "flare visibility")) {
    const FlareVisPipeline& fv = init_flare_visibility(ms);
    const FlareParams fp = flare_params(d.near, d.far);
    auto lights = device.create_buffer_init(
        {.label = "flare lights", .usage = gpu::BufferUsage::Storage},
        {reinterpret_cast<const uint8_t*>(d.flare_lights.data()),
         d.flare_lights.size() * sizeof(FlareLight)});
    auto group = device.create_bind_group(
        {.label = "flare visibility",
         .layout = fv.layout,
         .entries = {{.binding = 0, .texture_view = depth_view},
                     {.binding = 1, .buffer = uniform("flare visibility", bytes(fp))},
                     {.binding = 2, .buffer = lights},
                     {.binding = 3, .buffer = frames.vertices}}});
    auto pass = encoder.begin_compute_pass({.label = "flare visibility"});
    pass.set_pipeline(fv.pipeline);
    pass.set_bind_group(0, group);
    pass.dispatch_workgroups(uint32_t((d.flare_lights.size() + 63) / 64));
    pass.end();
  }
  mark("flares");
  // ---- 5. the effects pass (SSAO applied first), resolved ----
  {
    auto pass = encoder.begin_render_pass(
        {.label = "remaster effects",
         .color_attachments = {{.view = colour_view,
                                .resolve_target = ms ? scene_view : gpu::TextureView{},
                                .load_op = gpu::LoadOp::Load}},
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
             .view = depth_view, .depth_load_op = gpu::LoadOp::Load}});
    if (ssao) {
      pass.set_pipeline(init_ssao_apply(plan.samples, scene_format));
      pass.set_bind_group(
          0, device.create_bind_group({.layout = ssao->apply_layout,
                                       .entries = {{.binding = 0, .buffer = ssao_u},
                                                   {.binding = 2, .texture_view = ao_view},
                                                   {.binding = 3, .sampler = ssao->sampler}}}));
      pass.draw(3);
    }
    pass.set_bind_group(0, sg.groups.main);
    pass.set_bind_group(1, aniso);
    pass.set_bind_group(2, *shadow_group);
    auto effect = [&](const char* label, Range r) {
      if (r.count < 3 || !frames.usable(set.get(label), label)) return;
      pass.set_pipeline(set.get(label));
      draw_buffer(pass, frames.vertices, r);
    };
    if (!real_shadows) effect("shadows", d.shadows);
    effect(view.detailed_skids && frame.detailed_skids ? "skid marks" : "skid marks flat", d.skids);
    effect("light walls", d.light_walls);
    effect("light walls", d.trails);
    effect("halos", d.halos);
    if (flares) effect("halos", d.flares);
    effect("smoke", d.smoke);
    // With the velocity blur the sparks are drawn after it as streaks.
    if (!plan.velocity) effect("sparks", d.sparks);
    pass.end();
  }
  mark("effects");
  gpu::Texture cur = t.scene;  // the scene picture so far (render size)

  // ---- 6. velocity: the cars' velocity, the motion target, the blur ----
  std::optional<gpu::TextureView> motion_view;
  if (plan.velocity || plan.taa) velocity_pass(encoder, t, plan, d, view, cur, motion_view);

  mark("velocity");
  // ---- 7. DOF, SSAA down, TAA ----
  if (plan.dof && frame.focus && frames.usable(init_dof().coc[kind], "depth of field") &&
      frames.usable(init_dof().gather[fmt], "depth of field")) {
    DofPipelines& dof = init_dof();
    const DofU u = dof_uniform(view.fov_x, *frame.focus, float(rw), d.near, d.far, plan.hdr);
    auto buf = uniform("dof globals", bytes(u));
    const auto coc = need(t.dof_coc, "dof coc", rw, rh, HDR);
    const auto out = need(t.dof_out, "dof", rw, rh, scene_format, RT | U::CopySrc);
    full(coc, dof.coc[kind],
         device.create_bind_group({.layout = dof.coc_layout[kind],
                                   .entries = {{.binding = 0, .texture_view = cur.create_view()},
                                               {.binding = 1, .texture_view = depth_view},
                                               {.binding = 2, .buffer = buf}}}));
    full(out, dof.gather[fmt],
         device.create_bind_group(
             {.layout = dof.gather_layout,
              .entries = {{.binding = 0, .texture_view = coc}, {.binding = 2, .buffer = buf}}}));
    cur = t.dof_out;
  }
  mark("dof");
  if (plan.ssaa > 1 && frames.usable(init_aa().down[fmt], "ssaa down")) {
    AaPipelines& aa = init_aa();
    const AaU u = {float(ow), float(oh), plan.ssaa, 0};
    const auto out = need(t.down, "ssaa down", ow, oh, scene_format, RT | U::CopySrc);
    full(out, aa.down[fmt],
         device.create_bind_group(
             {.layout = aa.layout,
              .entries = {{.binding = 0, .texture_view = cur.create_view()},
                          {.binding = 1, .sampler = aa.sampler},
                          {.binding = 2, .buffer = uniform("aa globals", bytes(u))}}}));
    cur = t.down;
  }
  mark("ssaa down");
  if (plan.taa && frames.usable(init_taa().resolve[fmt], "taa") &&
      frames.usable(init_taa().sharpen[fmt], "taa")) {
    TaaPipelines& taa = init_taa();
    const uint32_t prev = t.taa_current, next = 1 - t.taa_current;
    need(t.taa[0], "taa history", ow, oh, scene_format, RT | U::CopySrc);
    need(t.taa[1], "taa history", ow, oh, scene_format, RT | U::CopySrc);
    const float shutter = plan.velocity ? tune::load_f32(VBLUR_SHUTTER) : 1.0f;
    const TaaU u{{float(ow), float(oh), float(rw), float(rh)},
                 {taa_history_weight(aa_stop(view.post_aa_strength)), tune::load_f32(TAA_SHARPEN),
                  t.taa_valid ? 1.0f : 0.0f, shutter > 0 ? 1 / shutter : 1.0f},
                 {plan.hdr ? 1.0f : 0.0f, 0, 0, 0}};
    auto buf = uniform("taa globals", bytes(u));
    const gpu::TextureView motion = motion_view ? *motion_view : init_velocity().motion_dummy_view;
    auto group = [&](const gpu::TextureView& a, const gpu::TextureView& b) {
      return device.create_bind_group({.layout = taa.layout,
                                       .entries = {{.binding = 0, .texture_view = a},
                                                   {.binding = 1, .texture_view = b},
                                                   {.binding = 2, .texture_view = motion},
                                                   {.binding = 3, .sampler = taa.sampler},
                                                   {.binding = 4, .buffer = buf}}});
    };
    const auto resolved = t.taa[next].create_view();
    full(resolved, taa.resolve[fmt], group(cur.create_view(), t.taa[prev].create_view()));
    // The sharpened picture goes on; the unsharpened resolve is the history.
    const auto out = need(t.taa_out, "taa", ow, oh, scene_format, RT | U::CopySrc);
    full(out, taa.sharpen[fmt], group(resolved, resolved));
    cur = t.taa_out;
    t.taa_current = next;
    t.taa_valid = true;
  }

  mark("taa");
  // ---- 8. bloom, post, SMAA or FXAA, frost ----
  PostPipelines& post = init_post();
  gpu::TextureView bloom_view = post.no_bloom_view;
  uint32_t levels = 0;
  if (plan.bloom && frames.usable(init_bloom().prefilter, "bloom") &&
      frames.usable(init_bloom().down, "bloom") && frames.usable(init_bloom().up, "bloom")) {
    Bloom& bloom = init_bloom();
    if (t.bloom.empty()) {
      uint32_t w = ow / 2, h = oh / 2;
      for (uint32_t l = 0; l < BLOOM_LEVELS && w >= 4 && h >= 4; ++l, w /= 2, h /= 2)
        t.bloom.push_back(make(device, "bloom", w, h, HDR, 1, RT));
    }
    levels = uint32_t(t.bloom.size());
    if (levels > 0) {
      const Vec4 bp = {tune::load_f32(BLOOM_THRESHOLD),
                       std::max(tune::load_f32(BLOOM_KNEE), 0.001f), tune::load_f32(BLOOM_MAX), 0};
      auto buf = uniform("bloom globals", bytes(bp));
      std::vector<gpu::TextureView> level(levels);
      for (size_t i = 0; i < levels; ++i) level[i] = t.bloom[i].create_view();
      auto bg = [&](const gpu::TextureView& src) {
        return device.create_bind_group({.layout = bloom.layout,
                                         .entries = {{.binding = 0, .texture_view = src},
                                                     {.binding = 1, .sampler = bloom.sampler},
                                                     {.binding = 2, .buffer = buf}}});
      };
      full(level[0], bloom.prefilter, bg(cur.create_view()));
      for (size_t i = 1; i < levels; ++i) full(level[i], bloom.down, bg(level[i - 1]));
      for (size_t i = levels - 1; i > 0; --i)
        full(level[i - 1], bloom.up, bg(level[i]), gpu::LoadOp::Load);
      bloom_view = level[0];
    }
  }
  mark("bloom");
  {
    const float bloom_w = levels ? tune::load_f32(BLOOM_STRENGTH) *
                                       float(std::min(view.bloom, 100u)) / 100 / float(levels)
                                 : 0.0f;
    const PostU pu{
        {float(frames.post_counter % 4096), float(std::min(view.colour_grade, 100u)) / 100,
         float(std::min(view.vignette, 100u)) / 100, float(std::min(view.grain, 100u)) / 100},
        {float(std::clamp(view.exposure, 50u, 200u)) / 100, bloom_w,
         plan.hdr ? float(uint32_t(view.tonemap) + 1) : 0.0f, 0}};
    ++frames.post_counter;
    if (frames.usable(post.post, "post"))
      full(t.ldr_a.create_view(), post.post,
           device.create_bind_group(
               {.layout = post.layout,
                .entries = {{.binding = 0, .texture_view = cur.create_view()},
                            {.binding = 1, .buffer = uniform("post globals", bytes(pu))},
                            {.binding = 2, .texture_view = bloom_view},
                            {.binding = 3, .sampler = post.sampler}}}));
  }
  mark("post");
  gpu::Texture picture = t.ldr_a;
  gpu::Texture spare = t.ldr_b;
  const uint32_t post_stop = aa_stop(view.post_aa_strength);
  if (plan.smaa && frames.usable(init_smaa().edges, "smaa") &&
      frames.usable(init_smaa().weights, "smaa") && frames.usable(init_smaa().blend, "smaa")) {
    SmaaPipelines& smaa = init_smaa();
    auto buf = uniform("smaa preset", bytes(smaa_preset(post_stop)));
    const auto edges = need(t.smaa_edges, "smaa edges", ow, oh, SMAA_EDGES);
    const auto weights = need(t.smaa_weights, "smaa weights", ow, oh, SMAA_WEIGHTS);
    const auto pic = picture.create_view();
    auto group = [&](const gpu::TextureView& e, const gpu::TextureView& w) {
      return device.create_bind_group({.layout = smaa.layout,
                                       .entries = {{.binding = 0, .texture_view = pic},
                                                   {.binding = 1, .texture_view = e},
                                                   {.binding = 2, .texture_view = w},
                                                   {.binding = 3, .buffer = buf}}});
    };
    // The unused inputs of a stage are bound to the picture itself.
    full(edges, smaa.edges, group(pic, pic));
    full(weights, smaa.weights, group(edges, pic));
    full(spare.create_view(), smaa.blend, group(edges, weights));
    std::swap(picture, spare);
  } else if (plan.fxaa && !plan.smaa && frames.usable(init_aa().fxaa, "fxaa")) {
    AaPipelines& aa = init_aa();
    const AaU u = {float(ow), float(oh), 1, fxaa_quality(post_stop)};
    full(spare.create_view(), aa.fxaa,
         device.create_bind_group(
             {.layout = aa.layout,
              .entries = {{.binding = 0, .texture_view = picture.create_view()},
                          {.binding = 1, .sampler = aa.sampler},
                          {.binding = 2, .buffer = uniform("aa globals", bytes(u))}}}));
    std::swap(picture, spare);
  }
  mark("post aa");
  if (plan.frost && !frame.frost.cards.empty() &&
      frames.usable(init_glow().unguarded().blur, "scene frost") &&
      frames.usable(init_scene_frost().pipeline, "scene frost")) {
    // The cards' blur: a gaussian at half size, then the sharp picture with
    // the blurred one inside the cards. Card rectangles are in window pixels.
    Glow& gl = init_glow().unguarded();
    const uint32_t hw = std::max(ow / 2, 1u), hh = std::max(oh / 2, 1u);
    const auto a = need(t.frost_a, "frost", hw, hh, HDR);
    const auto b = need(t.frost_b, "frost blur", hw, hh, HDR);
    const float sigma = std::max(frame.frost.blur > 0 ? frame.frost.blur / 2 : 6.0f, 0.5f);
    const float spacing = sigma / 4;
    glow_pass(encoder, gl.blur, picture.create_view(), {1.0f / float(hw), 0, spacing, sigma}, b,
              gpu::Color{0, 0, 0, 0});
    glow_pass(encoder, gl.blur, b, {0, 1.0f / float(hh), spacing, sigma}, a,
              gpu::Color{0, 0, 0, 0});
    SceneFrostPipeline& fp = init_scene_frost();
    FrostU fu;
    const size_t n = std::min(frame.frost.cards.size(), SCENE_FROST_RECTS);
    for (size_t i = 0; i < n; ++i) {
      Vec4 c = frame.frost.cards[i];
      c[0] -= float(rect.x), c[1] -= float(rect.y);  // window to view pixels
      fu.rects[i] = c;
    }
    fu.rects[SCENE_FROST_RECTS] = {float(n), frame.frost.radius, 0, 0};
    full(spare.create_view(), fp.pipeline,
         device.create_bind_group(
             {.layout = fp.layout,
              .entries = {{.binding = 0, .texture_view = picture.create_view()},
                          {.binding = 1, .texture_view = a},
                          {.binding = 2, .sampler = fp.sampler},
                          {.binding = 3, .buffer = uniform("scene frost", bytes(fu))}}}));
    std::swap(picture, spare);
  }

  mark("frost");
  // ---- 9. over the window, in the view's rectangle ----
  StudioAaPipeline& comp = init_studio_aa();
  if (!frames.usable(comp.pipeline, "view composite")) return mark("composite", false);
  auto pass = encoder.begin_render_pass(
      {.label = "remaster view",
       .color_attachments = {{.view = target, .load_op = gpu::LoadOp::Load}}});
  pass.set_viewport(float(rect.x), float(rect.y), float(rect.width), float(rect.height), 0, 1);
  pass.set_scissor_rect(rect.x, rect.y, rect.width, rect.height);
  pass.set_pipeline(comp.pipeline);
  pass.set_bind_group(0, device.create_bind_group(
                             {.layout = comp.layout,
                              .entries = {{.binding = 0, .texture_view = picture.create_view()}}}));
  pass.draw(3);
  pass.end();
  mark("composite", false);
}

}  // namespace kelvview::render
