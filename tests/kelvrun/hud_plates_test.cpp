/*
 * Projects world points through a camera to canvas pixels and compares the anchors with the
 * renderer's own projection, the edges of the depth window and a hand-worked wobble formula. The
 * tests share only the 768 x 480 canvas size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelvrun/hud/plates.hpp"

using namespace kelvrun;
using kelvview::render::Camera;

namespace {

constexpr float W = 768, H = 480;

TEST(HudPlates, AnchorsMatchTheRenderersProjection) {
  Camera cam;
  cam.eye = {3, 2, -5};
  cam.yaw = 0.4f;
  cam.pitch = -0.1f;
  cam.roll = 0.05f;
  cam.zoom = 1.3f;
  // The car numbers differ from the list indices, so an anchor that reported its index instead of
  // its car would fail.
  const std::vector<hud::PlatePoint> points = {
      {1, {5, 3, -30}}, {2, {-4, 1, -60}}, {4, {12, 2.5f, -20}}, {6, {9, 3, -100}}};
  const auto anchors = hud::plate_anchors(cam, 75, W, H, points, false, 0);
  ASSERT_EQ(anchors.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const auto px = kelvview::render::project_point(cam, 75, W, H, points[i].at);
    ASSERT_TRUE(px);
    EXPECT_EQ(anchors[i].car, points[i].car);
    EXPECT_NEAR(anchors[i].x, (*px)[0], 1.0f);
    EXPECT_NEAR(anchors[i].y, (*px)[1], 1.0f);
  }
}

TEST(HudPlates, DepthWindow) {
  // Yaw 0 looks along -z: the depth is -z.
  struct Case {
    float z;
    bool kept;
  };
  // The near edge is inclusive and the far edge exclusive: depth 4 is kept, 140 is not.
  const Case cases[] = {{-3.99f, false}, {-4, true}, {-139.9f, true}, {-140, false}, {10, false}};
  for (const auto& c : cases) {
    const hud::PlatePoint p{0, {0, 0, c.z}};
    const auto a = hud::plate_anchors(Camera{}, 90, W, H, {&p, 1}, false, 0);
    EXPECT_EQ(a.size(), c.kept ? 1u : 0u) << c.z;
    if (c.kept) {
      EXPECT_FLOAT_EQ(a[0].depth, -c.z);
      EXPECT_FLOAT_EQ(a[0].x, W / 2);
      EXPECT_FLOAT_EQ(a[0].y, H / 2);
    }
  }
}

TEST(HudPlates, ClubWobble) {
  // A point 10 m ahead, 1 m right: focal min(384, 320) = 320 at 90 degrees.
  const hud::PlatePoint p{3, {1, 0, -10}};
  const auto plain = hud::plate_anchors(Camera{}, 90, W, H, {&p, 1}, false, 0);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_NEAR(plain[0].x, W / 2 + 32, 1e-3f);
  const float phase = 0.7f;
  const auto club = hud::plate_anchors(Camera{}, 90, W, H, {&p, 1}, true, phase);
  ASSERT_EQ(club.size(), 1u);
  // With phase 0.7, k is about 1.238, so the 32 pixel offset grows to about 39.6, and the wobble
  // adds about 7.4. The height stays at H / 2 because scaling a zero offset leaves zero.
  const float k = 1.2f + 0.05f * std::cos(phase);
  const float wobble = std::sin(50 * (H / 2 - H) / H + phase) * 10;
  EXPECT_NEAR(club[0].x, W / 2 + 32 * k + wobble, 1e-3f);
  EXPECT_NEAR(club[0].y, H / 2, 1e-3f);
}

}  // namespace
