#pragma once
// The text styles of the personal screen's coloured runs.

#include <span>
#include <vector>

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::screens::personal {

using menu_modern::Colour;
using menu_modern::MenuLayout;
using menu_modern::TextStyle;

// One style per run colour: GlassMed at 11 design px, letter spacing 1 px.
std::vector<TextStyle> styled_runs(std::span<const Colour> run_colours, const MenuLayout& layout);

}  // namespace kelvrun::screens::personal
