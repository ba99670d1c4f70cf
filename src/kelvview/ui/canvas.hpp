#pragma once
// Canvas: the design space a 2D layer is drawn in, and its mapping onto a
// window. UiVertex: the 64-byte vertex of the 2D layer; UiTriangles: an
// indexed triangle list of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvview::ui {

struct Canvas {
  float w = 0;  // canvas units
  float h = 0;
  // false: keeps its aspect and is centred in the window (letterboxed);
  // true: stretched to fill the window.
  bool stretch = false;

  // 480 units high and as wide as the window's aspect demands; a height of 0
  // counts as 1.
  static Canvas for_window(uint32_t width, uint32_t height);

  // The mapping onto a W x H window as (scale x, offset x, offset y, scale y):
  // canvas (x, y) lands at window pixel (x * sx + ox, y * sy + oy), y down.
  std::array<float, 4> xform(uint32_t window_w, uint32_t window_h) const;
};

inline constexpr Canvas MENU{640, 400, false};   // the classic menus
inline constexpr Canvas MOVIE{640, 480, false};  // the movies' screen

// Vertex attributes 0 to 4 of the UI shaders, in this order.
struct UiVertex {
  std::array<float, 2> pos;    // canvas units
  std::array<float, 2> uv;     // atlas texel / 4096, or field-texture coordinates for field tiles
  std::array<float, 4> color;  // RGBA 0..1, not premultiplied; multiplies the texel
  // Clip ellipse (centre x, centre y, radius x, radius y); radius x 0 = no clip,
  // negative radii keep the outside. Some effects carry other data here.
  std::array<float, 4> clip;
  std::array<float, 4> aux;  // effect parameters; aux[3] selects the effect (see Effect)
};
static_assert(sizeof(UiVertex) == 64);
static_assert(offsetof(UiVertex, uv) == 8 && offsetof(UiVertex, color) == 16 &&
              offsetof(UiVertex, clip) == 32 && offsetof(UiVertex, aux) == 48);

// One triangle list of a 2D layer as the renderer draws it: every three
// indices make a triangle of vertices, in the order drawn. Shapes built from
// shared points (vector meshes, warped glyph grids) keep their vertices shared;
// every other primitive has vertices of its own.
struct UiTriangles {
  std::span<const UiVertex> vertices;
  std::span<const uint32_t> indices;  // each below vertices.size()
  bool empty() const { return indices.empty(); }
};

// aux.w codes of the field shading, tested in this order: below -5.5, below
// -4.5, below -1.5, below -0.5, above 1.5 (2 + outline width), above 0.5, else.
namespace effect {
inline constexpr float MESH = -6;         // flat vertex colour with dither
inline constexpr float GLASS_GLYPH = -5;  // one slice of a glass-look glyph
inline constexpr float FILTERED = -2;     // box-filtered image; clip = its uv rectangle
inline constexpr float REV_METER = -1;
inline constexpr float TWO_TONE = 1;  // two-tone field image
inline constexpr float TEXT = 2;      // plus the outline width in source pixels (0..2.5)
inline constexpr float PLAIN = 0;     // atlas texel x colour, clipped
}  // namespace effect

}  // namespace kelvview::ui
