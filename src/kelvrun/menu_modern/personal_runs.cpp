/*
 * Turns a list of colours into text styles, one per colour in order, alike in all but their
 * colour.
 */
#include "kelvrun/menu_modern/personal_runs.hpp"

namespace kelvrun::menu_modern::personal {

std::vector<TextStyle> styled_runs(std::span<const Colour> run_colours, const MenuLayout& layout) {
  std::vector<TextStyle> out;
  out.reserve(run_colours.size());
  for (const Colour& c : run_colours)
    out.push_back(text_style(layout, HudFont::GlassMed, 11, c, 1));
  return out;
}

}  // namespace kelvrun::menu_modern::personal
