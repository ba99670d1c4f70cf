// The car shadow map and the lamp shadow layers of a remaster view.

#include "kelvview/render/shadow_pass.hpp"

#include <array>
#include <cstdint>

#include "kelvview/render/bytes.hpp"
#include "kelvview/render/cull.hpp"
#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_frame.hpp"
#include "kelvview/render/remaster_pass.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/view_plan.hpp"

namespace kelvview::render {

namespace {

using V3 = std::array<float, 3>;

// The solid cars' meshes that reach the map of `vp` into a depth-only
// caster pass, but those `skip` leaves out.
template <typename Skip>
void draw_casters(gpu::RenderPassEncoder& pass, const RemasterPass& p, const Mat4& vp,
                  const Skip& skip) {
  for (const CarDraw& c : p.d.solid) {
    const VertexBuffer* vb = c.mesh;
    if (!vb || vb->count < 3 || skip(c) || !mesh_in_clip(vp, c.matrix, *vb)) continue;
    pass.set_bind_group(0, p.sg.groups.cars[c.slot]);
    pass.set_vertex_buffer(0, vb->buffer);
    pass.draw(vb->count / 3 * 3);
  }
}

}  // namespace

void ShadowPass::draw(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  const Globals& g = p.g;
  const ViewDraws& d = p.d;
  // ---- the car shadow map ----
  ShadowMap& car = gpu.init_car_shadow();
  const ShadowChoice& plan = p.choices.shadows;
  p.real_shadows = plan.car_map;
  if (p.real_shadows && gpu.frames.usable(car.caster, "car shadow")) {
    const V3 centre = {d.eye[0] + d.forward[0] * CAR_SHADOW_AHEAD, d.eye[1],
                       d.eye[2] + d.forward[2] * CAR_SHADOW_AHEAD};
    const ShadowU su =
        shadow_fit(centre, CAR_SHADOW_REACH, {g.sun_dir[0], g.sun_dir[1], g.sun_dir[2]});
    gpu.queue.write_buffer(car.uniform, 0, bytes(su));
    auto pass = p.encoder.begin_render_pass(
        {.label = "car shadow",
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = car.view}});
    pass.set_pipeline(car.caster);
    pass.set_bind_group(1, gpu.anisotropic[0]);
    pass.set_bind_group(2, car.caster_group);
    draw_casters(pass, p, su.vp, [](const CarDraw&) { return false; });
    pass.end();
  }
  p.mark("car shadow");
  // ---- the lamp shadow layers: the cars seen from each lamp given one ----
  // (the fog shadow map waits for the volumetric fog that samples it)
  p.shadow_group = &car.group;
  // The lights given a layer this frame (nearest the eye) are the globals' rows.
  const bool given = plan.car_map && plan.lamp_layers && spot_layers_given(g);
  if (given && gpu.frames.usable(gpu.init_lamp_shadows(plan.atlas).caster, "lamp shadows")) {
    LampShadowAtlas& a = gpu.init_lamp_shadows(plan.atlas);
    const SpotU su = spot_records(g, a.size, plan.pcf);
    gpu.queue.write_buffer(a.uniform, 0, bytes(su));
    for (uint32_t k = 0; k < SPOT_LAYERS && k < a.layers.size(); ++k) {
      if (su.p[k][0] <= 0) continue;  // no light in this layer
      const LampShadowLayer& layer = a.layers[k];
      const ShadowU cu{su.vp[k], {su.light[k][3], su.p[k][2], 0, 0}};
      gpu.queue.write_buffer(layer.uniform, 0, bytes(cu));
      auto pass = p.encoder.begin_render_pass(
          {.label = "lamp shadow",
           .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = layer.view}});
      pass.set_pipeline(a.caster);
      pass.set_bind_group(1, gpu.anisotropic[0]);
      pass.set_bind_group(2, layer.group);
      const V3 light = {su.light[k][0], su.light[k][1], su.light[k][2]};
      // A headlight is not shadowed by its own car.
      draw_casters(pass, p, su.vp[k], [&](const CarDraw& c) {
        const float dx = c.matrix[12] - light[0], dy = c.matrix[13] - light[1],
                    dz = c.matrix[14] - light[2];
        return k >= LAMP_LAYERS && dx * dx + dy * dy + dz * dz < HEAD_OWN_CAR * HEAD_OWN_CAR;
      });
      pass.end();
    }
    p.shadow_group = &a.group;
  }
  p.mark("lamp shadows");
}

}  // namespace kelvview::render
