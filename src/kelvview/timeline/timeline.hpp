#pragma once
// The race timeline: keyframes of the whole race (Race::snapshot) taken once
// a second of race time, for seeking back in a replay or a drive.
//
// Owns: a ring of at most TIMELINE_KEYS keyframes, the oldest dropped first,
// so an endless drive keeps bounded memory. Main thread only. Time is the
// race's own: seconds since the race started, the countdown included
// (race_time). A keyframe copies the race (about a kilobyte a car); that is
// the only allocation, once a second.

#include <cstddef>
#include <optional>

#include "kelv-sim/session.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvview/fx/ring.hpp"

namespace kelvview::timeline {

using kelv_sim::session::Race;
using kelv_sim::session::RaceSnapshot;

extern kelv_tune::tune::UsizeCell TIMELINE_KEYS;
extern kelv_tune::tune::F32Cell KEY_EVERY;

// Seconds since the race started: the countdown's elapsed part, then the clock.
double race_time(const Race& race);

struct Keyframe {
  double time = 0;  // race_time when taken
  RaceSnapshot snapshot;
};

class Timeline {
 public:
  // Empties the timeline and sizes its ring from TIMELINE_KEYS.
  void reset();
  // Takes a keyframe when the race has reached the next keyframe time.
  void keyframe_if_due(const Race& race);
  // Drops the keyframes after the race's present and ends the start fly-by:
  // the countdown is cut to at most 6 s exactly as a replay's skip-fly-by
  // frame cuts it, and the view's fly-by switch goes off.
  void truncate(Race& race, bool& fly_by);
  // The latest keyframe at or before `time`, if any.
  const Keyframe* at_or_before(double time) const;
  size_t size() const { return keys_.size(); }
  // Keyframes taken since reset (including the ones the ring dropped).
  uint64_t taken() const { return taken_; }
  size_t capacity() const { return keys_.capacity(); }
  const Keyframe& operator[](size_t i) const { return keys_[i]; }

 private:
  fx::Ring<Keyframe> keys_;
  double next_ = 0;
  uint64_t taken_ = 0;
};

}  // namespace kelvview::timeline
