#pragma once
// The classic controls screen: the layout list and the key of every car task
// of the chosen layout.

#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {
struct Game;
}

namespace kelvrun::screens::controls {

void draw_classic_controls(front::Game& game, kelvview::ui::Batch& batch);

}  // namespace kelvrun::screens::controls
