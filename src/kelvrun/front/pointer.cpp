// The pointer on the race canvas and the statistics record a headless run
// installs.

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/mirror.hpp"

namespace kelvrun::front {

void Game::set_pointer(float x, float y, uint32_t window_w, uint32_t window_h) {
  const auto canvas = kelvview::ui::Canvas::for_window(window_w, window_h);
  const CanvasFit fit = canvas_fit(canvas, window_w, window_h);
  pointer =
      PointerPos{(x - fit.offset_x) / fit.scale_x, (y - fit.offset_y) / fit.scale_y, canvas.w};
  // Over a watched replay (a race and its playback) the transport card comes up.
  if (screen == Screen::Race &&
      settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster &&
      settings.view.modern_hud && race && playback)
    playback->card_timer = playback::SHOW_FOR;
}

void clone_stats_record(Game& g, const stats::DrivingStats& record, uint32_t page) {
  g.stats = record;
  g.stats_page = std::min(page, 3u);
}

}  // namespace kelvrun::front
