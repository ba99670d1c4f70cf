#pragma once
// The classic screens and the pieces of them worth testing on their own.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/game/classic/menu_fx.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvrun/league/league.hpp"
#include "kelvrun/stats.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

struct Game;

void draw_classic_credits(Game& game, kelvview::ui::Batch& batch);
void draw_classic_multi(Game& game, kelvview::ui::Batch& batch);
void draw_classic_loading(Game& game, kelvview::ui::Batch& batch);
void draw_classic_results(Game& game, kelvview::ui::Batch& batch);
void draw_classic_statistics(Game& game, kelvview::ui::Batch& batch);
void draw_classic_graphics(Game& game, kelvview::ui::Batch& batch);

// Where each credits line stands, in line pitches from the first: a heading
// (a line ending in ":") after the first line has a blank line above it, and
// every heading one below it.
std::vector<uint32_t> credit_counts(std::span<const std::string> lines);
// A results row's race value: the gap to the leader ("+"), its own time
// (" "), "OUT lap {}" for a car knocked out, or "--".
std::string result_race_value(const ClassRow& row, bool first, std::optional<uint32_t> leader,
                              std::optional<uint32_t> knocked_out_lap);

// The statistics pages 0 and 1 as label and value texts.
struct StatLine {
  std::string_view label;
  std::string value;
  bool operator==(const StatLine&) const = default;
};
inline constexpr size_t STATS_ROWS = 14;
std::vector<StatLine> stat_lines(const stats::DrivingStats& stats, std::span<const CarInfo> cars,
                                 uint32_t page);
// "{}:{:02}:{:02}" hours, minutes and seconds of the whole seconds.
std::string stats_duration(double seconds);
// The circuit raced most (then the longer distance, then the name sorting
// last); none without races.
std::optional<std::string> favourite_circuit(const stats::DrivingStats& stats);

// The rankings screen's four selector columns: sprite, its frame when
// focused (one more when not), the choices, the selected one, the window's
// rows, and whether the table kind offers and focuses the column.
inline constexpr uint32_t RANKINGS_SET = 11;
struct RankColumn {
  std::string_view sprite;
  uint32_t base_frame = 0;
  std::vector<std::string> choices;
  size_t selected = 0;
  size_t rows = 0;
  bool offered = false, focused = false;
};
std::vector<RankColumn> rank_columns(const Game& game);
// The TrackName of every track, in table order.
std::vector<std::string> track_names(std::span<const TrackInfo> tracks);
// The labels of hiscore kinds.
std::vector<std::string> hiscore_kind_labels(std::span<const hiscore::Kind> kinds);
void draw_classic_rankings(Game& game, kelvview::ui::Batch& batch);

// The recordings screen: at most RECORDING_ROWS names from recordings_first.
inline constexpr uint32_t REPLAYS_SET = 19;
inline constexpr size_t RECORDING_ROWS = 16;
// Each demo's file name as a text; a name that is not UTF-8 becomes empty.
std::vector<std::string> recording_names(std::span<const DemoEntry> demos);
size_t recordings_first(size_t n, size_t cursor);
void draw_classic_recordings(Game& game, kelvview::ui::Batch& batch);

// The league screens.
inline constexpr uint32_t STANDINGS_SET = 16;
inline constexpr uint32_t LEAGUE_LOAD_SET = 14;
inline constexpr size_t LEAGUE_LOAD_ROWS = 12;  // saved leagues the load list shows
inline constexpr std::array<std::string_view, 5> LEAGUE_ITEMS = {"tlcon", "tlvst", "tlloa", "tlnew",
                                                                 "tldel"};
void draw_classic_league(Game& game, kelvview::ui::Batch& batch);
void draw_classic_league_table(Game& game, kelvview::ui::Batch& batch);
void draw_classic_league_load(Game& game, kelvview::ui::Batch& batch);
void draw_classic_league_results(Game& game, kelvview::ui::Batch& batch);
// A league's create date YYYYMMDD as "YYYY-MM-DD".
std::string league_date(uint32_t date);
// The one-line banner of a league race's outcome; none for a season that
// goes on or without an outcome.
std::optional<std::string_view> league_banner(const std::optional<league::LeagueOutcome>& outcome);

}  // namespace kelvrun::front
