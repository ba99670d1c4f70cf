#pragma once
// The classic menus' animation state: slides, glitches, the background art
// and the dial needle.
//
// One of the parts the Game owns (Game::classic_look); main thread only.

#include <array>
#include <cstdint>

#include "kelv-data/sprpos.hpp"
#include "kelvrun/game/classic/menu_fx.hpp"
#include "kelvrun/game/classic/slide_fx.hpp"

namespace kelvrun::front {

// The slide effect's cells, all free.
inline std::array<int32_t, 32> filled_slides() {
  std::array<int32_t, 32> a;
  a.fill(-1);
  return a;
}

struct ClassicLook {
  std::array<int32_t, 32> slides = filled_slides();  // classic slide effect cells, -1 free
  uint32_t backdrop_art = 0;  // the classic menu background's animation state
  kelv_data::sprpos::SpritePos sprite_pos = kelv_data::sprpos::SpritePos::empty();
  float classic_needle = 0.0f;  // the classic dial needle's value (classic_cursor)
  // The glitch clock of the classic menus, ms.
  double glitch_ms = 0.0;
  slide_fx::Glitches glitches;  // reseeded at every screen change
  MenuFx menu_fx;               // the classic menu background (load_backdrop)
};

}  // namespace kelvrun::front
