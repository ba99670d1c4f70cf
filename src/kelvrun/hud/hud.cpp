/*
 * Measures and draws text with its digits in equal cells. tabular_width and draw_tabular both run
 * through walk_cells, so the width measured for a text is the advance it gets when drawn.
 */
#include "kelvrun/hud/hud.hpp"

#include <algorithm>

#include "kelvview/ui/utf8.hpp"

namespace kelvrun::hud {

using kelvview::ui::Batch;
using kelvview::ui::TextStyle;
using kelvview::ui::Utf8;
using kelvview::ui::font::HudFont;

namespace {

// Walks the characters with their cell widths: on_char(character bytes,
// character width, cell width).
template <typename OnChar>
float walk_cells(Batch& batch, HudFont font, std::string_view text, const TextStyle& style,
                 OnChar&& on_char) {
  if (text.empty()) return 0;
  const float cell = digit_cell(batch, font, style);
  float total = 0;
  char buf[4];
  for (Utf8 it(text); !it.done();) {
    const char32_t c = it.next();
    // The view points into buf, which the next character overwrites, so on_char must not keep it.
    const std::string_view one = kelvview::ui::encode_utf8(c, buf);
    const float w = batch.text_width(font, one, style);
    const float step = (c >= U'0' && c <= U'9') ? cell : w;
    // total is passed before the step is added, so it is this character's left offset.
    on_char(one, w, step, total);
    total += step;
  }
  return total;
}

}  // namespace

float digit_cell(Batch& batch, HudFont font, const TextStyle& style) {
  float cell = 0;
  for (char d = '0'; d <= '9'; ++d) cell = std::max(cell, batch.text_width(font, {&d, 1}, style));
  return cell;
}

float tabular_width(Batch& batch, HudFont font, std::string_view text, const TextStyle& style) {
  return walk_cells(batch, font, text, style, [](std::string_view, float, float, float) {});
}

float draw_tabular(Batch& batch, HudFont font, std::string_view text, float x, float y,
                   const TextStyle& style) {
  return walk_cells(batch, font, text, style,
                    [&](std::string_view one, float w, float step, float at) {
                      // With a cell of 10, a "1" of width 6 is drawn 2 in. For other characters
                      // step equals w, so the shift is 0.
                      batch.text(font, one, x + at + (step - w) / 2, y, style);
                    });
}

}  // namespace kelvrun::hud
