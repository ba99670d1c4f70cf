#include <gtest/gtest.h>

#include <cmath>

#include "kelvview/drive/proximity.hpp"

namespace {

namespace px = kelvview::drive::proximity;
using px::Footprint;

// A 2 x 4 m car footprint centred at (x, z), nose along +z.
Footprint car_at(float x, float z) {
  return {{{x - 1, z + 2}, {x + 1, z + 2}, {x + 1, z - 2}, {x - 1, z - 2}}};
}

TEST(Proximity, FootprintGap) {
  struct Case {
    Footprint a, b;
    float gap;
  };
  // Two thin bars crossing like a plus sign: no corner of either lies inside
  // the other, so the gap is the nearest corner-to-edge distance, not 0.
  const Footprint bar_x{{{-3, -0.5f}, {3, -0.5f}, {3, 0.5f}, {-3, 0.5f}}};
  const Footprint bar_z{{{-0.25f, -3}, {0.25f, -3}, {0.25f, 3}, {-0.25f, 3}}};
  const Case cases[] = {
      {car_at(0, 0), car_at(0, 0), 0},    // the same place
      {car_at(0, 0), car_at(1, 1), 0},    // overlapping: a corner inside
      {car_at(0, 0), car_at(2, 0), 0},    // touching sides
      {car_at(0, 0), car_at(5, 0), 3},    // side by side
      {car_at(0, 0), car_at(0, -10), 6},  // one behind the other
      {bar_x, bar_z, 2.5f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(px::proximity_marks(c.a, c.b), c.gap, 1e-5f);
    EXPECT_NEAR(px::proximity_marks(c.b, c.a), c.gap, 1e-5f);
  }
}

TEST(Proximity, PickByGapConeAndScreen) {
  const Footprint me = car_at(0, 0);
  const std::array<float, 2> forward{0, 1};
  // Behind: the gap is the distance between the facing edges (4 m apart
  // centres less 4 m of bodies).
  const float behind16 = -(16.0f + 4), behind1599 = -(15.99f + 4);
  struct Case {
    std::vector<px::Opponent> others;
    std::vector<size_t> picked;
  };
  const Case cases[] = {
      {{{1, car_at(0, behind16)}}, {}},     // exactly 16 m: out of range
      {{{1, car_at(0, behind1599)}}, {1}},  // 15.99 m
      {{{1, car_at(0, 10)}}, {}},           // ahead
      {{{1, car_at(0, -10), true}}, {}},    // behind but on screen
      {{{1, car_at(3, 0)}}, {1}},           // beside
      // Equal gaps keep car order; the fourth is left out.
      {{{1, car_at(-4, 0)}, {2, car_at(4, 0)}, {3, car_at(0, -7)}, {4, car_at(0, -12)}}, {1, 2, 3}},
      {{{4, car_at(0, -12)}, {2, car_at(4, 0)}, {1, car_at(-4, 0)}}, {2, 1, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(px::pick_arrows(me, forward, c.others), c.picked);
}

TEST(Proximity, FrontConeEdge) {
  // Centres 60 degrees off the nose: f.d is 0.5, which is inside the cone;
  // a little further round the car gets an arrow.
  const Footprint me = car_at(0, 0);
  const float r = 8;
  for (const auto& [deg, picked] : {std::pair{60.0f, false}, std::pair{61.0f, true}}) {
    const float a = deg * 3.14159265f / 180;
    const std::vector<px::Opponent> others{{1, car_at(r * std::sin(a), r * std::cos(a))}};
    EXPECT_EQ(px::pick_arrows(me, {0, 1}, others).size(), picked ? 1u : 0u) << deg;
  }
}

TEST(Proximity, FadesNeverOvershoot) {
  struct Case {
    float fade, target, dt, want;
  };
  const Case cases[] = {
      {0, 1, 0.1f, 0.5f}, {0.5f, 1, 0.1f, 1},   {0, 1, 0.5f, 1},
      {1, 0, 0.5f, 0},    {1, 0, 0.05f, 0.75f}, {0.3f, 0.3f, 0.1f, 0.3f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(px::fade_step(c.fade, c.target, c.dt), c.want);
}

}  // namespace
