#pragma once
// The modern dial hub: the main, single, options and league screens in the
// modern look. A large glass dial in the middle with the screen's choices
// round its rim, a needle at the Game's needle angle, the standard frame,
// and on single and league a card with the race or league settings. The
// selected item and the needle angle are the Game's; only what follows from
// the window size and the labels (the dial's mesh, the labels' places, the
// selected label's glow grid) is kept between frames, on the drawing thread.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {

struct Game;

using kelvview::ui::vector::Mesh;
using kelvview::ui::vector::Point;
using menu_modern::MenuLayout;

/// The dial's centre (centred design px), outer radius, bezel and gap widths.
inline constexpr Point GLASS_DIAL_C{656.5f, 394.5f};
inline constexpr float GLASS_DIAL_R = 231;
inline constexpr float GLASS_DIAL_BEZEL = 10;
inline constexpr float GLASS_DIAL_GAP = 6;
/// The face radius: outer radius less bezel and gap.
inline constexpr float GLASS_DIAL_FACE = GLASS_DIAL_R - GLASS_DIAL_BEZEL - GLASS_DIAL_GAP;
/// How far (design px) a label keeps clear of the dial.
inline constexpr float GLASS_DIAL_LABEL_GAP = 18;
/// The line top (design px) of the navigation hints under the dial.
inline constexpr float GLASS_DIAL_TIPS = 572;
/// The tick sweep: from TICK_FROM over TICK_SWEEP radians (146.9 to 393.1 degrees).
inline constexpr float TICK_FROM = 2.5638888f;
inline constexpr float TICK_SWEEP = 4.297001f;
/// The needle, as fractions of the outer radius R from the pivot.
inline constexpr float NEEDLE_HALF_WIDTH = 9.2f;  // at R 154
inline constexpr float NEEDLE_TIP = 0.845f;
inline constexpr float NEEDLE_TAIL = 0.185f;
inline constexpr float NEEDLE_MID = 0.02f;
inline constexpr float NEEDLE_GLOW_RADIUS = 25;
inline constexpr float NEEDLE_EDGE_WIDTH = 0.8f;
inline constexpr kelvview::ui::vector::Colour NEEDLE_LIT{1.0f, 0.62f, 0.2f, 1};
inline constexpr kelvview::ui::vector::Colour NEEDLE_SHADE{1.0f, 0.451f, 0.078f, 1};
inline constexpr kelvview::ui::vector::Colour NEEDLE_EDGE{1.0f, 0.451f, 0.078f, 1};
inline constexpr kelvview::ui::vector::Colour NEEDLE_GLOW{1.0f, 0.682f, 0.42f, 0.3f};

/// The slots (design offsets from the dial centre; only their direction
/// counts) of the five-item dials and of the single dial.
inline constexpr std::array<Point, 5> DIAL_SLOTS = {
    {{-212, 96}, {-225, -85}, {2, -172}, {192, -85}, {190, 89}}};
inline constexpr std::array<Point, 6> SINGLE_SLOTS = {
    {{-210, 96}, {-235, -49}, {-100, -156}, {96, -156}, {213, -50}, {190, 89}}};

/// The fixed line under the dial on the main and options screens.
inline constexpr std::string_view HUB_CREDIT_LINE = "RUNS ON YOUR INSTALLED GAME DATA";

// One screen of the hub.
struct HubScreen {
  std::string_view word, path, tag;
  std::vector<std::string> items;
  std::span<const Point> slots;
  std::string_view card;  // empty: no card
};
// The hub configuration of main, single, options or league.
HubScreen hub_screen(const Game& game);

// The dial centre on the canvas.
Point dial_centre(const MenuLayout& layout);
// An outline of the dial: an arc of 120 steps of radius r (canvas units)
// through the top, cut flat `flat` below the centre.
std::vector<Point> dial_outline(Point centre, float r, float flat);
// The face, gap and bezel outlines.
struct DialOutlines {
  std::vector<Point> face, gap, bezel;
  float face_bottom = 0;  // canvas y of the face's flat edge
};
DialOutlines dial_outlines(const MenuLayout& layout);

// The tick marks of a dial of n items from TICK_FROM: (angle, major) for
// each drawn tick of the 12 (n - 1) + 1 positions; the positions half way
// between two items carry none.
std::vector<std::pair<float, bool>> dial_ticks(size_t items);

// The dial mesh: shadow, glow, face, grid, gloss, inner shadow, gap, bezel,
// rim and the ticks of n items.
void build_dial_mesh(Mesh& mesh, const MenuLayout& layout, size_t items);
// The needle at angle theta (radians from +x, y down).
void build_needle_mesh(Mesh& mesh, const MenuLayout& layout, float theta);

// A label's box centre along the slot direction u: the nearest distance at
// which a box of half size (hw, hh) keeps `gap` clear of the outline
// (24 steps of bisection on [0, 900 s]).
float label_distance(std::span<const Point> outline, Point centre, Point u, float hw, float hh,
                     float gap, float scale);
// The bezel outline closed along its flat bottom by 31 more points.
std::vector<Point> label_outline(const MenuLayout& layout);
// The left x of a label of width w whose box centre is at x: at least 8
// canvas units from both edges (the left margin wins when it cannot fit).
float label_left(float centre_x, float w, float canvas_width);

// The hub's layers for a window: background, 3D backdrop, foreground.
std::vector<ScreenLayer> draw_dial_hub(Game& game, uint32_t width, uint32_t height);

}  // namespace kelvrun::front
