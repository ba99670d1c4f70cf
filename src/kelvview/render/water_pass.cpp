// The water surfaces of a remaster view.

#include "kelvview/render/water_pass.hpp"

#include "kelvview/render/gpu.hpp"
#include "kelvview/render/remaster_pass.hpp"
#include "kelvview/render/scene_gpu.hpp"

namespace kelvview::render {

// Resolve, copy and draw have to run in this order. The early return precedes all three, so a view
// without water pays for no copy. p.water has to imply that sg.water is set, as the draw at the
// end dereferences it.
void WaterPass::draw(RemasterPass& p) {
  Gpu& gpu = p.gpu;
  const PipelineSet& set = *p.set;
  const SceneGpu& sg = p.sg;
  if (!p.water || !gpu.frames.usable(set.get("water"), "water")) return;
  using U = gpu::TextureUsage;
  // The scene so far, resolved and copied: what the water refracts.
  if (p.ms) {
    // This pass draws nothing: ending it performs the resolve, and Load keeps the samples drawn so
    // far as its input.
    auto pass =
        p.encoder.begin_render_pass({.label = "water resolve",
                                     .color_attachments = {{.view = p.colour_view,
                                                            .resolve_target = p.scene_view,
                                                            .load_op = gpu::LoadOp::Load}}});
    pass.end();
  }
  p.need(p.t.scene_copy, "water scene", p.rw, p.rh, p.scene_format, U::TextureBinding | U::CopyDst);
  // A texture can't be sampled while the same pass renders into it, so the shader reads this copy.
  p.encoder.copy_texture_to_texture({.texture = p.t.scene}, {.texture = p.t.scene_copy},
                                    {p.rw, p.rh, 1});
  WaterGpu& w = gpu.init_water();
  auto group = p.group(
      {.label = "water",
       .layout = gpu.layouts.water[p.kind],
       .entries = {{.binding = 0, .texture_view = p.view_of(p.t.scene_copy)},
                   {.binding = 1, .texture_view = p.depth_view},
                   {.binding = 2, .texture_view = w.normal},
                   {.binding = 3, .texture_view = w.foam},
                   {.binding = 4, .sampler = w.sampler},
                   {.binding = 5,
                    .texture_view = p.fog_volume_view ? *p.fog_volume_view : w.no_fog_view}}});
  // Read-only depth lets one view serve both as the depth attachment and as the texture at binding
  // 1. With p.ms set the water lands in the multisampled colour alone, so p.scene_view still lacks
  // it on return.
  auto pass = p.encoder.begin_render_pass(
      {.label = "water",
       .color_attachments = {{.view = p.colour_view, .load_op = gpu::LoadOp::Load}},
       .depth_stencil_attachment =
           gpu::RenderPassDepthStencilAttachment{.view = p.depth_view, .depth_read_only = true}});
  pass.set_pipeline(set.get("water"));
  pass.set_bind_group(0, sg.groups.main);
  pass.set_bind_group(1, *p.aniso);
  pass.set_bind_group(2, *p.shadow_group);
  pass.set_bind_group(3, group);
  draw_range(pass, sg.water->buffer, {0, sg.water->count});
  pass.end();
}

}  // namespace kelvview::render
