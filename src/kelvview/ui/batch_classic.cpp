// The classic bitmap fonts and digit sprites on a batch. With the field
// atlas each glyph is drawn through its distance-field tile; without it as a
// plain textured quad of the font picture.

#include <algorithm>
#include <cmath>

#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/batch.hpp"
#include "kelvview/ui/utf8.hpp"

namespace kelvview::ui {

namespace {

// One glyph through its tile: fill and outline colours times the colour.
void tile_glyph(Batch& b, const ui_sdf::SdfTile& t, Rect box, Colour colour) {
  Colour c{t.fill[0] * colour[0], t.fill[1] * colour[1], t.fill[2] * colour[2], colour[3]};
  std::array<float, 4> aux{t.outline[0] * colour[0], t.outline[1] * colour[1],
                           t.outline[2] * colour[2], effect::TWO_TONE};
  b.sdf_quad(t, box, c, aux, 0, 0);
}

template <typename Map>
const ui_sdf::SdfTile* find_tile(const Map& m, char32_t c) {
  if (c > 0xFFFFFFFFu) return nullptr;
  auto it = m.find(uint32_t(c));
  return it == m.end() ? nullptr : &it->second;
}

}  // namespace

template <typename Font, typename Tiles, typename Step>
float Batch::classic_text(const Font& font, const Tiles& tiles, std::string_view text, float x,
                          float y, float scale, Colour colour, Step step) {
  if (text.empty()) return 0;
  auto pic = ui->atlas_rect(font.key);
  if (!pic) return 0;
  const float lh = float(font.line_h);
  float pen = x;
  for (Utf8 it(text); !it.done();) {
    const char32_t c = it.next();
    const auto& g = font.glyph(c);
    if (g.w != 0) {
      if (sdf) {
        if (const auto* t = find_tile(tiles, c))
          tile_glyph(*this, *t, {pen, y, float(g.w) * scale, lh * scale}, colour);
      } else {
        const float tx = float(pic->x + g.x), ty = float(pic->y + g.y);
        textured(pen, y, pen + float(g.w) * scale, y + lh * scale, tx, ty, tx + float(g.w), ty + lh,
                 colour);
      }
    }
    pen += float(step(g)) * scale;
  }
  return pen - x;
}

float Batch::classic_menu_text(std::string_view text, float x, float y, float scale, Colour colour) {
  if (!ui->menu_font) return 0;
  static const decltype(sdf->menu_glyphs) no_tiles{};
  return classic_text(*ui->menu_font, sdf ? sdf->menu_glyphs : no_tiles, text, x, y, scale, colour,
                      [](const auto& g) { return g.adv; });
}

float Batch::classic_menu_text_width(std::string_view text, float scale) const {
  if (!ui->menu_font) return 0;
  float sum = 0;
  for (Utf8 it(text); !it.done();) sum += float(ui->menu_font->glyph(it.next()).adv);
  return scale * sum;
}

float Batch::classic_hud_text(std::string_view text, float x, float y, float scale, Colour colour) {
  if (!ui->hud_font) return 0;
  static const decltype(sdf->hud_glyphs) no_tiles{};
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
  const float f = std::clamp((clip_y - y) / e, 0.0f, 1.0f);
  const float top = y + f * e, bottom = y + e;
  float pen = x;
  for (Utf8 it(text); !it.done();) {
    const auto& g = font.glyph(it.next());
    if (f < 1) {
      const float tx = float(pic->x + g.x), ty = float(pic->y + g.y);
      textured(pen, top, pen + float(g.w) * scale, bottom, tx, ty + f * lh, tx + float(g.w), ty + lh,
               colour);
    }
    pen += float(g.w + 1) * scale;
  }
  return pen - x;
}

float Batch::digits(std::string_view text, float x, float y, bool big) {
  float pen = x;
  for (Utf8 it(text); !it.done();) {
    const char32_t c = it.next();
    const float a = ui->digit_size(c, big);
    if (auto name = digit_sprite_name(c, big)) {
      auto r = ui->atlas_rect(*name);
      const float w = r ? float(r->w) : 0;
      image_sdf(*name, pen + std::round((a - 1 - w) * 0.5f), y, WHITE);
    }
    pen += a;
  }
  return pen - x;
}

float Batch::digits_width(std::string_view text, bool big) const {
  float sum = 0;
  for (Utf8 it(text); !it.done();) sum += ui->digit_size(it.next(), big);
  return sum;
}

}  // namespace kelvview::ui
