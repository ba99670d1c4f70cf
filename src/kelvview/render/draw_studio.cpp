// Gpu::draw_studio: a menu car preview in the remaster look. The preview's
// cars (body and wheels, with the preview paint already in their car
// globals) are drawn with the studio set into an offscreen frame of the
// view's size at studio_samples(), cleared transparent, so that once
// resolved its colour is premultiplied by the cars' coverage and its alpha
// is that coverage. The studio composite then lays the frame over the target
// pixel for pixel in the view's rectangle: whatever the screen drew under
// the preview shows round the car and through its anti-aliased edges.
//
// No sky, world, props or effects: the preview stands alone. The view's
// Globals carry no shadow-map flags (the maps hold the main view's casters).

#include <algorithm>

#include "kelvview/render/gpu.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/view_draws.hpp"

namespace kelvview::render {

void Gpu::draw_studio(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                      const ViewRect& rect, const RemasterView& view, const ViewDraws& d) {
  if (!scene_) return;
  const SceneGpu& sg = *scene_;
  const PipelineSet& set = init_pipelines();
  StudioAaPipeline& comp = init_studio_aa();
  const gpu::RenderPipeline& mesh = set.get("tris");
  if (!frames.usable(mesh, "car preview") || !frames.usable(comp.pipeline, "car preview")) return;

  // ---- the offscreen frame, made anew for another size ----
  using U = gpu::TextureUsage;
  const uint32_t samples = studio_samples();
  StudioTarget& t = frames.studio;
  if (t.width != rect.width || t.height != rect.height || t.samples != samples) {
    auto make = [&](const char* label, gpu::TextureFormat f, uint32_t n, U usage) {
      return device.create_texture({.label = label,
                                    .size = {rect.width, rect.height, 1},
                                    .format = f,
                                    .sample_count = n,
                                    .usage = usage});
    };
    t = StudioTarget{};
    t.width = rect.width, t.height = rect.height, t.samples = samples;
    if (samples > 1) t.colour_ms = make("car preview", format, samples, U::RenderAttachment);
    t.depth = make("car preview depth", DEPTH, samples, U::RenderAttachment);
    t.resolved = make("car preview resolved", format, 1, U::RenderAttachment | U::TextureBinding);
  }
  const gpu::TextureView resolved = t.resolved.create_view();

  // ---- the cars over a transparent clear, resolved ----
  profile_begin(encoder);
  {
    auto pass = encoder.begin_render_pass(
        {.label = "car preview",
         .color_attachments = {{.view = samples > 1 ? t.colour_ms.create_view() : resolved,
                                .resolve_target = samples > 1 ? resolved : gpu::TextureView{},
                                .clear_value = {0, 0, 0, 0}}},
         .depth_stencil_attachment =
             gpu::RenderPassDepthStencilAttachment{.view = t.depth.create_view()}});
    pass.set_scissor_rect(0, 0, rect.width, rect.height);
    size_t aniso = 0;  // the view's clamp, as the main pass takes it
    while (aniso + 1 < anisotropic.size() && ANISOTROPY_LEVELS[aniso] < view.anisotropy) ++aniso;
    pass.set_bind_group(1, anisotropic[aniso]);
    pass.set_bind_group(2, init_car_shadow().group);
    pass.set_pipeline(mesh);
    for (const CarDraw& c : d.solid) {
      const VertexBuffer* vb = c.mesh;
      if (!vb || vb->count < 3) continue;
      pass.set_bind_group(0, sg.groups.cars[c.slot]);
      pass.set_vertex_buffer(0, vb->buffer);
      pass.draw(vb->count / 3 * 3);
    }
    pass.end();
  }

  // ---- premultiplied over the target, in the view's rectangle ----
  auto pass = encoder.begin_render_pass(
      {.label = "car preview composite",
       .color_attachments = {{.view = target, .load_op = gpu::LoadOp::Load}}});
  pass.set_viewport(float(rect.x), float(rect.y), float(rect.width), float(rect.height), 0, 1);
  pass.set_scissor_rect(rect.x, rect.y, rect.width, rect.height);
  pass.set_pipeline(comp.pipeline);
  pass.set_bind_group(
      0, device.create_bind_group({.label = "car preview",
                                   .layout = comp.layout,
                                   .entries = {{.binding = 0, .texture_view = resolved}}}));
  pass.draw(3);
  pass.end();
  profile_end(encoder, "car preview");
}

}  // namespace kelvview::render
