#include "kelv-sim/startcam.hpp"

#include <algorithm>
#include <cmath>

#include "kelv-sim/props.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::startcam {

// Start fly-by: spline 2 starts this long after the race start; it belongs
// between HOLD_S and END_S.
// range: 6..12
// unit: s
KELV_TUNABLE_F32(SPLINE2_S, 8.0f);

// Start fly-by: the start camera ends and the player's camera returns.
// range: 6..12
// unit: s
KELV_TUNABLE_F32(END_S, 10.0f);

// Start fly-by: how fast the start splines play.
// range: 0.001..0.05
// unit: frames/ms
KELV_TUNABLE_F32(FRAMES_PER_MS, 0.0125f);

namespace tune = kelv_tune::tune;

std::optional<SplineFrame> spline_frame(float t, bool has1, bool has2) {
  const float spline2 = tune::load_f32(SPLINE2_S);
  const float rate = tune::load_f32(FRAMES_PER_MS);
  if (!(t >= 0)) return std::nullopt;
  if (t < HOLD_S) return has1 ? std::optional(SplineFrame{1, 0}) : std::nullopt;
  if (t < spline2)
    return has1 ? std::optional(SplineFrame{1, (t - HOLD_S) * 1000 * rate}) : std::nullopt;
  if (t < tune::load_f32(END_S) && has2) return SplineFrame{2, (t - spline2) * 1000 * rate};
  return std::nullopt;
}

std::optional<vec::Vec3> pose(const kelv_data::lightwave::Motion* spline1,
                              const kelv_data::lightwave::Motion* spline2, float t) {
  std::optional<SplineFrame> at = spline_frame(t, spline1 != nullptr, spline2 != nullptr);
  if (!at) return std::nullopt;
  float values[3];
  size_t n = props::sample(at->spline == 1 ? *spline1 : *spline2, at->frame, false, values);
  return position_of(std::span<const float>(values, n));
}

std::optional<float> time_since_start(float countdown) {
  if (!(countdown > 0)) return std::nullopt;
  return std::max(COUNTDOWN - countdown, 0.0f);
}

std::optional<vec::Vec3> position_of(std::span<const float> v) {
  if (v.size() < 3) return std::nullopt;
  return vec::Vec3{v[0], v[1], v[2]};
}

std::optional<Digit> countdown_digit(float c) {
  if (!(c > 0 && c <= COUNT_DIGITS_S)) return std::nullopt;
  float digit = std::clamp(std::ceil(c * 0.5f), 1.0f, 3.0f);
  return Digit{uint32_t(digit), 2 * digit - c};
}

}  // namespace kelv_sim::startcam
