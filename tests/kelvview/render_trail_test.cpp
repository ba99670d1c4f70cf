// The grass trail's relax and stamp pipelines on a small trail texture.

#include <gtest/gtest.h>

#include "kelvview/render/trail.hpp"
#include "render_images.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;

constexpr uint32_t N = 16;

// The trail texture's bytes, row 0 first.
std::vector<uint8_t> read_r8(const gpu::Texture& tex) {
  auto& g = gpu();
  auto buf =
      g.device.create_buffer({.label = "test readback",
                              .size = 256 * N,
                              .usage = gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
  auto enc = g.device.create_command_encoder();
  enc.copy_texture_to_buffer({.texture = tex},
                             {.buffer = buf, .layout = {.bytes_per_row = 256, .rows_per_image = N}},
                             {N, N, 1});
  auto index = g.queue.submit(enc.finish());
  buf.map_async(gpu::MapMode::Read, 0, buf.size(), [](gpu::MapAsyncStatus) {});
  g.device.poll(true, index);
  auto range = buf.get_mapped_range();
  std::vector<uint8_t> out;
  for (uint32_t y = 0; y < N; ++y)
    out.insert(out.end(), range.begin() + y * 256, range.begin() + y * 256 + N);
  buf.unmap();
  return out;
}

// The trail after a relax step from `start` and one stamp (at the map's
// centre, 2 x 1 m, made at time 10) seen at time `now`.
std::vector<uint8_t> trail_after(double start, float step, double now) {
  Gpu& g = gpu();
  TrailGpu& t = g.init_grass_trail();
  TrailUniform u{{-4, -4, 1.0f / 8, 1.0f / 8}, {step, float(now), 1.0f / 5, 0}};
  g.queue.write_buffer(t.uniform, 0, render_test::bytes_of(&u, sizeof u));
  TrailStamp s{.pos = {0, 0}, .fwd = {1, 0}, .half = {1, 0.5f}, .tt = {10, 0}};
  auto stamps = g.device.create_buffer_init(
      {.label = "test stamps", .size = sizeof s, .usage = gpu::BufferUsage::Vertex},
      render_test::bytes_of(&s, sizeof s));
  auto trail = render_test::target(N, N, gpu::TextureFormat::R8Unorm);
  auto enc = g.device.create_command_encoder();
  auto pass = enc.begin_render_pass(
      {.color_attachments = {{.view = trail.create_view(), .clear_value = {start, 0, 0, 0}}}});
  pass.set_bind_group(0, t.group);
  pass.set_pipeline(t.relax);
  pass.draw(3);
  pass.set_pipeline(t.stamp);
  pass.set_vertex_buffer(0, stamps);
  pass.draw(6, 1);
  pass.end();
  render_test::submit(enc);
  return read_r8(trail);
}

TEST(RenderTrail, RelaxTakesTheStepAndAStampPressesByItsAge) {
  struct Case {
    double start;
    float step;
    double now;
    int centre, corner;
  };
  const Case cases[] = {
      {1, 0.25f, 10, 255, 191},  // fresh: fully pressed; elsewhere one step relaxed
      {0, 0.25f, 12.5, 128, 0},  // half its relax time old; nothing goes below 0
      {0.5, 0, 15.5, 128, 128},  // older than the relax time: writes nothing
  };
  for (const Case& c : cases) {
    auto img = trail_after(c.start, c.step, c.now);
    EXPECT_NEAR(img[(N / 2) * N + N / 2], c.centre, 1.5) << c.now;
    EXPECT_NEAR(img[0], c.corner, 1.5) << c.now;
  }
  EXPECT_TRUE(render_test::env().errors.empty());
}

}  // namespace
}  // namespace kelvview::render
