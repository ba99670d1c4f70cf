// The modern graphics screen and pause menu as the shot run draws them on the
// sample game: the cursor row's highlight follows the keys, the held RESTART
// card fills from the left and the tab underline stands under its tab.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using kelv_test::Picture;

// A 640 x 360 shot: design px are window px x 0.5.
Picture shot(const std::vector<std::string>& extra) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "shot.png";
  std::vector<std::string> args = {kelv_test::sample_game_dir().string(),
                                   "--remaster",
                                   "--size",
                                   "640x360",
                                   "--sim-seconds",
                                   "2",
                                   "--shot"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.begin() + 7 + 1, png.string());
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

bool orange(std::array<int, 3> p) {
  return p[0] > 170 && p[1] > 90 && p[1] < 200 && p[2] < 120 && p[0] > p[2] + 90;
}

// Orange pixels in a design rectangle.
int orange_in(const Picture& pic, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0 / 2; y < y1 / 2; ++y)
    for (int x = x0 / 2; x < x1 / 2; ++x)
      if (orange(pic.at(uint32_t(x), uint32_t(y)))) ++n;
  return n;
}

// The mean red less blue over a design rectangle.
double warmth(const Picture& pic, int x0, int y0, int x1, int y1) {
  double sum = 0;
  int n = 0;
  for (int y = y0 / 2; y < y1 / 2; ++y)
    for (int x = x0 / 2; x < x1 / 2; ++x) {
      const auto p = pic.at(uint32_t(x), uint32_t(y));
      sum += p[0] - p[2];
      ++n;
    }
  return n ? sum / n : 0;
}

}  // namespace

TEST(SettingsShot, GraphicsCursorRowFollowsTheKeys) {
  // Rows of the Display page: the first from design y 238, 36 apart.
  const Picture first = shot({"graphics"});
  ASSERT_EQ(first.w, 640u);
  const Picture second = shot({"graphics", "--keys", "down"});
  ASSERT_EQ(second.w, 640u);
  const int row0 = orange_in(first, 80, 240, 740, 272), row1 = orange_in(first, 80, 276, 740, 308);
  EXPECT_GT(row0, 60);
  EXPECT_LT(row1, row0 / 4);
  EXPECT_GT(orange_in(second, 80, 276, 740, 308), 60);
  EXPECT_LT(orange_in(second, 80, 240, 740, 272), row0 / 4);
}

TEST(SettingsShot, PauseHoldFillsRestartFromTheLeft) {
  const Picture pic = shot({"pause", "--keys", "down", "--pause-hold", "0.5"});
  ASSERT_EQ(pic.w, 640u);
  // Below the RESTART card's subtitle (card 62..332 x 304..368): filled
  // left of the middle, not right of it.
  const double left = warmth(pic, 76, 356, 180, 364), right = warmth(pic, 214, 356, 318, 364);
  EXPECT_GT(left, right + 15) << left << " " << right;
  // The RACE tab's underline is lit, the HUD tab's is not.
  EXPECT_GT(orange_in(pic, 118, 206, 278, 216), 20);
  EXPECT_EQ(orange_in(pic, 988, 206, 1148, 216), 0);
}

TEST(SettingsShot, PauseHudTabUnderline) {
  const Picture pic = shot({"pausehud"});
  ASSERT_EQ(pic.w, 640u);
  EXPECT_GT(orange_in(pic, 988, 206, 1148, 216), 20);
  EXPECT_EQ(orange_in(pic, 118, 206, 278, 216), 0);
}
