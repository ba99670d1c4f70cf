#include "kelvview/timeline/timeline.hpp"

#include <algorithm>
#include <cmath>

#include "kelv-sim/startcam.hpp"

namespace kelvview::timeline {

namespace tune = kelv_tune::tune;

// Keyframes the race timeline keeps; at one a second, the default covers
// twenty minutes of race (a keyframe of a long race is tens of kilobytes).
// range: 1..100000
// applies: reload
// area: Camera & drive/Timeline
KELV_TUNABLE_USIZE(TIMELINE_KEYS, 1200);

// Seconds of race time between keyframes.
// range: 0.1..60
// unit: s
// area: Camera & drive/Timeline
KELV_TUNABLE_F32(KEY_EVERY, 1.0f);

double race_time(const Race& race) {
  return double(kelv_sim::startcam::COUNTDOWN - race.countdown) + race.clock_ms / 1000.0;
}

void Timeline::reset() {
  keys_.reset(std::max<size_t>(1, tune::load_usize(TIMELINE_KEYS)));
  next_ = 0;
  taken_ = 0;
}

void Timeline::keyframe_if_due(const Race& race) {
  if (keys_.capacity() == 0) return;
  const double now = race_time(race);
  if (now < next_) return;
  Keyframe& k = keys_.push_slot();
  k.time = now;
  race.snapshot_into(k.snapshot);
  ++taken_;
  const double every = std::max(0.1f, tune::load_f32(KEY_EVERY));
  next_ = (std::floor(now / every) + 1) * every;
}

void Timeline::truncate(Race& race, bool& fly_by) {
  fly_by = false;
  const double now = race_time(race);
  race.countdown = std::min(race.countdown, 6.0f);
  keys_.retain([now](const Keyframe& k) { return k.time <= now; });
  const double every = std::max(0.1f, tune::load_f32(KEY_EVERY));
  next_ = (std::floor(race_time(race) / every) + 1) * every;
}

const Keyframe* Timeline::at_or_before(double time) const {
  const Keyframe* best = nullptr;
  for (size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].time <= time) best = &keys_[i];
  return best;
}

}  // namespace kelvview::timeline
