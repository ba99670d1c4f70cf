#pragma once
// What a race reads from its track sheet besides the files it names: the
// start grid spacing, the finish camera and the start fly-by splines; and the
// catch-up distance of a car along the AI line.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kelv-data/bytes.hpp"
#include "kelv-data/lightwave.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-sim/progress.hpp"

namespace kelv_sim::race {

// The start grid spacing of a track sheet's StartGrid line, metres.
struct StartGrid {
  float row_gap = 10.0f;    // distance between rows
  float front = 10.0f;      // distance of the first row behind the start point
  float half_width = 2.5f;  // half the distance between the two columns
  float stagger = 2.0f;     // extra distance behind for the right-hand column

  // The line's four values, or all four defaults when the line is missing or
  // any of them is not a number.
  static StartGrid from_sheet(const kelv_data::Sheet& track_sheet);

  bool operator==(const StartGrid&) const = default;
};

// The finish camera of a track sheet: the first six numbers of its
// GoalCamera line, for the views.
using GoalCamera = std::array<float, 6>;

// The first value of the key's line; "track file: no {key}" when the line is
// missing or has no values.
kelv_data::Result<std::string> track_string(const kelv_data::Sheet& track_sheet,
                                            std::string_view key);

// Values 0..3 of a StartGrid line as numbers.
std::array<std::optional<float>, 4> start_grid(const kelv_data::SheetLine& line);

// Values 0..5 of a GoalCamera line; none when any is missing or not a number.
std::optional<GoalCamera> goal_camera(const kelv_data::SheetLine& line);

// The motion "{BasePath}\{value of key}" read through the game folder,
// unpacked and parsed; none on any failure.
std::optional<kelv_data::lightwave::Motion> start_spline(const std::filesystem::path& game_dir,
                                                         const kelv_data::Sheet& track_sheet,
                                                         std::string_view key);

// A car's distance in AI line points for the catch-up: (point + 1) + (F + lap
// - 1) × n, with F = 1 for a finished car; a car near the end of the line
// (point + 1 > 0.7 n) that has not yet reached the first checkpoint of its lap
// is counted a lap less.
float catch_up_distance(const Progress& progress, size_t point, size_t n);

}  // namespace kelv_sim::race
