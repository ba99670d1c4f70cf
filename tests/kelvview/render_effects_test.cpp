// The effect sets on tiny hand-filled targets: the frosted scene, the
// underwater warp, the studio composite and the flare visibility pass.

#include <gtest/gtest.h>

#include "kelvview/render/effect_sets.hpp"
#include "render_images.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;
using render_test::Image;

// Side of every picture and target here. A row is 16 * 4 = 64 bytes, so each readback goes through
// rows padded to 256 bytes.
constexpr uint32_t N = 16;

// Depends on position and seed alone, so a picture can be compared byte for byte. At seed 1, pixel
// (4, 4) has v = (212 + 116 + 71) % 256 = 143 and the texel {143, 112, 233, 255}, which cannot be
// mistaken for the flat 200 of the frost test.
Image noise(uint32_t seed) {
  return render_test::picture(N, N, [&](uint32_t x, uint32_t y) {
    int v = int((x * 53 + y * 29 + seed * 71) % 256);
    return render_test::Px{v, 255 - v, (v * 7) % 256, 255};
  });
}

TEST(RenderEffects, FrostIsSharpOutsideTheCardsAndBlurredInside) {
  Gpu& g = gpu();
  SceneFrostPipeline& frost = g.init_scene_frost();
  auto sharp_img = noise(1);
  auto sharp = render_test::upload(N, N, sharp_img);
  // All four bytes are 200, alpha included, while the frosted pixel below is expected with alpha
  // 255: the pass must take the blurred colour but not its alpha.
  auto blurred = render_test::upload(N, N, Image(N * N * 4, 200));
  for (float cards : {0.0f, 1.0f}) {
    FrostU u;
    // Centre and half sizes: 4 - 3 = 1 up to 4 + 3 = 7, which covers the pixel centres 1.5 to 6.5.
    u.rects[0] = {4, 4, 3, 3};  // pixels 1..6
    // The element after the last rectangle carries the number of cards first. With 0, rects[0] is
    // still filled in, so the test also shows that rectangles beyond the count have no effect.
    u.rects[SCENE_FROST_RECTS] = {cards, 1, 0, 0};
    g.queue.write_buffer(frost.uniform, 0, render_test::bytes_of(&u, sizeof u));
    auto out = render_test::target(N, N);
    render_test::fullscreen(out, frost.pipeline,
                            g.device.create_bind_group(
                                {.layout = frost.layout,
                                 .entries = {{.binding = 0, .texture_view = sharp.create_view()},
                                             {.binding = 1, .texture_view = blurred.create_view()},
                                             {.binding = 2, .sampler = frost.sampler},
                                             {.binding = 3, .buffer = frost.uniform}}}));
    auto img = render_test::read_rgba8(out);
    if (cards == 0) {
      EXPECT_EQ(img, sharp_img);
    } else {
      // One pixel well inside and one well outside are compared; how the card's border blends is
      // left open.
      EXPECT_EQ(render_test::px(img, N, 4, 4), (render_test::Px{200, 200, 200, 255}));
      EXPECT_EQ(render_test::px(img, N, 12, 12), render_test::px(sharp_img, N, 12, 12));
    }
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderEffects, UnderwaterWithoutZoomOrRippleIsTheScene) {
  Gpu& g = gpu();
  UnderwaterPipeline& w = g.init_underwater();
  auto scene_img = noise(2);
  auto scene = render_test::upload(N, N, scene_img);
  for (float amplitude : {0.0f, 3.0f}) {
    // Only the amplitude differs between the two runs. At 0 the result must match exactly, so
    // every lookup has to hit its own texel centre; a shift would show, as neighbours in the noise
    // differ.
    WarpU u{.a = {0.3f, 1, amplitude, 2}, .b = {N, N, 0, 0}};
    g.queue.write_buffer(w.uniform, 0, render_test::bytes_of(&u, sizeof u));
    auto out = render_test::target(N, N);
    render_test::fullscreen(
        out, w.pipeline,
        g.device.create_bind_group({.layout = w.layout,
                                    .entries = {{.binding = 0, .texture_view = scene.create_view()},
                                                {.binding = 1, .sampler = w.sampler},
                                                {.binding = 2, .buffer = w.uniform}}}));
    auto img = render_test::read_rgba8(out);
    // The second check passes as soon as one byte differs: it proves that the ripple acts, not
    // what shape it has.
    if (amplitude == 0)
      EXPECT_EQ(img, scene_img);
    else
      EXPECT_NE(img, scene_img);
  }
}

TEST(RenderEffects, StudioCompositeLaysThePremultipliedFrameOver) {
  Gpu& g = gpu();
  StudioAaPipeline& s = g.init_studio_aa();
  // Half coverage of a red car over a blue window.
  auto frame = render_test::upload(
      N, N, render_test::picture(N, N, [](uint32_t x, uint32_t) {
        // The red is already multiplied by its coverage of 128 / 255; the right half is empty,
        // with zero colour and zero alpha.
        return x < N / 2 ? render_test::Px{128, 0, 0, 128} : render_test::Px{0, 0, 0, 0};
      }));
  auto out = render_test::target(N, N);
  auto enc = g.device.create_command_encoder();
  // The clear colour is the blue window that the pipeline has to blend over, so it must be in the
  // target before the draw.
  auto pass = enc.begin_render_pass(
      {.color_attachments = {{.view = out.create_view(), .clear_value = {0, 0, 1, 1}}}});
  pass.set_pipeline(s.pipeline);
  pass.set_bind_group(0, g.device.create_bind_group(
                             {.layout = s.layout,
                              .entries = {{.binding = 0, .texture_view = frame.create_view()}}}));
  pass.draw(3);
  pass.end();
  render_test::submit(enc);
  auto img = render_test::read_rgba8(out);
  auto car = render_test::px(img, N, 2, 5), open = render_test::px(img, N, 12, 5);
  // Premultiplied blending adds the frame to what it leaves uncovered: red 128 + 0, blue 255 * (1
  // - 128 / 255) = 127. Multiplying by alpha a second time would bring the red down to about 64.
  EXPECT_NEAR(car[0], 128, 1);
  EXPECT_NEAR(car[2], 127, 1);
  EXPECT_EQ(open, (render_test::Px{0, 0, 255, 255}));
}

TEST(RenderEffects, FlareQuadsKeepTheirColourInTheOpenAndTurnBlackWhenCovered) {
  Gpu& g = gpu();
  const FlareVisPipeline& f = g.init_flare_visibility(false);
  constexpr float NEAR = 0.2f, FAR = 100;
  // Two lights 10 m away over a depth buffer at the far plane (open) and one
  // at the near plane (covered); two flare vertices each.
  for (float depth : {1.0f, 0.0f}) {
    // Four vertices of 14 floats, zero except for the colour at floats 5 to 7. Vertex 1, for
    // example, holds 0.5, 0.6, 0.7 at indices 19 to 21.
    std::array<float, 4 * 14> verts{};
    for (size_t k = 0; k < 4; ++k)
      for (size_t c = 0; c < 3; ++c) verts[k * 14 + 5 + c] = 0.5f + float(c) * 0.1f;
    // The second vector starts with the light's first vertex and vertex count: {0, 2} owns
    // vertices 0 and 1, {2, 2} owns 2 and 3, so no vertex is shared or left over.
    std::array<FlareLight, 2> lights = {
        {{{0.5f, 0.5f, 10, 0.05f}, {0, 2, 0, 0}}, {{0.1f, 0.9f, 10, 0.02f}, {2, 2, 0, 0}}}};
    using U = gpu::BufferUsage;
    // The pass rewrites the colours in place, hence Storage; CopySrc lets the result be copied out
    // afterwards.
    auto vbuf = g.device.create_buffer_init(
        {.label = "test flare vertices", .size = sizeof verts, .usage = U::Storage | U::CopySrc},
        render_test::bytes_of(verts.data(), sizeof verts));
    auto lbuf = g.device.create_buffer_init(
        {.label = "test flare lights", .size = sizeof lights, .usage = U::Storage},
        render_test::bytes_of(lights.data(), sizeof lights));
    // The planes turn a stored depth into a distance: 1 means 100 m, behind the lights at 10 m,
    // and 0 means 0.2 m, in front of them.
    FlareParams p = {NEAR, FAR, 1, 0};
    auto pbuf = g.device.create_buffer_init(
        {.label = "test flare params", .size = sizeof p, .usage = U::Uniform},
        render_test::bytes_of(&p, sizeof p));
    auto dt = render_test::cleared_depth(N, N, depth);
    auto group =
        g.device.create_bind_group({.layout = f.layout,
                                    .entries = {{.binding = 0, .texture_view = dt.create_view()},
                                                {.binding = 1, .buffer = pbuf},
                                                {.binding = 2, .buffer = lbuf},
                                                {.binding = 3, .buffer = vbuf}}});
    // A mappable buffer may not also be a storage buffer, so the vertices are read through this
    // copy.
    auto read = g.device.create_buffer(
        {.label = "test readback", .size = sizeof verts, .usage = U::MapRead | U::CopyDst});
    auto enc = g.device.create_command_encoder();
    auto pass = enc.begin_compute_pass();
    pass.set_pipeline(f.pipeline);
    pass.set_bind_group(0, group);
    pass.dispatch_workgroups(1);
    pass.end();
    // Recorded after the compute pass in the same encoder, so it copies the vertices as the pass
    // left them.
    enc.copy_buffer_to_buffer(vbuf, 0, read, 0, sizeof verts);
    auto index = g.queue.submit(enc.finish());
    read.map_async(gpu::MapMode::Read, 0, sizeof verts, [](gpu::MapAsyncStatus) {});
    g.device.poll(true, index);
    auto range = read.get_mapped_range();
    std::array<float, 4 * 14> out;
    // Copied out before unmap(), which ends the life of the mapped range.
    std::memcpy(out.data(), range.data(), sizeof out);
    read.unmap();
    // In the open the colours must come back unscaled; when covered, all three channels of both
    // lights' vertices must be 0.
    for (size_t k = 0; k < 4; ++k)
      for (size_t c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ(out[k * 14 + 5 + c], depth == 1 ? verts[k * 14 + 5 + c] : 0) << k;
    EXPECT_EQ(out[4], 0);  // the uv beside the colour is untouched
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

// Building is the whole test: a bad shader or layout is reported through the device's error hook,
// so the returned pipelines are not used.
TEST(RenderEffects, EveryEffectPipelineBuilds) {
  Gpu& g = gpu();
  g.init_hologram(false);
  g.init_hologram(true);
  g.init_hologram_frost();
  g.init_flare_visibility(true);
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render
