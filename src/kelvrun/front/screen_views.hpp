#pragma once
// The current screen's layers as the frame's draw layers: the screen
// dispatcher's 2D batches pass through, and its race views, the modern menus'
// hologram backdrops and car previews become 3D views over the scene the
// renderer holds. Game::draw puts them under the overlays.

#include <cstdint>
#include <vector>

#include "kelvrun/front/draw.hpp"
#include "kelvrun/game/screen_layers.hpp"

namespace kelvview::scene {
struct Scene;
}

namespace kelvrun::front {

// The screen dispatcher's layers as the frame's draw layers (the screen's
// layers of Game::draw).
std::vector<DrawLayer> screen_draw_layers(Game& game, uint32_t w, uint32_t h);
// A car preview as a 3D view of kind LAYER_PREVIEW: its instances as cars
// alone (a studio frame: no sky or world round them) in its viewport, seen
// with its camera, lit by `scene`; with the player's
// colours the body of the previewed car is repainted.
ViewLayer preview_view(const CarPreviewLayer& layer, const kelvview::scene::Scene* scene);
// A modern screen's 3D backdrop as a hologram view of kind LAYER_BACKDROP:
// its instances as the hologram's cars, seen with its camera, the road
// fading over its distance, frosted behind the disc or dial face and the
// glass cards.
ViewLayer backdrop_view(const MenuBackdropLayer& layer, const kelvview::scene::Scene* scene);
}  // namespace kelvrun::front
