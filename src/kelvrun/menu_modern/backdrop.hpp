#pragma once
// The 3D requests of the modern menus: holo_view asks the renderer for the
// backdrop behind a screen's glass (the menu drive circled by a slow camera,
// or the hologram car with a gentle sway) and says where to frost it;
// car_view frames the selected car for a square preview. Both only read the
// Game.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kelvrun/game/backdrop_view.hpp"
#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
struct Settings;
}  // namespace kelvrun::front

namespace kelvrun::menu_modern {

/// Radians the backdrop camera stands off the car's heading.
inline constexpr float HOLO_ANGLE = 0.6f;
/// Metres from the pivot to the backdrop camera.
inline constexpr float HOLO_DIST = 3.6f;
/// Height of the hologram camera above the spot, m.
inline constexpr float HOLO_HEIGHT = 0.5f;
/// Sideways shift of the aim point when no disc is given, m.
inline constexpr float HOLO_SHIFT = 0.3f;
/// Seconds of one orbit of the menu drive's camera.
inline constexpr float HOLO_ORBIT_PERIOD = 60.0f;
/// Metres over which the hologram road fades behind the menu drive.
inline constexpr float HOLO_ROAD_FADE = 30.0f;
/// Height of the drive camera above the followed car, m.
inline constexpr float HOLO_DRIVE_HEIGHT = 1.4f;
/// Frosting sigma in pixels at a window 1125 pixels tall.
inline constexpr float BLUR_PX = 1.8f;
/// Factor on BLUR_PX behind glass cards.
inline constexpr float CARD_BLUR = 2.5f;
/// The mockup dial's rim radius, centre offset and centre height, canvas units.
inline constexpr float DIAL_R = 154.0f;
inline constexpr float DIAL_DX = 11.0f;
inline constexpr float DIAL_CY = 263.0f;
/// The dial face's flat bottom chord below the centre, fraction of the radius.
inline constexpr float CHORD = 0.5125f;

// A glass card handed to the backdrop: canvas rectangle and corner radius.
struct GlassCard {
  Rect rect;
  float radius = 0;
};

// A dial face: centre and radius in canvas units.
struct DialFace {
  Point centre{};
  float radius = 0;
};

// The backdrop's layers for a window: empty without a 3D scene (menu scene
// kind other than 1, or 2 without a running drive), else one view layer.
std::vector<front::ScreenLayer> holo_view(const front::Game& game, uint32_t window_w,
                                          uint32_t window_h, std::optional<Rect> disc,
                                          std::span<const GlassCard> cards,
                                          std::optional<DialFace> dial);
// The request itself, or none.
std::optional<HoloView> holo_request(const front::Game& game, uint32_t window_w, uint32_t window_h,
                                     std::optional<Rect> disc, std::span<const GlassCard> cards,
                                     std::optional<DialFace> dial);

// The selected car framed in a square viewport of G design px centred at
// design (x, y) (centred anchoring), seen from `angle` radians off its
// heading with the lens zoom; none unless the hologram car is shown and the
// selected car is listed.
std::optional<CarPreview> car_view(const front::Game& game, uint32_t window_w, uint32_t window_h,
                                   float scale, float width, float x, float y, float size,
                                   float angle, float zoom);

// Gives a car preview layer the player's body colours and finishes when the
// custom car colours are on; leaves it in the car's own paint otherwise.
void custom_paint(front::CarPreviewLayer& layer, const front::Settings& settings);

// The hologram car's body matrix: turned by atan2(-hx, -hz) about the
// vertical and placed at the position.
std::array<float, 16> body_matrix(std::array<float, 3> position, std::array<float, 2> heading);
// The body and its four wheels (slots 5 c .. 5 c + 4) when the car has a
// wheel record, else the body alone.
std::vector<front::ModelInstance> car_instances(const front::Game& game, size_t car,
                                                const std::array<float, 16>& body);

}  // namespace kelvrun::menu_modern
