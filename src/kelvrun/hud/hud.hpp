#pragma once
// Tabular digits for the HUD and the transport card: every digit takes the
// cell of the widest digit of the font, so figures do not jitter while they
// change. Other characters keep their own width. No kerning applies between
// characters: each is measured and drawn alone.

#include <string_view>

#include "kelvview/ui/batch.hpp"

namespace kelvrun::hud {

// The widest of '0' to '9' measured alone in the font and style, at least 0.
float digit_cell(kelvview::ui::Batch& batch, kelvview::ui::font::HudFont font,
                 const kelvview::ui::TextStyle& style);
// The advance draw_tabular gives the same text; 0 for an empty text.
float tabular_width(kelvview::ui::Batch& batch, kelvview::ui::font::HudFont font,
                    std::string_view text, const kelvview::ui::TextStyle& style);
// Draws the text from x (left edge) at cap top y, each character centred in
// its cell; returns the total advance.
float draw_tabular(kelvview::ui::Batch& batch, kelvview::ui::font::HudFont font,
                   std::string_view text, float x, float y, const kelvview::ui::TextStyle& style);

}  // namespace kelvrun::hud
