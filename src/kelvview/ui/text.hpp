#pragma once
// Text measurement without a batch, and the composite label measurements the
// screens build on it. Drawing is Batch::text and Batch::title_text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/text_style.hpp"

namespace kelvview::ui {

// The advance Batch::text returns for the same font, text and style:
// kerning, the space advance for missing characters, fallback scaling and
// letter spacing (after the last glyph too).
float text_width(font::HudFont font, std::string_view text, const TextStyle& style);

// A controller glyph (Glyphs font, size 7.5 for U+242E, U+242F and U+243A,
// 8.5 otherwise, white, no effects) before a label in the Label font.
float key_hint_width(char32_t glyph, float gap, std::string_view label,
                     const TextStyle& label_style);

// n glyphs (Glyphs font at glyph_size) and a label in the Glass font: the
// glyph widths + 2g (n - 1) + 6g + label width - the label's spacing; without
// glyphs 4g + label width - spacing.
float action_pill_width(std::span<const char32_t> glyphs, float glyph_size, float gap,
                        std::string_view label, const TextStyle& label_style);

enum class Align : uint8_t { Left, Right, Centre };

struct Column {
  std::string label;
  float left = 0;   // design pixels from the table's left edge
  float width = 0;  // design pixels
  Align align = Align::Left;
  bool lit = false;
};

struct PlacedLabel {
  std::string label;
  float x = 0, y = 0;
  TextStyle style;
};

// The rankings table head: each column's label placed in the GlassMed font
// at em 11 design pixels (design scale s) on a canvas of the given width,
// 480 high, for a 1280 x 720 design whose table starts at (left, top).
std::vector<PlacedLabel> column_headers(std::span<const Column> columns, float table_left,
                                        float table_top, float s, float canvas_w);

}  // namespace kelvview::ui
