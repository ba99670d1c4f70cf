#pragma once
// The rectangular and textual widgets the modern screens share: the dimming
// wash behind the pause and results pages, the locked overlay on the compass
// dial, the big value selector with its arrows, the race setting card with
// two columns of label / value rows, the label chip and the single step
// arrow. Lengths are design px times the layout scale; no state.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern {

// Label / value pairs of one column of the race setting card.
using CardColumn = std::array<std::pair<std::string, std::string>, 3>;

// The whole milliseconds of a clock in seconds, saturating to 0..2^32 - 1.
uint32_t clock_ms(float seconds);
// Whether the locked overlay's chip shows at menu clock t: bit 9 of the
// whole milliseconds clear (512 ms of every 1024 ms).
bool locked_chip_shown(float t);

// A dimming wash over the whole canvas, lightest in an ellipse around the
// centred design height centre_y.
void draw_dim_wash(Batch& batch, float scale, float width, float inner_alpha, float outer_alpha,
                   float centre_y);
// Darkens the compass disc and blinks a chip with the label.
void draw_locked_overlay(const front::Game& game, Batch& batch, const MenuLayout& layout,
                         float feather, float dim_alpha, std::string_view label);
// The big value selector under the compass, with its two arrows.
void draw_value_selector(Batch& batch, const MenuLayout& layout, std::string_view text,
                         bool focused, float pulse, bool left_disabled, bool right_disabled);
// The race setting card on a canvas rectangle: glass, accent bar, title chip
// and two columns of three rows.
void draw_race_setting_card(Batch& batch, const MenuLayout& layout, Rect rect,
                            std::string_view title, const std::array<CardColumn, 2>& columns);
// A label chip with its top-left at (x, y), canvas units.
void draw_chip(Batch& batch, float scale, float pixel, std::string_view label, float x, float y);
// One triangular step arrow beside a value at (x, y) into the mesh.
void draw_step_arrows(Mesh& mesh, float scale, float pixel, float x, float y, bool points_left,
                      bool lit, float alpha, bool disabled);

// The left and right arrows' triangles of the value selector for a text of
// canvas width w (they move out when the text is wider than 224 design px).
std::pair<std::array<Point, 3>, std::array<Point, 3>> selector_arrows(const MenuLayout& layout,
                                                                      float text_width);

}  // namespace kelvrun::menu_modern
