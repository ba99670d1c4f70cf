/*
 * Checks the start camera by turning countdown values into the digit on show, the time since the
 * countdown began, and a spline with its frame. The last test chains these steps: time_since_start
 * feeds spline_frame, and pose then reads a position from two small hand-made motions. One test
 * changes the shared SPLINE2_S cell, so it has to be put back before the pose cases run.
 */
#include <gtest/gtest.h>

#include "kelv-sim/startcam.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::startcam {
extern kelv_tune::tune::F32Cell SPLINE2_S;
}

namespace {

using namespace kelv_sim::startcam;

TEST(StartCamTest, CountdownDigits) {
  // Each digit lasts two seconds and shown counts up within it: at 4.0001 digit 3 has been up for
  // 6 - 4.0001 = 1.9999 s, and at 4 digit 2 starts again from 0.
  struct Case {
    float countdown;
    std::optional<uint32_t> digit;
    float shown;
  } cases[] = {
      {12, {}, 0},           {6.0001f, {}, 0}, {6, 3, 0},       {5, 3, 1},
      {4.0001f, 3, 1.9999f}, {4, 2, 0},        {2.5f, 2, 1.5f}, {2, 1, 0},
      {0.0001f, 1, 1.9999f}, {0, {}, 0},       {-0.01f, {}, 0}, {NAN, {}, 0},
  };
  for (const Case& c : cases) {
    auto d = countdown_digit(c.countdown);
    ASSERT_EQ(d.has_value(), c.digit.has_value()) << c.countdown;
    if (d) {
      EXPECT_EQ(d->digit, *c.digit) << c.countdown;
      EXPECT_NEAR(d->shown, c.shown, 1e-5) << c.countdown;
    }
  }
}

TEST(StartCamTest, FlyByTiming) {
  // countdown 12: spline 1 at frame 0; countdown 6: still frame 0.
  EXPECT_EQ(time_since_start(12), 0.0f);
  EXPECT_EQ(time_since_start(13), 0.0f);
  EXPECT_FALSE(time_since_start(0));
  auto at = [](float countdown, bool has2 = true) {
    return spline_frame(*time_since_start(countdown), true, has2);
  };
  EXPECT_EQ(at(12)->spline, 1);
  EXPECT_EQ(at(12)->frame, 0);
  EXPECT_EQ(at(6.0001f)->frame, 0);
  EXPECT_EQ(at(6)->spline, 1);
  EXPECT_EQ(at(6)->frame, 0);
  // Time 7 is one second after spline 1 starts moving at 6, so 1000 ms * 0.0125 gives frame 12.5.
  EXPECT_FLOAT_EQ(at(5)->frame, 1000 * 0.0125f);
  EXPECT_EQ(at(3.5f)->spline, 2);
  EXPECT_FLOAT_EQ(at(3.5f)->frame, 0.5f * 1000 * 0.0125f);
  EXPECT_TRUE(at(2.0001f));
  EXPECT_FALSE(at(2));  // END_S
  // Without spline 2 the camera ends at SPLINE2_S; without spline 1 there is none before it.
  EXPECT_FALSE(at(3.5f, false));
  EXPECT_FALSE(spline_frame(1, false, true));
  EXPECT_FALSE(spline_frame(-0.5f, true, true));
  // Spline 2 after END_S never plays (spline 1 runs on until SPLINE2_S).
  kelv_tune::tune::store_f32(SPLINE2_S, 11);
  EXPECT_EQ(spline_frame(10.5f, true, true)->spline, 1);
  EXPECT_FALSE(spline_frame(11.5f, true, true));
  // The pose cases below need spline 2 to begin at 8 again.
  kelv_tune::tune::store_f32(SPLINE2_S, 8);

  // Positions along the splines: frames 0..10 at 80 ms per frame.
  using kelv_data::lightwave::Motion;
  using kelv_data::lightwave::MotionKey;
  auto line = [](float x0, float x1) {
    Motion m;
    MotionKey a, b;
    a.values = {x0, 1, 2};
    b.values = {x1, 1, 2};
    b.frame = 10;
    a.linear = b.linear = 1;
    m.keys = {a, b};
    return m;
  };
  Motion s1 = line(0, 100), s2 = line(500, 600);
  EXPECT_EQ(pose(&s1, &s2, 3)->x, 0);
  EXPECT_FLOAT_EQ(pose(&s1, &s2, 7)->x, 100);  // frame 12.5 is past the last key: held there
  // 0.4 s after 6 is frame 5 of 10, halfway from 0 to 100.
  EXPECT_FLOAT_EQ(pose(&s1, &s2, 6.4f)->x, 50);
  EXPECT_FLOAT_EQ(pose(&s1, &s2, 8.4f)->x, 550);
  EXPECT_FALSE(pose(&s1, &s2, 10));
  EXPECT_FALSE(pose(nullptr, &s2, 3));
  EXPECT_FALSE(pose(&s1, nullptr, 9));
  Motion flat = s1;
  flat.keys[0].values.resize(2);
  flat.keys[1].values.resize(2);
  EXPECT_FALSE(pose(&flat, nullptr, 1));

  EXPECT_FALSE(position_of(std::vector<float>{1, 2}));
  // Values after the third are ignored.
  EXPECT_EQ(*position_of(std::vector<float>{1, 2, 3, 4}), (kelv_sim::vec::Vec3{1, 2, 3}));
}

}  // namespace
