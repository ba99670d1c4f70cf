// The water's resources and shader: mip chains, the detail maps and
// placeholders, flat still water and the bottomless deep colour.

#include <gtest/gtest.h>

#include <optional>

#include "kelvview/render/scene_gpu.hpp"
#include "kelvview/render/scene_upload.hpp"
#include "kelvview/render/water.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_images.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;

TEST(RenderWater, MipChainsHalveWithATruncatingBox) {
  struct Case {
    std::vector<uint8_t> pixels;
    uint32_t edge;
    std::vector<size_t> sizes;
    uint8_t last;  // the last level's first byte
  };
  const Case cases[] = {
      {{9, 9, 9, 9}, 1, {4}, 9},
      {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, 2, {16, 4}, 1},  // 5 / 4 -> 1
      {std::vector<uint8_t>(4 * 4 * 4, 255), 4, {64, 16, 4}, 255},
  };
  for (const Case& c : cases) {
    auto levels = mip_chain(c.pixels, c.edge);
    ASSERT_EQ(levels.size(), c.sizes.size()) << c.edge;
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i].size(), c.sizes[i]);
    EXPECT_EQ(levels[0], c.pixels);
    EXPECT_EQ(levels.back()[0], c.last) << c.edge;
  }
}

TEST(RenderWaterDeath, ADetailMapThatIsNotASquarePowerOfTwoStops) {
  EXPECT_DEATH(water_detail_map(gpu().device, gpu().queue, "x", std::vector<uint8_t>{1, 2, 3}),
               "water detail map");
}

constexpr uint32_t N = 32;

// Body 0's rows: deep (0.1, 0.3, 0.5), clear water, no reflection, no foam.
Globals water_view(float style, float wave) {
  Globals g;
  // Top-down orthographic view of the square -1..1 from 10 m above.
  g.view_proj = {1, 0, 0, 0, 0, 0, 0.01f, 0, 0, -1, 0, 0, 0, 0, 0.5f, 1};
  g.view = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, -10, 1};
  g.cam_pos = {0, 10, 0, 0};
  g.sun_dir = {0, 1, 0, 0};
  g.water[0] = {0.1f, 0.3f, 0.5f, 1};     // deep, clarity
  g.water[1] = {0.2f, 0.6f, 0.6f, wave};  // shallow, wave height
  g.water[2] = {4, 1, 0.3f, 1};           // length, speed, direction, chop
  g.water[3] = {style, 0, 0, 0.5f};       // style, foam, reflect, shore range
  g.water[4] = {0.5f, 0.5f, 0.4f, 2};     // shore, visibility
  g.water[5] = {1, 1, 1, 0};              // extinction, refraction, tiling, normals
  g.water_t = {0.7f, 1, 1, 100};
  return g;
}

// Where the water reads the depth it tests against: a copy of the depth
// buffer bound beside the pass's own, or the pass's depth attachment itself,
// attached read-only (GL would otherwise sample a texture it writes).
enum class DepthRead { Copy, ReadOnlyAttachment };

gpu::Texture depth_of(uint32_t samples, float value) {
  using U = gpu::TextureUsage;
  if (samples == 1) return render_test::cleared_depth(N, N, value);
  auto t = gpu().device.create_texture({.label = "test depth",
                                        .size = {N, N, 1},
                                        .format = gpu::TextureFormat::Depth32Float,
                                        .sample_count = samples,
                                        .usage = U::RenderAttachment | U::TextureBinding});
  auto enc = gpu().device.create_command_encoder();
  auto pass =
      enc.begin_render_pass({.depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
                                 .view = t.create_view(), .depth_clear_value = value}});
  pass.end();
  render_test::submit(enc);
  return t;
}

// The picture of a water square (x and z in -0.5..0.5) over a scene copy of
// plain grey and a depth buffer of `depth`, seen from above, drawn with
// `samples` samples and resolved.
std::vector<uint8_t> draw_water(const Globals& view, float depth, DepthRead read = DepthRead::Copy,
                                uint32_t samples = 1) {
  using U = gpu::TextureUsage;
  Gpu& g = gpu();
  if (!g.scene()) {
    scene::Scene s;
    s.textures.push_back(std::vector<uint8_t>(256 * 256 * 4, 255));
    g.install_scene(s);
  }
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&view, sizeof view));
  std::vector<Vertex> quad(6);
  const std::array<std::array<float, 2>, 6> c = {
      {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}};
  for (size_t i = 0; i < 6; ++i) {
    quad[i].pos = {c[i][0], 0, c[i][1]};
    quad[i].color = {1, 1, 1, 1};
    quad[i].env = 16;
  }
  auto buf = g.device.create_buffer_init(
      {.label = "test water", .size = sizeof(Vertex) * 6, .usage = gpu::BufferUsage::Vertex},
      render_test::bytes_of(quad.data(), sizeof(Vertex) * 6));
  WaterGpu& w = g.init_water();
  auto copy = render_test::upload(N, N, render_test::picture(N, N, [](uint32_t, uint32_t) {
                                    return render_test::Px{128, 128, 128, 255};
                                  }));
  // The depth the shader reads; with a copy the pass tests against a
  // buffer cleared to the far value.
  auto scene_depth = depth_of(samples, depth);
  auto pass_depth = read == DepthRead::Copy ? depth_of(samples, 1) : scene_depth;
  auto group = g.device.create_bind_group(
      {.layout = g.layouts.water[samples > 1 ? 1 : 0],
       .entries = {{.binding = 0, .texture_view = copy.create_view()},
                   {.binding = 1, .texture_view = scene_depth.create_view()},
                   {.binding = 2, .texture_view = w.normal},
                   {.binding = 3, .texture_view = w.foam},
                   {.binding = 4, .sampler = w.sampler},
                   {.binding = 5, .texture_view = w.no_fog_view}}});
  auto out = render_test::target(N, N);
  std::optional<gpu::Texture> ms;
  if (samples > 1)
    ms = g.device.create_texture({.label = "test water samples",
                                  .size = {N, N, 1},
                                  .format = g.format,
                                  .sample_count = samples,
                                  .usage = U::RenderAttachment});
  gpu::RenderPassColorAttachment colour{.view = out.create_view()};
  if (ms) colour = {.view = ms->create_view(), .resolve_target = out.create_view()};
  auto enc = g.device.create_command_encoder();
  auto pass =
      enc.begin_render_pass({.color_attachments = {colour},
                             .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{
                                 .view = pass_depth.create_view(),
                                 .depth_load_op = gpu::LoadOp::Load,
                                 .depth_read_only = read == DepthRead::ReadOnlyAttachment}});
  pass.set_pipeline(g.init_pipelines_for(g.format, samples).get("water"));
  pass.set_bind_group(0, g.scene()->groups.main);
  pass.set_bind_group(1, g.anisotropic[0]);
  pass.set_bind_group(2, g.init_car_shadow().group);
  pass.set_bind_group(3, group);
  pass.set_vertex_buffer(0, buf);
  pass.draw(6);
  pass.end();
  render_test::submit(enc);
  return render_test::read_rgba8(out);
}

int covered(const std::vector<uint8_t>& img) {
  int n = 0;
  for (size_t i = 0; i < img.size(); i += 4) n += img[i] + img[i + 1] + img[i + 2] > 0;
  return n;
}

TEST(RenderWater, StillWaterStaysFlatAndOceanSwellsMoveTheSurface) {
  // Seen from above only the swells' sideways chop moves the square's edges.
  auto still = draw_water(water_view(0, 1.5f), 1);
  EXPECT_EQ(covered(still), int(N * N / 4));
  auto ocean = draw_water(water_view(1, 1.5f), 1);
  EXPECT_NE(ocean, still);
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderWater, NothingBehindTheSurfaceGivesTheDeepColour) {
  // The depth copy at the far value: bottomless, the deep colour alone.
  auto img = draw_water(water_view(0, 0), 1);
  auto deep = render_test::px(img, N, N / 2, N / 2);
  EXPECT_NEAR(deep[0], 0.1 * 255, 1.5);
  EXPECT_NEAR(deep[1], 0.3 * 255, 1.5);
  EXPECT_NEAR(deep[2], 0.5 * 255, 1.5);
  // A bottom half a metre down: the grey scene shows through.
  const float n = 1, f = 100, z = 10.5f;
  auto shallow =
      render_test::px(draw_water(water_view(0, 0), (f - n * f / z) / (f - n)), N, N / 2, N / 2);
  EXPECT_NE(shallow, deep);
  EXPECT_GT(shallow[0], deep[0] + 20);
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderWater, TheReadOnlyDepthAttachmentReadsAsTheDepthCopy) {
  // Bottomless and half a metre deep, single-sampled and at four samples:
  // reading the pass's own read-only depth gives the picture of the copy.
  const float n = 1, f = 100, z = 10.5f;
  for (float depth : {1.0f, (f - n * f / z) / (f - n)})
    for (uint32_t samples : {1u, 4u}) {
      auto copied = draw_water(water_view(0, 0), depth, DepthRead::Copy, samples);
      auto attached = draw_water(water_view(0, 0), depth, DepthRead::ReadOnlyAttachment, samples);
      EXPECT_EQ(covered(copied), int(N * N / 4)) << depth << " " << samples;
      EXPECT_EQ(attached, copied) << depth << " " << samples;
    }
  EXPECT_TRUE(render_test::env().errors.empty());
}

TEST(RenderWater, ResourcesAndBothModulesBuild) {
  Gpu& g = gpu();
  WaterGpu& w = g.init_water();
  EXPECT_EQ(w.normal.texture().width(), 512u);
  EXPECT_EQ(w.foam.texture().mip_level_count(), 10u);
  EXPECT_EQ(&g.init_water(), &w);
  for (uint32_t samples : {1u, 4u})
    EXPECT_NE(g.init_pipelines_for(HDR, samples).find("water"), nullptr) << samples;
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render
