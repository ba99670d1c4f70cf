#pragma once
// Paint functions of the modern menus: colour rules of a canvas point (or,
// for the bezel, of an angle) that the shape builders ask for every vertex
// they emit. Each holds the values its caller captured when it built the
// shape; all return straight RGBA in 0..1.

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::menu_modern {

// G_BEZEL at position t in 0..1, interpolated linearly; at a stop's exact
// position the pair that begins there is used; opaque.
Colour bezel_colour(float t);
// G_BEZEL at an angle (radians from +x, clockwise on screen): the gradient
// starts 210 degrees clockwise from the top.
Colour bezel_hue(float angle);

// The face of a rounded key plate: white at k x (0.28 - 0.20 t) down it.
struct PlateGlossPaint {
  float top = 0, h = 1, k = 1;
  Colour operator()(Point p) const;
};
// A disc's gloss: white at k x max(0, 1 - u / f), u the position along the
// direction d across the disc's extent e, 0.5 at the centre.
struct DiscGlossPaint {
  Point c{}, d{0.6427876f, 0.7660444f};
  float e = 1, k = 0, f = 1;
  Colour operator()(Point p) const;
};
// A disc's vignette: black at k x clamp01((|p - c| / R - i) / (1 - i)).
struct DiscVignettePaint {
  float k = 0, i = 0;
  Point c{};
  float R = 1;
  Colour operator()(Point p) const;
};
// The backdrop's vignette: black at 0.55 outside 0.58 of the ellipse.
struct BackdropVignettePaint {
  float cx = 0, rx = 1, cy = 0, ry = 1;
  Colour operator()(Point p) const;
};
// The warm wash from the left edge: 0xff7828 at 0.18 x max(0, 1 - x / 0.24 W).
struct LeftGlowPaint {
  float w = 1;
  Colour operator()(Point p) const;
};
// The corner glow: 0xff8228 at 0.2 in the rectangle's centre, 0 on its
// inscribed ellipse and outside.
struct CornerGlowPaint {
  float x0 = 0, w = 1, y0 = 0, h = 1;
  Colour operator()(Point p) const;
};
// The rule under the title: G_ORANGE fading out along x.
struct TitleRulePaint {
  float x0 = 0, w = 1;
  Colour operator()(Point p) const;
};

}  // namespace kelvrun::menu_modern

namespace kelvrun::menu_modern::requester {
// The dialog buttons' gloss: white at 0.14 - 0.10 t down the button.
struct ButtonGlossPaint {
  float top = 0, h = 1;
  Colour operator()(Point p) const;
};
}  // namespace kelvrun::menu_modern::requester

namespace kelvrun::menu_modern::league_load {
// The slot tile's gloss: white at 0.10 - 0.08 t over s x k units.
struct TileGlossPaint {
  float top = 0, s = 1, k = 36;
  Colour operator()(Point p) const;
};
}  // namespace kelvrun::menu_modern::league_load
