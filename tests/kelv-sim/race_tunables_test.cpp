// The race side's tunables sit in the modules whose keys tune.cfg names:
// each module holds the tunables of its own rules and no others.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "kelv-tune/registry.hpp"

namespace {

namespace tune = kelv_tune::tune;

// The defaulted equality compares both numbers, so a module with the right total but the wrong mix
// of floats and integers still fails. gtest finds PrintTo through the argument's type and uses it
// to print both sides of a failed comparison.
struct Count {
  size_t floats = 0;
  size_t integers = 0;
  bool operator==(const Count&) const = default;
  friend void PrintTo(const Count& c, std::ostream* os) {
    *os << c.floats << " float, " << c.integers << " integer";
  }
};

// A module without tunables gets no entry at all, so callers test for absence with find or count,
// not for a zero Count.
std::map<std::string, Count> counts_by_module() {
  std::map<std::string, Count> out;
  for (const tune::Tunable& t : kelv_tune::TUNABLES) {
    // The first tunable of a module creates its entry with both counters at zero.
    Count& c = out[std::string(t.info().module_path)];
    (t.kind() == 1 ? c.integers : c.floats) += 1;
  }
  return out;
}

bool registered(std::string_view key) {
  for (const tune::Tunable& t : kelv_tune::TUNABLES)
    if (std::string(t.info().module_path) + "::" + std::string(t.info().name) == key) return true;
  return false;
}

// The counts are exact: adding a tunable to one of these modules, or moving one out, means
// changing its row here as well.
TEST(RaceTunables, ModuleCounts) {
  const std::map<std::string, Count> have = counts_by_module();
  const std::pair<std::string, Count> want[] = {
      {"kelv_sim::race", {9, 1}},  // track analysis and the wrong-way timer
      {"kelv_sim::ai", {10, 0}},
      {"kelv_sim::startcam", {3, 0}},
      {"kelv_sim::eggs", {1, 0}},
  };
  for (const auto& [module, count] : want) {
    const auto it = have.find(module);
    ASSERT_NE(it, have.end()) << module;
    EXPECT_EQ(it->second, count) << module;
  }
  EXPECT_EQ(have.count("kelv_sim::cheats"), 0u);
}

TEST(RaceTunables, BeginnerLevelsAndSmallCarsBelongToTheSession) {
  for (std::string_view name :
       {"BEGINNER_SPEED_LEVEL", "BEGINNER_SPEED_BLEND", "BEGINNER_ACC_LEVEL", "BEGINNER_ACC_BLEND",
        "BEGINNER_CORNER_GRIP", "BEGINNER_CORNER_BASE", "PEMZOTRA_SCALE", "PEMZOTRA_FEEL",
        "RESET_AFTER", "FLIP_RESET_AFTER", "AI_RESET_HIDDEN", "LINE_ABOVE_ROAD"})
    EXPECT_TRUE(registered("kelv_sim::session::" + std::string(name))) << name;
}

}  // namespace
