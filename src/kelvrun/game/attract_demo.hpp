#pragma once
// The attract demo: the idle timer that starts it and what it gives back.
//
// One of the parts the Game owns (Game::attract_demo); main thread only.

#include <cstddef>
#include <optional>

#include "kelvrun/game/game_parts.hpp"

namespace kelvrun::front {

struct AttractDemo {
  bool attract = false;
  bool attract_armed = false;  // the idle timer may start a demo
  float idle_time = 0.0f;      // s the main menu has stood idle
  float idle_limit = ATTRACT_IDLE_S;
  size_t attract_track = 0;
  std::optional<AttractSnapshot> attract_snapshot;
};

}  // namespace kelvrun::front
