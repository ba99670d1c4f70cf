/*
 * Turns a car's race progress into the marks and index from which hiscore::split_deltas computes
 * its deltas, and tests for held keys.
 */
#include "kelvrun/front/race_helpers.hpp"

#include <algorithm>

namespace kelvrun::front {

bool race_key_held(const HeldKeys& held, controls::KeyCode key) {
  return std::any_of(held.begin(), held.end(), [&](controls::KeyCode k) { return k == key; });
}

HiscoreMarks race_hiscore_marks(const kelv_sim::race::Progress& p) {
  HiscoreMarks out;
  if (p.splits.size() > 4) out.marks.assign(p.splits.begin() + 4, p.splits.end());
  if (!out.marks.empty() && !out.marks.front()) out.marks.front() = 0;
  // On lap 3 and unfinished, n is 2 and the index 8. The test for lap 0 keeps the unsigned
  // subtraction from wrapping.
  const uint32_t n = p.finished ? p.laps : (p.lap > 0 ? p.lap - 1 : 0);
  out.index = 4 * size_t(n);
  return out;
}

hiscore::SplitDeltas race_hiscore_entry(const hiscore::TrackRecords& records,
                                        const kelv_sim::race::Progress& progress) {
  const HiscoreMarks m = race_hiscore_marks(progress);
  return hiscore::split_deltas(records, m.marks, m.index);
}

}  // namespace kelvrun::front
