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

// Resolves a key spelled module_path::name by a linear scan, where the first match wins. The
// result points at the registry's own entry, so a caller can set and revert the tunable through
// it. An unknown key gives null, which one test below relies on to show that a key does not exist.
const tune::Tunable* find(std::string_view key) {
  // The loop variable has to stay a reference: its address is returned, and the address of a
  // per-iteration copy would dangle.
  for (const tune::Tunable& t : kelv_tune::TUNABLES)
    if (std::string(t.info().module_path) + "::" + std::string(t.info().name) == key) return &t;
  return nullptr;
}

}  // namespace

// Checks a selection of keys against their defaults, then the metadata of one entry, then that a
// write through the registry is seen by the simulation's own cell. The complete table is in
// PhysicsModulesAsDocumented.
TEST(SimTunables, DeclaredOnceWithRangesAndDefaults) {
  // Defaults are compared as doubles with exact equality. Widening a float is exact, but
  // double(0.87f) and 0.87 are different doubles, so fractional values keep the f suffix inside
  // the cast. Whole numbers such as 65000 fit a float exactly and need no cast.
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
    // Must be an ASSERT: the lines below dereference the pointer, and a failure here leaves the
    // test before they run.
    ASSERT_NE(t, nullptr) << key;
    EXPECT_EQ(t->default_value(), value) << key;
    // Only asks that a range can be read from the doc text; its exact wording is compared in the
    // table test below.
    EXPECT_TRUE(tune::doc_range(t->info().doc)) << key;
  }
  // Used without a null check because this key is in the map above, whose loop has already left
  // the test if it was not found. The same holds for CAR_RADIUS further down.
  const tune::Tunable* gravity = find("kelv_sim::world::GRAVITY");
  EXPECT_EQ(gravity->info().file, "src\\kelv-sim\\world.cpp");
  // The leading space and the newline belong to the needle, so the value has to be exactly restart
  // up to the end of its line.
  EXPECT_NE(gravity->info().doc.find(" applies: restart\n"), std::string_view::npos);
  EXPECT_EQ(find("kelv_sim::car::CAR_RADIUS"), nullptr);  // one cell, in the body module

  // Writing through the registry reaches the cell the code reads.
  const tune::Tunable* radius = find("kelv_sim::body::CAR_RADIUS");
  // This changes a cell shared by the whole test process, so it has to be paired with the revert
  // below.
  radius->set(3.0);
  // An EXPECT rather than an ASSERT, so that the revert still runs when the values differ. 3.0 is
  // exact in a float, which makes plain equality sound.
  EXPECT_EQ(tune::load_f32(kelv_sim::body::CAR_RADIUS), 3.0f);
  radius->revert();
}

namespace {

// One tunable of the car, body, world and props modules as documented: its
// default, its range line, and its unit and applies lines (empty: none).
struct Documented {
  // Full key in the form that find() takes.
  const char* key;
  double value;
  // Compared as text, not as numbers: 0.3..2.5 has to be spelled just as in the doc.
  const char* range;
  const char* unit;
  const char* applies;
};

// The doc lines that follow the description, in their order.
std::string doc_tail(const Documented& d) {
  // MODEL_OFFSET, for example, gives " range: 0..1", " unit: m" and " applies: reload", each ended
  // by a newline; SKID_SLIDE gives the range line alone.
  std::string tail = std::string(" range: ") + d.range + "\n";
  // Tests the first character, so an absent unit is an empty literal and not a null pointer.
  if (*d.unit) tail += std::string(" unit: ") + d.unit + "\n";
  if (*d.applies) tail += std::string(" applies: ") + d.applies + "\n";
  return tail;
}

}  // namespace

// Works in both directions: each row has to be found in the registry with its default and doc
// lines, and the counts at the end catch a tunable that was declared without a row here.
TEST(SimTunables, PhysicsModulesAsDocumented) {
  const Documented table[] = {
      {"kelv_sim::car::GRIP_SLIDE_SPEED_MIN", double(0.75f), "0.3..2.5", "", "restart"},
      {"kelv_sim::car::GRIP_SLIDE_SPEED_MAX", double(1.3f), "0.3..2.5", "", "restart"},
      {"kelv_sim::car::GRIP_SLIDE_YAW_MIN", double(0.75f), "0.3..2.5", "", "restart"},
      {"kelv_sim::car::GRIP_SLIDE_YAW_MAX", double(1.3f), "0.3..2.5", "", "restart"},
      {"kelv_sim::car::GRIP_LATERAL_MIN", double(1.3f), "0.3..2.5", "", "restart"},
      {"kelv_sim::car::GRIP_LATERAL_MAX", double(0.75f), "0.3..2.5", "", "restart"},
      {"kelv_sim::car::GRIP_YAW_MIN", double(1.1f), "0.3..2.5", "", "restart"},
      {"kelv_sim::car::GRIP_YAW_MAX", double(0.95f), "0.3..2.5", "", "restart"},
      {"kelv_sim::car::SUSP_DAMP", 65000, "5000..200000", "", "restart"},
      {"kelv_sim::car::MODEL_OFFSET", double(0.32f), "0..1", "m", "reload"},
      {"kelv_sim::car::SKID_SLIDE", 8, "1..30", "", ""},
      {"kelv_sim::car::SUSP_DAMP_REF_H3", double(1.0f / 90.0f), "0.002..0.05", "s", "restart"},
      {"kelv_sim::car::WHEEL_MIN_NY", double(0.86f), "0.3..0.95", "", ""},
      {"kelv_sim::car::INERTIA_X", 3500, "500..8000", "kg m²", ""},
      {"kelv_sim::car::INERTIA_Y", 2000, "500..8000", "kg m²", ""},
      {"kelv_sim::car::INERTIA_Z", 1500, "500..8000", "kg m²", ""},
      {"kelv_sim::car::BRAKE_START", double(0.7f), "0..1", "", ""},
      {"kelv_sim::car::BRAKE_HELD", double(0.699f), "0..1", "", ""},
      {"kelv_sim::car::BRAKE_RAMP", double(0.5f), "0..5", "1/s", ""},
      {"kelv_sim::car::PEDAL_GAIN", double(1.1f), "0.5..2", "", ""},
      {"kelv_sim::car::STEER_HALF", double(0.5f), "0..1", "", ""},
      {"kelv_sim::car::STEER_HELD", double(0.49f), "0..1", "", ""},
      {"kelv_sim::car::STEER_RAMP", double(0.6f), "0..5", "1/s", ""},
      {"kelv_sim::car::MAX_STEP", double(0.04f), "0.005..0.1", "s", ""},
      {"kelv_sim::car::MAX_STEPS", 10, "1..40", "", ""},
      {"kelv_sim::car::FULL_STEER_SPEED", 4, "0.5..20", "m/s", ""},
      {"kelv_sim::car::PITCH_K0", 500, "0..2000", "", ""},
      {"kelv_sim::car::PITCH_KV", 3, "0..10", "", ""},
      {"kelv_sim::car::PITCH_MAX", 8000, "0..30000", "N m", ""},
      {"kelv_sim::car::ROLL_K", 80, "0..300", "", ""},
      {"kelv_sim::car::ROLL_K_SLIDING", 10, "0..300", "", ""},
      {"kelv_sim::car::BUMP_MAX", 2000, "0..8000", "N m", ""},
      {"kelv_sim::car::BUMP_WRAP", double(804.2477f), "100..2000", "", ""},
      {"kelv_sim::car::DOWNFORCE", double(-0.05f), "-0.3..0.3", "", ""},
      {"kelv_sim::car::CREEP_DRIVE", 500, "0..3000", "N", ""},
      {"kelv_sim::car::AIR_LEVEL", 6, "0..20", "1/s²", ""},
      {"kelv_sim::car::AIR_LEVEL_FROM", 30, "0..90", "deg", ""},
      {"kelv_sim::car::AIR_TILT_DAMP", double(0.1f), "0..1", "", ""},
      {"kelv_sim::car::SPIN_T1", 400, "0..1000", "", ""},
      {"kelv_sim::car::SPIN_T2", 350, "0..1000", "", ""},
      {"kelv_sim::car::SPIN_T3", 330, "0..1000", "", ""},
      {"kelv_sim::car::SPIN_STEER_Q", 500, "0..2000", "", ""},
      {"kelv_sim::car::SPIN_CURVE_CAP", 20, "1..100", "", ""},
      {"kelv_sim::body::GRAVITY_SCALE", double(0.87f), "0..2", "", ""},
      {"kelv_sim::body::FLOOR_Y", -100, "-1000..0", "m", ""},
      {"kelv_sim::body::SLEEP_AFTER", 6, "0..30", "s", ""},
      {"kelv_sim::body::DAMP_AIR_LIN", double(0.9f), "0..1", "", ""},
      {"kelv_sim::body::DAMP_AIR_ANG", double(0.9f), "0..1", "", ""},
      {"kelv_sim::body::DAMP_GROUND_LIN", double(0.02f), "0..1", "", ""},
      {"kelv_sim::body::DAMP_GROUND_ANG", double(0.3f), "0..1", "", ""},
      {"kelv_sim::body::PUSH_OUT", double(1.03f), "1..1.5", "", ""},
      {"kelv_sim::body::COLLIDE_PASSES", 3, "1..10", "", ""},
      {"kelv_sim::body::CAR_INERTIA_ADD_X", 2000, "0..10000", "kg m²", ""},
      {"kelv_sim::body::CAR_INERTIA_ADD_Y", 3000, "0..10000", "kg m²", ""},
      {"kelv_sim::body::CAR_INERTIA_ADD_Z", 2000, "0..10000", "kg m²", ""},
      {"kelv_sim::body::POST_PUSH", 50, "0..200", "", ""},
      {"kelv_sim::body::POST_Y", double(0.2f), "0..1", "", ""},
      {"kelv_sim::body::CAR_RADIUS", double(2.6f), "1..10", "m", ""},
      {"kelv_sim::body::SEPARATION", double(1.2f), "0..3", "", ""},
      {"kelv_sim::body::BUMP_RESTITUTION", 2, "0..4", "", ""},
      {"kelv_sim::body::BUMP_SPIN", double(0.1f), "0..1", "", ""},
      {"kelv_sim::world::GRAVITY", double(15.81f), "1..40", "m/s²", "restart"},
      {"kelv_sim::props::MASS_PER_POLYGON_SIZE", 100, "1..1000", "kg", "restart"},
  };
  for (const Documented& d : table) {
    const tune::Tunable* t = find(d.key);
    ASSERT_NE(t, nullptr) << d.key;
    EXPECT_EQ(t->default_value(), d.value) << d.key;
    // The description in front is left free, but nothing may follow the expected lines. A doc with
    // a unit or applies line that its row leaves empty therefore fails as well.
    EXPECT_TRUE(t->info().doc.ends_with(doc_tail(d))) << d.key << ":\n" << t->info().doc;
  }

  // Nothing else is declared in these modules: 42 f32 and one usize in the
  // car module, 17 and one in the body module, one each in world and props.
  std::map<std::string, std::pair<int, int>> counts;  // module -> (f32, usize)
  // Second pass, now from the registry's side, since the loop above cannot notice entries that
  // have no row.
  for (const tune::Tunable& t : kelv_tune::TUNABLES) {
    const std::string module(t.info().module_path);
    // Tunables of other modules are passed over, so adding one there does not disturb this test.
    if (module != "kelv_sim::car" && module != "kelv_sim::body" && module != "kelv_sim::world" &&
        module != "kelv_sim::props")
      continue;
    // The map's operator[] starts a module at {0, 0} on first use. A module with no entries never
    // appears in the map, which also makes the final comparison fail.
    if (t.value_type() == tune::ValueType::F32) ++counts[module].first;
    if (t.value_type() == tune::ValueType::Usize) ++counts[module].second;
  }
  // These add up to the table's 63 rows: 43 for car, 18 for body and one each for world and props.
  // Adding or removing a tunable in these modules means changing both its row and its count.
  const std::map<std::string, std::pair<int, int>> want = {
      {"kelv_sim::car", {42, 1}},
      {"kelv_sim::body", {17, 1}},
      {"kelv_sim::world", {1, 0}},
      {"kelv_sim::props", {1, 0}},
  };
  EXPECT_EQ(counts, want);
}
