#pragma once
// The final times of every car when a race result is drawn up before all
// cars have finished: cars still running get an estimate behind the last
// finisher, drawn from the race's random generator.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelv_sim::session {

// One car, in race order.
struct FinishRecord {
  std::optional<uint32_t> finished;  // finish time, ms
  std::optional<uint32_t> best_lap;  // ms; empty until a lap is completed
  uint32_t lap = 1;
  bool knocked_out = false;
};

// One time per record (ms): the finish time of a finished car, none for a
// knocked-out car, else base_ms + 5000 per estimated car before it + 2550 +
// a draw of 0..4899. With add_remaining_laps, every time also gets the laps
// the car is behind the leader times its best lap (BEST_LAP_INIT without one).
// Times saturate at the u32 range.
std::vector<std::optional<uint32_t>> estimate_finish_times(std::span<const FinishRecord> cars,
                                                           uint32_t base_ms, uint32_t seed,
                                                           bool add_remaining_laps,
                                                           uint32_t leader_lap);

}  // namespace kelv_sim::session
