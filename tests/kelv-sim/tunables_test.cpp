// The simulation's tunables reach the generated registry under their module
// keys, documented, with their declared defaults.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kelv-sim/body.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/world.hpp"
#include "kelv-tune/registry.hpp"

namespace tune = kelv_tune::tune;

namespace {

const tune::Tunable* find(std::string_view key) {
  for (const tune::Tunable& t : kelv_tune::TUNABLES)
    if (std::string(t.info().module_path) + "::" + std::string(t.info().name) == key) return &t;
  return nullptr;
}

}  // namespace

TEST(SimTunables, DeclaredOnceWithRangesAndDefaults) {
  const std::map<std::string, double> want = {
      {"kelv_sim::world::GRAVITY", double(15.81f)},
      {"kelv_sim::body::CAR_RADIUS", double(2.6f)},
      {"kelv_sim::body::GRAVITY_SCALE", double(0.87f)},
      {"kelv_sim::body::FLOOR_Y", -100},
      {"kelv_sim::body::COLLIDE_PASSES", 3},
      {"kelv_sim::body::POST_Y", double(0.2f)},
      {"kelv_sim::car::SUSP_DAMP", 65000},
      {"kelv_sim::car::SUSP_DAMP_REF_H3", double(1.0f / 90.0f)},
      {"kelv_sim::car::GRIP_LATERAL_MIN", double(1.3f)},
      {"kelv_sim::car::INERTIA_Y", 2000},
      {"kelv_sim::car::WHEEL_MIN_NY", double(0.86f)},
      {"kelv_sim::car::BRAKE_HELD", double(0.699f)},
      {"kelv_sim::car::STEER_RAMP", double(0.6f)},
      {"kelv_sim::car::MAX_STEP", double(0.04f)},
      {"kelv_sim::car::MAX_STEPS", 10},
  };
  for (const auto& [key, value] : want) {
    const tune::Tunable* t = find(key);
    ASSERT_NE(t, nullptr) << key;
    EXPECT_EQ(t->default_value(), value) << key;
    EXPECT_TRUE(tune::doc_range(t->info().doc)) << key;
  }
  const tune::Tunable* gravity = find("kelv_sim::world::GRAVITY");
  EXPECT_EQ(gravity->info().file, "src\\kelv-sim\\world.cpp");
  EXPECT_NE(gravity->info().doc.find(" applies: restart\n"), std::string_view::npos);
  EXPECT_EQ(find("kelv_sim::car::CAR_RADIUS"), nullptr);  // one cell, in the body module

  // Writing through the registry reaches the cell the code reads.
  const tune::Tunable* radius = find("kelv_sim::body::CAR_RADIUS");
  radius->set(3.0);
  EXPECT_EQ(tune::load_f32(kelv_sim::body::CAR_RADIUS), 3.0f);
  radius->revert();
}
