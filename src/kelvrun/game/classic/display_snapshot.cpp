/*
 * Carries the option pages' edits through Apply, Keep, Revert and Cancel. The snapshot plays two
 * roles: its display group is a pending mode on its way into the settings, while its other fields
 * are old values kept for Cancel. apply_display either opens the keep question or refreshes at
 * once; keep_display and revert_display then close that question. All of them share the snapshot,
 * the settings and the revert state in the Game's prefs.
 */
#include "kelvrun/game/classic/display_snapshot.hpp"

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"

namespace kelvrun::front {

DisplaySnapshot snapshot_display_settings(const Settings& s) {
  DisplaySnapshot d;
  d.display = DisplaySettings::of(s);
  d.hud = HudChoices::of(s);
  d.camera_start = s.camera_start;
  d.camera_follow = s.camera_follow;
  d.camera_mirror = s.camera_mirror;
  d.camera_free_look = s.camera_free_look;
  d.camera_pull_in = s.camera_pull_in;
  d.detail_mode = s.detail_mode;
  d.track_detail = s.track_detail;
  d.perspective_on = s.perspective_on;
  d.perspective = s.perspective;
  d.name_plates = s.name_plates;
  d.graphics = s.view;
  d.frame_limit = s.frame_limit;
  d.menu_stretch = s.menu_stretch;
  d.cd_music = s.cd_music;
  d.skid_marks = s.skid_marks;
  return d;
}

bool not_applied(const DisplaySnapshot& d, const Settings& s) {
  return d.display != DisplaySettings::of(s);
}

// Leaves the display group alone, since the snapshot holds a pending mode there and writing it
// would apply it.
void restore_options(const DisplaySnapshot& d, Settings& s) {
  d.hud.put(s);
  s.camera_start = d.camera_start;
  s.camera_follow = d.camera_follow;
  s.camera_mirror = d.camera_mirror;
  s.camera_free_look = d.camera_free_look;
  s.camera_pull_in = d.camera_pull_in;
  s.detail_mode = d.detail_mode;
  s.track_detail = d.track_detail;
  s.perspective_on = d.perspective_on;
  s.perspective = d.perspective;
  s.name_plates = d.name_plates;
  s.view = d.graphics;
  s.frame_limit = d.frame_limit;
  s.menu_stretch = d.menu_stretch;
  s.cd_music = d.cd_music;
  s.skid_marks = d.skid_marks;
}

namespace {
void refresh(Game& g) {
  // Read before the snapshot is replaced, because a fresh one starts at page 0.
  const uint32_t page = g.prefs->display_snapshot ? g.prefs->display_snapshot->page : 0;
  g.prefs->display_snapshot = snapshot_display_settings(g.prefs->settings);
  g.prefs->display_snapshot->page = page;
}
}  // namespace

bool apply_display(Game& g, bool leave) {
  if (!g.prefs->display_snapshot)
    g.prefs->display_snapshot = snapshot_display_settings(g.prefs->settings);
  if (not_applied(*g.prefs->display_snapshot, g.prefs->settings)) {
    // The old mode must be saved before the next line overwrites it, or revert_display would have
    // nothing to go back to.
    g.prefs->display_revert.before = DisplaySettings::of(g.prefs->settings);
    g.prefs->display_snapshot->display.put(g.prefs->settings);
    g.prefs->display_revert.state =
        leave ? DisplayRevert::State::OpenLeave : DisplayRevert::State::Open;
    g.prefs->display_revert.seconds_left = DisplayRevert::KEEP_SECONDS;
    return false;
  }
  refresh(g);
  // Dropped only after an unchanged mode; while the question is open the snapshot has to stay.
  if (leave) g.prefs->display_snapshot.reset();
  return leave;
}

bool keep_display(Game& g) {
  // Read first, as closing the question erases the remembered leave flag.
  const bool leave = g.prefs->display_revert.state == DisplayRevert::State::OpenLeave;
  g.prefs->display_revert.state = DisplayRevert::State::Closed;
  refresh(g);
  if (leave) g.prefs->display_snapshot.reset();
  return leave;
}

void revert_display(Game& g) {
  g.prefs->display_revert.before.put(g.prefs->settings);
  g.prefs->display_revert.state = DisplayRevert::State::Closed;
}

void cancel_display(Game& g) {
  if (g.prefs->display_snapshot) restore_options(*g.prefs->display_snapshot, g.prefs->settings);
  g.prefs->display_snapshot.reset();
}

}  // namespace kelvrun::front
