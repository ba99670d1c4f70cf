#pragma once
// The player's settings and bindings, whether they are kept on disk, and
// the working copies the option pages edit before Apply.
//
// One of the parts the Game owns (Game::prefs); main thread only.

#include <optional>

#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/classic/display_snapshot.hpp"
#include "kelvrun/game/game_parts.hpp"
#include "kelvrun/game/settings.hpp"

namespace kelvrun::front {

struct Prefs {
  Settings settings = Settings::defaults();
  controls::Controls controls = controls::Controls::built_in();
  // Whether the game reads and writes files in the settings folder: set by
  // load_settings in the interactive run, never in a headless run.
  bool keep_data = false;
  float vibration = 0.7f;  // rumble strength fraction
  DisplayRevert display_revert;
  // The graphics, HUD or camera page's pending display mode and the values
  // its Cancel puts back; held while such a page is open.
  std::optional<DisplaySnapshot> display_snapshot;
  bool settings_dirty = false;  // the settings are written at the next race frame
};

}  // namespace kelvrun::front
