#pragma once
// List builders and the text wrap of the league results screen.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvrun/game/tables.hpp"
#include "kelvrun/glass/layout.hpp"
#include "kelvrun/league/league.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::menu_modern::results_league {

using menu_modern::Batch;
using menu_modern::Colour;
using menu_modern::HudFont;
using menu_modern::MenuLayout;
using menu_modern::Point;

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

// ---- the league page of the results screen ----

// A driver's movement since before the race: the place before less the
// place now (1-based); none without a row from before or for no change.
std::optional<int> movement(std::optional<uint32_t> place_before, size_t row);

// The race column: the ordinal of the race place and "+{}" with its
// points; none without a race place (the page shows "--").
std::optional<std::pair<std::string, std::string>> race_cell(uint32_t race_place);

// "DIVISION {}" or "THE FINAL".
std::string division_label(size_t division);

// The card of a season's end.
struct SeasonEnd {
  size_t from = 3;           // the division the season was raced in
  std::optional<size_t> to;  // where the player goes; none after winning
  char32_t icon = 0;
  std::string banner, status, movie;
  bool opens = false;  // the season opens the division's tracks (promoted, champion)
};
// The state of an outcome kind 1 to 5 (value: the division a promotion
// leaves); none for a season that goes on (kind 0).
std::optional<SeasonEnd> season_end(const league::LeagueOutcome& outcome, size_t division);

// The comparison after the player's points: with the row above or below.
std::string comparison(std::span<const league::LeagueDriver> places, size_t player_row);

// The banner's fit factor: min(290 px / the word's width at 40 px, 1).
float banner_fit(float width_at_40, float scale);

// The outcome card's glow at a point: orange (1.0, 0.549, 0.196) whose alpha
// falls from 0.2 at the centre to 0 on the ellipse of radii 210 s x 130 s
// (s the layout scale) and stays 0 beyond it.
Colour glow_colour(Point centre, float scale, Point p);

// The badges' top-left corners (design px) for their widths (design px),
// laid out from (865, 445), a new row 24 lower when one passes x 1197.
std::vector<Point> badge_places(std::span<const float> widths);

// The names a season end opened for single races.
std::vector<std::string> opened_names(const front::Game& game, const SeasonEnd& end);

// The page: the player's division against its places before the race, and
// the outcome card.
void draw(const front::Game& game, Batch& batch, const MenuLayout& layout, float pulse);

}  // namespace kelvrun::menu_modern::results_league
