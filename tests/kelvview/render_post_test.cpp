// The remaster look's HDR chain on small targets: ambient occlusion from a
// drawn depth buffer (sky, a flat wall, an inner corner), its apply pass,
// the bloom prefilter's threshold, and the post pass's tonemappers and
// neutral settings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;

// The texture's texels as floats, channel by channel (8-bit or 16-bit float).
std::vector<float> read_back(const gpu::Texture& tex) {
  // SSAO targets carry two channels, visibility and depth; other formats are read as four, so
  // indexing into the result must use the matching stride.
  uint32_t channels = tex.format() == SSAO_FORMAT ? 2 : 4;
  if (tex.format() == SSAO_FORMAT || tex.format() == HDR)
    return render_test::read_halves(tex, channels);
  std::vector<float> out;
  for (uint8_t v : render_test::read_rows(tex, channels)) out.push_back(v / 255.0f);
  return out;
}

// The usages let one pass draw into the texture, a later pass sample it and the test copy it back.
gpu::Texture target(uint32_t w, uint32_t h, gpu::TextureFormat f) {
  using U = gpu::TextureUsage;
  return gpu().device.create_texture(
      {.label = "test target",
       .size = {w, h, 1},
       .format = f,
       .usage = U::RenderAttachment | U::CopySrc | U::TextureBinding});
}

// The pass draws nothing; its clear value alone fills the texture.
void clear(const gpu::Texture& t, gpu::Color c) {
  auto enc = gpu().device.create_command_encoder();
  auto pass =
      enc.begin_render_pass({.color_attachments = {{.view = t.create_view(), .clear_value = c}}});
  pass.end();
  render_test::submit(enc);
}

// Runs one pipeline over the whole target. No vertex buffer is bound, so the vertex shader has to
// build the triangle from the vertex index. Pass Load to keep what dst already holds, as a pass
// that blends onto a scene needs; a given depth view is loaded too, never cleared.
void fullscreen(const gpu::Texture& dst, const gpu::RenderPipeline& p, const gpu::BindGroup& group,
                gpu::LoadOp load = gpu::LoadOp::Clear, const gpu::TextureView* depth = nullptr) {
  auto enc = gpu().device.create_command_encoder();
  gpu::RenderPassDescriptor d{.color_attachments = {{.view = dst.create_view(), .load_op = load}}};
  if (depth)
    d.depth_stencil_attachment =
        gpu::RenderPassDepthStencilAttachment{.view = *depth, .depth_load_op = gpu::LoadOp::Load};
  auto pass = enc.begin_render_pass(d);
  pass.set_pipeline(p);
  pass.set_bind_group(0, group);
  pass.draw(3);
  pass.end();
  render_test::submit(enc);
}

constexpr uint32_t N = 64;

Vertex vtx(float x, float y, float z) {
  Vertex v;
  v.pos = {x, y, z};
  v.color = {1, 1, 1, 1};
  v.layer = -1;
  return v;
}

// Both windings, so that "tris" keeps the side facing the eye.
void quad(std::vector<Vertex>& out, Vertex a, Vertex b, Vertex c, Vertex d) {
  // Twelve vertices: triangles abc and acd, then the same two reversed as acb and adc.
  for (const Vertex& v : {a, b, c, a, c, d, a, c, b, a, d, c}) out.push_back(v);
}

// The depth of the geometry seen from the origin down -z (90 degrees,
// near 0.1, far 100), drawn with the classic "tris".
gpu::TextureView depth_of(const std::vector<Vertex>& geometry) {
  Gpu& g = gpu();
  // The Gpu is shared between tests, so a scene may already be there. One is needed because the
  // draw below binds the scene's main group.
  if (!g.scene()) {
    scene::Scene s;
    s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
    g.install_scene(s);
  }
  Globals gl;
  const float n = 0.1f, f = 100;
  // Column-major, with w = -z. Depth runs from 0 at the near plane to 1 at the far one: a wall at
  // z = -5 gives 4.905 / 5 = 0.981.
  gl.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (n - f), -1, 0, 0, n * f / (n - f), 0};
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&gl, sizeof gl));
  // The colour result is dropped; it exists because "tris" is drawn with a colour attachment.
  auto colour = target(N, N, gpu::TextureFormat::Rgba8Unorm);
  auto depth = g.depth_target(N, N);
  auto enc = g.device.create_command_encoder();
  auto pass = enc.begin_render_pass(
      {.color_attachments = {{.view = colour.create_view()}},
       .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth}});
  // Declared outside the branch so that the buffer lives until the pass has been submitted.
  gpu::Buffer buf;
  // Without geometry the pass still runs and leaves the depth at its clear value, which is how the
  // sky case is made.
  if (!geometry.empty()) {
    buf = g.device.create_buffer_init(
        {.label = "test vertices",
         .size = geometry.size() * sizeof(Vertex),
         .usage = gpu::BufferUsage::Vertex},
        render_test::bytes_of(geometry.data(), geometry.size() * sizeof(Vertex)));
    pass.set_pipeline(g.classic.get("tris"));
    pass.set_bind_group(0, g.scene()->groups.main);
    pass.set_vertex_buffer(0, buf);
    pass.draw(uint32_t(geometry.size()));
  }
  pass.end();
  render_test::submit(enc);
  return depth;
}

// Two walls meeting 6 m ahead in a vertical inner corner, each turned 45
// degrees towards the eye.
std::vector<Vertex> inner_corner() {
  std::vector<Vertex> out;
  // The walls follow z = |x| - 6, so they leave the 90 degree view at x = -3 and x = 3, well
  // before their ends at -4 and 4. No sky shows, and the corner falls on the middle column.
  quad(out, vtx(-4, -20, -2), vtx(0, -20, -6), vtx(0, 20, -6), vtx(-4, 20, -2));
  quad(out, vtx(0, -20, -6), vtx(4, -20, -2), vtx(4, 20, -2), vtx(0, 20, -6));
  return out;
}

SsaoU ssao_u(float strength) {
  // The near and far planes in p must agree with the projection in depth_of, or the depths would
  // be read at the wrong distance. The last value of q is the strength, and s begins with the
  // full-size dimensions.
  return {.p = {1, 1, 0.1f, 100}, .q = {1.5f, 60, 140, strength}, .s = {N, N, 0, 0}};
}

// GTAO, then the two blurs: the blurred (visibility, depth) at half size.
gpu::Texture occlusion(const gpu::TextureView& depth, float strength) {
  Gpu& g = gpu();
  Ssao& s = g.init_ssao();
  SsaoU u = ssao_u(strength);
  g.queue.write_buffer(s.uniform, 0, render_test::bytes_of(&u, sizeof u));
  // A pass can't sample the texture it draws into, so two are used in turn: occlusion into a, the
  // horizontal blur from a to b, the vertical one from b back to a. The result therefore ends in
  // a.
  auto a = target(N / 2, N / 2, SSAO_FORMAT), b = target(N / 2, N / 2, SSAO_FORMAT);
  fullscreen(a, s.gtao[0],
             g.device.create_bind_group({.layout = s.layout[0],
                                         .entries = {{.binding = 0, .buffer = s.uniform},
                                                     {.binding = 1, .texture_view = depth}}}));
  auto blur = [&](const gpu::Texture& from, const gpu::Texture& to, const gpu::RenderPipeline& p) {
    fullscreen(to, p,
               g.device.create_bind_group(
                   {.layout = s.blur_layout,
                    .entries = {{.binding = 2, .texture_view = from.create_view()}}}));
  };
  blur(a, b, s.blur_h);
  blur(b, a, s.blur_v);
  return a;
}

float vis_at(const std::vector<float>& img, uint32_t x, uint32_t y) {
  // Two floats per texel in rows of N / 2 = 32: texel (16, 16) has its visibility at (16 * 32 +
  // 16) * 2 = 1056 and its depth at 1057.
  return img[(size_t(y) * (N / 2) + x) * 2];
}

TEST(RenderPost, AmbientOcclusionOnSkyFlatWallAndInnerCorner) {
  // Sky: visibility 1 and the far plane.
  auto sky = read_back(occlusion(depth_of({}), 0.7f));
  EXPECT_FLOAT_EQ(vis_at(sky, 16, 16), 1.0f);
  EXPECT_NEAR(sky[(16 * (N / 2) + 16) * 2 + 1], 100.0f, 0.1f);

  std::vector<Vertex> flat;
  // At 5 m the view spans -5 to 5, so this wall reaches far past it and no edge can darken the
  // samples. A flat surface must not occlude itself.
  quad(flat, vtx(-20, -20, -5), vtx(20, -20, -5), vtx(20, 20, -5), vtx(-20, 20, -5));
  auto wall = read_back(occlusion(depth_of(flat), 0.7f));
  for (uint32_t x : {4u, 16u, 28u}) EXPECT_GT(vis_at(wall, x, 16), 0.97f) << x;

  auto corner = inner_corner();
  auto inner = read_back(occlusion(depth_of(corner), 0.7f));
  float least = 1;
  // The corner projects to column 16 at half size. The minimum over its neighbours is taken so
  // that the test doesn't depend on which column is darkest.
  for (uint32_t x = 14; x <= 18; ++x) least = std::min(least, vis_at(inner, x, 16));
  EXPECT_LT(least, 0.9f);
  for (uint32_t x : {4u, 29u}) EXPECT_GT(vis_at(inner, x, 16), 0.97f) << x;  // away from it
}

TEST(RenderPost, ApplyMultipliesTheSceneByStrength) {
  Gpu& g = gpu();
  auto depth = depth_of(inner_corner());
  // Computed once, outside the loop, so the two rounds differ only in the strength the apply pass
  // reads. The call also writes the shared uniform, so the loop must write its own values
  // afterwards.
  auto ao = occlusion(depth, 0.7f);
  Ssao& s = g.init_ssao();
  for (float strength : {0.0f, 1.0f}) {
    SsaoU u = ssao_u(strength);
    u.s[2] = 1;  // linear scene
    g.queue.write_buffer(s.uniform, 0, render_test::bytes_of(&u, sizeof u));
    auto scene = target(N, N, HDR);
    clear(scene, {0.5, 0.4, 0.3, 1});
    auto group =
        g.device.create_bind_group({.layout = s.apply_layout,
                                    .entries = {{.binding = 0, .buffer = s.uniform},
                                                {.binding = 2, .texture_view = ao.create_view()},
                                                {.binding = 3, .sampler = s.sampler}}});
    // Load keeps the cleared scene colour, which the pass then darkens in place.
    fullscreen(scene, g.init_ssao_apply(1, HDR), group, gpu::LoadOp::Load, &depth);
    auto img = read_back(scene);
    auto px = [&](uint32_t x, uint32_t y) { return img[(size_t(y) * N + x) * 4]; };
    // At strength 0 the occlusion must have no effect, and alpha must stay 1.
    if (strength == 0) {
      for (uint32_t x = 0; x < N; x += 7) EXPECT_NEAR(px(x, 32), 0.5f, 0.001f) << x;
      EXPECT_NEAR(img[(32 * N + 32) * 4 + 3], 1.0f, 0.001f);
    } else {
      float darkest = 1;
      // Columns 28 to 36 are the half-size columns 14 to 18 around the corner. There red must lose
      // over a tenth of its 0.5, while column 58, far along the wall, keeps at least 96 percent.
      for (uint32_t x = 28; x <= 36; ++x) darkest = std::min(darkest, px(x, 32));
      EXPECT_LT(darkest, 0.45f);
      EXPECT_GT(px(58, 32), 0.48f);
    }
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderPost, BloomPrefilterKeepsOnlyLightAboveTheKnee) {
  Gpu& g = gpu();
  Bloom& b = g.init_bloom();
  // Threshold 1, knee 0.25 and an upper limit of 3 on the incoming light.
  Vec4 p = {1.0f, 0.25f, 3.0f, 0};
  g.queue.write_buffer(b.uniform, 0, render_test::bytes_of(&p, sizeof p));
  struct Case {
    double in;
    float out;
  };
  // 0.7 is below threshold - knee; 2 passes with half its weight; 10 is
  // first held to 3, then weighted (3 - 1) / 3.
  for (Case c : {Case{0.7, 0}, Case{0.75, 0}, Case{2, 1}, Case{10, 2}}) {
    // The source is one flat colour, so filtering down to half size can't change the value and the
    // threshold alone decides the result.
    auto src = target(16, 16, HDR), dst = target(8, 8, HDR);
    clear(src, {c.in, c.in, c.in, 1});
    fullscreen(
        dst, b.prefilter,
        g.device.create_bind_group({.layout = b.layout,
                                    .entries = {{.binding = 0, .texture_view = src.create_view()},
                                                {.binding = 1, .sampler = b.sampler},
                                                {.binding = 2, .buffer = b.uniform}}}));
    auto img = read_back(dst);
    EXPECT_NEAR(img[(4 * 8 + 4) * 4], c.out, 0.01f) << c.in;
  }
}

TEST(RenderPost, PostLeavesTheSceneAloneWithoutToneMapOrGradeAndNeutralBelowItsKnee) {
  Gpu& g = gpu();
  PostPipelines& post = g.init_post();
  struct Case {
    PostU u;
    std::array<double, 3> in;
    std::array<float, 3> out;
  };
  const float e = 1 / 2.2f;
  // In the second vector of u, the first value is the exposure and the third picks the tonemapper:
  // 0 for none, 1 for neutral, 2 for ACES. With none, the colour comes out without the 1 / 2.2
  // encoding. Neutral leaves these inputs as they are, so encoding alone turns 0.2 into 0.481.
  // ACES fits 0.6 to 0.9216 / 1.3688 = 0.673, encoded as 0.835.
  const Case cases[] = {
      {{{7, 0, 0, 0}, {1, 0, 0, 0}}, {0.2, 0.5, 0.9}, {0.2f, 0.5f, 0.9f}},
      {{{7, 0, 0, 0}, {1, 0, 1, 0}},
       {0.2, 0.5, 0.7},
       {std::pow(0.2f, e), std::pow(0.5f, e), std::pow(0.7f, e)}},
      // Exposure 2 and ACES: 0.6 x 1 = 0.6 through the fit.
      {{{7, 0, 0, 0}, {2, 0, 2, 0}},
       {0.5, 0.5, 0.5},
       {std::pow(0.6f * (2.51f * 0.6f + 0.03f) / (0.6f * (2.43f * 0.6f + 0.59f) + 0.14f), e), 0,
        0}},
  };
  for (const Case& c : cases) {
    g.queue.write_buffer(post.uniform, 0, render_test::bytes_of(&c.u, sizeof c.u));
    auto scene = target(4, 4, HDR), out = target(4, 4, gpu::TextureFormat::Rgba8Unorm);
    clear(scene, {c.in[0], c.in[1], c.in[2], 1});
    // The layout has a bloom binding even when no bloom is wanted; no_bloom_view fills it, so the
    // output depends on the scene alone.
    fullscreen(
        out, post.post,
        g.device.create_bind_group({.layout = post.layout,
                                    .entries = {{.binding = 0, .texture_view = scene.create_view()},
                                                {.binding = 1, .buffer = post.uniform},
                                                {.binding = 2, .texture_view = post.no_bloom_view},
                                                {.binding = 3, .sampler = post.sampler}}}));
    auto img = read_back(out);
    for (size_t ch = 0; ch < 3; ++ch) {
      // A 0 in green or blue means "not compared", as in the ACES case, where the input is grey
      // and red is enough. A channel truly expected to be black would be skipped as well.
      if (c.out[ch] == 0 && ch > 0) continue;
      // Half a step of the 8-bit target plus a small allowance for shader arithmetic.
      EXPECT_NEAR(img[(1 * 4 + 2) * 4 + ch], c.out[ch], 0.5f / 255 + 0.002f) << ch;
    }
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render
