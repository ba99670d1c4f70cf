#pragma once
// The recordings screen: the demo list, its rows and the chosen action.
//
// One of the parts the Game owns (Game::recordings); main thread only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kelvrun/game/menu_input.hpp"

namespace kelvrun::front {

struct Recordings {
  ChoiceDialog delete_demo_dialog;  // "Delete demo file?" (choice 0 deletes)
  // Recordings.
  std::vector<DemoEntry> demos;
  std::vector<DemoRow> demo_rows;
  std::optional<std::filesystem::path> demos_override;
  std::optional<std::string> recording_focus;
  uint8_t demo_action = 0;  // 0 race against, 1 watch
  std::optional<std::string> replays_notice;
  size_t recordings_column = 0;  // 0, 1 the mode items, 2 the demo list
};

}  // namespace kelvrun::front
