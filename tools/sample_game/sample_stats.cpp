// The sample player's driving statistics: a few runs on the first two tracks
// folded by the program's own statistics code and written to stats.cfg.

#include "sample_stats.hpp"

#include "kelvrun/stats.hpp"

namespace kelv_sample {

namespace fs = std::filesystem;
using kelv_data::Result;

Result<void> write_sample_stats(const fs::path& dir) {
  using kelvrun::stats::StatsRun;
  struct Run {
    const char* track;
    uint32_t car;
    uint32_t best_lap;
    double metres, seconds;
    uint32_t overtakes;
    float top_speed;
    size_t place;
  };
  const Run runs[] = {
      {"Oval Park", 1, 15684, 4200, 52.1, 3, 187.5f, 0},
      {"Oval Park", 1, 15902, 4210, 53.0, 1, 181.0f, 2},
      {"Harbour Loop", 2, 21410, 5300, 66.4, 2, 176.2f, 1},
      {"Oval Park", 2, 16120, 4190, 54.8, 0, 179.9f, 4},
  };
  kelvrun::stats::DrivingStats stats;
  for (const Run& r : runs) {
    StatsRun run;
    run.best_lap = r.best_lap;
    run.distance = r.metres;
    run.time = r.seconds;
    run.overtakes = r.overtakes;
    run.top_speed = r.top_speed;
    run.drift_distance = r.metres / 20;
    run.longest_drift = 48.5f;
    run.air_time = 1.2;
    run.jumps = 2;
    run.longest_jump = 0.8f;
    stats.add_run(run, r.track, r.car, true, r.place);
  }
  stats.play_time = 1260;
  return kelvrun::stats::save(stats, dir / "Player" / "stats.cfg");
}

}  // namespace kelv_sample
