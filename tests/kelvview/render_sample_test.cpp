// The sample game's oval through the renderer: the renderer's own sample
// content (fog distances, world point lights) and a classic frame of the
// uploaded scene from the start line.

#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/render/scene_upload.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace kelvview::render {
namespace {

TEST(RenderSample, OvalUploadsAndDraws) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto s = scene::Scene::load_with_cars(dir.path(), 1, {1}, {});
  ASSERT_TRUE(s) << s.error();
  EXPECT_FLOAT_EQ(s->cue_start, 0.3f);
  EXPECT_FLOAT_EQ(s->view_distance, 240.0f);
  ASSERT_EQ(s->world_lights.lights.size(), 2u);
  EXPECT_EQ(s->world_lights.lights[0].range, 35.0f);
  EXPECT_EQ(s->world_lights.lights[1].pos[2], -190.0f);  // z negated
  for (const auto& cell : s->world_lights.cell_lights) EXPECT_EQ(cell.size(), 2u);

  Gpu& g = render_test::gpu();
  g.install_scene(*s);
  const SceneGpu& sg = *g.scene();
  EXPECT_EQ(sg.tris.count, s->world.size());
  EXPECT_EQ(sg.cars.size(), 5u);

  // From 2 m above the start, looking along the start direction.
  const auto p = s->start_pos;
  const auto d = s->start_dir;
  const float yaw = std::atan2(d[0], -d[2]);
  const float c = std::cos(yaw), sn = std::sin(yaw);
  const std::array<float, 3> eye = {p[0], p[1] + 2, p[2]};
  // view = rotate(-yaw about y) x translate(-eye); column-major.
  Mat4 view = {c, 0, sn, 0, 0, 1, 0, 0, -sn, 0, c, 0, 0, 0, 0, 1};
  for (int r = 0; r < 3; ++r)
    view[12 + r] = -(view[r] * eye[0] + view[4 + r] * eye[1] + view[8 + r] * eye[2]);
  const float n = 0.1f, f = s->view_distance;
  const Mat4 proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (n - f), -1, 0, 0, n * f / (n - f), 0};
  Globals gl;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float v = 0;
      for (int k = 0; k < 4; ++k) v += proj[k * 4 + row] * view[col * 4 + k];
      gl.view_proj[col * 4 + row] = v;
    }
  gl.view = view;
  gl.cam_pos = {eye[0], eye[1], eye[2], 1};
  gl.params = {f * s->cue_start, f, 1, 1};
  gl.fog = {s->cue_colour[0], s->cue_colour[1], s->cue_colour[2], 0};
  gl.sky_top = {s->sky_top[0], s->sky_top[1], s->sky_top[2], 0};
  gl.sky_bottom = {s->sky_bottom[0], s->sky_bottom[1], s->sky_bottom[2], 0};
  gl.sky_geom = {0, 0.5f, 0, 1};
  gl.obj_bright = {1, 1, 1, 0};
  g.queue.write_buffer(g.globals, 0, render_test::bytes_of(&gl, sizeof gl));

  constexpr uint32_t N = 64;
  auto tex = render_test::target(N, N);
  auto depth = g.depth_target(N, N);
  auto enc = g.device.create_command_encoder();
  auto pass = enc.begin_render_pass(
      {.color_attachments = {{.view = tex.create_view(), .clear_value = {1, 0, 1, 1}}},
       .depth_stencil_attachment = gpu::RenderPassDepthStencilAttachment{.view = depth}});
  pass.set_bind_group(0, sg.groups.main);
  pass.set_pipeline(g.classic.get("sky"));
  pass.draw(3);
  pass.set_pipeline(g.classic.get("tris"));
  pass.set_vertex_buffer(0, sg.tris.buffer);
  pass.draw(sg.tris.count);
  pass.end();
  render_test::submit(enc);
  auto img = render_test::read_rgba8(tex);
  // The sky covers the clear colour; the ground below the horizon differs from the sky.
  size_t magenta = 0;
  for (uint32_t i = 0; i < N * N; ++i)
    if (img[i * 4] == 255 && img[i * 4 + 1] == 0 && img[i * 4 + 2] == 255) ++magenta;
  EXPECT_EQ(magenta, 0u);
  EXPECT_NE(render_test::px(img, N, 32, 60), render_test::px(img, N, 32, 2));
}

}  // namespace
}  // namespace kelvview::render
