// The classic main, single and options dials: the background with the
// screen's title and box, the dial, then the screen's own elements.

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"
#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/info_panels.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;

void draw_classic_main(Game& game, Batch& batch) {
  const DialLayout& d = MAIN_DIAL;
  game.draw_menu_background(batch, d.set, {"main", d.title}, {"scr0", d.screen_box});
  game.draw_race_menu(batch, MAIN_ITEMS);
}

void draw_classic_single(Game& game, Batch& batch) {
  const DialLayout& d = SINGLE_DIAL;
  game.draw_menu_background(batch, d.set, {"singl", d.title}, {"scr7", d.screen_box});
  game.draw_race_menu(batch, SINGLE_ITEMS);

  // The next race's settings: three rows of two label/value columns.
  const int32_t k = int32_t(slide_phase(game));
  const auto& sp = game.classic_look->sprite_pos;
  const auto x = [&](uint32_t slot) { return float(sp.x_at(k, SINGLE_SET, slot)); };
  const auto y = [&](uint32_t slot) { return float(sp.y_at(k, SINGLE_SET, slot)); };
  const float x0 = x(10) + x(20), y0 = y(10) + y(20);
  // Slot 22 holds the two value offsets, one in its x pair, one in its y pair.
  const std::array<std::array<float, 2>, 2> columns = {
      {{x0, x0 + x(22)}, {x0 + x(21), x0 + x(21) + y(22)}}};
  const InfoPanel lines = single_race_lines(game);
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto [label_x, value_x] = columns[i % 2];
    const float ry = y0 + float(i / 2) * y(21);
    batch.classic_menu_text(lines[i].caption, label_x, ry, 1.0f, menu_colour(MENU_BLUE));
    batch.classic_menu_text(lines[i].value, value_x, ry, 1.0f, menu_colour(MENU_ORANGE));
  }
}

void draw_classic_options(Game& game, Batch& batch) {
  const DialLayout& d = OPTIONS_DIAL;
  game.draw_menu_background(batch, d.set, {"opt", d.title}, {"scr1", d.screen_box});
  game.draw_race_menu(batch, OPTION_ITEMS);
  // The difficulty: its label blinks when the item after the four sprites is
  // selected.
  game.draw_menu_sprite(batch, OPTIONS_SET, 9, "tdif",
                        game.cursor == 4 ? roll_frame(game.screen_time) : 0);
  game.draw_menu_sprite(batch, OPTIONS_SET, 10, "difin", 0);
  // The word rolls through its frames (8 a word) towards the chosen level.
  game.draw_menu_sprite(batch, OPTIONS_SET, 11, "emh",
                        kelv_data::num::sat_cast<uint32_t>(std::round(game.menu->diff_roll)));
}

}  // namespace kelvrun::front
