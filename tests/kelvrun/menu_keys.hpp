#pragma once
// What the menu key tests read back from the Game after its keys: the menu
// sounds queued and the screen shown or about to be shown.

#include <cstdint>
#include <vector>

#include "kelvrun/game/game.hpp"

namespace kelv_test {

// The menu sound events queued since the last call.
inline std::vector<uint32_t> take_sounds(kelvrun::front::Game& g) {
  std::vector<uint32_t> out;
  for (const kelvrun::front::MenuSound& m : g.menu_sounds)
    if (m.kind == 0) out.push_back(m.value);
  g.menu_sounds.clear();
  return out;
}

// The screen shown, or the one a pending change goes to.
inline kelvrun::Screen target(const kelvrun::front::Game& g) {
  return g.pending_screen ? g.pending_screen->target : g.screen;
}

}  // namespace kelv_test
