// The lap analysis and recordings screens shot by the real program on the
// sample game at a small size, judged by their colours: side A's ice blue on
// the left card, side B's gold on the right one, the gold drop box, the busy
// veil, the dimmed keep-a-copy question, and the recordings list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t W = 320, H = 180;  // a quarter of the 1280 x 720 mockup

// A shot judged in the mockup's design units (four to a pixel).
struct Picture : kelv_test::Picture {
  // Pixels within 40 of the colour in a design rectangle of the mockup.
  int count(uint32_t hex, float x0, float y0, float x1, float y1) const {
    const int r = int(hex >> 16), g = int(hex >> 8 & 0xff), b = int(hex & 0xff);
    return kelv_test::Picture::count(
        uint32_t(x0 / 4), uint32_t(y0 / 4), std::min(uint32_t(x1 / 4), w),
        std::min(uint32_t(y1 / 4), h), [&](const std::array<int, 3>& p) {
          return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) < 40;
        });
  }
  double brightness(float x0, float y0, float x1, float y1) const {
    double sum = 0;
    int n = 0;
    for (uint32_t y = uint32_t(y0 / 4); y < uint32_t(y1 / 4); ++y)
      for (uint32_t x = uint32_t(x0 / 4); x < uint32_t(x1 / 4); ++x, ++n) {
        const auto p = at(x, y);
        sum += p[0] + p[1] + p[2];
      }
    return n ? sum / n : 0;
  }
};

Picture shot(const std::string& screen, std::vector<std::string> extra) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "s.png";
  std::vector<std::string> args = {kelv_test::sample_game_dir().string(),
                                   "--shot",
                                   screen,
                                   png.string(),
                                   "--remaster",
                                   "--size",
                                   "320x180"};
  args.insert(args.end(), extra.begin(), extra.end());
  return {kelv_test::shot_picture(KELVRUN_EXE, args, png)};
}

std::vector<std::string> compare_args() {
  const std::string demo = (kelv_test::sample_game_dir() / "Demos" / "OvalRace.QDE").string();
  return {"--compare", demo + "," + demo, "--car-b", "Bo Varden"};
}

constexpr uint32_t ICE = 0x8fd0ff, GOLD = 0xffd54a;

}  // namespace

TEST(AnalysisShot, SidesMapAndOverlays) {
  const Picture plain = shot("analysis", compare_args());
  ASSERT_EQ(plain.w, W);
  // Ice blue on A's card, gold on B's, and the other colour nowhere on each.
  EXPECT_GT(plain.count(ICE, 62, 150, 398, 386), 40);
  EXPECT_EQ(plain.count(GOLD, 62, 150, 398, 386), 0);
  EXPECT_GT(plain.count(GOLD, 882, 150, 1218, 386), 40);
  EXPECT_EQ(plain.count(ICE, 882, 150, 1218, 386), 0);
  // The map traces the winners' colours over the road.
  EXPECT_GT(plain.count(GOLD, 536, 176, 740, 380) + plain.count(ICE, 536, 176, 740, 380), 20);

  auto with = [](std::string word) {
    auto a = compare_args();
    a.push_back("--analysis-overlay");
    a.push_back(word);
    return a;
  };
  // The gold drop box's folder icon (inside the oval, empty without it)
  // over a darkened screen.
  const Picture drop = shot("analysis", with("drop"));
  EXPECT_EQ(plain.count(GOLD, 610, 290, 670, 350), 0);
  EXPECT_GT(drop.count(GOLD, 610, 290, 670, 350), 5);
  EXPECT_LT(drop.brightness(62, 394, 250, 608), plain.brightness(62, 394, 250, 608));
  // The busy veil over side A (the next side).
  const Picture working = shot("analysis", with("working"));
  EXPECT_LT(working.count(ICE, 62, 150, 398, 386), plain.count(ICE, 62, 150, 398, 386));
  EXPECT_GT(working.count(GOLD, 882, 150, 1218, 386), 40);
  // The keep-a-copy question dims the cards behind it.
  const Picture keep = shot("analysis", with("keep"));
  EXPECT_LT(keep.count(GOLD, 882, 150, 1218, 386), plain.count(GOLD, 882, 150, 1218, 386));
}

TEST(AnalysisShot, RecordingsListWithAnExtraDemosFolder) {
  kelv_test::TempDir extra;
  fs::copy_file(kelv_test::sample_game_dir() / "Demos" / "OvalRace.QDE",
                extra.path() / "MyRace.QDE");
  const Picture pic = shot("replays", {"--demos", extra.path().string()});
  ASSERT_EQ(pic.w, W);
  // Two slot cards: the selected first row's orange title and frame, and a
  // second row below it.
  EXPECT_GT(pic.count(0xff9a3c, 62, 228, 362, 274), 10);
  EXPECT_GT(pic.brightness(62, 274, 362, 320), pic.brightness(62, 360, 362, 406));
}
