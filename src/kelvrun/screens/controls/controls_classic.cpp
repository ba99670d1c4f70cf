// The classic controls screen: the layout list and the key of every car task
// of the chosen layout. It only draws what the Game holds.

#include "kelvrun/screens/controls/controls_classic.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "kelv-data/num.hpp"
#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/menu_text.hpp"

namespace kelvrun::screens::controls {

using front::Game;
using front::MENU_PALETTE;
using front::slide_phase;
using kelv_data::num::sat_cast;
using kelvview::ui::Batch;
namespace bindings = kelvrun::controls;

namespace {

constexpr uint32_t CONTROLS_SET = 8;

}  // namespace

void draw_classic_controls(Game& game, Batch& batch) {
  game.draw_menu_background(batch, CONTROLS_SET, {"opt", 2}, {"scr3", 3});
  const auto& layouts = game.prefs->controls.layouts;
  // The size() - 1 below would wrap on an empty list; only the background and title are drawn
  // then.
  if (layouts.empty()) return;
  const size_t selected = std::min(game.prefs->controls.active, layouts.size() - 1);
  const int32_t k = int32_t(slide_phase(game));
  const auto& sp = game.classic_look->sprite_pos;
  const auto x = [&](uint32_t slot) { return float(sp.x_at(k, CONTROLS_SET, slot)); };
  const auto y = [&](uint32_t slot) { return float(sp.y_at(k, CONTROLS_SET, slot)); };
  const bool focus = !game.menu->controls_layouts;  // the task list has the focus
  game.draw_menu_sprite(batch, CONTROLS_SET, 4, "selco", focus ? 1 : 0);

  // Slot 22 serves two ends: an eighth of its x is how many layouts show on each side of the
  // selected one, and its y is the row spacing. An x of 24 gives 3 each side, so up to 7 names.
  const int64_t radius = int64_t(std::trunc(x(22) * 0.125f));
  for (size_t i = 0; i < layouts.size(); ++i) {
    // Signed, because layouts above the selected one need a negative offset; size_t would wrap.
    const int64_t d = int64_t(i) - int64_t(selected);
    if (std::abs(d) > radius) continue;
    batch.classic_menu_text(layouts[i].name, x(4) + x(21), y(4) + y(21) + float(d) * y(22), 1.0f,
                            MENU_PALETTE[i == selected ? 1 : 0]);
  }

  // The order must match CLASSIC_TASKS, as the same index picks the label here and the task below.
  // The index plus 5 is also the label's slide slot, so the rows use slots 5 to 14.
  constexpr std::array<std::string_view, 10> CLASSIC_LABELS = {
      "tlef", "trig", "tacc", "tbre", "tgup", "tgdo", "thorn", "thbr", "tsht", "tmenu"};
  const float t = game.screen_time;
  for (size_t i = 0; i < CLASSIC_LABELS.size(); ++i) {
    const float ry = y(24) + float(i) * y(30);
    batch.menu_sprite("ctrla", 0, x(24), ry);
    batch.menu_sprite("ctrlb", 0, x(25), ry);
    // The focused row's label swings through frames 0 to 7 and back every 0.512 s: the sine gives
    // 7 at t = 0.128 and 0 at t = 0.384. Other rows stay on frame 0.
    const uint32_t frame =
        focus && game.cursor == i
            ? std::min(sat_cast<uint32_t>(
                           std::sin(t * 2.0f * std::numbers::pi_v<float> / 0.512f) * 3.5f + 3.5f),
                       7u)
            : 0u;
    const float lx = x(24) + x(29);
    // The plain sprite is the fallback for when draw_slide reports false.
    if (!game.draw_slide(batch, CONTROLS_SET, uint32_t(i + 5), CLASSIC_LABELS[i], frame, lx, ry))
      batch.menu_sprite(CLASSIC_LABELS[i], frame, lx, ry);
    const size_t task = bindings::CLASSIC_TASKS[i];
    // While a key is being captured for this task, a blinking question mark replaces its binding,
    // switching on or off every third of a second.
    if (game.bind_capture && game.bind_capture->task == task) {
      if (sat_cast<uint32_t>(3 * t) % 2 == 0)
        batch.classic_menu_text("?", x(25) + 44, ry + 4, 1.0f, MENU_PALETTE[1]);
    } else {
      const auto& b = layouts[selected].keys[task];
      batch.classic_menu_text(b ? bindings::key_name(*b) : std::string("-"), x(25) + 44, ry + 4,
                              1.0f, MENU_PALETTE[0]);
    }
  }
}

}  // namespace kelvrun::screens::controls
