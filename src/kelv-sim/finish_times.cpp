/*
 * Walks the cars in race order and gives each a final time, passing known finishes through and
 * drawing estimates from a generator seeded by the caller, so equal inputs give equal results.
 */
#include "kelv-sim/finish_times.hpp"

#include <algorithm>
#include <limits>

#include "kelv-sim/progress.hpp"

namespace kelv_sim::session {

std::vector<std::optional<uint32_t>> estimate_finish_times(std::span<const FinishRecord> cars,
                                                           uint32_t base_ms, uint32_t seed,
                                                           bool add_remaining_laps,
                                                           uint32_t leader_lap) {
  constexpr uint64_t U64_MAX = std::numeric_limits<uint64_t>::max();
  std::vector<std::optional<uint32_t>> out;
  out.reserve(cars.size());
  uint32_t x = seed;
  uint64_t estimated = 0;
  for (const FinishRecord& car : cars) {
    uint64_t t = 0;
    if (car.finished) {
      t = *car.finished;
    } else if (car.knocked_out) {
      out.push_back(std::nullopt);
      continue;
    } else {
      // The unsigned product wraps modulo 2^32. Draws stay below the 5000 spacing, so before any
      // lap allowance estimates keep race order: the first falls 2550 to 7449 after base_ms, the
      // second 7550 to 12449. Finished and knocked-out cars use no draw.
      x = x * 1103515245u + 12345u;
      uint32_t r = ((x >> 16) & 0x7fff) % 4900;
      t = uint64_t(base_ms) + estimated * 5000 + 2550 + r;
      estimated += 1;
    }
    if (add_remaining_laps && leader_lap > car.lap) {
      // Both factors are below 2^32, so the product fits in 64 bits.
      uint64_t extra = uint64_t(leader_lap - car.lap) * car.best_lap.value_or(race::BEST_LAP_INIT);
      t = extra > U64_MAX - t ? U64_MAX : t + extra;
    }
    out.push_back(uint32_t(std::min<uint64_t>(t, std::numeric_limits<uint32_t>::max())));
  }
  return out;
}

}  // namespace kelv_sim::session
