#pragma once
// The slide phase of the classic menu elements and the Game's slide drawing
// (Game::draw_slide, beside it in slide.cpp).

#include <cstdint>

namespace kelvrun::front {

struct Game;

inline constexpr float SLIDE_MS = 150.0f;  // a slide-in or slide-out lasts this long

// The phase 0..256 after t ms (negative as 0): 256 at 0, 0 from SLIDE_MS on.
uint32_t slide_phase_at(float ms);
// The phase of the current frame: the time on the screen, or the remaining
// fade of a pending change; 0 in the modern menus.
uint32_t slide_phase(const Game& game);

}  // namespace kelvrun::front
