#pragma once
// The layers a screen is drawn as, first layer at the back: 2D layers, the
// race view, a modern screen's 3D backdrop and a framed car preview. Plain
// records; the screen dispatcher (front/screen_draw.hpp) and the
// modern screens fill them once a frame and the renderer reads them.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "kelvrun/game/backdrop_view.hpp"
#include "kelvview/render/frame.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::front {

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

}  // namespace kelvrun::front
