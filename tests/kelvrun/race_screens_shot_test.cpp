// The modern race setup and results screens shot at 1280 x 720 on the
// sample game (one design px is one window pixel there), checked by the
// colours where the screens put them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "kelvrun/glass/text.hpp"
#include "kelvview/ui/draw_record.hpp"
#include "sample_game.hpp"
#include "sample_hiscores.hpp"
#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// The sample game with the sample player's hiscores, once per process.
const fs::path& sample_game() {
  static const kelv_test::TempDir dir;
  static const bool written = [] {
    auto ok = kelv_sample::write_sample_game(dir.path());
    if (ok) ok = kelv_sample::write_sample_hiscores(dir.path());
    EXPECT_TRUE(ok) << ok.error();
    return bool(ok);
  }();
  (void)written;
  return dir.path();
}

using kelv_test::Picture;

bool orange(std::array<int, 3> c) {
  return c[0] > 180 && c[1] > 90 && c[1] < 200 && c[2] < 110;
}
bool bright(std::array<int, 3> c) {
  return c[0] > 200 && c[1] > 200 && c[2] > 200;
}

Picture shot(const std::string& screen, std::vector<std::string> extra) {
  static const kelv_test::TempDir out;
  const fs::path png = out.path() / (screen + ".png");
  std::vector<std::string> args = {sample_game().string(), "--shot", screen,    png.string(),
                                   "--remaster",           "--size", "1280x720"};
  args.insert(args.end(), extra.begin(), extra.end());
  return kelv_test::shot_picture(KELVRUN_EXE, args, png);
}

}  // namespace

TEST(RaceScreensShot, LoadingAtHalfway) {
  const Picture p = shot("loading", {"--load-progress", "0.5", "--hiscores",
                                     (sample_game() / "Player/HiScores").string()});
  ASSERT_EQ(p.w, 1280u);
  // The orange rule runs from x 62 to the middle of the 62..1218 rule.
  const uint32_t middle = 62 + 1156 / 2;
  EXPECT_GT(p.count(80, 654, middle - 12, 658, orange), (middle - 92) * 3);
  EXPECT_EQ(p.count(middle + 20, 655, 1210, 657, orange), 0);
  // SCENE, the current stage, is the one orange name along the rule, from
  // x 62 + 0.43 x 1156.
  const uint32_t scene = 62 + uint32_t(0.43f * 1156);
  EXPECT_GT(p.count(scene, 636, scene + 40, 648, orange), 10);
  EXPECT_EQ(p.count(62, 636, scene - 10, 648, orange), 0);
  // The event card's first value, "SINGLE RACE", has its line box centred
  // in the row's 25 px box from y 256: its cap top lies where the anchor
  // puts it (1.5 window px per canvas unit at this size).
  const float cap_top =
      1.5f * kelvrun::menu_modern::text_anchor(2.0f / 3, kelvview::ui::font::HudFont::GlassMed, 15,
                                               256 / 1.5f, true, 25);
  int first_row = -1;
  for (uint32_t y = 250; y < 285 && first_row < 0; ++y)
    if (p.count(250, y, 346, y + 1, [](auto c) { return c[0] > 150 && c[1] > 150; }) > 0)
      first_row = int(y);
  EXPECT_NEAR(first_row, cap_top, 1.5f);
  // The best lap of the sample player's race is known: white digits in the
  // BEST LAP value (the unknown form is dim).
  EXPECT_GT(p.count(290, 528, 370, 552, bright), 20);
}

TEST(RaceScreensShot, RankingsWithTheSamplePlayersTables) {
  const Picture p = shot("rankings", {"--hiscores", (sample_game() / "Player/HiScores").string()});
  ASSERT_EQ(p.w, 1280u);
  // The chosen circuit's card glows orange; rows of the table are present,
  // the player's first row in white.
  EXPECT_GT(p.count(60, 226, 364, 274, orange), 50);
  EXPECT_GT(p.count(440, 296, 520, 318, bright), 20);
  EXPECT_GT(p.count(860, 566, 950, 588, [](auto c) { return c[0] > 60; }), 20) << "tenth row";
  // The SINGLE RACE tab (the third of four on the 62..1218 strip) is lit.
  EXPECT_GT(p.count(640, 170, 930, 215, orange), 100);
  EXPECT_EQ(p.count(100, 170, 600, 215, orange), 0);
}

TEST(RaceScreensShot, ResultsCursorOnlyInItsRow) {
  const Picture p = shot("results", {});
  ASSERT_EQ(p.w, 1280u);
  // The cursor's orange frame and name lie in the first row's band (the
  // colour bars at x 118 take the drivers' own colours).
  EXPECT_GT(p.count(130, 258, 815, 306, orange), 100);
  EXPECT_EQ(p.count(130, 312, 815, 600, orange), 0);
  // The table panel's glass is lighter than the dimmed view just below it.
  auto light = [&](uint32_t y0, uint32_t y1) {
    long sum = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = 400; x < 560; ++x) {
        const auto c = p.at(x, y);
        sum += c[0] + c[1] + c[2];
      }
    return double(sum) / double((y1 - y0) * 160);
  };
  EXPECT_GT(light(588, 596), light(606, 614));
}

TEST(RaceScreensShot, ResultsCardShowsTheInitialOfADriverWithoutAPicture) {
  // The sample game without its drivers' pictures.
  const kelv_test::TempDir dir;
  const fs::path game = dir.path() / "game";
  const auto written = kelv_sample::write_sample_game(game);
  ASSERT_TRUE(written) << written.error();
  kelv_test::remove_body_recipes(game);
  fs::remove_all(game / "League" / "Profiles" / "Gfx");
  const fs::path png = dir.path() / "results.png", json = dir.path() / "results.json";
  const auto r = kelv_test::run_process(
      "/usr/bin/env", {"KELVRUN_DRAW_RECORD=" + json.string(), KELVRUN_EXE, game.string(), "--shot",
                       "results", png.string(), "--remaster", "--size", "1280x720"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto rec = kelvview::ui::record_from_json(kelv_test::slurp(json));
  ASSERT_TRUE(rec);
  // The card's caption "{nick} · {car}" names the selected driver.
  std::string nick;
  for (const auto& t : rec->texts)
    if (t.font == "GlassMed" && std::abs(t.ink.x0 - 999) < 3 && t.ink.y0 > 290 && t.ink.y0 < 330)
      if (const size_t dot = t.text.find(" \xC2\xB7 "); dot != std::string::npos)
        nick = t.text.substr(0, dot);
  ASSERT_FALSE(nick.empty()) << "no caption on the driver card";
  // The portrait disc (radius 40 around (923, 313), one design px a window
  // pixel at this size) holds one text: the nick's first letter, centred.
  std::vector<const kelvview::ui::TextRecord*> in_disc;
  for (const auto& t : rec->texts) {
    const float cx = (t.ink.x0 + t.ink.x1) / 2, cy = (t.ink.y0 + t.ink.y1) / 2;
    if (!t.ink.empty() && std::hypot(cx - 923, cy - 313) < 40) in_disc.push_back(&t);
  }
  ASSERT_EQ(in_disc.size(), 1u) << "the disc of a driver without a picture shows the initial";
  const auto& initial = *in_disc[0];
  EXPECT_EQ(initial.text, nick.substr(0, 1));
  EXPECT_EQ(initial.font, "Glass");
  EXPECT_NEAR((initial.ink.x0 + initial.ink.x1) / 2, 923, 3);
  EXPECT_NEAR((initial.ink.y0 + initial.ink.y1) / 2, 313, 4);
  EXPECT_GT(initial.ink.h(), 20) << "a letter the size of the disc, not of a caption";
  EXPECT_LT(initial.ink.h(), 80);
}

TEST(RaceScreensShot, CarDialsAndCards) {
  const Picture p = shot("car", {});
  ASSERT_EQ(p.w, 1280u);
  // The SPEED value in white in its dial; the TRANSMISSION card's value.
  EXPECT_GT(p.count(910, 435, 975, 465, bright), 30);
  EXPECT_GT(p.count(140, 238, 300, 262, bright), 30);
}
