/*
 * Exercises the trackside camera from key loading to the final eye position. Motion keys are
 * turned into camera keys, the key nearest the car decides the shot, and the shot carries eye,
 * rotation, zoom and far scale. A separate step then pulls the eye in front of walls, changing eye
 * and zoom in place. Small builders make keys and sheets in memory, while the loading test writes
 * real files to a temporary directory. Most expected values are worked out by hand from simple
 * positions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kelv-sim/tvcam.hpp"
#include "support/col_writer.hpp"
#include "support/lw_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace kelv_sim::tvcam;
using kelv_data::lightwave::Motion;
using kelv_data::lightwave::MotionKey;

// The linear argument matters most here: keys_from_motion derives the camera kind from it.
MotionKey mkey(std::vector<float> values, float linear, float tension = 0, float continuity = 0,
               float bias = 0) {
  MotionKey k;
  k.values = std::move(values);
  k.linear = linear;
  k.tension = tension;
  k.continuity = continuity;
  k.bias = bias;
  return k;
}

// Parameters left out are zero, so a test names only what its kind of shot uses.
TvKey tv(Vec3 pos, uint8_t kind, std::array<float, 6> abcdef = {}, float tension = 0,
         float continuity = 0, float bias = 0) {
  // Positional initialisation: the order has to follow the fields of TvKey, where kind comes last
  // although it is the second parameter here.
  return {pos,       abcdef[0], abcdef[1],  abcdef[2], abcdef[3], abcdef[4],
          abcdef[5], tension,   continuity, bias,      kind};
}

void expect_near(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

kelv_data::Sheet sheet(std::string_view text) {
  return kelv_data::Sheet::parse(
      kelv_data::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(TvCamTest, KeysFromMotionKinds) {
  std::vector<float> nine{1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The third key has only three values and is dropped, so six keys give five and later indices
  // move down by one.
  std::vector<MotionKey> keys = {mkey(nine, 6.6f, 1, 2, 3), mkey(nine, -2.3f), mkey({1, 2, 3}, 1),
                                 mkey(nine, 2.4f),          mkey(nine, NAN),   mkey(nine, 1e30f)};
  std::vector<TvKey> out = keys_from_motion(keys);
  ASSERT_EQ(out.size(), 5u);
  // The kind is trunc(linear + 0.5) wrapped into 0..6: 6.6 gives 7 and so 0, and 2.4 gives 2.
  EXPECT_EQ(out[0].kind, 0);  // 7 mod 7
  EXPECT_EQ(out[0].position, (Vec3{1, 2, 3}));
  EXPECT_EQ(out[0].a, 4);
  EXPECT_EQ(out[0].f, 9);
  EXPECT_EQ(out[0].tension, 1);
  EXPECT_EQ(out[0].bias, 3);
  EXPECT_EQ(out[1].kind, 6);  // trunc(-1.8) = -1
  EXPECT_EQ(out[2].kind, 2);
  // NAN counts as 0.
  EXPECT_EQ(out[3].kind, 0);
  // 1e30 is held at INT64_MAX, which is a multiple of 7, so this kind is 0 too.
  EXPECT_EQ(out[4].kind, int((INT64_MAX) % 7));
}

TEST(TvCamTest, NearestKeyPicksTheShot) {
  Mat3 rot;
  std::vector<TvKey> keys = {tv({0, 5, 0}, 0), tv({100, 5, 0}, 4, {0, 3, -8}), tv({100, 5, 0}, 0)};
  EXPECT_FALSE(TvCamera::update({}, {0, 0, 0}, rot));
  auto shot = TvCamera::update(keys, {10, 0, 0}, rot);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->kind, 0);
  EXPECT_EQ(shot->eye, (Vec3{0, 5, 0}));
  Vec3 f = shot->rotation[2];
  // Row 2 of the rotation is the view direction, from the eye (0, 5, 0) to the car (10, 0, 0);
  // rows 0 and 1 are right and up.
  expect_near(f, normalize(Vec3{10, -5, 0}));
  EXPECT_NEAR(shot->rotation[0].y, 0, 1e-6);  // level horizon
  EXPECT_NEAR(dot(shot->rotation[0], f), 0, 1e-6);
  EXPECT_GT(shot->rotation[1].y, 0);
  // Equal distance: the first key wins (kind 4 before kind 0).
  shot = TvCamera::update(keys, {90, 0, 0}, rot);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->kind, 4);
  // Kind 4 rides with the car: (90, 0, 0) plus the offsets (0, 3, -8). The key's own position only
  // serves to select it.
  EXPECT_EQ(shot->eye, (Vec3{90, 3, -8}));
  // Looking straight down: right falls back to +x.
  shot = TvCamera::update(keys, {0, -5, 0}, rot);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->rotation[0], (Vec3{1, 0, 0}));
  // The eye on the car gives no shot.
  EXPECT_FALSE(TvCamera::update(keys, {0, 5, 0}, rot));
}

TEST(TvCamTest, SlidingCirclingAndFixedViews) {
  Mat3 rot;
  Vec3 car{10, 2, 20};
  auto one = [&](TvKey k) { return TvCamera::update(std::vector<TvKey>{k}, car, rot); };
  auto s1 = one(tv({0, 0, 0}, 1, {0.5f, 2}));
  // With the key at the origin, a = 0.5 puts x and z half way to the car at (10, 20).
  expect_near(s1->eye, {5, 2, 10});
  auto s2 = one(tv({0, 0, 0}, 2, {0, 90, 0}));
  expect_near(s2->rotation[2], {1, 0, 0});
  EXPECT_EQ(s2->eye, (Vec3{0, 0, 0}));
  auto s5 = one(tv({10, 2, 10}, 5, {M_PI / 2 / 1.0f, 4, 3}));  // |D| = 10: w = pi/2 * 10 * 0.1
  // The angle is a quarter turn, so the eye is 4 m to the car's +x side and 3 m above it, at about
  // (14, 5, 20).
  expect_near(s5->eye, {10 + 4 * std::sin(float(M_PI) / 2), 5, 20 + 4 * std::cos(float(M_PI) / 2)});
  auto s6 = one(tv({0, 0, 0}, 6, {0.5f, 2, 0, -90, 0, 0}));
  // Kind 6 joins the sliding eye of kind 1 with fixed angles, here a pitch of -90 degrees.
  expect_near(s6->eye, {5, 2, 10});
  expect_near(s6->rotation[2], {0, 1, 0});  // pitched up

  // On the car: its own frame plus offsets.
  Mat3 turned;
  turned.axis = {Vec3{0, 0, -1}, Vec3{0, 1, 0}, Vec3{1, 0, 0}};  // facing +x
  auto s3 =
      TvCamera::update(std::vector<TvKey>{tv({0, 0, 0}, 3, {0, 1, -4, 0, 0, 0})}, car, turned);
  // The offset of -4 runs along the car's forward axis, +x here: 10 - 4 = 6, and the height is 2 +
  // 1 = 3.
  expect_near(s3->eye, {6, 3, 20});
  expect_near(s3->rotation[2], {1, 0, 0});
  expect_near(s3->rotation[0], {0, 0, -1});
}

TEST(TvCamTest, ZoomAndFarPlane) {
  Mat3 rot;
  Vec3 car{60, 0, 0};
  auto one = [&](float tension, float continuity, float bias) {
    return *TvCamera::update(std::vector<TvKey>{tv({0, 0, 0}, 0, {}, tension, continuity, bias)},
                             car, rot);
  };
  // The car is 60 m away, but a bias of 40 limits that: 40 * 0.1 = 4. With a NAN bias below, the
  // full 60 m counts and gives 6.
  TvShot s = one(0.1f, 2, 40);
  EXPECT_FLOAT_EQ(s.zoom, 4);
  EXPECT_FLOAT_EQ(s.far_scale, 1 + 4 * 0.01f * 2);
  // A negative tension is the zoom itself with its sign turned, whatever the distance.
  EXPECT_FLOAT_EQ(one(-3, 0, 40).zoom, 3);      // fixed zoom
  EXPECT_FLOAT_EQ(one(-300, 0, 40).zoom, 10);   // within the limits
  EXPECT_FLOAT_EQ(one(0.001f, 0, 40).zoom, 1);  // at least 1 before the limits
  EXPECT_FLOAT_EQ(one(0.1f, 0, NAN).zoom, 6);   // a bias that is not a number leaves r
}

TEST(TvCamTest, LoadsRemasterFileOrSheetSpline) {
  kelv_test::TempDir dir;
  std::vector<float> nine{1, 2, 3, 4, 5, 6, 7, 8, 9};
  Motion a, b;
  // Two keys against one: the size of the result tells which file was read.
  a.keys = {mkey(nine, 1), mkey(nine, 2)};
  b.keys = {mkey(nine, 3)};
  dir.write("Data/Cam1.mot", kelv_test::motion_text(b));
  // Spelled in another case than the file on disk, so the lookup has to ignore case.
  kelv_data::Sheet s = sheet("CameraSplineName data/cam1.mot\n");
  EXPECT_TRUE(load_keys(dir.path(), sheet(""), 1).empty());
  EXPECT_EQ(load_keys(dir.path(), s, 1).size(), 1u);
  dir.write("remaster/tv/track1.mot", kelv_test::motion_text(a));
  // The numbered remaster file now wins over the sheet's spline.
  EXPECT_EQ(load_keys(dir.path(), s, 1).size(), 2u);
  EXPECT_EQ(load_keys(dir.path(), s, 1)[1].kind, 2);
  dir.write("remaster/tv/track2.mot", "LWMO\nbroken");
  EXPECT_EQ(load_keys(dir.path(), s, 2).size(), 1u);  // falls back to the sheet's spline
  EXPECT_TRUE(load_splines(dir.path(), sheet("CameraSplineName none.mot\n")) == std::nullopt);
}

TEST(TvCamTest, ClearWallsPullsTheEyeIn) {
  // A wall across z = 15 facing -z, between the car (z = 10) and the eye (z = 30).
  kelv_test::ColBuilder b({-50, -10, -50}, 0.5f, {50, 20, 50}, 1);
  std::vector<kelv_data::Vec3> wall = {{-20, -5, 15}, {-20, 20, 15}, {20, 20, 15}, {20, -5, 15}};
  b.add_polygon(wall, 1);
  auto col = kelv_data::col::Col::parse(b.build().bytes());
  ASSERT_TRUE(col) << col.error();

  Vec3 car{0, 0, 10};
  Vec3 eye{0, 1, 30};
  float zoom = 8;
  // The look-at point is 1 m above the car, 5 m from the wall. The eye stops 0.4 m short of the
  // wall, at 4.6 m, and zoom shrinks by the same ratio as the distance, from 20 m to 4.6 m.
  ClearResult r = clear_walls(eye, zoom, *col, car);
  EXPECT_TRUE(r.hit);
  EXPECT_NEAR(r.distance, 4.6f, 1e-3);
  expect_near(eye, {0, 1, 14.6f}, 1e-3f);
  EXPECT_NEAR(zoom, 8 * 4.6f / 20, 1e-3);

  // A wall 1 m from the look-at point: the eye stops at CLEAR_MIN.
  car = {0, 0, 14};
  eye = {0, 1, 34};
  zoom = 0.8f;
  r = clear_walls(eye, zoom, *col, car);
  EXPECT_TRUE(r.hit);
  EXPECT_FLOAT_EQ(r.distance, 1.5f);
  // Scaling would give 0.8 * 1.5 / 20 = 0.06, but a zoom already this low is left as it is.
  EXPECT_EQ(zoom, 0.8f);

  // Nothing in the way.
  eye = {0, 1, 12};
  // The wall at z = 15 lies beyond the eye at z = 12, so the line from the car never reaches it
  // and the eye stays put.
  r = clear_walls(eye, zoom, *col, {0, 0, 0});
  EXPECT_FALSE(r.hit);
  EXPECT_EQ(eye, (Vec3{0, 1, 12}));
}

}  // namespace
