#pragma once
// The display settings snapshot of the graphics, HUD and camera pages: the
// pending display mode (monitor, resolution, fullscreen, screen ratio, VSync)
// that reaches the Settings only on Apply, and the values every other option
// had when the page opened, which the classic Cancel puts back.
//
// A plain value: copying it allocates nothing. The Game holds at most one
// (Game::display_snapshot); its apply, keep, revert and cancel steps are
// below. Main thread only.

#include <cstddef>
#include <cstdint>

#include "kelvrun/game/game_parts.hpp"
#include "kelvrun/game/settings.hpp"

namespace kelvrun::front {

struct Game;

struct DisplaySnapshot {
  DisplaySettings display;  // the pending display mode
  HudChoices hud;           // the HUD values when taken (with the detail levels)
  size_t camera_start = 0, camera_follow = 0;
  bool camera_mirror = false, camera_free_look = false, camera_pull_in = false;
  size_t detail_mode = 0, track_detail = 0, perspective_on = 0, perspective = 0, name_plates = 0;
  kelvview::render::RemasterView graphics;
  uint32_t frame_limit = 0;
  bool menu_stretch = false, cd_music = false, skid_marks = false;
  uint32_t button = 0;  // the classic button row: Apply, OK, Cancel
  uint32_t page = 0;    // the open page of the graphics screen
};

// A fresh snapshot of the settings, button and page 0.
DisplaySnapshot snapshot_display_settings(const Settings& settings);
// Whether any of the six display fields (monitor, resolution width and
// height, fullscreen, screen ratio, VSync) differs from the settings.
bool not_applied(const DisplaySnapshot& snapshot, const Settings& settings);
// Writes every field outside the display group back into the settings.
void restore_options(const DisplaySnapshot& snapshot, Settings& settings);

// The steps the option pages' keys take with the Game's snapshot.
// Apply: a changed display mode goes into the settings and the keep question
// opens (remembering `leave`); an unchanged one refreshes the snapshot
// (page kept) and, with `leave`, drops it. Returns whether the page is left.
bool apply_display(Game& game, bool leave);
// The keep question answered Keep: the snapshot refreshed from the settings
// (page kept); returns the remembered leave flag, the snapshot dropped with it.
bool keep_display(Game& game);
// Revert, or the question timed out: the saved display mode comes back; the
// snapshot stays, so its mode shows as not applied again.
void revert_display(Game& game);
// The classic Cancel: the options back as they were, the snapshot dropped.
void cancel_display(Game& game);

}  // namespace kelvrun::front
