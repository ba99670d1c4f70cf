// The volumetric fog of a remaster view (draw_remaster.cpp calls it after
// the SSAO and before the water, in the main full-window view only):
//  1. the fog shadow map: the world seen from the sun over a square around
//     and ahead of the eye, for the light shafts: the world as the main pass
//     draws it (tree models or cards as chosen), the world fill and the
//     placed scene objects, so trees, buildings and posts cut shafts, not
//     the track's own surfaces alone; its centre snaps to a grid and it is
//     drawn again only when that centre, the sun, or the fill and tree
//     choices change (or a new scene came);
//  2. U from the view's globals and matrices, with the history step of
//     VolFog::update (the unjittered view-projection, eye, forward and the
//     volume's far distance, which is the view's far plane);
//  3. the inject and integrate passes;
//  4. the apply pass: one full-screen triangle over the view's colour
//     target (the main pass's, multisampled or not) reading its depth.
// The view's globals carry VOLFOG and the volume's far distance in fog3.w
// (draw_frame.cpp), so the surfaces draw no fog of their own and the water
// reads the same volume at its surface.

#include <algorithm>
#include <cmath>

#include "kelvview/render/bytes.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/view_draws.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::render {

bool Gpu::volfog_usable(uint32_t samples, gpu::TextureFormat target) {
  volfog::VolFog& vf = init_volfog();
  return frames.usable(vf.inject, "fog volume") && frames.usable(vf.integrate, "fog volume") &&
         frames.usable(vf.apply(device, samples, target), "fog volume apply");
}

const gpu::TextureView& Gpu::draw_volfog(gpu::CommandEncoder& encoder, const RemasterPlan& plan,
                                         const RemasterView& view, const Frame& frame,
                                         const ViewDraws& d, const Globals& g,
                                         const gpu::TextureView& colour,
                                         const gpu::TextureView& depth, gpu::TextureFormat target) {
  const SceneGpu& sg = *scene_;
  volfog::VolFog& vf = init_volfog();
  const scene::FogTune& tune = frame.scene ? frame.scene->fog : scene::FogTune::BASE;

  // ---- 1. the fog shadow map (again when its snapped centre or the sun moved) ----
  FogShadowMap& shafts = init_fog_shadow();
  const bool shafts_on = sg.tris.count >= 3 && frames.usable(shafts.caster, "fog shadow");
  auto snap = [](float v) { return std::round(v / volfog::SHAFT_SNAP) * volfog::SHAFT_SNAP; };
  const std::array<float, 3> centre = {snap(d.eye[0] + d.forward[0] * volfog::SHAFT_AHEAD),
                                       snap(d.eye[1]),
                                       snap(d.eye[2] + d.forward[2] * volfog::SHAFT_AHEAD)};
  const bool fill = view.world_fill && sg.fill;
  const std::array<float, 8> key = {
      centre[0],    centre[1],    centre[2],          g.sun_dir[0],
      g.sun_dir[1], g.sun_dir[2], fill ? 1.0f : 0.0f, view.tree_models ? 1.0f : 0.0f};
  if (shafts_on && vf.shaft_key != key) {
    ShadowU su = shadow_fit(centre, volfog::SHAFT_REACH, {key[3], key[4], key[5]});
    su.p[1] = 1.0f / float(SHAFT_SIZE);
    vf.shaft_key = key;
    vf.shaft_vp = su.vp;
    vf.shaft_range = su.p[0];
    queue.write_buffer(shafts.uniform, 0, bytes(su));
    auto pass = encoder.begin_render_pass(
        {.label = "fog shadow",
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = shafts.view}});
    pass.set_pipeline(shafts.caster);
    pass.set_bind_group(0, sg.groups.main);
    pass.set_bind_group(1, anisotropic[0]);
    pass.set_bind_group(2, shafts.caster_group);
    auto cast = [&](const gpu::Buffer& b, uint32_t first, uint32_t count) {
      if (count < 3) return;
      pass.set_vertex_buffer(0, b);
      pass.draw(count / 3 * 3, 1, first);
    };
    if (sg.world_with_trees) {
      const WorldRanges& r = sg.with_trees_ranges;
      if (view.tree_models)
        cast(sg.world_with_trees->buffer, r.models_start, r.models_end - r.models_start);
      else
        cast(sg.world_with_trees->buffer, r.cards_start, r.cards_end - r.cards_start);
    } else {
      cast(sg.tris.buffer, 0, sg.tris.count);
    }
    if (fill) cast(sg.fill->buffer, 0, sg.fill->count);
    for (Range r : d.props) cast(frames.vertices, r.first, r.count);
    pass.end();
  }

  // ---- 2. the uniform ----
  const volfog::Step step = vf.update(d.plain_view_proj, d.eye, d.forward, d.far);
  volfog::U u = volfog::frame_u(g,
                                {.view_proj = d.plain_view_proj,
                                 .proj = d.proj,
                                 .forward = d.forward,
                                 .width = float(plan.render_width),
                                 .height = float(plan.render_height),
                                 .near = d.near,
                                 .far = d.far,
                                 .lamp_gain = tune.lamps},
                                step);
  if (shafts_on) {
    u.shaft_vp = vf.shaft_vp;
    u.shaft = {1, volfog::SHAFT_BIAS / vf.shaft_range, tune.shafts, 0};
  }
  queue.write_buffer(vf.globals, 0, bytes(u));

  // ---- 3. inject and integrate ----
  vf.dispatch(encoder);

  // ---- 4. apply over the opaque scene ----
  auto pass = encoder.begin_render_pass(
      {.label = "fog volume apply",
       .color_attachments = {{.view = colour, .load_op = gpu::LoadOp::Load}}});
  pass.set_scissor_rect(0, 0, plan.render_width, plan.render_height);
  pass.set_pipeline(vf.apply(device, plan.samples, target));
  pass.set_bind_group(0, vf.apply_group(device, depth, plan.samples > 1));
  pass.draw(3);
  pass.end();
  return vf.volume;
}

}  // namespace kelvview::render
