// The pointer on the race canvas and the statistics record a headless run
// installs.

#include "kelv-sim/sheet.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/mirror.hpp"
#include "kelvrun/game/pointing.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/stats_state.hpp"

namespace kelvrun::front {

void Game::set_pointer(float x, float y, uint32_t window_w, uint32_t window_h) {
  const auto canvas = kelvview::ui::Canvas::for_window(window_w, window_h);
  const CanvasFit fit = canvas_fit(canvas, window_w, window_h);
  pointing->pointer =
      PointerPos{(x - fit.offset_x) / fit.scale_x, (y - fit.offset_y) / fit.scale_y, canvas.w};
  // Over a watched replay (a race and its playback) the transport card comes up.
  if (screen == Screen::Race &&
      prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster &&
      prefs->settings.view.modern_hud && road->race && road->playback)
    road->playback->card_timer = playback::SHOW_FOR;
}

void clone_stats_record(Game& g, const stats::DrivingStats& record, uint32_t page) {
  g.statistics->stats = record;
  g.statistics->stats_page = std::min(page, 3u);
}

}  // namespace kelvrun::front
