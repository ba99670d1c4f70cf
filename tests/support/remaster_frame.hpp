/*
 * Renders one complete frame from caller-filled settings. remaster_targets allocates the textures
 * for a frame size, and draw_remaster_frame records the passes into a single encoder and submits
 * it once, each stage reading what an earlier one left in those textures. Targets can serve many
 * frames, provided width, height and sample count stay those they were made with. The uniform
 * buffers are written once per frame, ahead of the submit.
 */
#pragma once
// A hand-filled remaster frame through the renderer's sets, for tests and
// benchmarks: the car shadow pass, the scene into a multisampled HDR target
// (sky dome, then the meshes), SSAO applied inside the scene's pass, the
// bloom chain and the post pass into an RGBA8 picture. The scene's views
// and the installed scene's bind groups are the caller's. Header-only.

#include <algorithm>
#include <vector>

#include "kelvview/render/gpu.hpp"
#include "kelvview/render/scene_gpu.hpp"

namespace kelv_test {

// Holds a borrowed vertex buffer, which must stay alive until the frame has been drawn.
struct RemasterFrameDraw {
  const kelvview::render::VertexBuffer* buffer;
  bool lit;  // drawn with car globals 0 (the lit object's record)
};

// Inputs of one frame; the pointers are borrowed.
struct RemasterFrame {
  uint32_t width = 0, height = 0, samples = 4;
  kelvview::render::Globals view{};  // the world's record (flag word included)
  kelvview::render::Globals lit{};   // the lit objects' record
  kelvview::render::ShadowU shadow{};
  // May be null: the shadow pass is then still recorded, but without a draw.
  const kelvview::render::VertexBuffer* casters = nullptr;
  std::vector<RemasterFrameDraw> draws;
  // Passed to the SSAO uniform alone; changing them does not alter the projection in view.
  float near = 0.1f, far = 100;
  float ssao = 0.7f;  // strength
  kelvview::render::PostU post{{1, 0, 0, 0}, {1, 0.5f, 1, 0}};
};

// Targets of one frame size, made once.
struct RemasterTargets {
  gpu::Texture msaa, msaa_depth, hdr, out;
  // Half-size pair used in turn: the raw occlusion goes to ao_a, the first blur to ao_b, and the
  // second blur back to ao_a.
  gpu::Texture ao_a, ao_b;
  // Level 0 is half the frame size, and each further level halves again.
  std::vector<gpu::Texture> bloom;
};

inline RemasterTargets remaster_targets(kelvview::render::Gpu& g, const RemasterFrame& f) {
  using U = gpu::TextureUsage;
  using kelvview::render::HDR;
  // Sizes are raised to at least 1 because halving a 1-pixel side gives 0.
  auto tex = [&](const char* label, uint32_t w, uint32_t h, gpu::TextureFormat fmt, uint32_t s,
                 U usage) {
    return g.device.create_texture({.label = label,
                                    .size = {std::max(w, 1u), std::max(h, 1u), 1},
                                    .format = fmt,
                                    .sample_count = s,
                                    .usage = usage});
  };
  RemasterTargets t;
  t.msaa = tex("scene", f.width, f.height, HDR, f.samples, U::RenderAttachment);
  // Needs TextureBinding as well, since the SSAO pass reads this depth as a texture.
  t.msaa_depth = tex("depth", f.width, f.height, kelvview::render::DEPTH, f.samples,
                     U::RenderAttachment | U::TextureBinding);
  t.hdr = tex("scene resolved", f.width, f.height, HDR, 1, U::RenderAttachment | U::TextureBinding);
  // CopySrc allows the finished picture to be copied out for reading back.
  t.out = tex("frame", f.width, f.height, g.format, 1, U::RenderAttachment | U::CopySrc);
  auto ao = U::RenderAttachment | U::TextureBinding;
  t.ao_a = tex("ssao", f.width / 2, f.height / 2, kelvview::render::SSAO_FORMAT, 1, ao);
  t.ao_b = tex("ssao blur", f.width / 2, f.height / 2, kelvview::render::SSAO_FORMAT, 1, ao);
  uint32_t w = f.width / 2, h = f.height / 2;
  // Stops after 7 levels or before a side drops under 4. A 64 x 64 frame gets 32, 16, 8 and 4, so
  // four levels. Drawing needs at least level 0, hence a frame of 8 x 8 or larger.
  for (int level = 0; level < 7 && w >= 4 && h >= 4; ++level, w /= 2, h /= 2)
    t.bloom.push_back(tex("bloom", w, h, HDR, 1, ao));
  return t;
}

// Records and submits the frame; the picture is left in t.out.
inline void draw_remaster_frame(kelvview::render::Gpu& g, const RemasterFrame& f,
                                const RemasterTargets& t) {
  namespace r = kelvview::render;
  // A scene must be installed before the call, as the pointer is dereferenced here and its bind
  // groups are used by the shadow and scene passes.
  const r::SceneGpu& s = *g.scene();
  // Views an object's raw bytes without copying, so the object must outlive the call that takes
  // the span.
  auto bytes = [](const auto& v) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&v), sizeof v);
  };
  r::ShadowMap& car = g.init_car_shadow();
  g.queue.write_buffer(car.uniform, 0, bytes(f.shadow));
  g.queue.write_buffer(g.globals, 0, bytes(f.view));
  g.queue.write_buffer(g.car_globals[0], 0, bytes(f.lit));
  auto enc = g.device.create_command_encoder({.label = "remaster frame"});
  {
    auto pass = enc.begin_render_pass(
        {.label = "car shadow",
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = car.view}});
    if (f.casters) {
      pass.set_pipeline(car.caster);
      pass.set_bind_group(0, s.groups.main);
      pass.set_bind_group(1, g.anisotropic[0]);
      pass.set_bind_group(2, car.caster_group);
      pass.set_vertex_buffer(0, f.casters->buffer);
      pass.draw(f.casters->count);
    }
    pass.end();
  }
  // Format and sample count must match the attachments of the scene pass, which is why both are
  // part of the request.
  const r::PipelineSet& set = g.init_pipelines_for(r::HDR, f.samples);
  auto msaa = t.msaa.create_view();
  auto depth = t.msaa_depth.create_view();
  {
    // Gives no resolve target: the SSAO apply pass still has to draw over the multisampled colour,
    // and it does the resolve.
    auto pass = enc.begin_render_pass(
        {.label = "scene",
         .color_attachments = {{.view = msaa, .clear_value = {0, 0, 0, 1}}},
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth}});
    pass.set_bind_group(0, s.groups.main);
    pass.set_bind_group(1, g.anisotropic[0]);
    pass.set_bind_group(2, car.group);
    pass.set_pipeline(set.get("sky dome"));
    pass.draw(3);
    pass.set_pipeline(set.get("tris"));
    for (const RemasterFrameDraw& d : f.draws) {
      // Set for each draw, so that an unlit mesh after a lit one returns to the world's record.
      pass.set_bind_group(0, d.lit ? s.groups.cars[0] : s.groups.main);
      pass.set_vertex_buffer(0, d.buffer->buffer);
      pass.draw(d.buffer->count);
    }
    pass.end();
  }
  // SSAO from the multisampled depth, blurred, applied in a pass over the
  // scene that resolves it.
  r::Ssao& ssao = g.init_ssao();
  const float n = f.near, fa = f.far;
  r::SsaoU u{.p = {f.view.view_proj[0], f.view.view_proj[5], n, fa},
             .q = {1.5f, 60, 140, f.ssao},
             .s = {float(f.width), float(f.height), 1, 0}};
  g.queue.write_buffer(ssao.uniform, 0, bytes(u));
  // Draws three vertices, with no vertex buffer, over the whole of dst in a pass of its own. The
  // default clears dst first; Load keeps its contents for the draw to build on.
  auto full = [&](const gpu::Texture& dst, const gpu::RenderPipeline& p, const gpu::BindGroup& b,
                  gpu::LoadOp load = gpu::LoadOp::Clear) {
    auto pass = enc.begin_render_pass(
        {.label = "post", .color_attachments = {{.view = dst.create_view(), .load_op = load}}});
    pass.set_pipeline(p);
    pass.set_bind_group(0, b);
    pass.draw(3);
    pass.end();
  };
  // Index 1 selects the pipeline and layout for multisampled depth, index 0 those for
  // single-sampled depth.
  size_t kind = f.samples > 1 ? 1 : 0;
  full(t.ao_a, ssao.gtao[kind],
       g.device.create_bind_group({.layout = ssao.layout[kind],
                                   .entries = {{.binding = 0, .buffer = ssao.uniform},
                                               {.binding = 1, .texture_view = depth}}}));
  auto blur = [&](const gpu::Texture& from, const gpu::Texture& to, const gpu::RenderPipeline& p) {
    full(to, p,
         g.device.create_bind_group(
             {.layout = ssao.blur_layout,
              .entries = {{.binding = 2, .texture_view = from.create_view()}}}));
  };
  // Two passes, so the result ends in ao_a, the texture bound by the apply pass. Each reads one
  // texture and writes the other, as a pass cannot sample its own target.
  blur(t.ao_a, t.ao_b, ssao.blur_h);
  blur(t.ao_b, t.ao_a, ssao.blur_v);
  {
    // Loads colour and depth instead of clearing them, since the scene drawn earlier is what the
    // occlusion is applied to.
    auto pass = enc.begin_render_pass(
        {.label = "ssao apply",
         .color_attachments = {{.view = msaa,
                                .resolve_target =
                                    f.samples > 1 ? t.hdr.create_view() : gpu::TextureView{},
                                .load_op = gpu::LoadOp::Load}},
         .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
             .view = depth, .depth_load_op = gpu::LoadOp::Load}});
    pass.set_pipeline(g.init_ssao_apply(f.samples, r::HDR));
    pass.set_bind_group(0, g.device.create_bind_group(
                               {.layout = ssao.apply_layout,
                                .entries = {{.binding = 0, .buffer = ssao.uniform},
                                            {.binding = 2, .texture_view = t.ao_a.create_view()},
                                            {.binding = 3, .sampler = ssao.sampler}}}));
    pass.draw(3);
    pass.end();
  }
  // Bloom: prefilter, down the chain, back up.
  r::Bloom& bloom = g.init_bloom();
  r::Vec4 bp = {1.0f, 0.25f, 3.0f, 0};
  g.queue.write_buffer(bloom.uniform, 0, bytes(bp));
  auto bloom_group = [&](const gpu::Texture& src) {
    return g.device.create_bind_group(
        {.layout = bloom.layout,
         .entries = {{.binding = 0, .texture_view = src.create_view()},
                     {.binding = 1, .sampler = bloom.sampler},
                     {.binding = 2, .buffer = bloom.uniform}}});
  };
  // Reads the resolved scene, so it has to follow the apply pass.
  full(t.bloom[0], bloom.prefilter, bloom_group(t.hdr));
  for (size_t i = 1; i < t.bloom.size(); ++i)
    full(t.bloom[i], bloom.down, bloom_group(t.bloom[i - 1]));
  // Walks from the smallest level back to 0; with four levels the draws go 3 to 2, 2 to 1 and 1 to
  // 0. Load keeps what the downward pass left in each target.
  for (size_t i = t.bloom.size() - 1; i > 0; --i)
    full(t.bloom[i - 1], bloom.up, bloom_group(t.bloom[i]), gpu::LoadOp::Load);
  // Post into the picture.
  r::PostPipelines& post = g.init_post();
  // Works on a copy, as the division below would otherwise build up over repeated frames.
  r::PostU pu = f.post;
  // Spreads the setting over the levels: the default 0.5 with 7 levels becomes about 0.071.
  pu.p1[1] /= float(t.bloom.size());
  g.queue.write_buffer(post.uniform, 0, bytes(pu));
  full(t.out, post.post,
       g.device.create_bind_group(
           {.layout = post.layout,
            .entries = {{.binding = 0, .texture_view = t.hdr.create_view()},
                        {.binding = 1, .buffer = post.uniform},
                        {.binding = 2, .texture_view = t.bloom[0].create_view()},
                        {.binding = 3, .sampler = post.sampler}}}));
  // Submits without waiting for the GPU to finish.
  g.queue.submit(enc.finish());
}

}  // namespace kelv_test
