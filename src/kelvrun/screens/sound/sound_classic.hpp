#pragma once
// The classic Sound screen: the output line, the SFX and CD volume dials,
// the CD loop switch and the song table with its flip counters.

#include <array>

#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::sound {

// The volume needle for a volume in percent on the dial at (cx, cy): the
// two base points, the tip and the tail.
std::array<kelvview::ui::Point, 4> volume_needle(float percent, float cx, float cy);
void draw_classic_sound(front::Game& game, kelvview::ui::Batch& batch);

}  // namespace kelvrun::screens::sound
