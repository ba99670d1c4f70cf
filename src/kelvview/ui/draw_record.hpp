#pragma once
// The draw record: what the 2D layer drew in one frame, for layout checks.
//
// While a DrawRecorder is installed, every Batch made on the main thread
// notes each text it lays out (the string, the font, the size, the ink box of
// every glyph as the drawing placed it, the characters no font supplied, the
// clip in force) and the box of every other primitive (sprites and images by
// name, solid rectangles, meshes, lines, the rev meter). The notes are kept in
// canvas units with the batch; when the frame's draw runs a batch as one of
// its layers (front::run_draw calls DrawRecorder::drawn), they are turned into
// window pixels with that layer's position in the frame. A batch that is never
// drawn leaves nothing in the record. A primitive's box is that of its solid
// triangles (every corner at alpha 0.3 or more) when it has any: a card's
// soft shadow and antialiased fringe fade out beyond it.
//
// The geometry is the drawing's own: text boxes come from the same glyph walk
// that pushes the quads, and primitive boxes are the bounds of the vertices the
// batch pushed (after any rotation), so the record cannot disagree with the
// picture. With no recorder installed a batch pays one test of a member per
// primitive.
//
// Units: window pixels, x right, y down, boxes as [x0, x1) x [y0, y1).
// Order: `layer` is the batch's index in the frame's layer list, `z` the
// order of primitives within a batch; (layer, z) is the drawing order.
// The JSON form (to_json / record_from_json) is what the shot run writes when
// KELVRUN_DRAW_RECORD names a file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvview/ui/canvas.hpp"

namespace kelvview::ui {

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  float w() const { return x1 - x0; }
  float h() const { return y1 - y0; }
  bool empty() const { return !(x1 > x0 && y1 > y0); }
  bool operator==(const Box&) const = default;
};

// The overlap of two boxes (empty when they do not meet) and the smallest box
// holding both (an empty box counts as absent).
Box intersect(Box a, Box b);
Box unite(Box a, Box b);

// How a text was drawn: an embedded font of the field shading (its slot name
// in `font`), a gradient title, one of the two classic bitmap fonts, or the
// digit sprites.
enum class TextKind : uint8_t { Text, Title, ClassicMenu, ClassicHud, Digits };
std::string_view text_kind_name(TextKind k);

// What kind of primitive a box is.
enum class BoxKind : uint8_t {
  Sprite,  // a menu sprite frame or an image at its natural size
  Image,   // an image scaled into a box (tinted, filtered, a part)
  Rect,    // a solid or gradient rectangle
  Triangle,
  Line,
  Mesh,     // a vector shape (cards, panels, rings, shadows)
  Meter,    // the glass rev meter
  Glyph3d,  // a warped glass glyph
};
std::string_view box_kind_name(BoxKind k);

struct GlyphInk {
  char32_t ch = 0;
  Box ink;  // the glyph's outline box as drawn (slant included)
};

struct TextRecord {
  std::string text;  // as given to the batch, UTF-8
  TextKind kind = TextKind::Text;
  std::string font;               // slot name ("Label", "GlassMed", ...), "menu", "hud" or "digits"
  float size = 0;                 // the cap height (embedded fonts) or line height, window pixels
  std::array<float, 4> colour{};  // fill RGBA, the batch's opacity applied
  std::array<float, 4> outline{};  // outline RGB and its width in window pixels (0: none)
  std::vector<GlyphInk> glyphs;    // every glyph drawn, in order
  std::u32string missing;          // characters no font drew (each once, in order)
  Box ink;                         // union of the glyph boxes
  // The clip ellipse in force (centre x, centre y, radius x, radius y);
  // radius x 0 = none, negative radii keep the outside.
  std::array<float, 4> clip{};
  std::optional<float> cut_above;  // window y above which the text is cut away
  uint32_t layer = 0, z = 0;
};

struct BoxRecord {
  BoxKind kind = BoxKind::Rect;
  std::string name;  // the atlas key of a sprite or image, else empty
  Box box;
  std::array<float, 4> colour{};  // the tint or fill colour (of its first solid vertex)
  std::array<float, 4> clip{};
  // The part of the box its triangles cover, 0..1 (overlaps counted twice):
  // near 1 for a card or a sprite, small for a ring or an outline.
  float fill = 0;
  uint32_t layer = 0, z = 0;
};

struct DrawRecord {
  uint32_t width = 0, height = 0;  // the window
  std::vector<TextRecord> texts;
  std::vector<BoxRecord> boxes;
};

std::string to_json(const DrawRecord& record);
// Nothing when the text is not a record written by to_json.
std::optional<DrawRecord> record_from_json(std::string_view text);

// One batch's notes in canvas units until the batch is drawn.
struct Span {
  size_t first = 0, end = 0;
};
struct PendingBox {
  BoxKind kind;
  std::string name;
  Span vertices, indices;  // what it pushed to the batch's main list
  uint32_t z = 0;
};
struct PendingText {
  TextRecord text;  // boxes, size and clip still in canvas units
  uint32_t z = 0;
  size_t first_vertex = 0;  // the batch's vertex count when the text began
};

// Installs itself as the recorder of the main thread's batches for its
// lifetime (one at a time; the previous one is put back after). With
// hide_text the batches lay texts out and record them but push no text
// quads: the picture of what lies under the texts.
class DrawRecorder {
 public:
  explicit DrawRecorder(bool hide_text = false);
  ~DrawRecorder();
  DrawRecorder(const DrawRecorder&) = delete;
  DrawRecorder& operator=(const DrawRecorder&) = delete;

  static DrawRecorder* active();
  bool hide_text() const { return hide_text_; }

  // Batch side: a new batch's id (never 0), then its notes.
  uint32_t open_batch();
  void add_box(uint32_t batch, BoxKind kind, std::string_view name, Span vertices, Span indices);
  // The text's record to fill in (its z already taken); first_vertex is the
  // batch's vertex count before the text's quads.
  TextRecord& add_text(uint32_t batch, size_t first_vertex = 0);
  // The batch turned its vertices from first_vertex on by angle radians about
  // the pivot (canvas units): the glyph boxes of the texts drawn since turn
  // with them, each to the bounds of its turned corners.
  void rotated(uint32_t batch, size_t first_vertex, std::array<float, 2> pivot, float angle);

  // The batch emptied its lists: its notes so far are dropped.
  void cleared(uint32_t batch);

  // Draw side: the batch ran as layer `layer` of a width x height frame with
  // these triangles; its notes enter the record in window pixels.
  void drawn(uint32_t batch, uint32_t layer, const Canvas& canvas, uint32_t width, uint32_t height,
             UiTriangles triangles);

  // The record so far (the window size of the last drawn layer).
  const DrawRecord& record() const { return record_; }

 private:
  struct Pending {
    uint32_t batch = 0;
    uint32_t next_z = 0;
    std::vector<PendingBox> boxes;
    std::vector<PendingText> texts;
  };
  Pending* find(uint32_t batch);

  bool hide_text_;
  DrawRecorder* previous_;
  uint32_t next_batch_ = 1;
  std::vector<Pending> pending_;
  DrawRecord record_;
};

}  // namespace kelvview::ui
