#pragma once
// Batch: one frame's 2D draw list on one canvas. It holds two flat triangle
// lists of UiVertex (no index buffers: every three vertices are a triangle),
// the clip ellipse that every pushed vertex copies, and whether the
// signed-distance-field shading is used. A screen fills a batch, turns it into
// a UiLayer and hands that to the renderer.
//
// Solid primitives sample the atlas's "white" patch so that solid and
// textured quads share one shader and texture. Drawing fails silently: with no
// "white" entry, solid primitives and meshes push nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kelvview/ui/canvas.hpp"
#include "kelvview/ui/ui.hpp"
#include "kelvview/ui_sdf/sdf_atlas.hpp"
#include "kelvview/ui_vector/mesh.hpp"

namespace kelvview::ui {

using ui_vector::Colour;
using ui_vector::Point;

inline constexpr Colour WHITE{1, 1, 1, 1};  // the tint of untinted images

// What the renderer draws for one finished batch: the triangle list with the
// plain shading (sdf false) or the field shading (sdf true), and the glow
// sources, blurred and added over the canvas.
struct UiLayer {
  std::vector<UiVertex> vertices;
  std::vector<UiVertex> glow;
  Canvas canvas;
  bool sdf = false;
};

// A rectangle in canvas units.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
};

class Batch {
 public:
  std::vector<UiVertex> vertices;
  std::vector<UiVertex> glow;
  const Ui* ui;  // borrowed; the Ui outlives every batch
  // The current clip ellipse, copied into every pushed vertex. Callers set it
  // before a clipped part and back to zero after.
  std::array<float, 4> clip{};
  std::shared_ptr<const ui_sdf::SdfAtlas> sdf;  // present: field shading
  Canvas canvas;
  float opacity = 1;  // multiplies the alpha of text

  // Opacity 1, the field atlas attached (built on first use).
  static Batch create(const Ui& ui, Canvas canvas);
  static Batch with_opacity(const Ui& ui, Canvas canvas, float opacity);
  // Opacity 1; the field atlas attached only when sdf is set.
  static Batch for_hud(const Ui& ui, Canvas canvas, bool sdf);

  // ---- Solid primitives (aux zero, clip from the batch) ----

  void rect(float x, float y, float w, float h, Colour colour);
  void triangle(Point a, Point b, Point c, Colour colour);
  // Top corners in the top colour, bottom corners in the bottom colour.
  void rect_gradient(float x, float y, float w, float h, Colour top, Colour bottom);
  // A band of the given width centred on a-b, with square (butt) ends.
  void line(Point a, Point b, float width, Colour colour);
  // Fills the parts of the window that the canvas does not cover.
  void letterbox(uint32_t window_w, uint32_t window_h, Colour colour);
  // Flattens the mesh's two index lists into the two vertex lists; with the
  // field atlas every vertex gets aux.w = effect::MESH.
  void mesh(const ui_vector::Mesh& m);
  // Rotates the positions of vertices[start..] about pivot by angle radians.
  void rotate_since(size_t start, Point pivot, float angle);

  // One quad showing a field tile: rect is the box the tile's shape fills; the
  // quad is grown by the tile's border. slant is a shear factor (tan of the
  // slant angle) about the baseline y. Nothing without the field atlas.
  void sdf_quad(const ui_sdf::SdfTile& tile, Rect rect, Colour colour, std::array<float, 4> aux,
                float baseline, float slant);

  // The finished batch as a layer for the renderer.
  UiLayer into_layer() &&;

 private:
  Batch(const Ui& ui, Canvas canvas, float opacity, bool with_sdf);
  // Pushes the six vertices of a quad in the order TL, TR, BR, TL, BR, BL.
  void quad(const std::array<UiVertex, 4>& tl_tr_br_bl);
  UiVertex solid(Point p, std::array<float, 2> uv, Colour colour) const {
    return UiVertex{p, uv, colour, clip, {0, 0, 0, 0}};
  }
};

}  // namespace kelvview::ui
