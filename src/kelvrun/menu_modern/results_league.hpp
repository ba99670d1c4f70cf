#pragma once
// List builders and the text wrap of the league results screen.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvrun/front/tables.hpp"
#include "kelvrun/menu_modern/layout.hpp"

namespace kelvrun::menu_modern::results_league {

// menu_modern::wrap_text in a white style of em `size` and letter spacing
// `spacing` design px, into a width of `width` design px.
std::vector<std::string> wrap_text(const Batch& batch, const MenuLayout& layout, HudFont font,
                                   float size, float spacing, std::string_view text, float width);

// The upper-cased names a season end added to single races: the tracks with
// an index in [tracks.first, tracks.second), then the cars in
// [cars.first, cars.second), in index order; indexes past a table skipped.
std::vector<std::string> new_names(std::span<const front::TrackInfo> track_table,
                                   std::pair<size_t, size_t> tracks,
                                   std::span<const front::CarInfo> car_table,
                                   std::pair<size_t, size_t> cars);

// Who a standings row belongs to: the driver's name and whether a human drives.
struct RowKey {
  std::string_view name;
  bool human = false;
};

// For each place in order, the index of the first kept row with the same
// name (exactly) and the same human flag; nothing when there is none.
std::vector<std::optional<size_t>> match_rows(std::span<const RowKey> places,
                                              std::span<const RowKey> kept);

}  // namespace kelvrun::menu_modern::results_league
