// The personal screen as the shot run draws it at 1280 x 720 with the
// sample player's statistics file, each tab reached with the next-tab key
// from DRIVER: its underline and its page (the RECORDS tab shows the
// circuits the statistics name).
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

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
  std::vector<std::string> args = {
      game.string(), "--remaster", "--size",
      "1280x720",    "--shot",     "personal",
      png.string(),  "--stats",    (game / "Player" / "stats.cfg").string()};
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
bool red(std::array<int, 3> p) {
  return p[0] > 120 && p[0] > p[1] + 50 && p[0] > p[2] + 50;
}

// Underlines 150 wide from x 147, 209 apart, at y 210-213: only the shown
// tab's is lit.
void expect_underline(const Picture& pic, size_t tab) {
  for (size_t t = 0; t < 5; ++t) {
    const uint32_t x = 147 + 209 * uint32_t(t);
    const int lit = pic.count(x + 5, 210, x + 145, 213, orange);
    if (t == tab)
      EXPECT_GT(lit, 200) << tab << " " << t;
    else
      EXPECT_EQ(lit, 0) << tab << " " << t;
  }
}

}  // namespace

TEST(PersonalShot, RecordsTabFromTheStatistics) {
  const Picture pic = personal_tab(4);
  ASSERT_EQ(pic.w, 1280u);
  expect_underline(pic, 4);
  // Oval Park (2:39 of racing) fills its share bar; Harbour Loop (1:06)
  // about two fifths of it; no other circuit was driven.
  const int oval = pic.count(1054, 306, 1208, 311, orange);
  const int harbour = pic.count(1054, 344, 1208, 349, blue);
  EXPECT_GT(oval, 5 * 140);
  EXPECT_GT(harbour, 5 * 50);
  EXPECT_LT(harbour, 5 * 75);
  EXPECT_EQ(pic.count(1054, 380, 1208, 386, blue), 0);
}

// The other four tabs: the still red car on DRIVER's on-track card, the
// turning one in LIVERY's disc, the lit first key card of CHAT KEYS and the
// orange wins arc round CAREER's disc. One shot each, so they run apart.
struct TabPage {
  size_t tab;
  uint32_t x0, y0, x1, y1;
  bool (*look)(std::array<int, 3>);
  int at_least;
};

void PrintTo(const TabPage& p, std::ostream* os) {
  *os << "tab " << p.tab;
}

class PersonalTabShot : public testing::TestWithParam<TabPage> {};

TEST_P(PersonalTabShot, ShowsItsPage) {
  const TabPage& c = GetParam();
  const Picture pic = personal_tab(c.tab);
  ASSERT_EQ(pic.w, 1280u);
  expect_underline(pic, c.tab);
  EXPECT_GT(pic.count(c.x0, c.y0, c.x1, c.y1, c.look), c.at_least);
}

std::string tab_name(const testing::TestParamInfo<TabPage>& info) {
  static constexpr const char* NAMES[] = {"Driver", "Livery", "ChatKeys", "Career"};
  return NAMES[info.param.tab];
}

INSTANTIATE_TEST_SUITE_P(Tabs, PersonalTabShot,
                         testing::Values(TabPage{0, 760, 300, 990, 440, red, 6000},
                                         TabPage{1, 450, 330, 700, 500, red, 5000},
                                         TabPage{2, 340, 226, 634, 232, orange, 300},
                                         TabPage{3, 740, 300, 800, 420, orange, 250}),
                         tab_name);
