#pragma once
// The compass dial that the track and car screens put in the middle of the
// page: a ring of ticks with two orange arcs and a metal bezel, a picture
// clipped to a circle, a glass disc over it and the heading labels "000",
// "090" and "270". Centred at C = (W/2 - 18 s, 240 - 72 s), centred design
// (622, 288).

#include <string_view>

#include "kelvrun/glass/disc.hpp"
#include "kelvrun/glass/layout.hpp"

namespace kelvrun::menu_modern {

// The compass centre C on the canvas.
Point compass_centre(const MenuLayout& layout);

// The glass disc's look over the compass picture.
struct CompassStyle {
  Colour hatch = with_alpha(G_LINE, 0.1f);
  float hatch_px = 44;
  float gloss = 0.28f;
  float shadow = 0.45f;
};

// Ring, picture (a named atlas image, clipped to radius 170 s), disc, labels.
void draw_compass(Batch& batch, const MenuLayout& layout, std::string_view picture);
// Ticks, the two orange arcs (turned by arc_turn radians) and the bezel.
void draw_compass_ring(Batch& batch, const MenuLayout& layout, float arc_turn);
// The glass disc of radius 170 s and the dark ring out to 176 s.
void draw_compass_disc(Batch& batch, const MenuLayout& layout, const CompassStyle& style);
// "000" over the top, "090" right and "270" left of the ring.
void draw_compass_labels(Batch& batch, float scale, float width);

}  // namespace kelvrun::menu_modern
