// The classic menu screens through the shot run on the sample game, judged by
// their pixels: the five dial, track and car screens, a key moving the dial's
// highlight, the keep-the-display question and the menu picture's shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using kelv_test::Picture;

Picture classic(const std::string& screen, std::vector<std::string> extra = {},
                std::string size = "320x200") {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "shot.png";
  std::vector<std::string> args = {kelv_test::sample_game_without_bodies_dir().string(),
                                   "--size",
                                   size,
                                   "--shot",
                                   screen,
                                   png.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

// Pixels that differ between two pictures of one size.
int differing(const Picture& a, const Picture& b) {
  int n = 0;
  for (uint32_t y = 0; y < a.h; ++y)
    for (uint32_t x = 0; x < a.w; ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
  return n;
}

}  // namespace

TEST(ClassicShot, TheFiveScreensDrawTheirOwnPictures) {
  const char* screens[] = {"main", "single", "options", "track", "car"};
  std::vector<Picture> pics;
  for (const char* s : screens) {
    pics.push_back(classic(s));
    const Picture& p = pics.back();
    ASSERT_EQ(p.w, 320u) << s;
    ASSERT_EQ(p.h, 200u) << s;
    // Not a blank frame: the background art and sprites fill it.
    const int dark = p.count(0, 0, p.w, p.h, [](auto c) { return c[0] + c[1] + c[2] < 30; });
    EXPECT_LT(dark, int(p.w * p.h) / 2) << s;
  }
  for (size_t i = 0; i < pics.size(); ++i)
    for (size_t j = i + 1; j < pics.size(); ++j)
      EXPECT_GT(differing(pics[i], pics[j]), 1000) << screens[i] << " and " << screens[j];
}

TEST(ClassicShot, DownArrowMovesTheOptionsHighlight) {
  const Picture rest = classic("options");
  const Picture moved = classic("options", {"--keys", "down"});
  // The dial's needle and the rolled item change; the rest of the screen not.
  const int changed = differing(rest, moved);
  EXPECT_GT(changed, 50);
  EXPECT_LT(changed, int(rest.w * rest.h) / 4);
  // Pressed after the menu time instead, the highlight ends on the same item.
  const Picture late = classic("options", {"--keys", "down", "--leave-time", "1"});
  EXPECT_GT(differing(rest, late), 50);
}

TEST(ClassicShot, KeepDisplayShowsTheQuestionBox) {
  const Picture p = classic("main", {"--keep-display", "--menu-picture", "stretch"});
  // The requester box's dark blue at the box's left edge (168..456 x
  // 158..260 on the 640 x 400 canvas), clear of its sprite and text.
  const auto c = p.at(172 / 2, 250 / 2);
  EXPECT_NEAR(c[0], 10, 6);
  EXPECT_NEAR(c[1], 10, 6);
  EXPECT_NEAR(c[2], 51, 8);
}

TEST(ClassicShot, MenuPictureKeepsItsShapeOrStretches) {
  // A 16:9 window: the kept 16:10 picture leaves black bars at the sides.
  const Picture kept = classic("main", {"--menu-picture", "keep"}, "320x180");
  const Picture stretched = classic("main", {"--menu-picture", "stretch"}, "320x180");
  const auto black = [](auto c) { return c[0] + c[1] + c[2] < 6; };
  EXPECT_EQ(kept.count(0, 0, 15, 180, black), 15 * 180) << "left bar";
  EXPECT_EQ(kept.count(305, 0, 320, 180, black), 15 * 180) << "right bar";
  EXPECT_LT(stretched.count(0, 0, 15, 180, black), 15 * 180 / 2);
}
