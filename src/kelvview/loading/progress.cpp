/*
 * Turns the loader's stage reports into one position on the progress bar. A report passes the
 * cancel check, stores its stage, logs it under the mutex if it is new and stores the clamped
 * fraction; readers then combine stage and fraction through the share and offset tables.
 */
#include "kelvview/loading/progress.hpp"

#include <cmath>

namespace kelvview::loading {

namespace {

// Each stage's share of the progress bar, in stage order. The shares add up
// to 0.99999994 as f32, which the overall fraction divides by.
constexpr std::array<float, 7> SHARE = {0.01f, 0.10f, 0.32f, 0.09f, 0.26f, 0.01f, 0.21f};
// Each entry is the sum of the shares before it, so changing a share means changing the later
// offsets too.
constexpr std::array<float, 7> OFFSET = {0.0f, 0.01f, 0.11f, 0.43f, 0.52f, 0.78f, 0.79f};

float share_sum() {
  float s = 0.0f;
  for (float v : SHARE) s += v;
  return s;
}

float clamp01(float v) {
  if (!(v > 0.0f)) return 0.0f;  // also NaN
  return v > 1.0f ? 1.0f : v;
}

}  // namespace

std::string_view stage_name(Stage s) {
  static constexpr std::array<std::string_view, 7> NAMES = {"TRACK DATA", "WORLD", "CARS", "SCENE",
                                                            "REMASTER",   "AUDIO", "GRID"};
  const auto i = size_t(s);
  return i < NAMES.size() ? NAMES[i] : NAMES.back();
}

std::expected<void, std::string> LoadProgress::set_stage(Stage stage, float fraction) {
  if (cancelled()) return std::unexpected(std::string(CANCELLED));
  stage_.store(uint8_t(stage), std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    if (log_.empty() || log_.back().stage != stage)
      log_.push_back({stage, std::chrono::steady_clock::now()});
  }
  fraction_.store(clamp01(fraction), std::memory_order_relaxed);
  return {};
}

uint8_t LoadProgress::stage() const {
  const uint8_t s = stage_.load(std::memory_order_relaxed);
  return s > 6 ? 6 : s;
}

float LoadProgress::fraction() const {
  const size_t s = stage();
  const float f = fraction_.load(std::memory_order_relaxed);
  // Halfway through CARS this is 0.11 + 0.32 * 0.5 = 0.27. The clamp catches a full last stage,
  // where the division can land just above 1.
  return clamp01((OFFSET[s] + SHARE[s] * f) / share_sum());
}

std::vector<StageEntry> LoadProgress::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

}  // namespace kelvview::loading
