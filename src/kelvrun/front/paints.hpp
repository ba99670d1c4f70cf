#pragma once
// Paint functions of the front end's own drawing: the on-screen keyboard's
// keys and the glass dial of the dial menus (face, gloss, edge shade, bezel
// and the glow behind the label under the cursor). Straight RGBA in 0..1.

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::front {

using kelvview::ui::vector::Colour;
using kelvview::ui::vector::Point;

// A key of the on-screen keyboard: white at 0.12 - 0.09 t down the key.
struct KeyboardKeyPaint {
  float top = 0, h = 1;
  Colour operator()(Point p) const;
};
// The dial's face: white at 0.10 - 0.07 t from the face's top (c.y - R)
// down to the bottom chord at y = b.
struct DialFacePaint {
  Point c{};
  float R = 1, b = 1;
  Colour operator()(Point p) const;
};
// Where the dial's gloss ends: u - 0.34 (a number, not a colour), u the
// position along d across the extent e, 0.5 at the centre; the gloss keeps
// the side where it is at most 0.
struct DialGlossEdge {
  Point c{}, d{0.6427876f, 0.7660444f};
  float e = 1;
  float operator()(Point p) const;
};
// The gloss in the dial's upper left: white at 0.16 x max(0, 1 - u / 0.34).
struct DialGlossPaint {
  Point c{}, d{0.6427876f, 0.7660444f};
  float e = 1;
  Colour operator()(Point p) const;
};
// The edge shade band: clear on its inner edge, black at 0.45 on its outer.
inline Colour clear_paint(Point) {
  return {0, 0, 0, 0};
}
inline Colour edge_shade_paint(Point) {
  return {0, 0, 0, 0.45f};
}
// The dial's bezel: G_BEZEL at the point's angle round the centre.
struct DialBezelPaint {
  Point c{};
  Colour operator()(Point p) const;
};
// The orange glow round the segment (x0, yc)-(x1, yc): k flat out to r0, a
// Gaussian fall of width w beyond, cut to nothing at R.
struct DialGlowPaint {
  float x0 = 0, x1 = 0, yc = 0, r0 = 0, w = 1, k = 0, R = 1;
  Colour operator()(Point p) const;
};

}  // namespace kelvrun::front
