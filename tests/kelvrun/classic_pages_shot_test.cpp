// The classic pause list and league table as the shot run draws them on the
// sample game at 640 x 400: the menu orange and blue where the rows stand.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using kelv_test::Picture;

Picture shot(const std::string& screen, std::vector<std::string> extra) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "shot.png";
  const fs::path game = kelv_test::sample_game_dir();
  std::vector<std::string> args = {game.string(), "--shot", screen, png.string(), "--size",
                                   "640x400"};
  args.insert(args.end(), extra.begin(), extra.end());
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

// The pause pages' orange (1, 0.45, 0.05) and the menus' orange (255, 100, 0).
bool orange(std::array<int, 3> p) {
  return p[0] > 200 && p[1] > 70 && p[1] < 150 && p[2] < 60;
}
bool white(std::array<int, 3> p) {
  return p[0] > 220 && p[1] > 220 && p[2] > 220;
}
// The menu blue (96, 96, 192).
bool blue(std::array<int, 3> p) {
  return p[2] > 160 && p[2] > p[0] + 60 && p[0] > 70 && p[0] < 120;
}

}  // namespace

TEST(ClassicPagesShot, PauseListCursorRowIsOrange) {
  const Picture p = shot("pause", {"--sim-seconds", "0.5"});
  ASSERT_EQ(p.w, 640u);
  // The HUD canvas is 480 high: a canvas unit is 400 / 480 px. Item i's top
  // stands at 240 - 13 x 6 + 26 i, its text 1.25 x the font's height.
  const auto row = [](uint32_t i) { return uint32_t((162.0f + 26.0f * float(i)) * 400 / 480); };
  EXPECT_GT(p.count(250, row(0), 390, row(0) + 12, orange), 40) << "Continue race";
  for (uint32_t i = 1; i < 6; ++i) {
    EXPECT_EQ(p.count(250, row(i), 390, row(i) + 12, orange), 0) << i;
    EXPECT_GT(p.count(250, row(i), 390, row(i) + 12, white), 20) << i;
  }
}

TEST(ClassicPagesShot, LeagueTableLabelsBlueValuesOrange) {
  const fs::path leagues = kelv_test::sample_game_dir() / "Player" / "League";
  const Picture p = shot("leaguetable", {"--leagues", leagues.string(), "--menu-time", "0.5"});
  ASSERT_EQ(p.w, 640u);
  // The sample game's slots: facts from (20, 70), 16 apart, values from x 130;
  // standings rows from y 156 + 6 + 16.
  for (uint32_t r = 0; r < 3; ++r) {
    const uint32_t y = 70 + 16 * r;
    EXPECT_GT(p.count(20, y, 120, y + 10, blue), 15) << "label row " << r;
    EXPECT_GT(p.count(130, y, 260, y + 10, orange), 10) << "value row " << r;
  }
  EXPECT_GT(p.count(20, 156, 120, 166, blue), 10) << "the standings header";
  EXPECT_GT(p.count(20, 178, 40, 188, orange), 3) << "the first place's number";
}

TEST(ClassicPagesShot, RecordingsFactsAndPersonalRows) {
  // The sample recording's facts at x 30: labels blue from y 175, values
  // orange 13 below them, 28 apart.
  const Picture rec = shot("replays", {"--menu-time", "0.5"});
  ASSERT_EQ(rec.w, 640u);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t y = 175 + 28 * i;
    EXPECT_GT(rec.count(30, y, 90, y + 10, blue), 10) << "label " << i;
    EXPECT_GT(rec.count(30, y + 13, 90, y + 23, orange), 5) << "value " << i;
  }
  // Personal: the cursor row's label white, the others blue, 17 apart from
  // y 60; Car colours (the fourteenth row) reads an orange "Off" at x 170.
  const Picture per = shot("personal", {"--menu-time", "0.5"});
  ASSERT_EQ(per.w, 640u);
  EXPECT_GT(per.count(30, 60, 90, 70, white), 15);
  EXPECT_EQ(per.count(30, 60, 90, 70, blue), 0);
  EXPECT_GT(per.count(30, 77, 90, 87, blue), 10);
  const uint32_t car_colours = 60 + 13 * 17;
  EXPECT_GT(per.count(170, car_colours, 200, car_colours + 10, orange), 5);
}
