// Gpu::draw_frame in the remaster look: the passes of one view in order,
// each group in a file of its own sharing the view's context (RemasterPass):
//
//  1. the car shadow map and the lamp shadow layers (shadow_pass.cpp); then
//     the grass trail and the Ultra blades' placement (draw_grass.cpp);
//  2. the main pass at the view's sample count (SSAA: at the render size) into
//     rgba16float (HDR off: the target format): sky, world, fill, props, the
//     caller's meshes, cars, grass shells and blades (main_pass.cpp);
//  3. SSAO from the main depth (half size, blurred both ways; effects_pass.cpp);
//     the volumetric fog over the opaque scene (main view, draw_volfog.cpp);
//  4. water, when the scene has water bodies: the resolved scene is copied
//     and the surfaces drawn over it with the depth read-only (water_pass.cpp);
//     the lens flares' visibility (effects_pass.cpp);
//  5. the effects pass: the SSAO multiplied in, blob shadows (classic
//     shadows only), skids, light walls, halos, smoke, sparks; resolved
//     (effects_pass.cpp);
//  6. velocity (main view): the cars' velocity draws (up to VEL_MAX), the
//     motion target, the velocity blur and the late sparks (velocity_pass.cpp);
//  7. DOF (a focus given); SSAA down; TAA (main view) with its history;
//  8. bloom (up to BLOOM_LEVELS levels); post into the target format;
//     SMAA or FXAA; the scene frost inside its cards;
//  9. the finished picture laid over the window in the view's rectangle
//     (7 to 9: post_pass.cpp).
//
// History (TAA, velocity) belongs to the main full-window view only; mirror
// and preview views skip those passes. Each target set keeps the views, bind
// groups and uniform buffers its passes use (ViewObjects), so a steady frame
// makes none (one frame may hold several views with different sizes).

#include <algorithm>
#include <chrono>

#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/remaster_pass.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {

gpu::Texture remaster_texture(const gpu::Device& device, const char* label, uint32_t width,
                              uint32_t height, gpu::TextureFormat format, uint32_t samples,
                              gpu::TextureUsage usage) {
  return device.create_texture({.label = label,
                                .size = {std::max(width, 1u), std::max(height, 1u), 1},
                                .format = format,
                                .sample_count = samples,
                                .usage = usage});
}

void draw_range(gpu::RenderPassEncoder& pass, const gpu::Buffer& buffer, Range r) {
  if (r.count < 3) return;
  pass.set_vertex_buffer(0, buffer);
  pass.draw(r.count / 3 * 3, 1, r.first);
}

void RemasterPass::mark(const char* name, bool more) {
  gpu.profile_end(encoder, name);
  if (gpu.pass_times) {
    auto index = gpu.queue.submit(encoder.finish());
    gpu.device.poll(true, index);
    encoder = gpu.device.create_command_encoder({.label = "frame"});
    const auto now = std::chrono::steady_clock::now();
    gpu.pass_times->push_back(
        {name, std::chrono::duration<double, std::milli>(now - last).count()});
    last = now;
  }
  if (more) gpu.profile_begin(encoder);
}

const gpu::TextureView& RemasterPass::need(gpu::Texture& tex, const char* label, uint32_t w,
                                           uint32_t h, gpu::TextureFormat f,
                                           gpu::TextureUsage usage) {
  if (!tex) tex = remaster_texture(gpu.device, label, w, h, f, 1, usage);
  return view_of(tex);
}

const gpu::TextureView& RemasterPass::view_of(const gpu::Texture& tex) {
  return t.objects.view(tex);
}

const gpu::BindGroup& RemasterPass::group(const gpu::BindGroupDescriptor& desc) {
  return t.objects.group(gpu.device, desc);
}

void RemasterPass::full(const gpu::TextureView& dst, const gpu::RenderPipeline& p,
                        const gpu::BindGroup& group, gpu::LoadOp load) {
  if (!p.built()) return;  // reported by the pass that chose it
  auto pass = encoder.begin_render_pass(
      {.label = "remaster post", .color_attachments = {{.view = dst, .load_op = load}}});
  pass.set_pipeline(p);
  pass.set_bind_group(0, group);
  pass.draw(3);
  pass.end();
}

const gpu::Buffer& RemasterPass::uniform(const char* label, std::span<const uint8_t> data) {
  return buffer(label, gpu::BufferUsage::Uniform, data);
}

const gpu::Buffer& RemasterPass::buffer(const char* label, gpu::BufferUsage usage,
                                        std::span<const uint8_t> data) {
  return t.objects.buffer(gpu.device, gpu.queue, label, usage, data);
}

bool is_generated_body(const SceneGpu& sg, uint32_t model, const VertexBuffer* mesh) {
  return mesh && model < sg.remaster_cars.size() && sg.remaster_cars[model] &&
         mesh == &*sg.remaster_cars[model];
}

const VertexBuffer* car_buffer(const SceneGpu& sg, uint32_t model, uint8_t level,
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
                        const ViewRect& rect, const ViewPlan& view_plan, const RemasterView& view,
                        const Frame& frame, const ViewDraws& d, const Globals& g) {
  using U = gpu::TextureUsage;
  const RemasterPlan& plan = *view_plan.passes;
  const uint32_t rw = plan.render_width, rh = plan.render_height;
  const uint32_t ow = plan.width, oh = plan.height;
  RemasterTargets& t = frames.remaster[{ow, oh, rw, rh, plan.samples, plan.hdr, rect.full}];
  RemasterPass p{.gpu = *this,
                 .encoder = encoder,
                 .target = target,
                 .rect = rect,
                 .plan = plan,
                 .choices = view_plan,
                 .view = view,
                 .frame = frame,
                 .d = d,
                 .g = g,
                 .sg = *scene_,
                 .t = t,
                 .scene_format = plan.hdr ? HDR : format,
                 .fmt = size_t(plan.hdr ? 1 : 0),
                 .rw = rw,
                 .rh = rh,
                 .ow = ow,
                 .oh = oh,
                 .ms = plan.samples > 1,
                 .kind = size_t(plan.samples > 1 ? 1 : 0)};

  // ---- targets ----
  const auto RT = U::RenderAttachment | U::TextureBinding;
  if (!t.scene) {
    if (p.ms)
      t.scene_ms = remaster_texture(device, "remaster scene", rw, rh, p.scene_format, plan.samples,
                                    U::RenderAttachment);
    t.depth = remaster_texture(device, "remaster depth", rw, rh, DEPTH, plan.samples, RT);
    t.scene = remaster_texture(device, "remaster resolved", rw, rh, p.scene_format, 1,
                               RT | U::CopySrc | U::CopyDst);
    t.ldr_a = remaster_texture(device, "remaster picture", ow, oh, format, 1, RT | U::CopySrc);
    t.ldr_b = remaster_texture(device, "remaster picture aa", ow, oh, format, 1, RT | U::CopySrc);
  }

  t.objects.begin();  // this view's submission starts with it (see draw_frame)
  // The profile's sections run from one mark to the next.
  p.last = std::chrono::steady_clock::now();
  profile_begin(encoder);
  p.mark("setup");
  // ---- 1. the shadow maps, the grass trail and the blades' placement ----
  shadow_pass.draw(p);
  const GrassPlan grass = prepare_grass(encoder, view, view_plan.grass, frame, g, rect.full);
  p.mark("grass placement");
  // ---- 2. the main pass ----
  draw_main_pass(p, grass);
  p.mark("main");
  // ---- 3. SSAO; the volumetric fog over the opaque scene ----
  effects_pass.draw_ssao(p);
  p.mark("ssao");
  if (plan.volfog)
    p.fog_volume_view =
        &draw_volfog(encoder, plan, view, frame, d, g, p.colour_view, p.depth_view, p.scene_format);
  p.mark("volumetric fog");
  // ---- 4. water; the lens flares' visibility ----
  water_pass.draw(p);
  p.mark("water");
  effects_pass.draw_flare_visibility(p);
  p.mark("flares");
  // ---- 5. the effects pass (SSAO applied first), resolved ----
  effects_pass.draw(p);
  p.mark("effects");
  p.cur = t.scene;  // the scene picture so far (render size)
  // ---- 6. velocity: the cars' velocity, the motion target, the blur ----
  if (plan.velocity || plan.taa) velocity_pass(encoder, t, plan, d, view, p.cur, p.motion_view);
  p.mark("velocity");
  // ---- 7. DOF, SSAA down, TAA ----
  post_pass.draw_dof(p);
  p.mark("dof");
  post_pass.draw_ssaa_down(p);
  p.mark("ssaa down");
  post_pass.draw_taa(p);
  p.mark("taa");
  // ---- 8. bloom, post, SMAA or FXAA, frost ----
  const PostPass::BloomLevels bloom = post_pass.draw_bloom(p);
  p.mark("bloom");
  post_pass.draw_post(p, bloom);
  p.mark("post");
  post_pass.draw_post_aa(p);
  p.mark("post aa");
  post_pass.draw_frost(p);
  p.mark("frost");
  // ---- 9. over the window, in the view's rectangle ----
  post_pass.draw_composite(p);
  p.mark("composite", false);
}

}  // namespace kelvview::render
