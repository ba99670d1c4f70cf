// The rear-view mirror's view request filled from a running race.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvrun/game/game.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/scene/scene.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelvview::drive;

TEST(MirrorView, LooksBackFromTheDriverWithTheRaceContent) {
  kelv_test::TempDir dir;
  ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
  auto s = Session::load(dir.path(), 1, std::vector<uint32_t>{1, 2, 3}, 0, std::nullopt,
                         kelv_sim::race::Difficulty::Medium, 2, true, std::nullopt);
  ASSERT_TRUE(s) << s.error();
  kelvview::scene::Scene scene;
  // One set of CAR_MESHES meshes for each of the three cars in the session, so the mesh counts
  // checked at the end can be met.
  for (size_t c = 0; c < 3 * kelvview::scene::CAR_MESHES; ++c)
    scene.car_meshes.push_back(kelvview::scene::Mesh(3));
  scene_marks(*s, scene);
  // 780 steps of 1/60 s run the race for 13 seconds before the view is taken.
  for (int f = 0; f < 60 * 13; ++f) s->tick(1.0f / 60);

  kelvrun::front::Game game;
  kelvview::render::Frame frame;
  game.rear_view_mirror(frame, *s, kelvview::ui::Canvas::for_window(1920, 1080), 1920, 1080);

  // Stops the test here if no viewport was set, since the next lines dereference it.
  ASSERT_TRUE(frame.viewport);
  // Centred across the window: 735 + 450 / 2 = 960, half of 1920.
  EXPECT_EQ(frame.viewport->x, 735.0f);
  EXPECT_EQ(frame.viewport->y, 13.5f);
  EXPECT_EQ(frame.viewport->width, 450.0f);
  EXPECT_EQ(frame.viewport->height, 126.0f);
  EXPECT_TRUE(frame.mirrored);
  EXPECT_EQ(frame.camera.eye, s->in_car_look_back().first);
  // The view direction points against the followed car's forward axis.
  const auto& c = frame.camera;
  // Unit vector from yaw and pitch; both at zero give (0, 0, -1).
  const std::array<float, 3> d{std::sin(c.yaw) * std::cos(c.pitch), std::sin(c.pitch),
                               -std::cos(c.yaw) * std::cos(c.pitch)};
  const auto fwd = s->race.car_view(s->followed).rot.axis[2];
  // The z term is subtracted because the view's z axis runs opposite to the race's. For unit
  // vectors, a dot product below -0.9 means within about 26 degrees of straight back.
  EXPECT_LT(d[0] * fwd.x + d[1] * fwd.y - d[2] * fwd.z, -0.9f);
  EXPECT_EQ(frame.cars.size(), 3 * kelvview::scene::CAR_MESHES);
  EXPECT_EQ(frame.followed_car.size(), kelvview::scene::CAR_MESHES);
  EXPECT_EQ(frame.car_records.size(), 3u);
  EXPECT_FALSE(frame.overlay);  // no UI layer without the Ui
}

}  // namespace
