/*
 * Computes plain values for the results page: wrapped text, lists of names, row matches and a glow
 * colour. The functions keep no state between calls and don't depend on each other, so they can be
 * called in any order.
 */
#include "kelvrun/menu_modern/league/results.hpp"

#include <algorithm>
#include <cmath>

#include "kelvrun/glass/text.hpp"

namespace kelvrun::menu_modern::results_league {

using namespace menu_modern;

std::vector<std::string> wrap_text(const Batch& batch, const MenuLayout& layout, HudFont font,
                                   float size, float spacing, std::string_view text, float width) {
  // The white is a placeholder, since the result holds strings and no colour.
  const auto style = text_style(layout, font, size, {1, 1, 1, 1}, spacing);
  return menu_modern::wrap_text(batch, font, style, text, width * layout.scale);
}

std::vector<std::string> new_names(std::span<const front::TrackInfo> track_table,
                                   std::pair<size_t, size_t> tracks,
                                   std::span<const front::CarInfo> car_table,
                                   std::pair<size_t, size_t> cars) {
  std::vector<std::string> out;
  // The second test ends the loop at the table's end, so a range that runs past it is cut short.
  for (size_t i = tracks.first; i < tracks.second && i < track_table.size(); ++i)
    out.push_back(upper(track_table[i].name));
  for (size_t i = cars.first; i < cars.second && i < car_table.size(); ++i)
    out.push_back(upper(car_table[i].name));
  return out;
}

std::vector<std::optional<size_t>> match_rows(std::span<const RowKey> places,
                                              std::span<const RowKey> kept) {
  std::vector<std::optional<size_t>> out;
  out.reserve(places.size());
  for (const RowKey& p : places) {
    std::optional<size_t> found;
    // Kept rows aren't marked as used, so two places with equal keys get the same index.
    for (size_t i = 0; i < kept.size() && !found; ++i)
      if (kept[i].name == p.name && kept[i].human == p.human) found = i;
    out.push_back(found);
  }
  return out;
}

Colour glow_colour(Point centre, float scale, Point p) {
  // Halfway along the x radius dx is 0.5, which gives an alpha of 0.1.
  const float dx = (p[0] - centre[0]) / (210 * scale), dy = (p[1] - centre[1]) / (130 * scale);
  return {1.0f, 0.549f, 0.196f, 0.2f * std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy))};
}

}  // namespace kelvrun::menu_modern::results_league
