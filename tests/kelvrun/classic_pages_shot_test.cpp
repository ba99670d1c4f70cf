// The classic screens and in-race pages as the shot run draws them on the
// sample game at 640 x 400: the menu orange and blue where the rows stand.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/sample_game_dir.hpp"
#include "support/shot_picture.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using kelv_test::Picture;

Picture shot(const std::string& screen, std::vector<std::string> extra,
             const fs::path& game = kelv_test::sample_game_dir()) {
  kelv_test::TempDir out;
  const fs::path png = out.path() / "shot.png";
  std::vector<std::string> args = {game.string(), "--shot", screen,
                                   png.string(),  "--size", "640x400"};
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
  // (The counts are of the sample font's thin 5 x 7 strokes.)
  EXPECT_GT(p.count(250, row(0), 390, row(0) + 12, orange), 24) << "Continue race";
  for (uint32_t i = 1; i < 6; ++i) {
    EXPECT_EQ(p.count(250, row(i), 390, row(i) + 12, orange), 0) << i;
    EXPECT_GT(p.count(250, row(i), 390, row(i) + 12, white), 12) << i;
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
  // y 70; Car colours (the fourteenth row) reads an orange "Off" at x 170.
  const Picture per = shot("personal", {"--menu-time", "0.5"});
  ASSERT_EQ(per.w, 640u);
  EXPECT_GT(per.count(30, 70, 90, 80, white), 15);
  EXPECT_EQ(per.count(30, 70, 90, 80, blue), 0);
  EXPECT_GT(per.count(30, 87, 90, 97, blue), 10);
  const uint32_t car_colours = 70 + 13 * 17;
  EXPECT_GT(per.count(170, car_colours, 200, car_colours + 10, orange), 5);
}

namespace {

// Where one screen's rows stand and which colour they must show there.
struct Probe {
  uint32_t x0, y0, x1, y1;
  bool (*colour)(std::array<int, 3>);
  int at_least;
  const char* what;
};
struct ScreenCase {
  const char* screen;
  std::vector<std::string> args;
  std::vector<Probe> probes;
};

std::vector<std::string> with_leagues(std::vector<std::string> extra) {
  const fs::path leagues = kelv_test::sample_game_without_bodies_dir() / "Player" / "League";
  std::vector<std::string> out = {"--leagues", leagues.string(), "--menu-time", "0.5"};
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// Positions are the sample game's sprite slots and the pages' own layout.
std::vector<ScreenCase> screen_cases() {
  const std::vector<std::string> menu = {"--menu-time", "0.5"};
  const std::vector<std::string> race = {"--sim-seconds", "0.5"};
  return {
      {"graphics",
       menu,
       {{40, 98, 146, 108, blue, 100, "the first caption"},
        {226, 95, 482, 368, orange, 200, "the values"}}},
      {"sound",
       menu,
       {{6, 68, 104, 78, blue, 100, "the output caption"},
        {132, 68, 240, 78, orange, 100, "the output device"}}},
      {"controls",
       menu,
       {{60, 80, 106, 90, orange, 50, "a layout name"},
        {344, 156, 414, 166, orange, 50, "the first key"}}},
      {"statistics",
       menu,
       {{54, 106, 98, 116, blue, 50, "the first label"},
        {190, 123, 224, 133, orange, 30, "a value"}}},
      {"rankings", menu, {{144, 98, 446, 111, orange, 200, "the selectors"}}},
      {"credits",
       menu,
       {{272, 72, 364, 82, blue, 100, "the first heading"},
        {285, 96, 353, 106, orange, 100, "the first name"}}},
      {"multi",
       {"--menu-time", "0.5", "--keys", "enter"},
       {{120, 236, 378, 246, orange, 300, "the message under the buttons"}}},
      {"league",
       with_leagues({}),
       {{38, 340, 610, 350, blue, 100, "the information box's labels"},
        {90, 340, 610, 350, orange, 60, "its values"}}},
      {"leagueload",
       with_leagues({}),
       {{330, 94, 382, 104, blue, 50, "the first label"},
        {460, 112, 538, 122, orange, 100, "the first value"}}},
      {"leagueresults",
       with_leagues({"--season-end", "2"}),
       {{231, 194, 405, 204, orange, 200, "the outcome banner"},
        {60, 167, 106, 177, orange, 50, "the player's name"}}},
      {"loading",
       menu,
       {{310, 10, 400, 20, white, 50, "Name:"}, {460, 10, 560, 20, white, 50, "the track"}}},
      {"results",
       {"--sim-seconds", "13"},
       {{125, 30, 200, 40, white, 50, "the winner's labels"},
        {60, 85, 200, 95, white, 50, "the winner's name"}}},
      // (The pages' counts are of the sample font's thin 5 x 7 strokes.)
      {"pausegfx",
       race,
       {{130, 65, 193, 73, orange, 16, "GFX Options"},
        {126, 82, 170, 96, orange, 150, "the open tab's bar"}}},
      {"pausehud", race, {{271, 98, 368, 106, orange, 40, "the cursor's item"}}},
      {"pausesfx", race, {{269, 158, 370, 168, orange, 55, "SFX Volume"}}},
      {"pausecam", race, {{274, 136, 365, 146, orange, 24, "Continue race"}}},
  };
}

class ClassicScreenShot : public testing::TestWithParam<ScreenCase> {};

TEST_P(ClassicScreenShot, RowsShowWhereTheyStand) {
  const ScreenCase& c = GetParam();
  // The classic look draws no generated body: its races load without them.
  const Picture p = shot(c.screen, c.args, kelv_test::sample_game_without_bodies_dir());
  ASSERT_EQ(p.w, 640u) << c.screen;
  for (const Probe& probe : c.probes) {
    EXPECT_GE(p.count(probe.x0, probe.y0, probe.x1, probe.y1, probe.colour), probe.at_least)
        << c.screen << ": " << probe.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ClassicScreenShot, testing::ValuesIn(screen_cases()),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                           return std::string(info.param.screen);
                         });

}  // namespace
