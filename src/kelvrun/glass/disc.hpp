#pragma once
// Round widgets of the modern menus: the frosted glass disc with its
// crosshatch, gloss, inner shadow and rim; the metal bezel with its conic
// gradient and dark face; the dark ring with a faint rim line. Lengths in
// canvas units unless a name says design px.

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::menu_modern {

struct DiscStyle {
  float hatch_px = 44;                       // crosshatch spacing (design px)
  Colour hatch{0.745f, 0.902f, 1.0f, 0.1f};  // alpha 0: no crosshatch
  float gloss = 0;                           // gloss alpha g
  float gloss_reach = 0.36f;                 // q
  float shadow = 0;                          // inner shadow alpha v; 0: none
  float shadow_start = 0.62f;                // e
  float rim_px = 36;                         // rim width w (design px)
  float rim_alpha = 0.7f;                    // k
};

// The glass of the map faces (the track map, the HUD map, the recordings
// screen's map, the league table's track disc) and of the personal screen's
// large disc: scan lines 22 design px apart, gloss 0.2 reaching 0.34, no inner
// shadow, a rim 30 design px wide at 0.6.
inline constexpr DiscStyle MAP_GLASS{22, with_alpha(G_LINE, 0.12f), 0.2f, 0.34f, 0, 0, 30, 0.6f};

// The glass disc of radius r at centre.
void draw_hatched_disc(Mesh& mesh, const MenuLayout& layout, Point centre, float r,
                       const DiscStyle& style);
// A metal bezel of outer radius R: shadow, blue glow, G_BEZEL ring 6 design
// px wide, dark face.
void draw_bezel(Mesh& mesh, const MenuLayout& layout, Point centre, float R);
// A dark ring from radius a to b with antialiased edges and a faint rim line.
void draw_dark_ring(Mesh& mesh, const MenuLayout& layout, Point centre, float a, float b);

/// The personal screen's disc centres (design px; y is always DISC_Y).
inline constexpr float LIVERY_DISC_X = 572;
inline constexpr float CAREER_DISC_X = 612;
inline constexpr float DISC_Y = 414;

// The large disc of the personal screen's LIVERY and CAREER tabs at design
// (centre_x, DISC_Y): tick ring, metal bezel of radius 150 with its shadow
// and glow, dark face, and the frosted glass with scan lines and a dark rim.
// One mesh, appended to the batch.
void draw_bezel_disc(Batch& batch, const MenuLayout& layout, float centre_x);

}  // namespace kelvrun::menu_modern
