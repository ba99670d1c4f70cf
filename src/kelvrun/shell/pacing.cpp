/*
 * Times the frames against a deadline the caller keeps, and turns wheel movement and elapsed time
 * into bounded steps.
 */
#include "kelvrun/shell/pacing.hpp"

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"

namespace kelvrun::shell {

PaceStep pace(uint32_t frame_limit, Clock::time_point now, Clock::time_point& next_deadline) {
  if (frame_limit == 0) return {std::nullopt, true};
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / double(frame_limit)));
  if (now < next_deadline) return {next_deadline, false};
  const Clock::time_point candidate = next_deadline + period;
  // At 50 frames a second with the deadline at 100 ms, a frame at 105 sets 120 and keeps the
  // rhythm; one at 130 sets 150, so missed frames are not made up.
  next_deadline = candidate < now ? now + period : candidate;
  return {next_deadline, true};
}

int32_t Wheel::pixels(float dy) {
  remainder += dy / WHEEL_STEP_PX;
  const float whole = std::trunc(remainder);
  remainder -= whole;
  return kelv_data::num::sat_cast<int32_t>(whole);
}

int32_t Wheel::lines(float dy) {
  return kelv_data::num::sat_cast<int32_t>(dy);
}

float frame_dt(Clock::duration elapsed) {
  const float s = std::chrono::duration<float>(std::max(elapsed, Clock::duration::zero())).count();
  return std::min(s, 0.1f);
}

}  // namespace kelvrun::shell
