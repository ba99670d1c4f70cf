#pragma once
// The personal pages: the tabs, their cursors, the colour picker and the
// edit state.
//
// One of the parts the Game owns (Game::personal); main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kelvrun/game/menu_input.hpp"

namespace kelvrun::screens::personal {

using front::ColourPicker;
using front::PERSONAL_TABS;

struct PersonalPage {
  bool personal_edit = false;   // the personal page's edit state
  uint8_t personal_pick = 255;  // the picked palette entry, 255 none
  // Personal pages: the modern tab, each tab's cursor, the colour picker.
  size_t personal_tab = 0;
  std::array<size_t, PERSONAL_TABS> personal_cursors{};
  std::optional<ColourPicker> colour_picker;
  size_t personal_subtab = 0;  // the RECORDS tab's list: 0 circuits, 1 cars
};

}  // namespace kelvrun::screens::personal
