// The modern credits screen: line placement and text, which list it shows,
// the back hint's glyph sizes, and the shot on the sample game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/menu_modern/credits.hpp"
#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::menu_modern;

namespace {

TEST(ModernCredits, LinesAreCentredInThePanelWithRoomAboveHeadings) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<float> ys;
  };
  // Block heights: 15 for the first line, then 25 a heading, 15 a body line.
  const Case cases[] = {
      {{}, {}},
      {{"Only"}, {120 + (250 - 15) / 2.0f}},
      {{"Code:", "Ada", "Art:", "Bo"}, {210, 225, 250, 265}},  // H 70
      {{"Ada", "Bo", ""}, {222.5f, 237.5f, 252.5f}},           // H 45
  };
  for (const Case& c : cases) {
    const auto ys = credit_line_ys(c.lines);
    ASSERT_EQ(ys.size(), c.ys.size());
    for (size_t i = 0; i < ys.size(); ++i) EXPECT_FLOAT_EQ(ys[i], c.ys[i]) << i;
  }
}

TEST(ModernCredits, LineTextTurnsTheOldMarkIntoOAndUpperCases) {
  EXPECT_EQ(credit_line_text("Bj\xC2\x99rn Kvist:"), "BJORN KVIST:");
  EXPECT_EQ(credit_line_text("m\xC3\xBCller"), "M\xC3\x9CLLER");  // ü upper-cased to Ü
  EXPECT_EQ(credit_line_text(""), "");
}

TEST(ModernCredits, BackHintGlyphSizes) {
  struct Case {
    uint32_t code;
    float size;
  };
  for (const Case c :
       {Case{0x242D, 8.5f}, Case{0x242E, 7.5f}, Case{0x242F, 7.5f}, Case{0x2430, 8.5f},
        Case{0x2439, 8.5f}, Case{0x243A, 7.5f}, Case{0x243B, 8.5f}, Case{'A', 8.5f}})
    EXPECT_FLOAT_EQ(credits_glyph_size(c.code), c.size) << std::hex << c.code;
}

TEST(ModernCredits, OtherListOnlyWhenSelectedAndNotEmpty) {
  kelvrun::front::Game g;
  g.installed->credits = {"Code:", "Ada"};
  EXPECT_EQ(&g.shown_credits(), &g.installed->credits);
  g.club_seen = true;  // selected, but there is no other list
  EXPECT_EQ(&g.shown_credits(), &g.installed->credits);
  g.installed->alt_credits = {"Thanks:"};
  EXPECT_EQ(&g.shown_credits(), &g.installed->alt_credits);
  g.club_seen = false;
  EXPECT_EQ(&g.shown_credits(), &g.installed->credits);
  g.chord_held = true;
  EXPECT_EQ(&g.shown_credits(), &g.installed->alt_credits);
}

bool orange(std::array<int, 3> c) {
  return c[0] > 150 && c[1] > 60 && c[1] < 140 && c[2] < 80;
}

TEST(ModernCredits, ShotCentresTheHeadingsOnThePanel) {
  const kelv_test::TempDir out;
  const auto png = out.path() / "credits.png";
  const kelv_test::Picture pic =
      kelv_test::shot_picture(KELVRUN_EXE,
                              {kelv_test::sample_game_dir().string(), "--shot", "credits",
                               png.string(), "--remaster", "--size", "1280x720"},
                              png);
  ASSERT_EQ(pic.w, 1280u);
  // The panel spans canvas x (W - 440) / 2 .. + 440 and y 120 .. 370; the
  // window shows 1.5 px a canvas unit. The orange headings' ink spans evenly
  // either side of the window's centre line.
  uint32_t x0 = pic.w, x1 = 0, n = 0;
  for (uint32_t y = 180; y < 555; ++y)
    for (uint32_t x = 310; x < 970; ++x)
      if (orange(pic.at(x, y))) {
        ++n;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
      }
  ASSERT_GT(n, 200u);
  EXPECT_NEAR((double(x0) + double(x1)) / 2, 640.0, 3.0) << x0 << ".." << x1;
  // The sample's other list is longer: with the club seen its first heading
  // stands near the panel's top, where the normal list has nothing.
  const auto club_png = out.path() / "club.png";
  const kelv_test::Picture club = kelv_test::shot_picture(
      KELVRUN_EXE,
      {kelv_test::sample_game_dir().string(), "--shot", "credits", club_png.string(), "--remaster",
       "--size", "1280x720", "--club-seen"},
      club_png);
  ASSERT_EQ(club.w, 1280u);
  const auto top_orange = [](const kelv_test::Picture& p) {
    return p.count(560, 192, 720, 218, [](auto c) { return orange(c); });
  };
  EXPECT_EQ(top_orange(pic), 0);
  EXPECT_GT(top_orange(club), 20);
  // Nothing orange outside the panel's middle band but the title corner.
  EXPECT_EQ(pic.count(1000, 200, 1280, 560, [](auto c) { return orange(c); }), 0);
}

}  // namespace
