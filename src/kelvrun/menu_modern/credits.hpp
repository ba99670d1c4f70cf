#pragma once
// The modern Credits screen: the installed game's credit lines centred on a
// frosted glass panel, with the title, a logo block, the back hint, a footer
// notice and the version. Unlike the other modern screens it is laid out in
// fixed canvas units (480 high) rather than the menu scale, and nothing on it
// moves.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/glass/layout.hpp"
#include "kelvrun/menu_modern/hints.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern {

// The back hint's glyph size: 8.5, smaller for a few wide glyphs.
float credits_glyph_size(uint32_t code);

// A credit line as the panel shows it: the installed game's U+0099 becomes
// the letter o, then the whole line is upper-cased.
std::string credit_line_text(std::string_view line);

// The y of each credit line: the block centred in the panel (120, 250 high),
// 15 between lines and 10 more above a heading (a line ending in ':').
std::vector<float> credit_line_ys(std::span<const std::string> lines);

struct HintWidthItem {
  std::string_view label;
  HintKey key;
};
// The width of each back-hint item: its glyph at its size, the gap, the label.
std::vector<float> hint_widths(std::span<const HintWidthItem> items, const Batch& batch,
                               PromptFamily family, float glyph_gap, const TextStyle& label);

// Background, 3D backdrop (the panel as its disc) and foreground layers.
std::vector<front::ScreenLayer> draw_credits(const front::Game& game, uint32_t width,
                                             uint32_t height);

}  // namespace kelvrun::menu_modern
