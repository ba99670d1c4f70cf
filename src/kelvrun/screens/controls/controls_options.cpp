/*
 * Fills in the shared options scaffold with the controls page's title and header strings; the
 * layers it returns come straight from that call.
 */
#include "kelvrun/screens/controls/controls_options.hpp"

#include "kelvrun/menu_modern/options_screens.hpp"

namespace kelvrun::screens::controls {

std::vector<front::ScreenLayer> draw_controls_options(const front::Game& game, uint32_t width,
                                                      uint32_t height) {
  return menu_modern::draw_options_screen(
      game, width, height,
      {"controls", "OPTIONS // CONTROLS", "88-137:65", "CONTROLSCREEN", "187-C-65"}, {});
}

}  // namespace kelvrun::screens::controls
