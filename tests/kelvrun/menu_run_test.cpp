// A headless run of the sample game through the front end: every menu screen
// is reached by change_screen and the frames of Game::update, with the classic
// fades and without them in the modern menus.

#include <gtest/gtest.h>

#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/hiscore.hpp"
#include "sample_game.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
namespace hiscore = kelvrun::hiscore;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

constexpr Screen MENUS[] = {
    Screen::Single,      Screen::Track,      Screen::Car,      Screen::Options,
    Screen::Graphics,    Screen::Sound,      Screen::Controls, Screen::Personal,
    Screen::Statistics,  Screen::Credits,    Screen::Rankings, Screen::League,
    Screen::LeagueTable, Screen::LeagueLoad, Screen::Replays,  Screen::Multi,
};

// Frames of update until the screen is `target`; -1 after a second of none.
int frames_until(Game& g, Screen target) {
  for (int n = 0; n <= 60; ++n) {
    if (g.screen == target) return n;
    g.update(FRAME, {});
  }
  return -1;
}

class MenuRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kelv_sample::write_sample_game(dir.path()));
    // The default hiscore table's place in a full-size executable.
    std::filesystem::resize_file(dir.path() / "kelv.exe", hiscore::DEFAULTS_AT + hiscore::TABLE);
  }
  kelv_test::TempDir dir;
};

}  // namespace

TEST_F(MenuRun, ClassicMenusFadeIntoEveryScreen) {
  Game g = Game::load(dir.path());
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  ASSERT_FALSE(g.installed->tracks.empty());
  for (Screen target : MENUS) {
    for (int i = 0; i < 20; ++i) g.update(FRAME, {});  // the main menu has slid in
    ASSERT_EQ(g.screen, Screen::Main);
    g.change_screen(target);
    ASSERT_TRUE(g.pending_screen);
    const int frames = frames_until(g, target);
    // 150 ms of fade at 60 frames a second, then the frame that lands it.
    EXPECT_EQ(frames, 10) << kelvrun::SCREEN_NAMES[size_t(target)];
    EXPECT_EQ(g.fade_phase(), 256u);  // the new screen starts slid out
    for (int i = 0; i < 3; ++i) g.update(FRAME, {});
    g.change_screen(Screen::Main);
    ASSERT_GT(frames_until(g, Screen::Main), 0);
  }
  ASSERT_TRUE(g.rankings->rank_table);
  EXPECT_EQ(g.rankings->rank_table->entries.size(), hiscore::ENTRIES);
  EXPECT_GT(g.statistics->stats.play_time, 0.0);
}

TEST_F(MenuRun, ModernMenusChangeAtOnceAndTheIntroEndsOnTheMainMenu) {
  Game g = Game::load(dir.path());
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.prefs->settings.view.modern_menu = true;
  for (Screen target : MENUS) {
    g.update(FRAME, {});
    g.change_screen(target);
    EXPECT_EQ(g.screen, target);
    g.update(FRAME, {});
    g.change_screen(Screen::Main);
    EXPECT_EQ(g.screen, Screen::Main);
  }
  // The sample's three intro movies run 2 + 1 + 1 s on frame time.
  testing::internal::CaptureStderr();
  g.set_screen(Screen::Intro);
  int frames = 0;
  for (; frames < 6 * 60 && g.screen == Screen::Intro; ++frames) g.update(FRAME, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g.screen, Screen::Main);
  EXPECT_GE(frames, 4 * 60);
  EXPECT_LE(frames, 4 * 60 + 4);
}

TEST_F(MenuRun, IdleMainMenuLoadsTheAttractDemo) {
  Game g = Game::load(dir.path());
  g.attract_demo->attract_armed = true;
  for (int i = 0; i < 121 * 10 && g.screen == Screen::Main; ++i) g.update(0.1f, {});
  EXPECT_EQ(g.screen, Screen::Loading);
  ASSERT_TRUE(g.attract_demo->attract);
  const auto race = g.race_setup();
  ASSERT_TRUE(race) << race.error();
  EXPECT_FALSE(race->setup.player);
  EXPECT_EQ(race->setup.laps, ATTRACT_LAPS);
  EXPECT_EQ(race->setup.track_number, g.installed->tracks[g.attract_demo->attract_track].number);
}
