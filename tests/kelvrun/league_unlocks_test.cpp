#include <gtest/gtest.h>

#include <vector>

#include "kelvrun/league/league.hpp"

using namespace kelvrun::league;

namespace {

const std::vector<uint32_t> CODES = {100, 101, 200, 201, 300, 301, 310, 400};
// Cars: two per tier, the last a tier-4 car.
const std::vector<uint32_t> CARS = {100, 100, 200, 200, 300, 300, 400, 400};

UnlockCounts counts(std::vector<bool> open, const std::vector<uint32_t>& codes = CODES) {
  std::unique_ptr<bool[]> flags(new bool[open.size() + 1]);
  for (size_t i = 0; i < open.size(); ++i) flags[i] = open[i];
  return division_unlocks(codes, std::span<const bool>(flags.get(), open.size()), CARS);
}

}  // namespace

TEST(LeagueUnlocks, SeasonsWonOneByOne) {
  struct Case {
    std::vector<bool> open;
    UnlockCounts want;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, {6, 2, 7, 2}},
      {{1, 1, 0, 0, 0, 0, 0, 0}, {6, 4, 7, 4}},
      {{1, 1, 1, 1, 0, 0, 0, 0}, {6, 6, 7, 6}},
      {{1, 1, 1, 1, 1, 1, 1, 0}, {7, 7, 7, 7}},  // all-open, one car held back
      {{1, 1, 1, 1, 1, 1, 1, 1}, {8, 8, 8, 8}},
      {{}, {8, 8, 8, 8}},  // an empty list locks nothing
  };
  for (const Case& c : cases) EXPECT_EQ(counts(c.open), c.want);
}

TEST(LeagueUnlocks, CodesOutsideTheTiers) {
  // A track code 900 is in no tier: it locks nothing and keeps the last car back.
  const std::vector<uint32_t> codes = {100, 900};
  const UnlockCounts c = counts({1, 0}, codes);
  EXPECT_EQ(c.tracks_listed, 1u);
  EXPECT_EQ(c.tracks_open, 1u);
  EXPECT_EQ(c.cars_open, 7u);
  EXPECT_EQ(c.cars_listed, 7u);
  EXPECT_EQ(division_unlocks({}, {}, CARS), (UnlockCounts{0, 0, 8, 8}));
}

TEST(LeagueUnlocks, SeasonEnd) {
  bool open[8] = {1, 1, 0, 0, 0, 0, 0, 0};
  const size_t opened[] = {2, 3, 40};
  EXPECT_EQ(season_unlocks(CODES, open, CARS, opened), (SeasonUnlocks{4, 6, 4, 6}));
  const size_t again[] = {0, 1};
  EXPECT_EQ(season_unlocks(CODES, open, CARS, again), (SeasonUnlocks{4, 4, 4, 4}));
}
