#pragma once
// The screen dispatcher: once a frame, the current Screen as a list of layers
// for the renderer, first layer at the back. It chooses the look every frame
// (modern when GraphicsMode is Remaster and RemasterMenu is Modern) and holds
// no state: everything shown is read from the Game. Main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kelvrun/menu_modern/backdrop_view.hpp"
#include "kelvrun/screen.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

struct Game;

// A 3D view of the running race drawn by the renderer: the race view's
// request with its camera, viewport (none: the whole window) and mirror
// flag. The scene is filled in when the frame is drawn.
struct RaceViewLayer {
  kelvview::render::Frame frame;
};

// A modern screen's 3D backdrop request (menu_modern::holo_view).
struct MenuBackdropLayer {
  menu_modern::HoloView view;
};

// A framed car preview (menu_modern::car_view) with the paint it is shown
// in: the paint slot picked out (0..2; none), the glow pulse, and the
// player's body colours (RGB bytes) and finishes when the car wears them.
struct CarPreviewLayer {
  menu_modern::CarPreview preview;
  std::optional<uint32_t> paint_slot{};
  float glow = 0;
  std::optional<std::array<std::array<uint8_t, 3>, 3>> colours{};
  std::array<uint8_t, 3> finishes{};
};

using ScreenLayer =
    std::variant<kelvview::ui::UiLayer, RaceViewLayer, MenuBackdropLayer, CarPreviewLayer>;

// The classic menu canvas: 640 x 400, stretched when MenuPicture is
// "stretch", letterboxed to 16:10 when "keep".
kelvview::ui::Canvas classic_canvas(const Game& game);

// The race and pause screens: the race view, the rear-view mirror when it
// shows, then the 2D layers over the race; nothing without a race.
std::vector<ScreenLayer> race_layers(Game& game, uint32_t width, uint32_t height);

// The layers of the current screen for a window of width x height pixels.
std::vector<ScreenLayer> draw_screen(Game& game, uint32_t width, uint32_t height);

// The classic dial screens on the classic menu batch.
void draw_classic_main(Game& game, kelvview::ui::Batch& batch);
void draw_classic_single(Game& game, kelvview::ui::Batch& batch);
void draw_classic_options(Game& game, kelvview::ui::Batch& batch);

}  // namespace kelvrun::front
