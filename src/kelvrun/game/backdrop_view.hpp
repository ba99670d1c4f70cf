#pragma once
// The records of the modern menus' 3D requests: the backdrop view (the menu
// drive or the hologram car behind the glass) with where the renderer frosts
// the picture, and the framed car preview. Plain data, filled each frame by
// holo_view and car_view (backdrop.hpp) and read by the frame renderer.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "kelvrun/game/menu_scene.hpp"
#include "kelvview/render/camera.hpp"

namespace kelvrun::menu_modern {

/// Glass cards the renderer frosts behind a 3D menu layer at most.
inline constexpr size_t GLASS_CARDS = 16;

// Where the renderer frosts the picture behind the glass; window pixels.
struct GlassView {
  uint32_t disc = 0;                                      // 1 when the screen gave a disc rectangle
  std::array<float, 2> disc_half{};                       // half the disc rectangle's size
  float disc_rounding = 0;                                // 10 canvas units in pixels
  std::array<float, 2> disc_centre{};                     // the disc's centre, else the dial's
  std::array<std::array<float, 4>, GLASS_CARDS> cards{};  // centre x, y, half w, h
  uint64_t card_count = 0;
  float dial_radius = 0;  // 0: no dial face
  float dial_chord = -1;  // y of the face's flat bottom edge; -1 none
  float opacity = 1;
  float card_radius = 0;  // the first card's corner radius
  float blur = 0;         // gaussian sigma of the frosting
  uint8_t frosted = 1;
};

// The 3D backdrop request of a modern screen. The camera carries roll 0,
// zoom 1 and far scale 1; its id and flags are 0.
struct HoloView {
  std::vector<front::ModelInstance> instances;
  GlassView glass;
  kelvview::render::Camera camera;
  float road_fade = 0;  // m over which the hologram road lines fade; 0 none
};

// The framed 3D preview of the selected car.
struct CarPreview {
  std::array<float, 16> body{};            // the body's model matrix
  std::array<float, 16> view{};            // the camera's view matrix
  std::array<float, 4> viewport{};         // left, top, width, height, window px
  std::array<float, 2> viewport_centre{};  // canvas units
  std::vector<front::ModelInstance> instances;
  float height_offset = 0;
  float view_slope = 0;             // tan(fov / 2) / zoom
  float viewport_size = 0;          // canvas units
  kelvview::render::Camera camera;  // roll 0, the zoom, far scale 1
};

}  // namespace kelvrun::menu_modern
