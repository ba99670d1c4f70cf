// The AI driver at the wheel of the real car model on a flat synthetic track.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "kelv-sim/ai.hpp"
#include "substep_fixture.hpp"
#include "track_fixtures.hpp"

namespace {

using kelv_data::ai_line::AiLineFile;
using kelv_data::ai_line::AiSection;
using kelv_sim::ai::AiDriver;
using namespace kelv_sim_test;

TEST(AiCarTest, DrivesTheCarModelRoundAStadium) {
  const World world = flat_world(400, 500);
  const AiLineFile line = stadium_line(200, 120, 200, 50, 8);
  const CarParams params = test_params();
  // The test car grips less than the default level table plans for.
  kelv_sim::race::AiLevels levels;
  levels.corner_grip = 1.5f;
  AiDriver d = kelv_sim::ai::prepare_line(line, levels, params.weight, 0.5f, 0.5f, 0, 2.1f, 4.4f);
  Car car = Car::create(params, {250, 0.5f, 125}, 0, 1);
  kelv_sim::ai::nearest_line_point(d, car);

  size_t laps = 0, last = d.point;
  float worst = 0, top = 0;
  for (int i = 0; i < 60 * 120; ++i) {
    CarInput in = d.drive(car, TICK, {});
    tick(car, in, world);
    if (d.point < last && last - d.point > d.point_count() / 2) ++laps;
    last = d.point;
    if (i > 60 * 3) worst = std::max(worst, std::fabs(d.offset));
    top = std::max(top, car.vel.z);
    if (std::getenv("AI_TRACE") && i % 30 == 0)
      printf("%d p=%zu off=%.2f v=%.1f th=%.2f br=%.2f st=%.2f al=%.2f back=%d rec=%d\n", i,
             d.point, d.offset, car.vel.z, in.throttle, in.brake, in.steer, d.alignment, d.backing,
             d.recovering);
  }
  EXPECT_GE(laps, 3u);
  EXPECT_LT(worst, 8.0f);  // on the road all the way
  EXPECT_GT(top, 20.0f);
}

}  // namespace
