// The classic bitmap fonts and digit sprites on a batch. With the field
// atlas each glyph is drawn through its distance-field tile; without it as a
// plain textured quad of the font picture.

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/batch.hpp"
#include "kelvview/ui/utf8.hpp"

namespace kelvview::ui {

namespace {

// One glyph through its tile: fill and outline colours times the colour.
void tile_glyph(Batch& b, const sdf::SdfTile& t, Rect box, Colour colour) {
  // The outline colour travels in aux beside the effect code, so only the fill carries the alpha.
  // White keeps the tile's own colours; a fill of 0.8 under a colour of 0.5 becomes 0.4.
  Colour c{t.fill[0] * colour[0], t.fill[1] * colour[1], t.fill[2] * colour[2], colour[3]};
  std::array<float, 4> aux{t.outline[0] * colour[0], t.outline[1] * colour[1],
                           t.outline[2] * colour[2], effect::TWO_TONE};
  b.sdf_quad(t, box, c, aux, 0, 0);
}

template <typename Map>
const sdf::SdfTile* find_tile(const Map& m, char32_t c) {
  if (c > 0xFFFFFFFFu) return nullptr;
  auto it = m.find(uint32_t(c));
  return it == m.end() ? nullptr : &it->second;
}

// The rows [top, bottom) of a glyph cell that hold a visible pixel of the
// font picture; (0, 0) for an empty cell.
std::pair<uint32_t, uint32_t> ink_rows(const Atlas& atlas, uint32_t x, uint32_t y, uint32_t w,
                                       uint32_t h) {
  const auto& px = atlas.pixels();
  // Starting values that stay in the wrong order when no pixel is found, which marks the empty
  // cell. Ink in rows 3 and 9 only gives (3, 10); blank rows between count as part of the span.
  uint32_t top = h, bottom = 0;
  for (uint32_t r = 0; r < h; ++r)
    for (uint32_t c = 0; c < w; ++c)
      if (px[size_t(y + r) * ATLAS_ROW_BYTES + size_t(x + c) * 4 + 3] != 0) {
        top = std::min(top, r);
        bottom = r + 1;
        break;
      }
  return top < bottom ? std::pair{top, bottom} : std::pair{0u, 0u};
}

// Whether a classic font has no glyph of its own for c: a character past the
// table, or a cell without a pixel that is not the space's.
template <typename Glyph>
bool classic_missing(char32_t c, const Glyph& g) {
  return c > 255 || (g.w == 0 && glyph_code(c) != 32);
}

}  // namespace

// With y = 100 and scale 2, ink rows 3 to 10 become canvas 106 to 120. Sideways the box is the
// full cell width, and a cell without ink adds no box.
void Batch::note_classic_glyph(TextRecord& rec, const AtlasRect& pic, char32_t c, uint32_t gx,
                               uint32_t gy, uint32_t gw, uint32_t line_h, float pen, float y,
                               float scale) {
  auto [top, bottom] = ink_rows(ui->atlas, pic.x + gx, pic.y + gy, gw, line_h);
  if (bottom > top)
    rec.glyphs.push_back(
        {c, {pen, y + float(top) * scale, pen + float(gw) * scale, y + float(bottom) * scale}});
}

template <typename Font, typename Tiles, typename Step>
float Batch::classic_text(const Font& font, const Tiles& tiles, std::string_view text, float x,
                          float y, float scale, Colour colour, Step step) {
  const bool menu = std::is_same_v<Font, ClassicMenuFont>;
  // Opened before the early returns, so a text whose font picture is absent still enters the
  // record.
  TextRecord* rec = begin_text(menu ? TextKind::ClassicMenu : TextKind::ClassicHud,
                               menu ? "menu" : "hud", text, float(font.line_h) * scale, colour);
  if (text.empty()) return 0;
  auto pic = ui->atlas_rect(font.key);
  if (!pic) return 0;
  const float lh = float(font.line_h);
  const bool hide = hiding_text();
  float pen = x;
  for (Utf8 it(text); !it.done();) {
    const char32_t c = it.next();
    const auto& g = font.glyph(c);
    const sdf::SdfTile* tile = sdf && g.w != 0 ? find_tile(tiles, c) : nullptr;
    if (rec) {
      // With fields a glyph that has width but no tile counts as missing too, since nothing is
      // drawn for it: the picture is not used as a substitute.
      if (classic_missing(c, g) || (sdf && g.w != 0 && !tile))
        note_missing(*rec, c);
      else if (g.w != 0)
        note_classic_glyph(*rec, *pic, c, g.x, g.y, g.w, font.line_h, pen, y, scale);
    }
    if (g.w != 0 && !hide) {
      if (sdf) {
        if (tile) tile_glyph(*this, *tile, {pen, y, float(g.w) * scale, lh * scale}, colour);
      } else {
        const float tx = float(pic->x + g.x), ty = float(pic->y + g.y);
        textured(pen, y, pen + float(g.w) * scale, y + lh * scale, tx, ty, tx + float(g.w), ty + lh,
                 colour);
      }
    }
    // The pen moves for hidden and missing characters as well, so the layout and the returned
    // advance do not depend on what was drawn.
    pen += float(step(g)) * scale;
  }
  return pen - x;
}

float Batch::classic_menu_text(std::string_view text, float x, float y, float scale,
                               Colour colour) {
  if (!ui->menu_font) return 0;
  // Both sides of the choice below are const lvalues of one type, so the atlas's map is bound by
  // reference and not copied.
  static const decltype(sdf->menu_glyphs) no_tiles{};
  return classic_text(*ui->menu_font, sdf ? sdf->menu_glyphs : no_tiles, text, x, y, scale, colour,
                      [](const auto& g) { return g.adv; });
}

float Batch::classic_menu_text_width(std::string_view text, float scale) const {
  if (!ui->menu_font) return 0;
  float sum = 0;
  // Adds the same advances as classic_menu_text: 7 and 9 at scale 2 give 32.
  for (Utf8 it(text); !it.done();) sum += float(ui->menu_font->glyph(it.next()).adv);
  return scale * sum;
}

float Batch::classic_hud_text(std::string_view text, float x, float y, float scale, Colour colour) {
  if (!ui->hud_font) return 0;
  static const decltype(sdf->hud_glyphs) no_tiles{};
  // A HUD glyph advances by its width plus one font pixel of gap: width 6 at scale 2 moves the pen
  // 14 units.
  return classic_text(*ui->hud_font, sdf ? sdf->hud_glyphs : no_tiles, text, x, y, scale, colour,
                      [](const auto& g) { return g.w + 1; });
}

float Batch::classic_hud_text_width(std::string_view text, float scale) const {
  if (!ui->hud_font) return 0;
  float sum = 0;
  for (Utf8 it(text); !it.done();) sum += float(ui->hud_font->glyph(it.next()).w + 1);
  return scale * sum;
}

float Batch::hud_label(std::string_view text, float x, float y, float scale, Colour colour,
                       float clip_y) {
  if (y >= clip_y || sdf) return classic_hud_text(text, x, y, scale, colour);
  if (!ui->hud_font) return 0;
  const auto& font = *ui->hud_font;
  auto pic = ui->atlas_rect(font.key);
  if (!pic) return 0;
  const float lh = float(font.line_h);
  const float e = lh * scale;
  // The share of the line's height that lies above the cut. With y = 10, e = 20 and clip_y = 15 it
  // is 0.25: the quad starts at 15 and the texture a quarter of the way down the cell, so the
  // visible part keeps its scale. At 1 nothing is drawn but the pen still advances.
  const float f = std::clamp((clip_y - y) / e, 0.0f, 1.0f);
  const float top = y + f * e, bottom = y + e;
  TextRecord* rec = begin_text(TextKind::ClassicHud, "hud", text, e, colour);
  // Glyph boxes are recorded uncut; the cut is stored once for the whole text.
  if (rec) rec->cut_above = clip_y;
  const bool hide = hiding_text();
  float pen = x;
  for (Utf8 it(text); !it.done();) {
    const char32_t c = it.next();
    const auto& g = font.glyph(c);
    if (rec) {
      if (classic_missing(c, g))
        note_missing(*rec, c);
      else if (g.w != 0 && f < 1)
        note_classic_glyph(*rec, *pic, c, g.x, g.y, g.w, font.line_h, pen, y, scale);
    }
    if (f < 1 && !hide) {
      const float tx = float(pic->x + g.x), ty = float(pic->y + g.y);
      textured(pen, top, pen + float(g.w) * scale, bottom, tx, ty + f * lh, tx + float(g.w),
               ty + lh, colour);
    }
    pen += float(g.w + 1) * scale;
  }
  return pen - x;
}

float Batch::digits(std::string_view text, float x, float y, bool big) {
  // The sprites enter the record as the glyphs of one text, not as boxes.
  const uint32_t id = record_id_;
  TextRecord* rec = begin_text(TextKind::Digits, "digits", text, 0, WHITE);
  const bool hide = hiding_text();
  // Zero keeps the sprites drawn below from being noted as boxes. begin_text and hiding_text both
  // test the id, so they have to run first.
  record_id_ = 0;
  float pen = x;
  for (Utf8 it(text); !it.done();) {
    const char32_t c = it.next();
    const float a = ui->digit_size(c, big);
    auto name = digit_sprite_name(c, big);
    auto r = name ? ui->atlas_rect(*name) : std::nullopt;
    if (r) {
      // One unit of the cell is kept free at the right: a cell of 20 and a sprite of 13 leave 6,
      // so the sprite starts 3 after the pen. Rounding keeps the offset whole.
      const float w = float(r->w), left = pen + std::round((a - 1 - w) * 0.5f);
      if (!hide) image_sdf(*name, left, y, WHITE);
      if (rec) {
        rec->glyphs.push_back({c, {left, y, left + w, y + float(r->h)}});
        rec->size = std::max(rec->size, float(r->h));
      }
    } else if (rec && c > U' ') {
      note_missing(*rec, c);
    }
    pen += a;
  }
  // Without this the batch's later shapes would go unrecorded.
  record_id_ = id;
  return pen - x;
}

float Batch::digits_width(std::string_view text, bool big) const {
  float sum = 0;
  for (Utf8 it(text); !it.done();) sum += ui->digit_size(it.next(), big);
  return sum;
}

}  // namespace kelvview::ui
