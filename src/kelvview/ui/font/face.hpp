#pragma once
// A parsed TrueType/OpenType face over FreeType, reduced to what the glyph
// tables need: units per em, the Unicode character map, advances, outlines
// walked in font units (y up), bounding boxes, the raw `kern` table and the
// vertical metrics. FreeType reads TrueType, OpenType and WOFF files.
//
// Every thread gets its own FT_Library (FreeType libraries are not shared
// between threads); a Face belongs to the thread that parsed it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelvview::ui::font {

// Receives one outline; coordinates in font units, y up. Contours start with
// move_to and end with close.
class OutlineReceiver {
 public:
  virtual ~OutlineReceiver() = default;
  virtual void move_to(float x, float y) = 0;
  virtual void line_to(float x, float y) = 0;
  virtual void quad_to(float x1, float y1, float x, float y) = 0;
  virtual void curve_to(float x1, float y1, float x2, float y2, float x, float y) = 0;
  virtual void close() = 0;
};

// (x_min, y_min, x_max, y_max) in font units, around every point of the
// outline, curve control points included.
using FontBox = std::array<int16_t, 4>;

class Face {
 public:
  // Parses face 0 of the file. The bytes must outlive the face. Fails with
  // FreeType's error text.
  static kelv_data::Result<Face> parse(std::span<const uint8_t> file);

  Face(Face&&) noexcept;
  Face& operator=(Face&&) noexcept;
  ~Face();

  uint16_t units_per_em() const;
  // Nothing for a character the Unicode map does not map (or maps to 0).
  std::optional<uint32_t> glyph_index(char32_t c) const;
  // The hmtx advance in font units.
  std::optional<uint16_t> advance(uint32_t glyph) const;
  // Walks the outline into the receiver and returns its box; nothing (and no
  // call) when the glyph has no outline.
  std::optional<FontBox> outline(uint32_t glyph, OutlineReceiver* receiver) const;
  std::optional<FontBox> bounding_box(uint32_t glyph) const { return outline(glyph, nullptr); }

  // The raw bytes of the `kern` table, empty when the font has none.
  std::vector<uint8_t> kern_table() const;

  // Ascender and descender in font units: OS/2 typographic values when the
  // OS/2 table (version 4 or later) sets USE_TYPO_METRICS; otherwise hhea's,
  // where one of those is 0 the typographic value when nonzero, else the
  // Windows ascent or the negated Windows descent.
  int16_t ascender() const;
  int16_t descender() const;
  // OS/2 version 2 or later; nothing otherwise.
  std::optional<int16_t> capital_height() const;
  std::optional<int16_t> x_height() const;

 private:
  struct Impl;
  explicit Face(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvview::ui::font
