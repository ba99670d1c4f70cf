// The classic look on the sample game's oval: the race view with eight cars
// and its effects, the rear-view mirror, the menus' backdrop (a mesh layer)
// and a car preview, each drawn through Gpu::draw_frame at 160 x 100 with
// no device error, inside its rectangle, showing the track.
#include <gtest/gtest.h>

#include <set>

#include "kelvview/render/frame.hpp"
#include "kelvview/scene/scene.hpp"
#include "render_fixture.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace kelvview::render {
namespace {

using render_test::gpu;
using render_test::Px;

constexpr uint32_t W = 160, H = 100;

// An unrotated placement: the matrix is column-major, so its last four values hold the position.
Instance at(uint32_t model, std::array<float, 3> p) {
  Instance i;
  i.model = model;
  i.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p[0], p[1], p[2], 1};
  return i;
}

TEST(RenderFrameSample, ViewKindsOnTheOval) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto loaded = scene::Scene::load_with_cars(dir.path(), 1, {1, 2, 3, 1, 2, 3, 1, 2}, {});
  ASSERT_TRUE(loaded) << loaded.error();
  const scene::Scene& sc = *loaded;
  // The frames below only point to this scene, so it has to stay alive until the last draw.
  gpu().install_scene(sc);

  const auto& p = sc.start_pos;
  const auto& d = sc.start_dir;
  // The eye stands 8 units behind the start position and 2.5 above it, so the cars placed ahead
  // are in view.
  const Camera eye = camera_looking({p[0] - d[0] * 8, p[1] + 2.5f, p[2] - d[2] * 8}, d);
  Frame race;
  race.scene = &sc;
  for (uint32_t c = 0; c < 8; ++c) {
    // Two columns of four: c / 2 picks the row and c % 2 the side. Car 5 stands 4 + 6 * 2 = 16
    // ahead and 2 to the right; (-d[2], d[0]) is the heading turned by 90 degrees.
    const float along = 4.0f + 6.0f * float(c / 2), side = c % 2 ? 2.0f : -2.0f;
    const std::array<float, 3> pos = {p[0] + d[0] * along - d[2] * side, p[1],
                                      p[2] + d[2] * along + d[0] * side};
    // A car's meshes have consecutive model numbers, so car c starts at c * CAR_MESHES.
    for (uint32_t k = 0; k < scene::CAR_MESHES; ++k)
      race.cars.push_back(at(c * uint32_t(scene::CAR_MESHES) + k, pos));
  }
  // Copied after the cars are added, so the mirror shows the same field.
  Frame mirror = race;
  mirror.viewport = Viewport{40, 4, 80, 24};
  mirror.mirrored = true;
  Frame backdrop;
  backdrop.scene = &sc;
  backdrop.meshes.push_back({sc.world, IDENTITY, false});
  Frame preview;
  preview.scene = &sc;
  preview.viewport = Viewport{96, 40, 60, 56};
  for (uint32_t k = 0; k < scene::CAR_MESHES; ++k)
    preview.cars.push_back(at(k, {eye.eye[0] + d[0] * 5, eye.eye[1] - 1, eye.eye[2] + d[2] * 5}));

  struct Kind {
    const char* name;
    const Frame* frame;
    RemasterView view;
  };
  RemasterView blur;
  blur.motion_blur = true;
  for (const Kind& k : {Kind{"race", &race, blur}, Kind{"mirror", &mirror, blur},
                        Kind{"backdrop", &backdrop, {}}, Kind{"preview", &preview, {}}}) {
    auto tex = render_test::target(W, H);
    auto depth = gpu().depth_target(W, H);
    {
      // Magenta marks pixels that no draw reached. It is submitted on its own first, so draw_frame
      // must keep what is already in the target outside its viewport.
      auto enc = gpu().device.create_command_encoder();
      auto pass = enc.begin_render_pass(
          {.label = "test clear",
           .color_attachments = {{.view = tex.create_view(), .clear_value = {1, 0, 1, 1}}}});
      pass.end();
      render_test::submit(enc);
    }
    const size_t errors = render_test::env().errors.size();
    auto enc = gpu().device.create_command_encoder();
    gpu().draw_frame(enc, tex.create_view(), depth, W, H, eye, k.view, *k.frame);
    render_test::submit(enc);
    const auto img = render_test::read_rgba8(tex);
    EXPECT_EQ(render_test::env().errors.size(), errors) << k.name;
    const Viewport vp = k.frame->viewport.value_or(Viewport{0, 0, W, H});
    // A plain fill or leftover magenta would give a single colour here.
    std::set<Px> lower;
    bool outside_touched = false;
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x) {
        const Px c = render_test::px(img, W, x, y);
        const bool inside = x >= vp.x && x < vp.x + vp.width && y >= vp.y && y < vp.y + vp.height;
        // Can fail only for the mirror and the preview; the other two views have no outside.
        if (!inside) outside_touched |= c != Px{255, 0, 255, 255};
        // The lowest 40 % of the view: rows 60 to 99 for the race, and from 4 + 14.4 on, so rows
        // 19 to 27, for the mirror.
        if (inside && y >= vp.y + vp.height * 0.6f) lower.insert(c);
      }
    EXPECT_FALSE(outside_touched) << k.name;
    // The track's textured ground fills the lower part with many colours.
    EXPECT_GT(lower.size(), 8u) << k.name;
  }
}

}  // namespace
}  // namespace kelvview::render
