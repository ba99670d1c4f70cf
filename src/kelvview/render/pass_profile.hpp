#pragma once
// PassProfile: how long each pass of a frame takes, from GPU timestamps
// written around the passes and read back frames later, so that profiling
// never stalls a frame. A section is opened with begin and closed with end
// under its pass name (sections nest); end_frame closes the frame. Each frame
// has its own query set from a ring of FRAMES; when a frame's answers are all
// in it becomes a row, oldest first. A frame whose set is needed again before
// its answers came is dropped (counted), never waited for.
//
// Times: GPU milliseconds between the section's two timestamps, and host
// milliseconds between the submits reaching them (a software rasteriser does
// its vertex work there; recording between two submits counts too). Passes
// of one name in a frame are summed, in the order they first ran.
//
// Threads: main thread (the GPU layer's). Allocation: per section a name
// entry; the query sets are made once.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv-gpu/device.hpp"

namespace kelvview::render {

struct PassTime {
  std::string pass;
  double gpu_ms = 0, host_ms = 0;
  uint32_t count = 0;  // sections of that name in the frame
};

// The row entry of the frame's own CPU time (PassProfile::own_cpu).
inline constexpr std::string_view OWN_CPU = "own cpu";

struct ProfileRow {
  uint64_t frame = 0;  // 0 for the first frame profiled
  std::vector<PassTime> passes;
};

class PassProfile {
 public:
  /// Frames whose answers may be outstanding at once.
  static constexpr uint32_t FRAMES = 4;
  /// Timestamps of one frame (two per section).
  static constexpr uint32_t SLOTS = 512;

  explicit PassProfile(gpu::Device device);

  void begin(gpu::CommandEncoder& encoder);
  // Closes the innermost open section; without one, nothing happens.
  void end(gpu::CommandEncoder& encoder, std::string_view pass);
  // Our own CPU milliseconds of the current frame: the main thread's time
  // recording it (the caller's timer around the frame's drawing code), kept
  // as the row's "own cpu" entry (host ms; 0 GPU ms).
  void own_cpu(double ms);
  // Closes the frame (open sections are dropped) and collects every frame
  // whose answers are in.
  void end_frame();
  // The rows collected so far, oldest first; they are handed over.
  std::vector<ProfileRow> take_rows();
  uint64_t dropped() const { return dropped_; }
  // From now on each collected row is appended to the file at `path` (made
  // anew with the table's header) instead of kept; false when it cannot be
  // written.
  bool write_to(const std::filesystem::path& path);

 private:
  struct Section {
    uint32_t begin = 0, end = 0;
    std::string pass;
  };
  struct FrameRecord {
    uint64_t frame = 0;
    gpu::QuerySet set;
    uint32_t used = 0;
    std::vector<uint32_t> open;
    std::vector<Section> sections;
    std::optional<double> own_cpu_ms;
  };
  FrameRecord& current();
  bool collect(const FrameRecord& f);

  gpu::Device device_;
  std::vector<gpu::QuerySet> free_;
  std::deque<FrameRecord> pending_;
  std::optional<FrameRecord> current_{};
  std::vector<ProfileRow> rows_;
  std::ofstream out_;
  uint64_t next_frame_ = 0, dropped_ = 0;
};

// The rows as tab-separated text lines "frame, pass, gpu ms, host ms" (three
// decimals), without a header.
std::string profile_lines(std::span<const ProfileRow> rows);
// Each pass's mean over the rows (a frame without the pass counts as 0 for
// it), in the order the passes first appear.
std::vector<PassTime> mean_passes(std::span<const ProfileRow> rows);
// The means as benchmark counters: "<pass>_gpu_ms" and "<pass>_host_ms".
std::vector<std::pair<std::string, double>> profile_counters(std::span<const ProfileRow> rows);
// The header line of that table.
inline constexpr std::string_view PROFILE_HEADER = "frame\tpass\tgpu_ms\thost_ms\n";

}  // namespace kelvview::render
