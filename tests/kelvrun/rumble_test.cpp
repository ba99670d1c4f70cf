// The pad rumble's two levels from one frame of the player's car.
#include <gtest/gtest.h>

#include <cmath>

#include "kelvrun/controls/rumble.hpp"

using kelvrun::controls::Rumble;
using kelvrun::controls::RumbleInput;

namespace {

// Feeds Rumble::update a frame time, the car's state and a strength, and checks the low and high
// levels it returns as a pair. A Rumble carries its thump, air time and kerb phase from frame to
// frame, so the table of single frames takes a fresh one for each case, while the other tests step
// one object through frames in order.
RumbleInput on_ground(float roughness, float speed) {
  RumbleInput in;
  in.contact = {true, true, true, true};
  in.roughness = {roughness, roughness, roughness, roughness};
  in.speed = speed;
  return in;
}

}  // namespace

TEST(Rumble, SurfaceWheelspinAndLockedBrakes) {
  struct Case {
    const char* name;
    RumbleInput in;
    float strength;
    float low, high;
  };
  RumbleInput spin = on_ground(0, 0);
  spin.wheelspin = true;
  RumbleInput locked_slow = on_ground(0, 0.9f);
  locked_slow.locked = true;
  RumbleInput locked = on_ground(0, 5);
  locked.locked = true;
  RumbleInput two_wheels = on_ground(0.5f, 16.7f);
  two_wheels.contact = {true, true, false, false};
  // Counting all four wheels would average 0.75; the two on the ground give 0.5 and so half of 0.6
  // and 0.8.
  two_wheels.roughness = {0.5f, 0.5f, 1.0f, 1.0f};  // the wheels in the air count for nothing
  // Twice the full speed still gives a high level of 0.8, and the hit on top of the surface stops
  // at 1.
  RumbleInput hit = on_ground(1, 33.4f);
  hit.hit_speed = 30;
  const Case cases[] = {
      {"full speed on a rough surface", on_ground(1, 16.7f), 1, 0.6f, 0.8f},
      {"half that speed", on_ground(1, 8.35f), 1, 0.3f, 0.4f},
      {"standing still", on_ground(1, 0), 1, 0, 0},
      {"strength 0 turns it off", hit, 0, 0, 0},
      {"strength above 1 is 1", on_ground(1, 16.7f), 3, 0.6f, 0.8f},
      {"half strength", on_ground(1, 16.7f), 0.5f, 0.3f, 0.4f},
      {"wheelspin", spin, 1, 0, 0.3f},
      {"locked below 1 m/s", locked_slow, 1, 0, 0},
      {"locked", locked, 1, 0, 0.2f},
      {"only wheels in contact", two_wheels, 1, 0.3f, 0.4f},
      {"a hard hit", hit, 1, 1, 0.8f},
  };
  for (const Case& c : cases) {
    Rumble r;
    const auto [low, high] = r.update(0.016f, c.in, c.strength);
    EXPECT_NEAR(low, c.low, 1e-5) << c.name;
    EXPECT_NEAR(high, c.high, 1e-5) << c.name;
  }
}

TEST(Rumble, AThumpDecaysInAQuarterSecond) {
  Rumble r;
  RumbleInput in = on_ground(0, 0);
  in.hit_speed = 15;
  // The frame of the hit returns the full level, before any decay. Each 0.1 s then takes off 0.4,
  // and the last step stops at 0 instead of -0.2.
  EXPECT_FLOAT_EQ(r.update(0.01f, in, 1).first, 1.0f);
  in.hit_speed = 0;
  EXPECT_NEAR(r.update(0.1f, in, 1).first, 0.6f, 1e-5);
  EXPECT_NEAR(r.update(0.1f, in, 1).first, 0.2f, 1e-5);
  EXPECT_EQ(r.update(0.1f, in, 1).first, 0.0f);
}

TEST(Rumble, OnlyJumpsLongerThanAirMinLandWithAThump) {
  for (const auto& [air, low] : {std::pair{0.3f, 0.0f}, std::pair{0.32f, 0.4f}}) {
    Rumble r;
    RumbleInput flying;
    // Rounded, since the float quotient may fall just below a whole number and a plain cast would
    // lose a frame.
    const int frames = int(std::lround(air / 0.01f));
    for (int i = 0; i < frames; ++i) EXPECT_EQ(r.update(0.01f, flying, 1).first, 0.0f);
    EXPECT_NEAR(r.update(0.01f, on_ground(0, 0), 1).first, low, 1e-5) << air;
    EXPECT_EQ(r.air_time, 0.0f);
  }
}

TEST(Rumble, KerbRattlesAtNineHertzAtTenMetresASecond) {
  Rumble r;
  RumbleInput in = on_ground(0, 10);
  in.kerb = {false, true, false, false};
  const float a = 10.0f / 16.7f;
  // 9 Hz: with frames of 1/90 s a cycle is ten frames, five of them lit.
  int lit = 0;
  // One second in all: nine cycles of five lit frames make 45, with one to spare for rounding at a
  // cycle's edge.
  for (int i = 0; i < 90; ++i) {
    const float high = r.update(1.0f / 90, in, 1).second;
    ASSERT_TRUE(high == 0.0f || std::abs(high - 0.35f * a) < 1e-5) << i;
    lit += high > 0;
  }
  EXPECT_NEAR(lit, 45, 1);
  // Off the kerb the phase keeps its value.
  const float phase = r.kerb_phase;
  r.update(0.05f, on_ground(0, 10), 1);
  EXPECT_EQ(r.kerb_phase, phase);
}
