#include "kelvrun/game/option_steps.hpp"

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/option_table.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvview/render/options.hpp"

namespace kelvrun::front {

void step_merged(bool& on, bool* level, bool forward) {
  if (!level) {
    on = !on;
    return;
  }
  size_t i = on ? 1 + (*level ? 1 : 0) : 0;
  i = forward ? (i + 1) % 3 : (i + 2) % 3;
  on = i != 0;
  *level = i == 2;
}

void Game::step_option(Settings& shown, GfxRow row, bool left, bool enter) {
  const auto& v = prefs->settings.view;
  const bool remaster = v.graphics_mode == kelvview::render::GraphicsMode::Remaster;
  RowStep step{prefs->settings, shown,    installed->monitor_names.size(), left,
               enter,           remaster, remaster && v.modern_hud};
  if (const auto f = option_row(row).step) f(step);
  if (step.custom) prefs->settings.detail_mode = CUSTOM_DETAIL;
}

}  // namespace kelvrun::front
