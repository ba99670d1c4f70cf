// Map easter eggs: the egg clock and its backlog cap, the club wait, the roof
// spot's scroller and big text, and the banner timing.
#include "kelv-sim/eggs.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

namespace eggs = kelv_sim::eggs;
using kelv_sim::vec::Vec3;

constexpr float TICK = 1.0f / 60.0f;
const Vec3 IN_CLUB{476.0f, 0.0f, -188.0f};
const Vec3 ON_ROOF{159.0f, 12.0f, -436.0f};

TEST(Eggs, BacklogCappedAtEightTicks) {
  eggs::Eggs e;
  e.tick(eggs::ROOF_TRACK, ON_ROOF, 0.5f, true, 20, 0.0f);
  EXPECT_EQ(e.jump_phase, 80);  // 8 roof steps of 10, not 30
  EXPECT_EQ(e.state, 2);
  EXPECT_LT(e.acc, TICK);
}

TEST(Eggs, ClubMessageAfterTheWait) {
  eggs::Eggs e;
  // The egg clock is fed whole ticks and a little more, so every call runs one tick.
  const float dt = TICK * 1.0001f;
  for (int i = 0; i < 201; ++i) e.tick("NightClub", IN_CLUB, dt, true, 0, 0.0f);
  EXPECT_EQ(e.state, 0);
  EXPECT_EQ(e.club_ticks, 201u);
  e.tick("nightclub", IN_CLUB, dt, true, 0, 0.0f);
  EXPECT_EQ(e.state, 1);
  // Leaving the circle clears the count at once.
  e.tick("nightclub", Vec3{476.0f, 0.0f, -168.0f}, dt, true, 0, 0.0f);
  EXPECT_EQ(e.state, 0);
  EXPECT_EQ(e.club_ticks, 0u);
}

TEST(Eggs, LeavingTheRoofKeepsThePhases) {
  eggs::Eggs e;
  const float dt = TICK * 1.0001f;
  e.tick(eggs::ROOF_TRACK, ON_ROOF, dt, true, 20, 3.7f);
  EXPECT_TRUE(e.scroll_on);
  EXPECT_EQ(e.scroll_shift, 52);  // trunc(3.7) + 49
  EXPECT_EQ(e.wave[0], 10);
  EXPECT_EQ(e.wave[1], 1034);
  e.tick(eggs::ROOF_TRACK, Vec3{159.0f, 12.0f, -433.0f}, dt, true, 20, 3.7f);
  EXPECT_EQ(e.state, 0);
  EXPECT_EQ(e.jump_phase, 10);
  EXPECT_EQ(e.scroll_shift, 52);
}

TEST(Eggs, RoofStepWrapsTheScroller) {
  eggs::Eggs e;
  eggs::roof_step(e, 3, -49.0f);  // shift starts at 0
  EXPECT_EQ(e.scroll_shift, 0);
  eggs::roof_step(e, 3, 0.0f);  // shift -1: next character
  EXPECT_EQ(e.scroll_shift, 8);
  EXPECT_EQ(e.scroll_first, 1u);
  EXPECT_EQ(e.wave[0], 10 + 50 + 10);
  EXPECT_EQ(e.wave[1], 1024 + 10 + 200 + 10);
  e.scroll_first = 2;
  e.scroll_shift = 0;
  eggs::roof_step(e, 3, 0.0f);
  EXPECT_EQ(e.scroll_first, 0u);  // back to the start of the text
  // A start offset that is not a number starts at 49.
  eggs::Eggs f;
  eggs::roof_step(f, 3, NAN);
  EXPECT_EQ(f.scroll_shift, 49);
}

TEST(Eggs, DisabledOrOtherTrackShowsNothing) {
  eggs::Eggs e;
  e.state = 1;
  e.tick(eggs::CLUB_TRACK, IN_CLUB, 0.001f, false, 0, 0.0f);  // less than a tick
  EXPECT_EQ(e.state, 0);
  for (int i = 0; i < 300; ++i) e.tick(eggs::ROOF_TRACK, ON_ROOF, 0.02f, false, 10, 0.0f);
  EXPECT_EQ(e.state, 0);
  EXPECT_FALSE(e.scroll_on);
  for (int i = 0; i < 300; ++i) e.tick("othertrak", IN_CLUB, 0.02f, true, 10, 0.0f);
  EXPECT_EQ(e.state, 0);
  EXPECT_EQ(e.club_ticks, 0u);
}

TEST(Eggs, BannerTiming) {
  struct Case {
    float t;
    uint64_t line;
    float alpha, slide;
    uint8_t state;
  };
  const Case cases[] = {
      {3.0f, 0, 0, 0, 2},  {3.5f, 0, 0.5f, 1, 0},   {4.0f, 0, 1, 1, 0},
      {10.0f, 1, 1, 0, 1}, {8.1f, 1, 1, 0.875f, 1}, {52.5f, 12, 0.5f, 0.375f, 0},
      {53.0f, 0, 0, 0, 2}, {NAN, 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    const eggs::Banner b = eggs::banner_timing(c.t);
    EXPECT_EQ(b.state, c.state) << c.t;
    EXPECT_EQ(b.line, c.line) << c.t;
    EXPECT_NEAR(b.alpha, c.alpha, 1e-5f) << c.t;
    EXPECT_NEAR(b.slide, c.slide, 1e-4f) << c.t;
  }
}

TEST(Eggs, Layouts) {
  eggs::Eggs e;
  e.jump_phase = 1024;  // a quarter turn: sine 1
  const auto letters = eggs::big_text_letters(e, 640.0f, 480.0f);
  ASSERT_EQ(letters.size(), 5u);
  EXPECT_EQ(letters[0].c, eggs::BIG_TEXT[0]);
  EXPECT_EQ(letters[0].x, 70.0f);
  EXPECT_EQ(letters[0].y, 480.0f - 120.0f - 200.0f);
  EXPECT_EQ(letters[2].x, 270.0f);

  EXPECT_TRUE(eggs::scroller_layout(e, 10, 640.0f).empty());  // not started
  e.scroll_on = true;
  e.scroll_shift = 4;
  e.scroll_first = 8;
  e.wave = {0, 1024};
  const auto chars = eggs::scroller_layout(e, 10, 640.0f);
  // x from 4 - 66 = -62 while x < 706, every 8 units.
  ASSERT_EQ(chars.size(), 96u);
  EXPECT_EQ(chars[0].index, 8u);
  EXPECT_EQ(chars[0].x, -62.0f);
  EXPECT_EQ(chars[0].y, 250.0f);
  EXPECT_EQ(chars[2].index, 0u);  // wraps at the text's end
  EXPECT_TRUE(eggs::scroller_layout(e, 0, 640.0f).empty());
}

}  // namespace
