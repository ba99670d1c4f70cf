// Gpu::draw_hologram: a hologram frame (the menus' 3D backdrop). Nothing of
// the scene is drawn but its hologram: the hologram road's lines (fading
// over the frame's road fade distance) and each solid car as a glowing
// shell with its edges (the generated body's edges when the remaster look
// draws that body), all added over what the target already holds, so the
// menu's background shows through.
//
// Classic look: the classic set's "hologram shell" and "hologram edges"
// straight into the target in the view's rectangle. Remaster look: the late
// hologram pipelines; when the frame's glass has cards or a shape and a
// blur, the hologram goes into a window-sized picture first, a gaussian of
// it is made at half size, and the hologram frost adds the sharp picture
// outside the glass and the blurred one (times the glass opacity) inside.
//
// Uniforms: the view's "globals" carry the glass region (hologram_clip) and
// the road fade; the car slots carry their matrices. Window pixels.

#include <algorithm>
#include <cmath>

#include "kelvview/render/gpu.hpp"
#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/view_draws.hpp"

namespace kelvview::render {

namespace {

using U = gpu::TextureUsage;

bool frosts(const GlassView& glass) {
  return (!glass.cards.empty() || glass.shape) && glass.blur > 0;
}

// The hologram edges of the mesh a car draw shows: the generated body's when
// that is what the remaster look draws, else the classic mesh's.
const VertexBuffer* edges_of(const SceneGpu& sg, const CarDraw& c) {
  if (is_generated_body(sg, c.model, c.mesh) && c.model < sg.holograms_generated.size() &&
      sg.holograms_generated[c.model])
    return &*sg.holograms_generated[c.model];
  return c.model < sg.holograms.size() ? &sg.holograms[c.model] : nullptr;
}

}  // namespace

void hologram_clip(Globals& g, const GlassView& glass, float road_fade) {
  g.spot_n[3] = std::max(road_fade, 0.0f);
  // Clip mode 3: drawn at full strength everywhere; the frost masks it.
  g.myw_n[2] = frosts(glass) ? 3.0f : 0.0f;
  g.myw_n[3] = glass.opacity;
  if (glass.shape && glass.shape->rounded) {
    g.sky_bottom[3] = 1;
    g.sky_geom = glass.shape->geom;
    g.sky_top[3] = glass.shape->corner;
  } else if (glass.shape) {
    g.sky_bottom[3] = 0;
    g.sky_geom = glass.shape->geom;
  } else {
    // No shape: a circle that covers nothing.
    g.sky_bottom[3] = 0;
    g.sky_geom = {0, 0, -1e6f, -1e6f};
  }
  g.holo_rects = {};
  const size_t n = std::min(glass.cards.size(), HOLO_RECTS);
  for (size_t i = 0; i < n; ++i) g.holo_rects[i] = glass.cards[i];
  g.holo_n = {glass.radius, float(n), 0, 0};
}

void Gpu::draw_hologram(gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                        const gpu::TextureView& depth, uint32_t width, uint32_t height,
                        const ViewRect& rect, const RemasterView& view, const Frame& frame,
                        const ViewDraws& d) {
  const SceneGpu& sg = *scene_;
  const bool remaster = view.graphics_mode == GraphicsMode::Remaster;
  auto draw_lines = [](gpu::RenderPassEncoder& pass, const VertexBuffer* vb) {
    if (!vb || vb->count < 2) return;
    pass.set_vertex_buffer(0, vb->buffer);
    pass.draw(vb->count / 2 * 2);
  };
  // The shells, then the edges, over whatever `pass` holds.
  auto record = [&](gpu::RenderPassEncoder& pass, const gpu::RenderPipeline& shell,
                    const gpu::RenderPipeline& edges) {
    pass.set_viewport(float(rect.x), float(rect.y), float(rect.width), float(rect.height), 0, 1);
    pass.set_scissor_rect(rect.x, rect.y, rect.width, rect.height);
    if (remaster) {  // the remaster layout's sampler and shadow groups
      pass.set_bind_group(1, anisotropic[0]);
      pass.set_bind_group(2, init_car_shadow().group);
    }
    pass.set_pipeline(shell);
    for (const CarDraw& c : d.solid) {
      const VertexBuffer* vb = remaster ? c.mesh : &sg.cars[c.model];
      if (!vb || vb->count < 3) continue;
      pass.set_bind_group(0, sg.groups.cars[c.slot]);
      pass.set_vertex_buffer(0, vb->buffer);
      pass.draw(vb->count / 3 * 3);
    }
    pass.set_pipeline(edges);
    pass.set_bind_group(0, sg.groups.main);
    if (sg.hologram_road) draw_lines(pass, &*sg.hologram_road);
    for (const CarDraw& c : d.solid) {
      pass.set_bind_group(0, sg.groups.cars[c.slot]);
      draw_lines(pass, remaster ? edges_of(sg, c) : &sg.holograms[c.model]);
    }
  };

  if (!remaster) {
    const gpu::RenderPipeline &shell = classic.get("hologram shell"),
                              &edges = classic.get("hologram edges");
    if (!frames.usable(shell, "hologram") || !frames.usable(edges, "hologram")) return;
    profile_begin(encoder);
    auto pass = encoder.begin_render_pass(
        {.label = "hologram",
         .color_attachments = {{.view = target, .load_op = gpu::LoadOp::Load}},
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth}});
    record(pass, shell, edges);
    pass.end();
    profile_end(encoder, "hologram");
    return;
  }

  const HoloPipelines& holo = init_hologram(false);
  if (!frames.usable(holo.fill, "late hologram") || !frames.usable(holo.edges, "late hologram"))
    return;
  const bool frosted = frosts(frame.glass) &&
                       frames.usable(init_glow().unguarded().blur, "hologram frost") &&
                       frames.usable(init_hologram_frost().pipeline, "hologram frost");
  if (!frosted) {
    profile_begin(encoder);
    auto pass = encoder.begin_render_pass(
        {.label = "late hologram",
         .color_attachments = {{.view = target, .load_op = gpu::LoadOp::Load}}});
    record(pass, holo.fill, holo.edges);
    pass.end();
    profile_end(encoder, "hologram");
    return;
  }

  // ---- the hologram alone, then frosted inside the glass ----
  HoloTargets& t = frames.hologram;
  if (t.width != width || t.height != height || !t.sharp) {
    const uint32_t hw = std::max(width / 2, 1u), hh = std::max(height / 2, 1u);
    auto make = [&](const char* label, uint32_t w, uint32_t h, gpu::TextureFormat f) {
      return device.create_texture({.label = label,
                                    .size = {w, h, 1},
                                    .format = f,
                                    .usage = U::RenderAttachment | U::TextureBinding});
    };
    t = {width, height, make("hologram", width, height, format), make("hologram blur", hw, hh, HDR),
         make("hologram blurred", hw, hh, HDR)};
    t.sharp_view = t.sharp.create_view();
    t.a_view = t.blur_a.create_view();
    t.b_view = t.blur_b.create_view();
  }
  const gpu::TextureView& sharp = t.sharp_view;
  profile_begin(encoder);
  {
    auto pass = encoder.begin_render_pass(
        {.label = "late hologram",
         .color_attachments = {{.view = sharp, .clear_value = {0, 0, 0, 0}}}});
    record(pass, holo.fill, holo.edges);
    pass.end();
  }
  profile_end(encoder, "hologram");
  profile_begin(encoder);
  Glow& gl = init_glow().unguarded();
  const gpu::TextureView &a = t.a_view, &b = t.b_view;
  const float hw = float(t.blur_a.width()), hh = float(t.blur_a.height());
  // Sigma in half-size texels; 25 taps spaced a quarter sigma reach 3 sigma.
  const float sigma = std::max(frame.glass.blur / 2, 0.5f), spacing = sigma / 4;
  glow_pass(encoder, gl.blur, sharp, {1 / hw, 0, spacing, sigma}, a, gpu::Color{0, 0, 0, 0});
  glow_pass(encoder, gl.blur, a, {0, 1 / hh, spacing, sigma}, b, gpu::Color{0, 0, 0, 0});
  profile_end(encoder, "hologram blur");
  profile_begin(encoder);
  HoloFrostPipeline& fp = init_hologram_frost();
  if (!t.frost)
    t.frost = device.create_bind_group({.label = "hologram frost",
                                        .layout = fp.layout,
                                        .entries = {{.binding = 0, .texture_view = sharp},
                                                    {.binding = 1, .texture_view = b},
                                                    {.binding = 2, .sampler = fp.sampler}}});
  const gpu::BindGroup& group = t.frost;
  auto pass = encoder.begin_render_pass(
      {.label = "hologram frost",
       .color_attachments = {{.view = target, .load_op = gpu::LoadOp::Load}}});
  pass.set_scissor_rect(rect.x, rect.y, rect.width, rect.height);
  pass.set_pipeline(fp.pipeline);
  pass.set_bind_group(0, sg.groups.main);
  pass.set_bind_group(3, group);
  pass.draw(3);
  pass.end();
  profile_end(encoder, "hologram frost");
}

}  // namespace kelvview::render
