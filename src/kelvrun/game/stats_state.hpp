#pragma once
// The driving statistics, the running race's sample and the statistics
// screen's page and scroll.
//
// One of the parts the Game owns (Game::statistics); main thread only.

#include <cstddef>
#include <cstdint>

#include "kelvrun/stats.hpp"

namespace kelvrun::front {

struct StatsState {
  stats::DrivingStats stats;
  stats::StatsRun stats_run;
  uint32_t stats_page = 0;  // 0..3
  size_t stats_scroll = 0;  // the first row of the statistics tables
};

}  // namespace kelvrun::front
