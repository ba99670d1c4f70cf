#pragma once
// The road of a race: its set-up, the load behind the loading screen, the
// race in play (or watched) and what it left behind when it finished.
//
// One of the parts the Game owns (Game::road); main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "kelvrun/controls/rumble.hpp"
#include "kelvrun/game/race_load.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_setup.hpp"
#include "kelvrun/game/screen_models.hpp"
#include "kelvrun/jobs.hpp"
#include "kelvrun/playback/playback.hpp"

namespace kelvrun::front {

struct RaceRoad {
  bool frozen = false;               // the race stands still
  std::optional<size_t> race_track;  // the track of the last race entered
  // The loading screen's model, replaced each time the screen becomes Loading.
  std::optional<LoadingModel> loading_model;
  controls::Rumble rumble_state{};                     // the race tick's rumble state
  std::optional<kelv_data::qde::Qde> ghost_recording;  // chosen to race against
  std::vector<std::pair<size_t, size_t>> league_grid;  // (place, grid slot) of the last set-up
  std::optional<RaceEntry> race_entry;                 // kept until the loaded race is entered
  std::optional<playback::Playback> playback;          // the recording the race view plays
  std::optional<RaceLoad> loader;                      // a race load in progress
  std::optional<RaceInPlay> race;                      // the race in play or just finished
  std::vector<ClassRow> results;                       // the last finished race's classification
  std::optional<kelv_sim::sheet::LapChart> lap_chart;
  std::optional<kelv_data::qde::Qde> pending_recording;  // the next load watches it
  jobs::JobRegistry* job_registry = nullptr;             // the window shell's; else own_jobs
  std::shared_ptr<jobs::JobRegistry> own_jobs;
  float steer_state = 0.0f;  // keyboard steering
  float pedal_state = 0.0f;  // the brake of the last frame
  bool autopilot = false;    // the computer drives the player's car
  // One result per hiscore table the last finished race was entered into.
  std::vector<hiscore::HiscoreResult> hiscore_results;
  std::optional<RecordedDemo> recorded_demo;
  bool race_from_replays = false;  // the race was started from the recordings screen
  bool timeline_cut = false;       // the replay recorder marks a timeline cut in its next frame
};

}  // namespace kelvrun::front
