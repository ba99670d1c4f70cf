#pragma once
// Small helpers of the race tick: the held-key test handed to the race
// keys, the DEMO tag, and the arguments of a race's hiscore entry.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv-sim/progress.hpp"
#include "kelvrun/game/game_parts.hpp"
#include "kelvrun/hiscore.hpp"

namespace kelvrun::front {

// Whether the key is among the held keys.
bool race_key_held(const HeldKeys& held, controls::KeyCode key);

// The DEMO tag of a demo race: (opacity, text).
inline std::pair<float, std::string_view> demo_label() {
  return {1.0f, "DEMO"};
}

// What a car's progress gives a hiscore entry: its checkpoint marks without
// the first four (the first remaining one made 0 when it has no time), and
// the index 4 n of the first mark of lap n + 1, n being the lap total once
// finished, else the lap counter - 1.
struct HiscoreMarks {
  std::vector<std::optional<uint32_t>> marks;
  size_t index = 0;
};
HiscoreMarks race_hiscore_marks(const kelv_sim::race::Progress& progress);

// The split deltas of a car at the end of its last completed lap, from the
// race's records (handed through unchanged) and the marks above. The race
// tick asks only for a car past its first lap or finished; a car that has
// completed no lap gets no deltas.
hiscore::SplitDeltas race_hiscore_entry(const hiscore::TrackRecords& records,
                                        const kelv_sim::race::Progress& progress);

}  // namespace kelvrun::front
