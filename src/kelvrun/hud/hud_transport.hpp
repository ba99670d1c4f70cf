#pragma once
// The look of the replay viewer's transport card: its layout constants and
// the pieces the overlay (hud/overlay.cpp) composes over the race view:
// header chips, icon glyphs, marker discs, the six transport icons, the
// split of the speed trace at the play head and the area under a trace.
// Canvas units on the 480-high HUD canvas unless a name says design px (of
// the 1280 x 720 design, times the scale s). Stateless, main thread.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kelvview/ui/batch.hpp"

namespace kelvrun::hud_transport {

using kelvview::ui::Batch;
using kelvview::ui::vector::Colour;
using kelvview::ui::vector::Mesh;
using kelvview::ui::vector::Point;

inline constexpr float CARD_X = 290, CARD_BOTTOM = 686, CARD_W = 740, CARD_H = 82, UP_H = 82,
                       GRAPH_H = 76, IN_X = CARD_X + 17, IN_W = CARD_W - 34, VMAX = 330,
                       LABEL_Y = 4, BTN_GAP = 8, PILL_TOP = 196, PILL_H = 40, PILL_GAP = 16;
inline constexpr float BTN[] = {32, 32, 40, 32, 32};

// 0xRRGGBB with an alpha.
constexpr Colour hex(uint32_t rgb, float a = 1) {
  return {float(rgb >> 16 & 255) / 255, float(rgb >> 8 & 255) / 255, float(rgb & 255) / 255, a};
}
inline constexpr uint32_t G_TEXT = 0xbfe3f3, G_ORANGE = 0xff9a3c, G_LINE = 0xbee6ff,
                          G_S1 = 0x8fd0ff, G_DARK = 0x04070d, NAVY = 0x060e1c,
                          DISC_WHITE = 0xf4fbff, GLOW_BLUE = 0x6fcbff, LIT_TOP = 0xffbe7a;

enum class TransportIcon : uint8_t { Play, Pause, Rewind, Forward, PrevLap, NextLap };

// One header chip whose right edge is `right`; its width. Icon size and pads
// in design px.
float draw_chip(Batch& batch, float s, float feather, float right, float top, char32_t icon,
                float icon_size, std::string_view label, bool compact, bool lit, float left_pad,
                float right_pad, float opacity);
// One Icons glyph in a square box (x, top) of size design px.
void draw_glyph(Batch& batch, float s, char32_t code, float x, float top, float size,
                Colour colour);
// A round marker of radius r design px.
void draw_disc(Mesh& mesh, float s, float feather, Point centre, float r, float opacity, bool lit);
// A transport icon of size canvas units centred on centre (a 24 x 24 grid).
void draw_icon(Mesh& mesh, float feather, TransportIcon icon, Point centre, float size,
               Colour colour);

// The diagram's frame for the trace.
struct GraphFrame {
  float top = 0, height = 0, scale = 1, vmax = VMAX;
};
// The played part (points at or left of the head, then the head point) or
// the part ahead of the head, of the trace points; w the head's offset from
// x0; clock and end in ms.
std::vector<Point> trace_part(std::span<const Point> points, float x0, float w,
                              const GraphFrame& frame, std::span<const float> speeds, double clock,
                              double end, bool played);
// The area under a trace part down to the diagram's bottom, in G_S1 from
// a_top at the diagram's top to a_bottom at its bottom.
void fill_under(Mesh& mesh, const GraphFrame& frame, float opacity, float feather,
                std::span<const Point> points, float a_top, float a_bottom);

}  // namespace kelvrun::hud_transport
