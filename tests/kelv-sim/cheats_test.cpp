// Name cheats: the table lookup with its length and case rules, the two
// further name checks and the suspension each cheat gives.
#include "kelv-sim/cheats.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "kelv-sim/car.hpp"

namespace {

using kelv_sim::cheats::NameCheat;
namespace cheats = kelv_sim::cheats;

// The driver name must match over its full length, so both "wolp" and "wolpas" fail. Only the
// first 4 characters of the team are compared, so "Quibble Racing" counts as "quib".
TEST(CheatsMatchName, TableOfCases) {
  struct Case {
    std::string_view driver, team;
    // An empty value means no cheat, so a row can fail on a wrong match as well as on a missing
    // one.
    std::optional<NameCheat> want;
  };
  const Case cases[] = {
      {"WOLPA", "Quibble Racing", NameCheat::BouncyWheels},  // team matched by its first 4
      {"wolpa", "qu", std::nullopt},                         // 2 characters against 4
      {"wolpa", "quib", NameCheat::BouncyWheels},
      {"wolpa", "", std::nullopt},
      {"lontavrik", "quib", NameCheat::Lontavrik},  // same team as entry 0
      {"gasphol mi drev", "", NameCheat::Tron},     // no team in the table: any team
      {"Gasphol Mi Drev", "anything", NameCheat::Tron},
      {"wemp orlaxi", "DUMO", NameCheat::MoonGravity},
      {"t-momb", "fepo", NameCheat::BouncyCars},
      {"plunt", "zqv", NameCheat::Hell},
      {"plunt", "zqvx", std::nullopt},  // 4 characters against the entry's 3
      {"vinshek", "k7q", NameCheat::Underwater},
      {"tobrazel", "yfk", NameCheat::Tobrazel},
      {"k8pw2", "q731", NameCheat::AmigaScroller},
      {"wolp", "quib", std::nullopt},
      {"wolpas", "quib", std::nullopt},
      {"", "", std::nullopt},
  };
  // All rows share this one expectation, so the printed names tell which row failed, and the loop
  // still runs the rest.
  for (const Case& c : cases)
    EXPECT_EQ(cheats::match_name(c.driver, c.team), c.want) << c.driver << " / " << c.team;
}

TEST(CheatsMatchName, SixteenOrMoreCharactersNeverMatch) {
  // 16 compared characters against an entry of 15: lengths differ.
  EXPECT_EQ(cheats::match_name("gasphol mi drevx", ""), std::nullopt);
  // The first 15 characters are the whole entry, so a plain prefix comparison would return Tron
  // here. That entry accepts any team, which leaves the driver name as the only reason to reject.
  EXPECT_EQ(cheats::match_name("gasphol mi drev and more", ""), std::nullopt);
}

TEST(CheatsFurtherChecks, ExactLengthsIgnoringCase) {
  EXPECT_TRUE(cheats::unlocks_all("OPEN SESAME!", "All"));
  // Unlike the table's team rule, extra characters count here: "alls" has 4 against 3.
  EXPECT_FALSE(cheats::unlocks_all("open sesame!", "alls"));
  EXPECT_FALSE(cheats::unlocks_all("open sesame", "all"));
  EXPECT_TRUE(cheats::is_ninja_marker("Shadows", "NJ"));
  EXPECT_FALSE(cheats::is_ninja_marker("shadows", "nja"));
  // The pair that unlocks everything must not pass the other check as well.
  EXPECT_FALSE(cheats::is_ninja_marker("open sesame!", "all"));
}

TEST(CheatsSuspension, PerCheat) {
  const auto wheels = cheats::suspension(NameCheat::BouncyWheels);
  EXPECT_EQ(wheels.length_factor, 3.0f);
  EXPECT_EQ(wheels.strength_factor, 0.16f);
  EXPECT_EQ(wheels.damper, 21666.0f);
  const auto cars = cheats::suspension(NameCheat::BouncyCars);
  EXPECT_EQ(cars.length_factor, 1.2f);
  EXPECT_EQ(cars.strength_factor, 0.5f);
  EXPECT_EQ(cars.damper, -50000.0f);
  // No cheat at all and cheats that leave the suspension alone must give the same result: both
  // factors 1, and the damper read from the tunable instead of a fixed number.
  for (std::optional<NameCheat> c : {std::optional<NameCheat>{}, std::optional{NameCheat::Hell},
                                     std::optional{NameCheat::MoonGravity}}) {
    const auto s = cheats::suspension(c);
    EXPECT_EQ(s.length_factor, 1.0f);
    EXPECT_EQ(s.strength_factor, 1.0f);
    EXPECT_EQ(s.damper, kelv_tune::tune::load_f32(kelv_sim::car::SUSP_DAMP));
  }
}

}  // namespace

#include "kelv-tune/registry.hpp"

namespace {

TEST(CheatsTunables, Registered) {
  // The values are compared exactly as doubles. 0.2f widened to double is about 0.200000003, so a
  // plain 0.2 would not be equal.
  const std::pair<std::string_view, double> want[] = {
      {"kelv_sim::session::PEMZOTRA_SCALE", double(0.2f)},
      {"kelv_sim::session::PEMZOTRA_FEEL", double(0.6f)},
      {"kelv_sim::eggs::EGG_TICK_HZ", 60.0},
  };
  for (const auto& [key, value] : want) {
    const kelv_tune::tune::Tunable* found = nullptr;
    // Iterating by reference matters: found keeps the address of the registry's own element after
    // the loop, where a copy would be gone.
    for (const kelv_tune::tune::Tunable& t : kelv_tune::TUNABLES)
      if (std::string(t.info().module_path) + "::" + std::string(t.info().name) == key) found = &t;
    // ASSERT leaves the test here, because the next line dereferences found.
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found->default_value(), value) << key;
  }
}

}  // namespace
