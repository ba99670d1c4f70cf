#pragma once
// What the headless run sets (the interactive run leaves the defaults).
//
// One of the parts the Game owns (Game::headless); main thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "kelv-sim/ghost.hpp"

namespace kelvrun::front {

struct HeadlessChoices {
  bool prefetch_on = false;                           // the garage scene may be prefetched
  bool backdrop_wait = false;                         // backdrop screens wait for their scene
  std::optional<std::array<float, 2>> free_look;      // fixed right-stick value
  std::optional<kelv_sim::ghost::Ghost> given_ghost;  // a ghost lap to race against
  bool record_replays = false;
  std::optional<std::filesystem::path> save_demo_path;
  // Where the finish writes the race's replay (the headless run's
  // --save-replay), instead of the Replays folder.
  std::optional<std::filesystem::path> save_replay_path;
  std::optional<uint8_t>
      forced_outcome;  // season-end number 1..7 replacing a league race's outcome
  std::optional<std::filesystem::path> hiscores_override;
  std::optional<float> pause_hold_override;     // the pause hold's progress, 0..1
  std::optional<float> load_progress_override;  // the loading screen's fraction
};

}  // namespace kelvrun::front
