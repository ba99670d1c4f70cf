// The option pages' keys: the classic graphics pages with their page
// selector and buttons, the modern pause menu's tabs with a display change
// pending, the classic HUD Settings page and the modern controls page.
#include <gtest/gtest.h>

#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/classic/gfx_pages.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "menu_keys.hpp"

using namespace kelvrun::front;
using kelvrun::Screen;
using kelvview::render::GraphicsMode;
using K = kelvrun::controls::KeyCode;

using kelv_test::take_sounds;
using kelv_test::target;

namespace {

// The mode is set before apply_bindings runs. Tests of the modern pages start from this game too
// and switch the mode to Remaster afterwards.
Game classic_game() {
  Game g;
  g.prefs->settings.view.graphics_mode = GraphicsMode::Classic;
  g.apply_bindings();
  return g;
}

}  // namespace

TEST(OptionKeys, ClassicGraphicsScreenPageWrapsToItsSelector) {
  Game g = classic_game();
  g.prefs->settings.detail_mode = 2;  // High: the Screen page shows its first eight rows
  g.set_screen(Screen::Graphics);
  g.screen_time = 1.0f;
  // Cursor 0 is the page selector and the rows count from 1, so with eight rows the last one is
  // cursor 8. The cursor range follows this list's size.
  ASSERT_EQ(gfx_page_list(0, g.prefs->settings).size(), 8u);
  g.on_key(K::ArrowUp);  // from the selector to the last row: page 0 has no buttons
  EXPECT_EQ(g.cursor, 8u);
  g.on_key(K::ArrowDown);
  EXPECT_EQ(g.cursor, 0u);
  // DetailMode back to Custom shows the rest of the page.
  g.cursor = 8;             // DetailMode
  // The cursor stays on the DetailMode row through both steps, so the same key carries the mode
  // from 2 over 3 to CUSTOM_DETAIL.
  g.on_key(K::ArrowRight);  // High -> Max
  g.on_key(K::ArrowRight);  // Max -> Custom
  EXPECT_EQ(g.prefs->settings.detail_mode, CUSTOM_DETAIL);
  // The size has to be read again because the step to Custom made the list longer. With the old
  // count of 8, the next down key would move to row 9 instead of wrapping.
  const size_t rows = gfx_page_list(0, g.prefs->settings).size();
  EXPECT_GT(rows, 8u);
  g.cursor = rows;
  g.on_key(K::ArrowDown);
  EXPECT_EQ(g.cursor, 0u);
}

TEST(OptionKeys, ClassicGraphicsButtons) {
  struct Case {
    const char* what;
    bool change_display;
    bool dialog;
  };
  for (const Case c : {Case{"OK with the display unchanged leaves at once", false, false},
                       Case{"OK with a display change asks first", true, true}}) {
    Game g = classic_game();
    g.set_screen(Screen::Graphics);
    g.screen_time = 1.0f;
    // Turning the page also has the display snapshot in place. The rest of the test works on that
    // snapshot, hence the ASSERTs before it is dereferenced.
    g.on_key(K::ArrowRight);  // the selector to page 1, Display
    ASSERT_TRUE(g.prefs->display_snapshot);
    ASSERT_EQ(g.prefs->display_snapshot->page, 1u);
    const bool fullscreen = g.prefs->settings.fullscreen;
    // The edit goes into the snapshot's display copy, not into the live settings. OK then finds
    // the two different and has something to apply.
    if (c.change_display) g.prefs->display_snapshot->display.fullscreen = !fullscreen;
    // From the selector, up wraps to the button line on this page. It starts on button 0, so a
    // single step right gives button 1.
    g.on_key(K::ArrowUp);     // to the buttons: Apply
    g.on_key(K::ArrowRight);  // OK
    EXPECT_EQ(g.prefs->display_snapshot->button, 1u) << c.what;
    g.on_key(K::Enter);
    // The dialog depends on the difference alone: with equal display settings, Enter goes straight
    // to the Options screen.
    EXPECT_EQ(g.prefs->display_revert.open(), c.dialog) << c.what;
    if (c.dialog) {
      // While the question is open the game stays on Graphics, yet the new mode is already in the
      // live settings. Keep therefore has nothing more to apply, and Revert would have to put the
      // old mode back.
      EXPECT_EQ(target(g), Screen::Graphics) << c.what;
      EXPECT_NE(g.prefs->settings.fullscreen, fullscreen) << c.what;  // the new mode in use
      g.on_key(K::ArrowLeft);                                         // Revert -> Keep
      g.on_key(K::Enter);
      EXPECT_FALSE(g.prefs->display_revert.open());
      EXPECT_NE(g.prefs->settings.fullscreen, fullscreen) << c.what;
    }
    EXPECT_EQ(target(g), Screen::Options) << c.what;
    // The change of screen may still be pending, in which case the cursor to expect is carried by
    // pending_screen. A pending screen without a cursor counts as 0 and fails the check, since 1
    // is wanted.
    EXPECT_EQ(g.pending_screen ? g.pending_screen->cursor.value_or(0) : g.cursor, 1u) << c.what;
  }
  // Cancel puts every graphics setting back and leaves.
  Game g = classic_game();
  g.set_screen(Screen::Graphics);
  g.screen_time = 1.0f;
  // A copy taken before any key, as the live settings may change under the steps that follow.
  const Settings before = g.prefs->settings;
  g.on_key(K::ArrowRight);
  g.on_key(K::ArrowDown);  // the first Display row
  g.on_key(K::ArrowRight);
  // The first up goes from row 1 back to the selector, the second wraps from there to the buttons.
  g.on_key(K::ArrowUp);
  g.on_key(K::ArrowUp);  // the buttons
  // Two steps right from button 0 (Apply) pass OK and stop on button 2.
  g.on_key(K::ArrowRight);
  g.on_key(K::ArrowRight);  // Cancel
  g.on_key(K::Enter);
  EXPECT_FALSE(g.prefs->display_revert.open());
  EXPECT_EQ(target(g), Screen::Options);
  EXPECT_EQ(DisplaySettings::of(g.prefs->settings), DisplaySettings::of(before));
}

TEST(OptionKeys, LeavingTheModernGraphicsTabWithAChangedModeAsksOnTheNextTab) {
  struct Case {
    bool keep;
  };
  for (const Case c : {Case{true}, Case{false}}) {
    Game g = classic_game();
    g.prefs->settings.view.graphics_mode = GraphicsMode::Remaster;
    g.prefs->settings.view.modern_menu = true;
    g.prefs->settings.resolution = {1280, 720};
    g.screen = Screen::PauseGfx;
    // The screen is assigned directly, so the test makes the snapshot itself. It starts equal to
    // the live 1280x720 and is then edited to 800x600, which is the difference that opens the
    // dialog.
    g.prefs->display_snapshot = snapshot_display_settings(g.prefs->settings);
    g.prefs->display_snapshot->display.resolution = {800, 600};
    g.on_key(K::KeyE);
    EXPECT_EQ(g.screen, Screen::PauseSfx);  // the next tab is shown at once
    ASSERT_TRUE(g.prefs->display_revert.open());
    // As on the classic page, the new mode is live before the question is answered.
    EXPECT_EQ(g.prefs->settings.resolution, (Resolution{800, 600}));
    // Empties the queue, so that the last sound checked below comes from answering the dialog and
    // not from the change of tab.
    take_sounds(g);
    // Revert is the preselected answer: Enter alone restores 1280x720, and Keep needs a move
    // first.
    if (c.keep) g.on_key(K::ArrowUp);  // Revert -> Keep
    g.on_key(K::Enter);
    EXPECT_FALSE(g.prefs->display_revert.open());
    EXPECT_EQ(g.screen, Screen::PauseSfx);
    EXPECT_EQ(g.prefs->settings.resolution,
              (c.keep ? Resolution{800, 600} : Resolution{1280, 720}));
    EXPECT_EQ(take_sounds(g).back(), sound::SELECT);
  }
}

TEST(OptionKeys, ClassicHudSettingsPage) {
  struct Case {
    const char* what;
    size_t cursor;
    size_t info_detail;
    uint32_t scale, margin;
    K key;
    size_t want_info;
    bool want_pos, want_total, want_cluster;
    uint32_t want_scale, want_margin;
  };
  // Info level 3 is Custom. Cursor 5 is the position switch, 11 the scale and 12 the margin. The
  // scale and margin cases expect the level and the switches to stay as they were, and a value at
  // its limit to stay there instead of wrapping, for Enter too.
  const Case cases[] = {
      {"a switch of the level takes the level's switches first", 5, 1, 100, 50, K::ArrowRight, 3,
       true, false, true, 100, 50},
      {"under Custom only the switch flips", 5, 3, 100, 50, K::Enter, 3, false, true, false, 100,
       50},
      {"scale steps by 10", 11, 1, 100, 50, K::ArrowLeft, 1, true, true, false, 90, 50},
      {"scale stops at 200", 11, 1, 200, 50, K::ArrowRight, 1, true, true, false, 200, 50},
      {"scale stops at 50", 11, 1, 50, 50, K::ArrowLeft, 1, true, true, false, 50, 50},
      {"margin stops at 100", 12, 1, 100, 100, K::Enter, 1, true, true, false, 100, 100},
      {"margin stops at 0", 12, 1, 100, 0, K::ArrowLeft, 1, true, true, false, 100, 0},
  };
  for (const Case& c : cases) {
    Game g = classic_game();
    g.screen = Screen::PauseHud;
    Settings& s = g.prefs->settings;
    s.info_detail = c.info_detail;
    s.hud_scale = c.scale;
    s.hud_margin = c.margin;
    // These values are the opposite of level 1's own, which has position and total off and the
    // cluster on. In the first case the level's values are copied and position is then flipped,
    // giving on, off, on; under Custom position just goes from on to off.
    s.hud_pos = true, s.hud_clocks[0] = true, s.hud_cluster = false;
    g.cursor = c.cursor;
    g.on_key(c.key);
    EXPECT_EQ(s.info_detail, c.want_info) << c.what;
    EXPECT_EQ(s.hud_pos, c.want_pos) << c.what;
    EXPECT_EQ(s.hud_clocks[0], c.want_total) << c.what;
    EXPECT_EQ(s.hud_cluster, c.want_cluster) << c.what;
    EXPECT_EQ(s.hud_scale, c.want_scale) << c.what;
    EXPECT_EQ(s.hud_margin, c.want_margin) << c.what;
  }
  // Down wraps over the 14 rows; Back returns to the pause list's HUD item.
  Game g = classic_game();
  g.screen = Screen::PauseHud;
  g.cursor = 13;
  g.on_key(K::ArrowDown);
  EXPECT_EQ(g.cursor, 0u);
  g.on_key(K::Escape);
  EXPECT_EQ(g.screen, Screen::Pause);
  EXPECT_EQ(g.cursor, 4u);
}

TEST(OptionKeys, ModernControlsPadValuesAndDefaults) {
  Game g = classic_game();
  g.prefs->settings.view.graphics_mode = GraphicsMode::Remaster;
  g.prefs->settings.view.modern_menu = true;
  g.set_screen(Screen::Controls);
  g.screen_time = 1.0f;
  // Drops any sound queued by opening the screen, or the first silent step would seem to have made
  // it.
  take_sounds(g);
  struct Case {
    size_t row;
    K key;
    uint32_t from, want;
  };
  // Stick and trigger dead zones 0..50, steering 50..200, vibration 0..100.
  for (const Case c : {Case{12, K::ArrowRight, 5, 10}, Case{12, K::ArrowLeft, 0, 0},
                       Case{13, K::ArrowRight, 50, 50}, Case{14, K::ArrowLeft, 50, 50},
                       Case{14, K::ArrowRight, 195, 200}, Case{15, K::ArrowLeft, 3, 0}}) {
    // Rows 12 to 15 map to pad_tune entries 0 to 3. A step is 5 and is cut at the ends: 3 stepped
    // left gives 0, and 195 stepped right gives 200.
    g.cursor = c.row;
    g.prefs->settings.pad_tune[c.row - 12] = c.from;
    g.on_key(c.key);
    EXPECT_EQ(g.prefs->settings.pad_tune[c.row - 12], c.want) << c.row << " from " << c.from;
    EXPECT_TRUE(take_sounds(g).empty()) << "the pad values step silently";
  }
  // R brings the defaults back; heard only when the layout in use changes.
  g.on_key(K::KeyR);
  EXPECT_EQ(g.prefs->settings.pad_tune, kelvrun::controls::PAD_TUNE_DEFAULT);
  EXPECT_TRUE(take_sounds(g).empty());
  // Without a second layout the step on row 11 could not leave the default, and the check after it
  // would mean nothing.
  ASSERT_GT(g.prefs->controls.layouts.size(), 1u);
  g.cursor = 11;
  g.on_key(K::ArrowRight);  // another layout
  EXPECT_NE(g.prefs->settings.control, kelvrun::controls::DEFAULT_LAYOUT_NAME);
  // Removes what the layout step may have queued, so the sound found at the end belongs to F6.
  take_sounds(g);
  g.on_key(K::F6);
  EXPECT_EQ(g.prefs->settings.control, kelvrun::controls::DEFAULT_LAYOUT_NAME);
  EXPECT_FALSE(take_sounds(g).empty());
}
