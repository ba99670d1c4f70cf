#pragma once
// The classic menu screens as layers: the classic canvas, a classic drawing
// on the classic menu batch, and the classic car screen with its 3D preview.
// The screen dispatcher (front/screen_draw.hpp) picks them from the screen
// table.

#include <cstdint>
#include <vector>

#include "kelvrun/front/screen_draw.hpp"
#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/screen.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

struct Game;

// A classic screen's drawing on the classic menu batch.
using ClassicDraw = void (*)(Game&, kelvview::ui::Batch&);

// The classic menu canvas: 640 x 400, stretched when MenuPicture is
// "stretch", letterboxed to 16:10 when "keep".
kelvview::ui::Canvas classic_canvas(const Game& game);

// One classic drawing as the screen's single layer; nothing without the UI.
std::vector<ScreenLayer> classic_layers(Game& game, ClassicDraw draw);

// The classic car screen: its 3D preview first when the remaster look shows
// the hologram car, then the menu batch.
std::vector<ScreenLayer> classic_car_layers(Game& game, uint32_t width, uint32_t height);

// The classic dial screens on the classic menu batch.
void draw_classic_main(Game& game, kelvview::ui::Batch& batch);
void draw_classic_single(Game& game, kelvview::ui::Batch& batch);
void draw_classic_options(Game& game, kelvview::ui::Batch& batch);

}  // namespace kelvrun::front
