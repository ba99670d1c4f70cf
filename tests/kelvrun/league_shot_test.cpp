// The League Load and league table screens and the results' league page as
// the shot run draws them at 1280 x 720 (design px are window px) on the
// sample game's saved leagues: zone bars in the promotion and drop rows, the
// CURRENT chip and the season's pips.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using kelv_test::Picture;

Picture shot(const std::string& screen, const std::vector<std::string>& extra,
             const fs::path& game = kelv_test::sample_game_dir()) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "shot.png";
  std::vector<std::string> args = {
      game.string(), "--remaster", "--size",
      "1280x720",    "--shot",     screen,
      png.string(),  "--leagues",  (game / "Player" / "League").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

bool green(std::array<int, 3> p) {
  return p[1] > 150 && p[1] > p[0] + 40 && p[1] > p[2] + 20;
}
bool red(std::array<int, 3> p) {
  return p[0] > 170 && p[0] > p[1] + 50 && p[0] > p[2] + 50;
}
bool blue(std::array<int, 3> p) {
  return p[2] > 170 && p[2] > p[0] + 50;
}
bool orange(std::array<int, 3> p) {
  return p[0] > 200 && p[1] > 100 && p[1] < 190 && p[2] < 110;
}

}  // namespace

TEST(LeagueShot, LoadPanelZonesChipAndPips) {
  // The league in play (Division 3, one race of two run) is highlighted.
  const Picture pic = shot("leagueload", {});
  ASSERT_EQ(pic.w, 1280u);
  // Zone bars at x 398: the top two rows (341 and 370) gain, the others none.
  for (uint32_t row = 0; row < 8; ++row) {
    const uint32_t top = 341 + 29 * row;
    const int g = pic.count(396, top + 7, 403, top + 21, green);
    if (row < 2)
      EXPECT_GT(g, 6) << row;
    else
      EXPECT_EQ(g, 0) << row;
  }
  // The CURRENT chip after the name (top 246, 18 high).
  EXPECT_GT(pic.count(500, 246, 620, 264, blue), 10);
  // Pips right-aligned at 1133: a run pip (blue) and the next (orange).
  EXPECT_GT(pic.count(1100, 285, 1134, 300, blue), 4);
  EXPECT_GT(pic.count(1100, 285, 1134, 300, orange), 4);
}

TEST(LeagueShot, TableDivisionOneGainsAndLoses) {
  const Picture pic = shot("leaguetable", {"--league-div", "1"});
  ASSERT_EQ(pic.w, 1280u);
  // Rows from 295, 33 apart; bars at x 78, 7 below a row's top, 18 high.
  for (uint32_t row = 0; row < 8; ++row) {
    const uint32_t top = 295 + 33 * row;
    const int g = pic.count(76, top + 7, 83, top + 25, green);
    const int r = pic.count(76, top + 7, 83, top + 25, red);
    EXPECT_EQ(g > 6, row == 0) << row;
    EXPECT_EQ(r > 6, row >= 6) << row;
  }
}

TEST(LeagueShot, FinalSecondSeatLosesOnTheTable) {
  const Picture pic = shot("leaguetable", {"--league-div", "0"});
  ASSERT_EQ(pic.w, 1280u);
  // Rows 64 high from 295 and 360: only the second carries a bar.
  EXPECT_EQ(pic.count(76, 302, 83, 345, red), 0);
  EXPECT_GT(pic.count(76, 367, 83, 410, red), 10);
}

TEST(LeagueShot, SeasonEndOpensTheLeaguePageOfTheResults) {
  // A league race (the current league's next one) whose season ends with
  // a promotion: the results open on the LEAGUE tab.
  const Picture pic = shot("results", {"--league", "--season-end", "1"},
                           kelv_test::sample_game_without_bodies_dir());
  ASSERT_EQ(pic.w, 1280u);
  EXPECT_GT(pic.count(930, 210, 1133, 214, orange), 300);  // LEAGUE underlined
  EXPECT_EQ(pic.count(146, 210, 350, 214, orange), 0);     // not CLASSIFICATION
  // GAIN bars at x 61-66 beside the top two rows (41 apart from 268) only.
  for (uint32_t row = 0; row < 8; ++row) {
    const uint32_t top = 268 + 41 * row;
    const int g = pic.count(59, top + 2, 69, top + 24, green);
    if (row < 2)
      EXPECT_GT(g, 40) << row;
    else
      EXPECT_EQ(g, 0) << row;
  }
}
