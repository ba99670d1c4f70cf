#pragma once
// The small widgets of the modern screens' tables, lists and cards: tags,
// badges, the missing-value pill, table row frames, driver portraits,
// checkboxes, the dark panel card, the glass knob and the slot card.
//
// Positions are canvas units already placed by the caller unless a name says
// design px; design sizes are multiplied by the layout's scale. Widgets that
// take a Batch build their shapes into a fresh mesh, append it, then draw
// their text over it; those that take a Mesh only add to it. No state.

#include <cstdint>
#include <string_view>

#include "kelvrun/glass/layout.hpp"

namespace kelvrun::menu_modern {

// The tag family's text: Glass 10 px, letter spacing 1.5 px.
TextStyle tag_style(const MenuLayout& layout, Colour colour);
// The width of a self-sizing tag: 16 s + the text's width - 2.4.
float tag_width(const Batch& batch, const MenuLayout& layout, std::string_view text);

// The box and text of the tag family: the box (18 px high) with corners of
// 7 px, filled and outlined; the text 8 px in, centred in 18 px.
void draw_tag_box(Batch& batch, const MenuLayout& layout, std::string_view text, Rect box,
                  Colour fill, Colour outline, Colour text_colour);
// A self-sizing tag 18 px high at (x, y) top-left: dark tile fill, a 1 px
// outline in the colour at outline_alpha, the text in the colour. Returns
// its width.
float draw_tag(Batch& batch, const MenuLayout& layout, std::string_view text, float x, float y,
               Colour colour, float outline_alpha);
// A tag of the given width: smoked fill, G_LINE outline at 0.25.
void draw_badge(Batch& batch, const MenuLayout& layout, std::string_view text, float x, float y,
                float width, Colour text_colour);
// The stand-in of a missing value: a bar width_px x 1.5 px, its right end at x.
void draw_pill(Batch& batch, const MenuLayout& layout, float right_x, float top_y, float width_px,
               Colour colour);

// How a table row stands out.
struct RowFlags {
  bool lit = false;           // the player's row, the best lap
  bool cursor = false;        // under the cursor
  bool framed_above = false;  // the row above is lit or under the cursor

  // The flag word of the league tables: bit 0 this row is lit, bit 16 the
  // row above is.
  static constexpr RowFlags from_bits(uint32_t bits) {
    return {(bits & 1) != 0, false, (bits & (1u << 16)) != 0};
  }
};
// A table row's frame. x, w and h are the design x, width and height of the
// row (placed as x' = (x - 640) s + W / 2); y is the row's canvas top. rule:
// every row but the first; pulse 0..1 animates the cursor's glow.
void draw_table_frame(Batch& batch, const MenuLayout& layout, float x, float w, float h, float y,
                      bool rule, RowFlags flags, float pulse);

// A driver's picture tile (canvas rectangle): the atlas image under key, or
// a dark tile with the name's first character; gloss and outline over both.
void draw_portrait(Batch& batch, const MenuLayout& layout, std::string_view key,
                   std::string_view name, Rect rect);

// A checkbox of side size_px with corners of radius_px (design px) into the
// caller's mesh.
void draw_checkbox(Mesh& mesh, const MenuLayout& layout, float x, float y, float size_px,
                   float radius_px, bool on, float opacity);

// The dark glass panel under lists, tables and text blocks (canvas rect).
void draw_panel_card(Mesh& mesh, const MenuLayout& layout, Rect rect);

// The glass knob of sliders and switches and the small square tiles: a pill
// (corner radius half the height) or corners of 5 s; every alpha times alpha.
void draw_knob(Mesh& mesh, const MenuLayout& layout, Rect rect, bool pill, float alpha);

// The glass tile of one list entry (a design rectangle); the selected one
// gets the pulsing glow frame.
void draw_slot_card(Batch& batch, const MenuLayout& layout, Rect design, bool selected,
                    float pulse);

}  // namespace kelvrun::menu_modern
