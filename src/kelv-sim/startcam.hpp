#pragma once
// Timing of the pre-race start: a fly-by along the track's two optional start
// splines, then the countdown digits 3, 2, 1 over the last six seconds.
//
// Time t runs in seconds from the race start (countdown 12.0):
//   0 .. HOLD_S          spline 1 held at frame 0
//   HOLD_S .. SPLINE2_S  spline 1 playing
//   SPLINE2_S .. END_S   spline 2 playing (when the track has one)
// Both queries answer none once the countdown reaches 0.

#include <cstdint>
#include <optional>
#include <span>

#include "kelv-data/lightwave.hpp"
#include "kelv-sim/vec.hpp"

namespace kelv_sim::startcam {

// Pre-race time before GO: the 6 s start fly-by, then the three digits (s).
inline constexpr float COUNTDOWN = 12.0f;
// Seconds each countdown digit shows.
inline constexpr float COUNT_DIGIT = 2.0f;
// Seconds of the countdown that are the digits.
inline constexpr float COUNT_DIGITS_S = 3 * COUNT_DIGIT;
// End of the fixed view and start of spline 1 (s).
inline constexpr float HOLD_S = 6.0f;

// Which start spline to sample, and at which frame.
struct SplineFrame {
  int spline = 1;  // 1 or 2
  float frame = 0;
};

// The spline and frame of the fly-by at t seconds after the race start;
// none before 0, without the spline needed, and after the fly-by.
std::optional<SplineFrame> spline_frame(float t, bool has_spline1, bool has_spline2);

// Seconds since the race start for a countdown value; none once it is at or below 0.
std::optional<float> time_since_start(float countdown);

// The fly-by camera position at t seconds after the race start: the spline
// of spline_frame sampled (not looped) at its frame.
std::optional<vec::Vec3> pose(const kelv_data::lightwave::Motion* spline1,
                              const kelv_data::lightwave::Motion* spline2, float t);

// A sampled spline's position: its first three values, none with fewer.
std::optional<vec::Vec3> position_of(std::span<const float> values);

struct Digit {
  uint32_t digit = 0;  // 1..3
  float shown = 0;     // seconds it has shown
};

// The countdown digit for a countdown value (s): none at or below 0 and above
// COUNT_DIGITS_S; (4, 6] shows 3, (2, 4] 2, (0, 2] 1.
std::optional<Digit> countdown_digit(float countdown);

}  // namespace kelv_sim::startcam
