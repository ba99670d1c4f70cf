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

#include "kelvrun/front/classic/menu_fx.hpp"
#include "kelvrun/front/race_play.hpp"
#include "kelvrun/front/tables.hpp"
#include "kelvrun/stats.hpp"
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
// The source rows of a flip-counter column at roll position v: the frame
// strip's and the digit strip's.
std::array<uint32_t, 2> flip_rows(float v);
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
void draw_classic_sound(Game& game, kelvview::ui::Batch& batch);
void draw_classic_controls(Game& game, kelvview::ui::Batch& batch);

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

// A text in the classic font's characters: U+00B7 becomes "-", the rest of
// Latin-1 stays, everything above it becomes "?".
std::string latin1_fold(std::string_view text);
// The sound screen's volume needle for a volume in percent on the dial at
// (cx, cy): the two base points, the tip and the tail.
std::array<kelvview::ui::Point, 4> volume_needle(float percent, float cx, float cy);
void draw_classic_car(Game& game, kelvview::ui::Batch& batch);

}  // namespace kelvrun::front
