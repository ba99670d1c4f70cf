// SSAO, the lens flares' visibility and the effects pass of a remaster view.

#include "kelvview/render/effects_pass.hpp"

#include <algorithm>
#include <cstdint>

#include "kelvview/render/bytes.hpp"
#include "kelvview/render/flares.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/remaster_pass.hpp"
#include "kelvview/render/scene_gpu.hpp"

namespace kelvview::render {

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

namespace tune = kelv_tune::tune;

// Computes the occlusion at half size, blurs it, and leaves p.ssao, p.ssao_u and p.ao_view for
// draw(), which darkens the scene with them. An early return leaves p.ssao untouched, and draw()
// takes a null there as no SSAO, so this has to run before draw().
void EffectsPass::draw_ssao(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  const ViewDraws& d = p.d;
  const uint32_t ssao_kind = p.ms ? 1 : 0;
  // The plan is tested first, so no SSAO pipeline is asked for when the option is off. The apply
  // pipeline is tested here as well, though only draw() uses it, so that the occlusion is not
  // computed without a way to apply it.
  if (!(p.plan.ssao && gpu.frames.usable(gpu.init_ssao().gtao[ssao_kind], "ssao") &&
        gpu.frames.usable(gpu.init_ssao().blur_h, "ssao") &&
        gpu.frames.usable(gpu.init_ssao().blur_v, "ssao") &&
        gpu.frames.usable(gpu.init_ssao_apply(p.plan.samples, p.scene_format), "ssao")))
    return;
  Ssao* s = &gpu.init_ssao();
  p.ssao = s;
  // The strength is the tunable maximum scaled by the option, capped at 100: with the default 0.7,
  // an option of 50 gives 0.35 and one of 150 still gives 0.7.
  const SsaoU u{.p = {d.proj[0], d.proj[5], d.near, d.far},
                .q = {tune::load_f32(SSAO_RADIUS), tune::load_f32(SSAO_FADE_NEAR),
                      tune::load_f32(SSAO_FADE_FAR),
                      tune::load_f32(SSAO_MAX) * float(std::min(p.view.ssao, 100u)) / 100},
                .s = {float(p.rw), float(p.rh), 1, 0},
                .o = {d.proj[8], d.proj[9], 0, 0}};
  p.ssao_u = p.uniform("ssao globals", bytes(u));
  // Integer halves of the render size, so a width of 1921 gives 960, while the uniform above
  // carries the full size.
  const auto a = p.need(p.t.ao_a, "ssao", p.rw / 2, p.rh / 2, SSAO_FORMAT);
  const auto b = p.need(p.t.ao_b, "ssao blur", p.rw / 2, p.rh / 2, SSAO_FORMAT);
  p.full(a, s->gtao[p.kind],
         p.group({.layout = s->layout[p.kind],
                  .entries = {{.binding = 0, .buffer = p.ssao_u},
                              {.binding = 1, .texture_view = p.depth_view}}}));
  auto blur = [&](const gpu::TextureView& from, const gpu::TextureView& to,
                  const gpu::RenderPipeline& pipeline) {
    p.full(to, pipeline,
           p.group({.layout = s->blur_layout, .entries = {{.binding = 2, .texture_view = from}}}));
  };
  // Two textures are needed because a pass cannot read its own target. The blur goes from a to b
  // and back, so the final result is in a, the view handed on below.
  blur(a, b, s->blur_h);
  blur(b, a, s->blur_v);
  p.ao_view = a;
}

// Lets a compute pass test the flare lights against the depth and update their vertices in the
// frame's vertex buffer. It must be recorded before draw(), which draws those same vertices.
void EffectsPass::draw_flare_visibility(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  const ViewDraws& d = p.d;
  // The flag bits travel as a float, and adding 0.5 before the cast rounds to the nearest integer,
  // so 5.9999 becomes 6 and not 5. p.flares is set before the pipeline is checked, so draw() still
  // draws the flares if the measuring pass is skipped.
  p.flares = d.flares.count >= 3 && !d.flare_lights.empty() &&
             (uint32_t(p.g.env[3] + 0.5f) & flag::LENS_FLARES);
  if (!p.flares || !gpu.frames.usable(gpu.init_flare_visibility(p.ms).pipeline, "flare visibility"))
    return;
  const FlareVisPipeline& fv = gpu.init_flare_visibility(p.ms);
  const FlareParams fp = flare_params(d.near, d.far);
  // Bound at the lights' size: the shader takes their count from it.
  const std::span<const uint8_t> lights{reinterpret_cast<const uint8_t*>(d.flare_lights.data()),
                                        d.flare_lights.size() * sizeof(FlareLight)};
  auto group =
      p.group({.label = "flare visibility",
               .layout = fv.layout,
               .entries = {{.binding = 0, .texture_view = p.depth_view},
                           {.binding = 1, .buffer = p.uniform("flare visibility", bytes(fp))},
                           {.binding = 2,
                            .buffer = p.buffer("flare lights", gpu::BufferUsage::Storage, lights),
                            .size = lights.size()},
                           {.binding = 3, .buffer = gpu.frames.vertices}}});
  auto pass = p.encoder.begin_compute_pass({.label = "flare visibility"});
  pass.set_pipeline(fv.pipeline);
  pass.set_bind_group(0, group);
  // Rounds up to whole workgroups of 64 lights: 24 lights give 87 / 64 = 1 and 65 give 2. An empty
  // list has already returned above.
  pass.dispatch_workgroups(uint32_t((d.flare_lights.size() + 63) / 64));
  pass.end();
}

// Draws the transparent effects over the loaded colour and depth of the scene. With multisampling,
// the colour is resolved into the scene view when the pass ends, so what is drawn here is part of
// the resolved picture.
void EffectsPass::draw(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  const ViewDraws& d = p.d;
  const PipelineSet& set = *p.set;
  auto pass = p.encoder.begin_render_pass(
      {.label = "remaster effects",
       .color_attachments = {{.view = p.colour_view,
                              .resolve_target = p.ms ? p.scene_view : gpu::TextureView{},
                              .load_op = gpu::LoadOp::Load}},
       .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
           .view = p.depth_view, .depth_load_op = gpu::LoadOp::Load}});
  // Comes first so that the occlusion darkens the scene already there and not the effects drawn
  // after it.
  if (p.ssao) {
    pass.set_pipeline(gpu.init_ssao_apply(p.plan.samples, p.scene_format));
    pass.set_bind_group(0, p.group({.layout = p.ssao->apply_layout,
                                    .entries = {{.binding = 0, .buffer = p.ssao_u},
                                                {.binding = 2, .texture_view = p.ao_view},
                                                {.binding = 3, .sampler = p.ssao->sampler}}}));
    pass.draw(3);
  }
  // The SSAO step puts its own group in slot 0, so the scene's groups are bound after it.
  pass.set_bind_group(0, p.sg.groups.main);
  pass.set_bind_group(1, *p.aniso);
  pass.set_bind_group(2, *p.shadow_group);
  // The label is both the key of the pipeline and the name given to the usability check. Ranges
  // without a full triangle are skipped before the pipeline is looked up.
  auto effect = [&](const char* label, Range r) {
    if (r.count < 3 || !gpu.frames.usable(set.get(label), label)) return;
    pass.set_pipeline(set.get(label));
    draw_range(pass, gpu.frames.vertices, r);
  };
  if (!p.real_shadows) effect("shadows", d.shadows);
  // The detailed marks need both the view's option and the frame's flag; otherwise the flat
  // pipeline draws the same range.
  effect(p.view.detailed_skids && p.frame.detailed_skids ? "skid marks" : "skid marks flat",
         d.skids);
  effect("light walls", d.light_walls);
  effect("light walls", d.trails);
  effect("halos", d.halos);
  // Flares share the halo pipeline but have their own range, the one whose vertices the visibility
  // pass works on.
  if (p.flares) effect("halos", d.flares);
  effect("smoke", d.smoke);
  // With the velocity blur the sparks are drawn after it as streaks.
  if (!p.plan.velocity) effect("sparks", d.sparks);
  pass.end();
}

}  // namespace kelvview::render
