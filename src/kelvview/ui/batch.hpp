#pragma once
// Batch: one frame's 2D draw list on one canvas. It holds two indexed
// triangle lists of UiVertex (the main list and the glow sources; every three
// indices are a triangle, drawn in index order), the clip ellipse that every
// pushed vertex copies, and whether the signed-distance-field shading is used.
// A screen fills a batch, turns it into a UiLayer and hands that to the
// renderer.
//
// Quads, triangles and lines push vertices of their own (a quad six, in the
// order TL, TR, BR, TL, BR, BL) with one index each; a vector mesh and a warped
// glyph grid keep their shared vertices, so a ring of a soft shadow costs one
// vertex a point rather than six a quad. Every vertex a primitive pushes lies
// after those of the primitives before it, so "the vertices since n" is a
// primitive range (see rotate_since and the HUD's group placement).
//
// Solid primitives sample the atlas's "white" patch so that solid and
// textured quads share one shader and texture. Drawing fails silently: with no
// "white" entry, solid primitives and meshes push nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kelvview/ui/canvas.hpp"
#include "kelvview/ui/draw_record.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/sdf/sdf_atlas.hpp"
#include "kelvview/ui/text_style.hpp"
#include "kelvview/ui/ui.hpp"
#include "kelvview/ui/vector/mesh.hpp"

namespace kelvview::ui {

using vector::Colour;
using vector::Point;

inline constexpr Colour WHITE{1, 1, 1, 1};  // the tint of untinted images

// What the renderer draws for one finished batch: the triangle list with the
// plain shading (sdf false) or the field shading (sdf true), and the glow
// sources, blurred and added over the canvas.
struct UiLayer {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiVertex> glow;
  std::vector<uint32_t> glow_indices;
  Canvas canvas;
  bool sdf = false;
  uint32_t record_id = 0;  // the draw recorder's id of the batch; 0 when not recorded

  UiTriangles triangles() const { return {vertices, indices}; }
  UiTriangles glow_triangles() const { return {glow, glow_indices}; }
};

// A rectangle in canvas units.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
};

class Batch {
 public:
  // The main list and the glow sources (filled only from a mesh's glow layer),
  // each with its indices; primitives append to both halves of a list.
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiVertex> glow;
  std::vector<uint32_t> glow_indices;
  const Ui* ui;  // borrowed; the Ui outlives every batch
  // The current clip ellipse, copied into every pushed vertex. Callers set it
  // before a clipped part and back to zero after.
  std::array<float, 4> clip{};
  std::shared_ptr<const sdf::SdfAtlas> sdf;  // present: field shading
  Canvas canvas;
  float opacity = 1;  // multiplies the alpha of text

  // A new batch takes over the room of the lists a finished batch or a
  // recycled layer left on this thread (see recycle_layer), so a screen
  // redrawn every frame stops allocating its lists.
  ~Batch();
  Batch(const Batch&) = default;
  Batch(Batch&&) noexcept = default;
  Batch& operator=(const Batch&) = default;
  Batch& operator=(Batch&&) noexcept = default;

  // Opacity 1, the field atlas attached (built on first use).
  static Batch create(const Ui& ui, Canvas canvas);
  static Batch with_opacity(const Ui& ui, Canvas canvas, float opacity);
  // Opacity 1; the field atlas attached only when sdf is set.
  static Batch for_hud(const Ui& ui, Canvas canvas, bool sdf);

  UiTriangles triangles() const { return {vertices, indices}; }
  UiTriangles glow_triangles() const { return {glow, glow_indices}; }
  // Room for this many more vertices and indices in the main list.
  void reserve_more(size_t vertex_count, size_t index_count);
  // Empties both lists, keeping their storage.
  void clear();

  // ---- Solid primitives (aux zero, clip from the batch) ----

  void rect(float x, float y, float w, float h, Colour colour);
  void triangle(Point a, Point b, Point c, Colour colour);
  // Top corners in the top colour, bottom corners in the bottom colour.
  void rect_gradient(float x, float y, float w, float h, Colour top, Colour bottom);
  // A band of the given width centred on a-b, with square (butt) ends.
  void line(Point a, Point b, float width, Colour colour);
  // Fills the parts of the window that the canvas does not cover.
  void letterbox(uint32_t window_w, uint32_t window_h, Colour colour);
  // Appends the mesh's two layers to the two lists, its vertices shared as the
  // mesh shares them; with the field atlas every vertex gets aux.w =
  // effect::MESH. A layer without indices adds nothing.
  void mesh(const vector::Mesh& m);
  // The same with every vertex moved by `by` canvas units: a shape built once
  // about the origin, drawn where it stands without a moved copy of it.
  void mesh_moved(const vector::Mesh& m, Point by);
  // Rotates the positions of vertices[start..] about pivot by angle radians.
  void rotate_since(size_t start, Point pivot, float angle);

  // One quad showing a field tile: rect is the box the tile's shape fills; the
  // quad is grown by the tile's border. slant is a shear factor (tan of the
  // slant angle) about the baseline y. Nothing without the field atlas.
  void sdf_quad(const sdf::SdfTile& tile, Rect rect, Colour colour, std::array<float, 4> aux,
                float baseline, float slant);

  // ---- Text in the embedded fonts (nothing drawn without the field atlas,
  // but the advance is the same) ----

  // Draws UTF-8 text with its cap top at y and the pen starting at x; returns
  // the advance (end pen x - x).
  float text(font::HudFont font, std::string_view text, float x, float y, const TextStyle& style);
  // The advance text() would return; draws nothing.
  float text_width(font::HudFont font, std::string_view text, const TextStyle& style) const;
  // text() filled with the vertical gradient of the stops (at least one);
  // the style's alpha, outline, slant and spacing apply, its RGB does not.
  float title_text(font::HudFont font, std::string_view text, float x, float y,
                   const TextStyle& style, std::span<const GradientStop> stops);

  // ---- Atlas images by name (nothing pushed for an absent name) ----

  // Natural size, top-left at (x, y), showing the left fraction (0..1) of it.
  void image(std::string_view name, float x, float y, float fraction);
  // The whole image scaled into (x, y, w, h), multiplied by the tint.
  void image_tinted(std::string_view name, float x, float y, float w, float h, Colour tint);
  // image_tinted with the box-filter effect (for images drawn much smaller
  // than their texels; batches with the field atlas only).
  void image_filtered(std::string_view name, float x, float y, float w, float h, Colour tint);
  // The sub-rectangle (sx, sy, sw, sh) in the image's texels at natural
  // size; the source rectangle is not clamped to the image.
  void image_part(std::string_view name, float sx, float sy, float sw, float sh, float dx,
                  float dy);
  // Natural size through the image's distance field when the field atlas
  // has it, else plain; returns the width (0 when absent).
  float image_sdf(std::string_view name, float x, float y, Colour tint);
  float image_sdf_plain(std::string_view name, float x, float y) {
    return image_sdf(name, x, y, WHITE);
  }
  // Frame min(frame, count - 1) of a classic menu sprite set.
  float menu_sprite(std::string_view set, uint32_t frame, float x, float y);
  // (w, h) in texels, (0, 0) when absent.
  std::array<float, 2> image_size(std::string_view name) const;

  // ---- The classic bitmap fonts and digit sprites (opacity not applied) ----

  float classic_menu_text(std::string_view text, float x, float y, float scale, Colour colour);
  float classic_menu_text_width(std::string_view text, float scale) const;
  float classic_hud_text(std::string_view text, float x, float y, float scale, Colour colour);
  float classic_hud_text_width(std::string_view text, float scale) const;
  // classic_hud_text with everything above the canvas line clip_y cut away.
  float hud_label(std::string_view text, float x, float y, float scale, Colour colour,
                  float clip_y);
  // A string of digit sprites at natural size, each centred in its cell.
  float digits(std::string_view text, float x, float y, bool big);
  float digits_width(std::string_view text, bool big) const;

  // ---- The glass rev meter and glass glyphs (field atlas only) ----

  // (x, y): where the top-left corner of the meter's art lands; width: the
  // art's canvas width. look: eight percentages (glow, inner glow, glass
  // alpha, spec, bloom, thickness, depth, roundness).
  void rev_meter(float x, float y, float width, float fill, const std::array<uint32_t, 8>& look,
                 float dim, float red_edge);
  void rev_meter_sheet_cell(float x, float y, float fill, const std::array<uint32_t, 8>& look);
  // Maps a point of the glyph plane (source pixels from the centre of the
  // glyph's bounds, y down) to the canvas, or nothing when it cannot be shown.
  using Projector = std::function<std::optional<Point>(Point)>;
  // One slice of a glyph as a warped grid of cells x cells quads.
  void glass_glyph(font::HudFont font, char32_t ch, const Projector& project, uint32_t cells,
                   float ramp, float alpha, float layer, std::array<float, 3> view, bool label);
  void glass_glyph_at(font::HudFont font, char32_t ch, const Projector& project, uint32_t cells,
                      float ramp, float alpha, float layer, std::array<float, 3> view) {
    glass_glyph(font, ch, project, cells, ramp, alpha, layer, view, false);
  }

  // The finished batch as a layer for the renderer.
  UiLayer into_layer() &&;

 private:
  Batch(const Ui& ui, Canvas canvas, float opacity, bool with_sdf);
  // Pushes the six vertices of a quad in the order TL, TR, BR, TL, BR, BL.
  void quad(const std::array<UiVertex, 4>& tl_tr_br_bl);
  // Pushes vertices of their own, one index each (whole triangles).
  void push_plain(std::initializer_list<UiVertex> v);
  // A quad from (x0, y0) to (x1, y1) sampling atlas texels (tx0, ty0) to
  // (tx1, ty1), aux zero.
  void textured(float x0, float y0, float x1, float y1, float tx0, float ty0, float tx1, float ty1,
                Colour colour);
  // Shared walk of the two classic bitmap fonts: glyph quads from the font's
  // picture, or field tiles when the batch shades with fields. step(glyph) is
  // the pen advance in font pixels.
  template <typename Font, typename Tiles, typename Step>
  float classic_text(const Font& font, const Tiles& tiles, std::string_view text, float x, float y,
                     float scale, Colour colour, Step step);
  // Shared walk of text() and title_text().
  float text_walk(font::HudFont font, std::string_view text, float x, float y,
                  const TextStyle& style, std::span<const GradientStop> stops, bool draw);
  UiVertex solid(Point p, std::array<float, 2> uv, Colour colour) const {
    return UiVertex{p, uv, colour, clip, {0, 0, 0, 0}};
  }

  // ---- The draw record (see draw_record.hpp); all of these do nothing
  // when the batch is not recorded ----

  // Where the main list stands: a primitive's start.
  struct Mark {
    size_t vertex, index;
  };
  Mark mark() const { return {vertices.size(), indices.size()}; }
  // Notes what was pushed since `first` as one box.
  void note_box(BoxKind kind, std::string_view name, Mark first) {
    if (record_id_) note_box_slow(kind, name, first);
  }
  void note_box_slow(BoxKind kind, std::string_view name, Mark first);
  // A new text's record with the text, font, size and colour filled in and
  // the current clip; null when the batch is not recorded.
  TextRecord* begin_text(TextKind kind, std::string_view font, std::string_view text, float size,
                         Colour colour);
  // A classic glyph's ink (the rows of its cell that hold pixels) added to
  // the record.
  void note_classic_glyph(TextRecord& rec, const AtlasRect& pic, char32_t c, uint32_t gx,
                          uint32_t gy, uint32_t gw, uint32_t line_h, float pen, float y,
                          float scale);
  // Whether text quads are left out (the recorder's picture without texts).
  bool hiding_text() const;

  uint32_t record_id_ = 0;  // the recorder's id of this batch; 0 when not recorded
};

// Gives a drawn layer's lists to this thread's next batches (emptied, their
// room kept; the last few lists are kept, the rest freed).
void recycle_layer(UiLayer&& layer);

// Adds c to the record's missing characters unless it is there already.
void note_missing(TextRecord& record, char32_t c);

}  // namespace kelvview::ui
