#pragma once
// Loading a race: what the loader builds (LoadedRace), the load in progress
// the Game holds while the loading screen shows (RaceLoad), and the loader
// itself.
//
// Threads: front::load_race runs on a job thread of the shell's registry (or
// on the caller's thread for the synchronous starts). It owns its RaceSetup,
// shares only the LoadProgress (through a shared_ptr) with the main thread and
// sends exactly one result over a channel the main thread polls without
// waiting. No worker touches the GPU: uploads run on the main thread in
// Game::prepare_render.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "kelv-sim/session.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/jobs.hpp"
#include "kelvrun/playback/demo.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/loading/progress.hpp"
#include "kelvview/probes/grid.hpp"
#include "kelvview/race_audio/race_audio.hpp"
#include "kelvview/render/scene_upload.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvrun::front {

using LoadClock = std::chrono::steady_clock;

// Seconds the loading screen shows before the set-up runs.
inline constexpr float LOAD_AFTER_S = 0.05f;
// Milliseconds of GPU upload per frame.
inline constexpr float UPLOAD_BUDGET_MS = 6.0f;
// Seconds READY shows in the modern look before the race opens.
inline constexpr float READY_BEAT_S = 0.5f;

// A built race, moved from the loader to the main thread and consumed by
// Game::enter_race. The scene is shared because the Game keeps it as the CPU
// record of the scene the renderer holds (the frames read its sky, fog,
// props and halos); nothing writes it after the load.
struct LoadedRace {
  kelvview::drive::Session session;                     // the race view's session with its race
  std::shared_ptr<const kelvview::scene::Scene> scene;  // the track with the grid's cars
  std::optional<kelvview::render::UploadPlan> upload_plan;
  std::optional<kelv_data::qde::Qde> demo;  // the recording watched, in demo play
  std::shared_ptr<const kelvview::probes::ProbeInput>
      probe_input{};                                          // the local light's bake input
  std::optional<kelvview::race_audio::RacePreload> sounds{};  // the race's decoded samples
  // A recording raced against: its cars drawn beside the grid.
  std::optional<kelvrun::playback::demo::DemoPlayback> ghost_demo{};
};

using LoadResult = std::expected<LoadedRace, std::string>;

// A race load in progress (Game::loader).
struct RaceLoad {
  jobs::Receiver<LoadResult> receiver;
  RaceEntry entry;
  std::optional<LoadedRace> loaded;
  std::optional<kelvview::render::SceneUpload> upload{};  // the GPU upload in progress
  struct Ready {
    LoadClock::time_point began;
    std::string report;  // the stage report taken at that instant
  };
  std::optional<Ready> ready;
  LoadClock::time_point started;
  std::shared_ptr<kelvview::loading::LoadProgress> progress;
  uint32_t frames_drawn = 0;
  float worker_ms = 0.0f;  // from the start until the LoadedRace arrived
  uint32_t upload_frames = 0;
  float upload_longest_ms = 0.0f;
  // After the scene's upload, one frame at a time: the renderer's pipeline
  // cells the race's first frames ask for (Gpu::fill_view_cell).
  bool scene_uploaded = false;
  size_t cell_cursor = 0;
  bool cells_filled = false;  // then one small race frame (Game::warm_race_frame)
  uint32_t cell_frames = 0;
  float cells_ms = 0.0f;
  bool uploaded = false;
};

// The simulation's set-up of a front-end set-up.
kelv_sim::session::RaceSetup sim_setup(const RaceSetup& setup);

// Builds the race of a set-up, reporting each stage on the progress; a
// cancelled progress ends the build with "cancelled" at the next report.
LoadResult load_race(RaceSetup setup,
                     const std::shared_ptr<kelvview::loading::LoadProgress>& progress);

// The loader job's body: load_race, then one send (ignored when the
// receiver is gone). `stop`, the registry's cancel flag, cancels the progress
// when it is set at shutdown.
void load_race_job(jobs::Sender<LoadResult> tx, RaceSetup setup,
                   std::shared_ptr<kelvview::loading::LoadProgress> progress,
                   std::shared_ptr<std::atomic<bool>> stop);

// The stage log as "TRACK DATA 12 ms, WORLD 3 ms, ...": each stage's time to
// the next one's start, the last to `now`.
std::string stage_report(const kelvview::loading::LoadProgress& progress,
                         LoadClock::time_point now);

// Milliseconds between two instants.
inline float ms_between(LoadClock::time_point a, LoadClock::time_point b) {
  return std::chrono::duration<float, std::milli>(b - a).count();
}

}  // namespace kelvrun::front
