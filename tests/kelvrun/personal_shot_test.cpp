// The personal screen as the shot run draws it at 1280 x 720 with the
// sample player's statistics file: the RECORDS tab, reached with the
// next-tab key from DRIVER, shows the circuits the statistics name.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using kelv_test::Picture;

Picture personal_tab(size_t tab) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "shot.png";
  const fs::path game = kelv_test::sample_game_without_bodies_dir();
  std::vector<std::string> args = {game.string(),
                                   "--remaster",
                                   "--size",
                                   "1280x720",
                                   "--shot",
                                   "personal",
                                   png.string(),
                                   "--stats",
                                   (game / "Player" / "stats.cfg").string()};
  std::string keys;
  for (size_t i = 0; i < tab; ++i) keys += i ? ",tabr" : "tabr";
  if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

bool orange(std::array<int, 3> p) {
  return p[0] > 200 && p[1] > 100 && p[1] < 190 && p[2] < 110;
}
bool blue(std::array<int, 3> p) {
  return p[2] > 170 && p[2] > p[0] + 50;
}

}  // namespace

TEST(PersonalShot, RecordsTabFromTheStatistics) {
  const Picture pic = personal_tab(4);
  ASSERT_EQ(pic.w, 1280u);
  // Underlines 150 wide from x 147, 209 apart, at y 210-213: only the
  // fifth tab's.
  for (size_t t = 0; t < 5; ++t) {
    const uint32_t x = 147 + 209 * uint32_t(t);
    const int lit = pic.count(x + 5, 210, x + 145, 213, orange);
    if (t == 4)
      EXPECT_GT(lit, 200) << t;
    else
      EXPECT_EQ(lit, 0) << t;
  }
  // Oval Park (2:39 of racing) fills its share bar; Harbour Loop (1:06)
  // about two fifths of it; no other circuit was driven.
  const int oval = pic.count(1054, 306, 1208, 311, orange);
  const int harbour = pic.count(1054, 344, 1208, 349, blue);
  EXPECT_GT(oval, 5 * 140);
  EXPECT_GT(harbour, 5 * 50);
  EXPECT_LT(harbour, 5 * 75);
  EXPECT_EQ(pic.count(1054, 380, 1208, 386, blue), 0);
}
