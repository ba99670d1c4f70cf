// The display settings snapshot's copy, its not-applied test and the apply,
// keep, revert and cancel steps; the option rows' help texts.

#include <gtest/gtest.h>

#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/classic/help_texts.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/option_rows.hpp"
#include "kelvrun/game/prefs.hpp"

using namespace kelvrun::front;

TEST(DisplaySnapshot, FreshSnapshotIsApplied) {
  Settings s = Settings::defaults();
  s.resolution = {800, 600};
  const DisplaySnapshot d = snapshot_display_settings(s);
  EXPECT_FALSE(not_applied(d, s));
  EXPECT_EQ(d.button, 0u);
  EXPECT_EQ(d.page, 0u);
  // Each of the six display fields alone makes it not applied.
  const std::function<void(DisplaySnapshot&)> edits[] = {
      [](DisplaySnapshot& x) { x.display.monitor = 3; },
      [](DisplaySnapshot& x) { x.display.resolution.width = 640; },
      [](DisplaySnapshot& x) { x.display.resolution.height = 480; },
      [](DisplaySnapshot& x) { x.display.fullscreen = !x.display.fullscreen; },
      [](DisplaySnapshot& x) { x.display.wide = !x.display.wide; },
      [](DisplaySnapshot& x) { x.display.vsync = !x.display.vsync; },
  };
  for (const auto& edit : edits) {
    DisplaySnapshot x = d;
    edit(x);
    EXPECT_TRUE(not_applied(x, s));
  }
}

TEST(DisplaySnapshot, ApplyKeepRevertCancel) {
  Game g;
  g.prefs->display_snapshot = snapshot_display_settings(g.prefs->settings);
  g.prefs->display_snapshot->page = 2;
  // Apply with nothing changed: no question, page kept.
  EXPECT_FALSE(apply_display(g, false));
  EXPECT_FALSE(g.prefs->display_revert.open());
  EXPECT_EQ(g.prefs->display_snapshot->page, 2u);

  // A non-display change shows at once and survives Apply.
  g.prefs->settings.hud_scale = 150;
  const Resolution before = g.prefs->settings.resolution;
  g.prefs->display_snapshot->display.resolution = {1024, 768};
  EXPECT_FALSE(apply_display(g, true));
  EXPECT_TRUE(g.prefs->display_revert.open());
  EXPECT_EQ(g.prefs->settings.resolution, (Resolution{1024, 768}));
  EXPECT_EQ(g.prefs->settings.hud_scale, 150u);

  // Revert: the old mode back, the snapshot still offering the new one.
  revert_display(g);
  EXPECT_EQ(g.prefs->settings.resolution, before);
  ASSERT_TRUE(g.prefs->display_snapshot);
  EXPECT_TRUE(not_applied(*g.prefs->display_snapshot, g.prefs->settings));

  // Apply again, keep: refreshed, and the remembered leave drops it.
  EXPECT_FALSE(apply_display(g, true));
  EXPECT_TRUE(keep_display(g));
  EXPECT_FALSE(g.prefs->display_snapshot);
  EXPECT_EQ(g.prefs->settings.resolution, (Resolution{1024, 768}));

  // Cancel puts the other options back.
  g.prefs->display_snapshot = snapshot_display_settings(g.prefs->settings);
  g.prefs->settings.hud_scale = 60;
  g.prefs->settings.camera_mirror = !g.prefs->settings.camera_mirror;
  const Settings changed = g.prefs->settings;
  cancel_display(g);
  EXPECT_EQ(g.prefs->settings.hud_scale, 150u);
  EXPECT_NE(g.prefs->settings.camera_mirror, changed.camera_mirror);
  EXPECT_FALSE(g.prefs->display_snapshot);
}

TEST(OptionHelp, EveryRowHasItsTextAndModernPagesFiveOfTheirOwn) {
  for (size_t r = 0; r < 86; ++r) EXPECT_FALSE(row_help(GfxRow(r)).empty()) << r;
  EXPECT_EQ(row_help(GfxRow(85)).substr(0, 40), "How long the time difference stays on sc");
  EXPECT_EQ(row_help(GfxRow(60)),
            "How much race information the HUD shows: laps, positions and times.");
  EXPECT_EQ(modern_row_help(GfxRow(60)),
            "How much race information shows. None, Selective and All set the pieces below; "
            "changing a piece makes it Custom.");
  EXPECT_EQ(modern_row_help(GfxRow(7)), row_help(GfxRow(7)));
  EXPECT_EQ(row_name(GfxRow(60)), row_help(GfxRow(60)))
      << "the classic help line reads the same table";
}

TEST(DisplaySnapshot, HeldWhileTheGraphicsScreenIsOpen) {
  Game g;
  g.set_screen(kelvrun::Screen::Options, std::nullopt);
  EXPECT_FALSE(g.prefs->display_snapshot);
  g.set_screen(kelvrun::Screen::Graphics, std::nullopt);
  ASSERT_TRUE(g.prefs->display_snapshot);
  EXPECT_FALSE(not_applied(*g.prefs->display_snapshot, g.prefs->settings));
  g.prefs->display_snapshot->page = 3;
  g.set_screen(kelvrun::Screen::Options, std::nullopt);
  EXPECT_FALSE(g.prefs->display_snapshot);
}
