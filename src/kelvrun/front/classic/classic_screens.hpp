#pragma once
// The classic track and car screens and the pieces of them worth testing on
// their own.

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

inline constexpr uint32_t TRACK_SET = 2;
inline constexpr uint32_t CAR_SET = 3;
inline constexpr float GAUGE_SEG = 467.5f;  // 4096ths of a turn per gauge segment

struct Gauge {
  std::string_view sprite;
  uint32_t slot;
  std::string_view label;
  uint32_t label_slot;
  std::array<float, 2> centre;  // from the sprite's position
  float radius;
};
inline constexpr std::array<Gauge, 3> GAUGES = {{
    {"carx", 6, "cas", 14, {49, 44}, 41.5f},
    {"cary", 7, "caa", 15, {42, 35}, 35.5f},
    {"carz", 8, "cag", 16, {32, 30}, 25.5f},
}};

// An outline's points seen with rotation angles in 4096ths of a turn.
void project_outline(std::span<const std::array<float, 3>> points, std::array<uint32_t, 3> angles,
                     std::array<float, 3> offset, std::array<float, 2> centre,
                     std::vector<ProjectedPoint>& out);
// The triangles (start, end angle) masking the unfilled part of a gauge at
// value v (not clamped).
std::vector<std::array<int32_t, 2>> gauge_mask(float v);
// In a league race, whether the car's class is above what the player's
// division admits (4 - division).
bool over_league_limit(const Game& game, size_t car);

void draw_classic_track(Game& game, kelvview::ui::Batch& batch);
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

void draw_classic_car(Game& game, kelvview::ui::Batch& batch);
// The same over the 3D preview of a window of that size (black bars, no photo).
void draw_classic_car_over(Game& game, kelvview::ui::Batch& batch,
                           std::optional<std::array<uint32_t, 2>> preview_window);
// The car screen's 3D preview in the remaster look: the selected car on the
// hologram spot, circled once every 2 pi / 0.35 s, drawn into the window's
// box; none in the classic look or without the hologram car.
std::optional<kelvview::render::Frame> classic_car_preview(const Game& game, uint32_t width,
                                                           uint32_t height);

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
