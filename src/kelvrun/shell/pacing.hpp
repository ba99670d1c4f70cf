#pragma once
// Frame pacing and the mouse wheel of the window shell, as plain values so
// they can be tested without a window. Main thread only.

#include <chrono>
#include <cstdint>
#include <optional>

namespace kelvrun::shell {

using Clock = std::chrono::steady_clock;

// What the loop does after a batch of events: poll (no wait) or wait until
// an instant, and whether a frame is drawn now.
struct PaceStep {
  std::optional<Clock::time_point> wait_until;  // none: poll
  bool redraw = false;
};

// The pacing of FrameLimit frames a second (0: no limit). next_deadline is
// moved on when a frame is due: by one period, or to now + period when the
// loop fell more than one period behind.
PaceStep pace(uint32_t frame_limit, Clock::time_point now, Clock::time_point& next_deadline);

// Pixels of wheel motion that make one step.
inline constexpr float WHEEL_STEP_PX = 40.0f;

// The wheel's steps: pixel events gather in a remainder (40 px a step), line
// events count whole lines. Gives the whole steps of this event.
struct Wheel {
  float remainder = 0.0f;
  int32_t pixels(float dy);
  static int32_t lines(float dy);
};

// The time step of a frame: the elapsed seconds, at most 0.1.
float frame_dt(Clock::duration elapsed);

}  // namespace kelvrun::shell
