#pragma once
// The modern car screen: the chosen car on its glass face, the option cards
// of the left column (transmission, horn, record race, ghost car), the stat
// dials that ease from the previous car and the SPEC card. Drawing only
// reads the Game.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kelvrun/game/backdrop_view.hpp"
#include "kelvrun/game/screen_layers.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {
struct Game;
struct CarInfo;
}  // namespace kelvrun::front

namespace kelvrun::screens::track_car::car {

using menu_modern::Batch;
using menu_modern::CarPreview;
using menu_modern::Colour;
using menu_modern::MenuLayout;
using menu_modern::Mesh;
using menu_modern::Point;
using menu_modern::Rect;

inline constexpr float CARD_X = 115, CARD_W = 204, CHOICE_H = 58, SWITCH_H = 45;
inline constexpr std::array<float, 4> CARD_TOPS = {214, 300, 372, 431};
inline constexpr Point FACE_CENTRE{622, 288};
inline constexpr float FACE_R = 170;
// Centre and diameter of the GRIP, ACC and SPEED dials.
inline constexpr std::array<std::pair<Point, float>, 3> DIALS = {
    {{{1150, 212}, 108}, {{1053.5f, 326.6f}, 128}, {{942.5f, 458.4f}, 150}}};
inline constexpr Rect SPEC{1050, 418, 200, 116};
// The 3D car: the sphere it is fitted into (design px across), its lens
// zoom, its yaw off the nose at time 0 and its turn (rad per menu-clock s).
inline constexpr float CAR_ACROSS = 328;
inline constexpr float CAR_ZOOM = 4.8f;
inline constexpr float CAR_STILL = 0.64f;
inline constexpr float CAR_TURN = 0.35f;
// The floor disc's radius (m) and its grid colour.
inline constexpr float FLOOR_R = 5.6f * 0.62f;
inline constexpr uint32_t FLOOR_RGB = 0x8fd0ff;

// 4 option cards in a time attack, else 3.
size_t card_count(const front::Game& game);
// Option card i (1..4) as a design rectangle.
Rect card_rect(size_t i);
// The glass cards of the screen (canvas units): option cards, logo block,
// RACE SETTINGS card, SPEC card.
std::vector<Rect> card_rects(const MenuLayout& layout, size_t count);

// The selected car's class fits the league in play.
bool fits_league(const front::Game& game);
// The selected car may be raced: open and fitting the league.
bool available(const front::Game& game);
// The locked overlay's text: "NOT YET AVAILABLE" or "NOT AVAILABLE IN {}".
std::string locked_text(const front::Game& game);

// Dial fills (0..1 and beyond) of a car's GRIP, ACC and SPEED from its
// handling, acceleration and top speed.
std::array<float, 3> dial_fills(float handling, float acceleration, float top_speed);
// The SPEC card's class label of a Division code.
std::string_view class_label(uint32_t division);

// The option cards into the batch (shapes first, then texts).
void draw_option_cards(const front::Game& game, Batch& batch, const MenuLayout& layout,
                       float pulse);
// One stat dial's mesh (ticks, bezel, face, glass, track, fill, scale,
// compare mark).
Mesh dial_mesh(const MenuLayout& layout, size_t dial, float fill, std::optional<float> mark);
void draw_dials_and_spec(const front::Game& game, Batch& batch, const MenuLayout& layout);

// The hologram car of the selected car at the face; none without the menu's
// car scene or with the car out of range.
std::optional<CarPreview> car_preview(const front::Game& game, uint32_t width, uint32_t height);

// The face disc's colour at a canvas point: a light 0.28 r above the
// centre of the disc (centre, radius r) fading to dark blue at the rim.
Colour face_paint(Point centre, float radius, Point p);

// The floor under the 3D car: floor points (x, z in metres off the centre
// of the car's footprint box, at the wheels' ground height) taken through
// the car view onto the canvas, round the viewport's centre.
struct Floor {
  const CarPreview& view;
  std::array<float, 4> box;  // footprint box: centre x, z, half width, half length (m)

  Point at(float x, float z) const;
  // 64 points round the box centre at angles j / 64 turns.
  std::vector<Point> circle(float radius) const;
  // The footprint's four corners (+-1.02 half width, +-0.95 half length).
  std::array<Point, 4> footprint() const;
};

// With a car view the face, the floor and the turning ring replace the
// classic car picture.
void draw(const front::Game& game, Batch& batch, const MenuLayout& layout,
          const CarPreview* view = nullptr);
std::vector<front::ScreenLayer> draw_screen(const front::Game& game, uint32_t width,
                                            uint32_t height);

}  // namespace kelvrun::screens::track_car::car
