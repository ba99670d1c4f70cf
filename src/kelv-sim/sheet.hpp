#pragma once
// The race chart of a finished race: every car's lap times, its three sector
// times per lap, its position at the end of every lap, its laps led, its best
// lap and who set the race's fastest lap. Built from the cars' progress
// records and the race order; nothing here changes the race.
//
// Times are race times in milliseconds; lap 1 starts at GO (0).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kelv-sim/progress.hpp"
#include "kelv-sim/track.hpp"

namespace kelv_sim::sheet {

using race::Progress;
using race::Track;

// The three sector times of one lap.
using Sectors = std::array<uint32_t, 3>;

struct LapRow {
  std::vector<uint32_t> lap_times;              // each completed lap, lap 1 first
  std::vector<std::optional<Sectors>> sectors;  // per completed lap; none when not known
  // The grid position (car index + 1), then the position at the end of every
  // completed lap.
  std::vector<uint8_t> positions;
  std::optional<uint32_t> best_lap;  // the shortest lap time; none without a lap
  std::optional<uint32_t> finished;  // the finish time
  std::optional<uint32_t> out_lap;   // the lap the car was on when it was knocked out
  bool fastest = false;              // this car set the race's fastest lap
  uint8_t start = 0;                 // the grid position (car index + 1)
  uint8_t laps_led = 0;              // completed laps at whose end the car was first

  bool operator==(const LapRow&) const = default;
};

struct LapChart {
  std::vector<size_t> order;  // the race order at the time of the chart
  std::vector<LapRow> rows;   // one per car, in car index order
  uint32_t laps = 0;

  bool operator==(const LapChart&) const = default;
};

// The chart of the cars' progress records (in car order) with the race order.
LapChart lap_chart(const Track& track, uint32_t laps, std::span<const Progress> cars,
                   std::span<const size_t> order);

// One car's lap and sector times, best lap, finish and knock-out lap (no
// positions, laps led or fastest flag).
LapRow lap_row(const Progress& progress, const Track& track, uint32_t laps);

// The sector times of lap `lap`, which ran from `start` to `end` (start <= end).
std::optional<Sectors> lap_sectors(const Track& track, const Progress& progress, uint32_t lap,
                                   uint32_t start, uint32_t end);

}  // namespace kelv_sim::sheet
