#pragma once
// The pointer and the lap analysis's file dialog.
//
// One of the parts the Game owns (Game::pointing); main thread only.

#include <cstdint>
#include <optional>

#include "kelvrun/game/mirror.hpp"

namespace kelvrun::front {

struct Pointing {
  std::optional<PointerPos> pointer;  // absent once the cursor left the window
  // The lap analysis asks the window shell for the lap file dialog (1); the
  // shell keeps file_dialog_open set while the dialog shows. drop_highlight:
  // a file is being dropped on the analysis screen.
  uint8_t file_dialog_request = 0;
  bool file_dialog_open = false;
  bool drop_highlight = false;
};

}  // namespace kelvrun::front
