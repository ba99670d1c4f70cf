// The classic drawings as the layers of their screens.

#include "kelvrun/front/classic/draw_screen.hpp"

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/screens/track_car/track_car_classic.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;

// The classic screens are laid out in 640 by 400 units; the player's menu_stretch setting is
// passed along with that size.
kelvview::ui::Canvas classic_canvas(const Game& game) {
  return {640.0f, 400.0f, game.prefs->settings.menu_stretch};
}

std::vector<ScreenLayer> classic_layers(Game& game, ClassicDraw draw) {
  std::vector<ScreenLayer> out;
  // Without the UI resources or a draw function the screen has no layers.
  if (!game.ui || !draw) return out;
  Batch batch = Batch::for_hud(*game.ui, classic_canvas(game), false);
  draw(game, batch);
  // into_layer consumes the batch, so drawing must be finished before it.
  out.emplace_back(std::move(batch).into_layer());
  return out;
}

// Gives the preview layer followed by the batch, the batch alone when there is no preview, or
// nothing without the UI.
std::vector<ScreenLayer> classic_car_layers(Game& game, uint32_t width, uint32_t height) {
  std::vector<ScreenLayer> out;
  if (!game.ui) return out;
  auto preview = screens::track_car::classic_car_preview(game, width, height);
  Batch batch = Batch::for_hud(*game.ui, classic_canvas(game), false);
  if (preview) {
    // Added before the batch's layer, whose contents are meant to go over the car view.
    out.emplace_back(RaceViewLayer{std::move(*preview)});
    screens::track_car::draw_classic_car_over(game, batch, std::array{width, height});
  } else {
    screens::track_car::draw_classic_car(game, batch);
  }
  out.emplace_back(std::move(batch).into_layer());
  return out;
}

}  // namespace kelvrun::front
