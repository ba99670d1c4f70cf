// The menu animations the update runs: needles the short way round, flip
// digits, the classic volume dials held down, the difficulty roll, the laps
// counter of a knockout and the modern pause menu's hold-to-confirm.
#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>

#include "kelvrun/files.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "scoped_env.hpp"
#include "support/temp_dir.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
using K = kelvrun::controls::KeyCode;
namespace fs = std::filesystem;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

Game classic_game() {
  Game g;
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Classic;
  for (uint32_t i = 0; i < 3; ++i)
    g.installed->tracks.push_back({i + 1, "Track " + std::to_string(i + 1), 100, 3, 0});
  return g;
}

size_t count(const Game& g, uint32_t sound) {
  size_t n = 0;
  for (const MenuSound& m : g.menu_sounds) n += m.kind == 0 && m.value == sound;
  return n;
}

}  // namespace

TEST(MenuAnims, NeedleTurnsTheShortWay) {
  const float pi = std::numbers::pi_v<float>;
  const float last = NEEDLE_HOME + 4.297f;  // item 4 of a five-item dial
  struct Case {
    float from, to;
  };
  for (const Case c :
       {Case{last, NEEDLE_HOME}, Case{NEEDLE_HOME, last}, Case{0.1f, 6.2f}, Case{3.0f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    // The shortest difference, never more than half a turn.
    float d = std::remainder(c.to - c.from, 2 * pi);
    ASSERT_LE(std::fabs(d), pi);
    const float step = ease_needle(c.from, c.to, FRAME);
    EXPECT_GT((step - c.from) * d, 0.0f);  // the same way round
    EXPECT_LT(std::fabs(step - c.from), std::fabs(d));
    // A long step lands on the target's direction.
    const float end = ease_needle(c.from, c.to, 100.0f);
    EXPECT_NEAR(std::remainder(end - c.to, 2 * pi), 0.0f, 1e-4f);
  }
  // From the last item of the main dial to the first: forward by about 1.99 rad.
  const float end = ease_needle(last, NEEDLE_HOME, 100.0f);
  EXPECT_NEAR(end - last, 2 * pi - 4.297f, 1e-4f);

  Game g = classic_game();
  g.set_screen(Screen::Main);
  g.cursor = 4;
  // From item 0 to item 4 the short way is backwards through the bottom.
  g.update_menu_anims(FRAME, {});
  EXPECT_LT(g.menu->needle, NEEDLE_HOME);
  for (int i = 0; i < 120; ++i) g.update_menu_anims(FRAME, {});
  EXPECT_NEAR(std::remainder(g.menu->needle - last, 2 * pi), 0.0f, 1e-3f);
  const float before = g.menu->needle;
  g.cursor = 0;
  g.update_menu_anims(FRAME, {});
  EXPECT_GT(g.menu->needle, before);  // and on forward past the last item back to the first
}

TEST(MenuAnims, FlipDigitsTurnTheShortWay) {
  struct Case {
    float from, to, dt, want;
  };
  // Half a step at once: 5.714 digits a second for 0.0875 s.
  const Case cases[] = {
      {9, 0, 0.0875f, 9.5f},                              // on through 9.5, not back through 5
      {0, 9, 0.0875f, 9.5f},                              // back through 9.5
      {2, 6, 0.0875f, 4.0f}, {3, 3.05f, 0.0875f, 3.05f},  // within a tenth it snaps
      {1, 4, 10.0f, 4.0f},                                // a long step never passes the target
  };
  for (const Case& c : cases) {
    float v = c.from;
    flip_digit(v, c.to, c.dt);
    EXPECT_NEAR(v, c.want, 1e-4f) << c.from << " -> " << c.to;
  }
}

TEST(MenuAnims, HeldVolumeDialTurnsSoundsAndSavesOnRelease) {
  kelv_test::TempDir dir;
  kelv_test::ScopedEnv env("APPDATA", dir.path().c_str());
  Game g = classic_game();
  g.prefs->keep_data = true;
  const auto path = settings_path();
  ASSERT_TRUE(path);
  g.set_screen(Screen::Sound);
  g.cursor = 1;  // the music dial
  g.prefs->settings.music_volume = 0;
  // Shift doubles the 82.4 points a second: about 164 in 1 s, held at 100.
  const HeldKeys held = {K::ArrowRight, K::ShiftLeft};
  for (int i = 0; i < 30; ++i) g.update_menu_anims(FRAME, held);
  EXPECT_NEAR(double(g.prefs->settings.music_volume), 82.4, 1.5);
  for (int i = 0; i < 30; ++i) g.update_menu_anims(FRAME, held);
  EXPECT_EQ(g.prefs->settings.music_volume, 100u);
  // One sound for each multiple of 5 passed, none while it rests at 100.
  EXPECT_EQ(count(g, sound::VOLUME_UP), 20u);
  g.menu_sounds.clear();
  for (int i = 0; i < 10; ++i) g.update_menu_anims(FRAME, held);
  EXPECT_TRUE(g.menu_sounds.empty());
  EXPECT_FALSE(fs::exists(*path));  // nothing saved while held
  g.update_menu_anims(FRAME, {});
  ASSERT_TRUE(fs::exists(*path));
  fs::remove(*path);
  g.update_menu_anims(FRAME, {});
  EXPECT_FALSE(fs::exists(*path));  // saved once
  // Ctrl turns four times as fast, down too; a press and release without a
  // change still saves.
  g.prefs->settings.sfx_volume = 50;
  g.cursor = 0;
  g.update_menu_anims(0.1f, {K::ArrowLeft, K::ControlLeft});
  EXPECT_EQ(g.prefs->settings.sfx_volume, 18u);  // 32.96 points down, whole points turned
  g.prefs->settings.sfx_volume = 0;
  g.update_menu_anims(FRAME, {K::ArrowLeft});
  g.update_menu_anims(FRAME, {});
  EXPECT_TRUE(fs::exists(*path));
}

TEST(MenuAnims, RollsCountersAndTheHoldToConfirm) {
  // The difficulty roll rests at frame 0 for beginner, like easy.
  for (const uint32_t d : {0u, 3u}) {
    Game g = classic_game();
    g.set_screen(Screen::Options);
    g.prefs->settings.difficulty = d;
    g.menu->diff_roll = 16.0f;
    for (int i = 0; i < 60; ++i) g.update_menu_anims(FRAME, {});
    EXPECT_EQ(g.menu->diff_roll, 0.0f) << d;
  }
  // The laps counter of a knockout shows 07 whatever the laps setting.
  {
    Game g = classic_game();
    g.kind = GameKind::Knockout;
    g.prefs->settings.laps = 12;
    g.set_screen(Screen::Track);
    for (int i = 0; i < 120; ++i) g.update_menu_anims(FRAME, {});
    EXPECT_NEAR(g.menu->laps_digits[0], 7.0f, 1e-4f);
    EXPECT_NEAR(g.menu->laps_digits[1], 0.0f, 1e-4f);
  }
  // Holding Enter without the arming press only lets the progress decay; a
  // hold released at 0.4 s drains back to 0 in 0.16 s.
  Game g = classic_game();
  g.prefs->settings.view.graphics_mode = kelvview::render::GraphicsMode::Remaster;
  g.prefs->settings.view.modern_menu = true;
  g.set_screen(Screen::Pause);
  g.cursor = 1;
  g.menu->hold_progress = 0.25f;
  g.update_menu_anims(0.1f, {K::Enter});
  EXPECT_FLOAT_EQ(g.menu->hold_progress, 0.0f);
  g.menu->hold_armed = true;
  for (int i = 0; i < 4; ++i) g.update_menu_anims(0.1f, {K::Enter});
  EXPECT_NEAR(g.menu->hold_progress, 0.5f, 1e-5f);
  EXPECT_TRUE(g.menu_sounds.empty());
  g.update_menu_anims(0.1f, {});
  EXPECT_NEAR(g.menu->hold_progress, 0.25f, 1e-5f);
  EXPECT_FALSE(g.menu->hold_armed);
  g.update_menu_anims(0.1f, {});
  EXPECT_FLOAT_EQ(g.menu->hold_progress, 0.0f);
}
