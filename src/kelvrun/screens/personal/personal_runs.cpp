/*
 * Turns run colours into text styles one for one and in order, so a run's index also finds its
 * style.
 */
#include "kelvrun/screens/personal/personal_runs.hpp"

namespace kelvrun::screens::personal {

using namespace menu_modern;

std::vector<TextStyle> styled_runs(std::span<const Colour> run_colours, const MenuLayout& layout) {
  std::vector<TextStyle> out;
  out.reserve(run_colours.size());
  for (const Colour& c : run_colours)
    out.push_back(text_style(layout, HudFont::GlassMed, 11, c, 1));
  return out;
}

}  // namespace kelvrun::screens::personal
