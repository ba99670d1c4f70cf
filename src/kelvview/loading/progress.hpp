#pragma once
// The shared progress of a race load: the stage the loader is in, that
// stage's own fraction, a log of when each stage began, and a cancel flag.
//
// Threads: one loader thread reports (set_stage), the main thread reads
// (stage, fraction, log) and may cancel at any time. Stage, fraction and the
// cancel flag are single relaxed atomics read without the lock; no order
// between them is relied on. The stage log sits behind a mutex. Owners share
// one LoadProgress through a std::shared_ptr.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelvview::loading {

// The seven load stages, in the order a race load passes them.
enum class Stage : uint8_t { TrackData, World, Cars, Scene, Remaster, Audio, Grid };

inline constexpr std::array<Stage, 7> ALL_STAGES = {Stage::TrackData, Stage::World,    Stage::Cars,
                                                    Stage::Scene,     Stage::Remaster, Stage::Audio,
                                                    Stage::Grid};

// The loading report's name of a stage ("TRACK DATA" ... "GRID").
std::string_view stage_name(Stage s);

// The error of every report made after a cancel.
inline constexpr std::string_view CANCELLED = "cancelled";

struct StageEntry {
  Stage stage;
  std::chrono::steady_clock::time_point began;
};

class LoadProgress {
 public:
  // Starts at TrackData, fraction 0, an empty log, not cancelled.
  LoadProgress() = default;
  LoadProgress(const LoadProgress&) = delete;
  LoadProgress& operator=(const LoadProgress&) = delete;

  // Reports the loader's stage and that stage's own fraction (clamped to
  // 0..1, NaN as 0). Logs the stage with the current time when it differs from
  // the last logged one. After a cancel it changes nothing and gives
  // "cancelled".
  std::expected<void, std::string> set_stage(Stage stage, float fraction);

  // Asks the loader to stop at its next report.
  void cancel() { cancel_.store(true, std::memory_order_relaxed); }
  bool cancelled() const { return cancel_.load(std::memory_order_relaxed); }

  // The current stage index 0..6 (a stored byte above 6 reads as 6).
  uint8_t stage() const;
  // The whole load's progress 0..1: the stages' shares of the bar before the
  // current one plus its share times its own fraction.
  float fraction() const;
  // The current stage's own fraction 0..1.
  float stage_fraction() const { return fraction_.load(std::memory_order_relaxed); }
  // A copy of the stage log.
  std::vector<StageEntry> log() const;

  // Stores a raw stage byte; for readers that must cope with any byte.
  void store_stage_byte(uint8_t b) { stage_.store(b, std::memory_order_relaxed); }

 private:
  std::atomic<uint8_t> stage_{0};
  std::atomic<float> fraction_{0.0f};
  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  std::vector<StageEntry> log_;
};

}  // namespace kelvview::loading
