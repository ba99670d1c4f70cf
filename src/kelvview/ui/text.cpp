/*
 * Turns UTF-8 text into glyph quads, draw-record entries and advance widths through one loop over
 * the characters. The loop, walk, knows nothing of drawing: it hands each supplied glyph and its
 * offset to a callback. text_walk passes a callback that emits quads and records boxes, while the
 * free text_width passes an empty one, so layout code can measure first and draw later. The
 * composite widths and the column placement are sums over text_width. Font tables are in source
 * pixels; multiplying by size / cap height gives canvas units.
 */
#include "kelvview/ui/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "kelvview/ui/batch.hpp"
#include "kelvview/ui/utf8.hpp"

namespace kelvview::ui {

namespace {

using font::HudFont;

// The advance of a character no font supplies: the text font's own space
// (no fallback), or 4 source pixels.
float missing_advance(const font::HudFontFace& own) {
  auto it = own.glyphs.find(U' ');
  return it == own.glyphs.end() ? 4.0f : it->second.advance;
}

// The gradient colour at t (a fraction of the size down from the cap top).
Colour gradient_at(std::span<const GradientStop> stops, float t) {
  // stops must not be empty. Starting from the outermost pair makes the clamp below return the
  // first colour above the first stop and the last colour under the last one. With stops at 0, 0.4
  // and 1, t = 0.7 picks the second pair and f = 0.5.
  const GradientStop* a = &stops.front();
  const GradientStop* b = &stops.back();
  // The search runs on after a match, so at a position shared by two pairs the later pair wins,
  // with f = 0. Two stops at the same position therefore give the second one's colour there.
  for (size_t i = 0; i + 1 < stops.size(); ++i)
    if (stops[i].position <= t && t <= stops[i + 1].position) a = &stops[i], b = &stops[i + 1];
  float f = a->position < b->position
                ? std::clamp((t - a->position) / (b->position - a->position), 0.0f, 1.0f)
                : 0.0f;
  Colour c;
  for (int i = 0; i < 4; ++i) c[i] = a->colour[i] + f * (b->colour[i] - a->colour[i]);
  return c;
}

// The one walk of drawing and measuring: kerning in the text's own font,
// the space advance for a character no font supplies (no spacing added),
// fallback glyphs scaled by their own font's cap height, spacing after every
// glyph. on_glyph(offset, font index, character, glyph, v) runs for every
// supplied glyph before its advance. Returns the total advance, summed from
// 0 so that a measurement and a drawing agree to the bit.
// The slot names of the draw record, in HudFont order.
constexpr std::array<std::string_view, 11> FONT_NAMES = {"Label",    "Caption",  "Clock",  "Arrow",
                                                         "Speed",    "Title",    "Glyphs", "Glass",
                                                         "GlassMed", "Orbitron", "Icons"};

struct NoMissing {
  void operator()(char32_t) const {}
};

// Worked example: size 10 in a font of cap height 20 gives a scale of 0.5. Two glyphs of advance 8
// with spacing 2 and a kerning of -2 add (8 + 2) * 0.5 = 5, then -1, then 5, for a total of 9.
template <typename OnGlyph, typename OnMissing = NoMissing>
float walk(HudFont font, std::string_view text, const TextStyle& style, OnGlyph&& on_glyph,
           OnMissing&& on_missing = {}) {
  if (text.empty()) return 0;
  const auto& own = font::font(font);
  const float scale = style.size / own.cap_height;
  float adv = 0;
  char32_t prev = 0;
  bool first = true;
  for (Utf8 it(text); !it.done();) {
    const char32_t c = it.next();
    // The first character has no left neighbour; without the flag it would be kerned against the
    // placeholder 0. A missing character still becomes prev, so the next one is kerned against it.
    if (!first) adv += own.kern(prev, c) * scale;
    first = false;
    prev = c;
    auto [fi, g] = font::glyph(font, c);
    if (!g) {
      on_missing(c);
      adv += missing_advance(own) * scale;
      continue;
    }
    // v differs from scale when another font supplies the glyph: at size 10 a fallback font of cap
    // height 10 is scaled by 1 beside a text font of cap height 20 scaled by 0.5, so the capitals
    // match in height.
    const float v = style.size / font::font(HudFont(fi)).cap_height;
    on_glyph(adv, fi, c, *g, v);
    adv += (g->advance + style.spacing) * v;
  }
  return adv;
}

}  // namespace

float Batch::text_walk(HudFont font, std::string_view text, float x, float y,
                       const TextStyle& style, std::span<const GradientStop> stops, bool draw) {
  TextRecord* rec = nullptr;
  // The record is begun before the empty-text return, so an empty text is passed to begin_text
  // too. A gradient has no single colour; its value halfway between cap top and baseline stands
  // for it.
  if (record_id_) {
    const Colour c = stops.empty() ? style.color : gradient_at(stops, 0.5f);
    rec = begin_text(stops.empty() ? TextKind::Text : TextKind::Title, FONT_NAMES[size_t(font)],
                     text, style.size,
                     {c[0], c[1], c[2], c[3] * (stops.empty() ? 1 : style.color[3]) * opacity});
    if (rec && style.glow_width > 0)
      rec->outline = {style.glow[0], style.glow[1], style.glow[2], style.glow_width};
  }
  if (text.empty()) return 0;
  const float scale = style.size / font::font(font).cap_height;
  // The factor turns degrees into radians. k is the sideways shift per unit of height above the
  // baseline, so points on the baseline stay put and descenders lean the other way.
  const float k = std::tan(style.slant * 0.017453292f);
  const float baseline = y + style.size;
  const Colour colour{style.color[0], style.color[1], style.color[2], style.color[3] * opacity};
  // The last component carries two things in one float: the effect code and, added to it, the
  // outline width in source pixels. The clamp to 0..2.5 bounds how far the width can move that
  // sum.
  const std::array<float, 4> aux{style.glow[0], style.glow[1], style.glow[2],
                                 std::clamp(style.glow_width / scale, 0.0f, 2.5f) + effect::TEXT};
  // Hidden text skips only the quads. The tile lookup and the glyph boxes below still run, so the
  // record stays filled and the returned advance does not change.
  const bool quads = draw && sdf && !hiding_text();
  std::vector<float> cuts;
  auto on_glyph = [&](float offset, uint8_t fi, char32_t c, const font::HudGlyph& g, float v) {
    const sdf::SdfTile* tile = draw && sdf && g.bounds ? sdf->glyph_tile(fi, c) : nullptr;
    // A glyph without bounds has nothing to draw and passes silently, its advance still counted by
    // walk. One with bounds but no tile is noted in the record.
    if (!tile) {
      if (rec && g.bounds) note_missing(*rec, c);
      return;
    }
    const float pen = x + offset;
    auto [x0, y0, x1, y1] = *g.bounds;
    Rect box{pen + v * float(x0), baseline + v * float(y0), v * float(x1 - x0), v * float(y1 - y0)};
    if (rec) {
      // The sheared outline box: the top leans by (baseline - top) k.
      const float st = (baseline - box.y) * k, sb = (baseline - box.y - box.h) * k;
      rec->glyphs.push_back(
          {c, {box.x + std::min(st, sb), box.y, box.x + box.w + std::max(st, sb), box.y + box.h}});
    }
    if (!quads) return;
    if (stops.empty()) {
      sdf_quad(*tile, box, colour, aux, baseline, k);
      return;
    }
    // The glyph's quad (grown by the tile's border) cut into bands at the
    // stops, so the vertex colours follow the gradient exactly.
    const float border = float(sdf::BORDER);
    // kx and ky are canvas units per tile pixel on each axis. The tile carries a border around the
    // glyph, so the quad must grow by the same border or the texture would be squeezed into the
    // bare outline box.
    const float kx = box.w / float(tile->src_w), ky = box.h / float(tile->src_h);
    const float left = box.x - border * kx, right = box.x + box.w + border * kx;
    const float top = box.y - border * ky, bottom = box.y + box.h + border * ky;
    const float tw = float(sdf->width), th = float(sdf->height);
    const float u0 = float(tile->x) / tw, u1 = float(tile->x + tile->w) / tw;
    const float tv0 = float(tile->y) / th, tv1 = float(tile->y + tile->h) / th;
    cuts.clear();
    cuts.push_back(top);
    // Stops are expected in ascending order, which keeps the cuts sorted. Those on or beyond the
    // quad's edges are dropped, since they would add bands of no height.
    for (const auto& s : stops) {
      float sy = y + s.position * style.size;
      if (sy > top && sy < bottom) cuts.push_back(sy);
    }
    cuts.push_back(bottom);
    // Linear map from canvas y to texture v: a quad from 0 to 10 over v 0.2 to 0.4 gives 0.3 at y
    // = 5.
    auto tex_v = [&](float a) { return tv0 + (a - top) / (bottom - top) * (tv1 - tv0); };
    auto col = [&](float a) {
      // Only the alpha of style.color takes part in a gradient; the red, green and blue come from
      // the stops.
      Colour g2 = gradient_at(stops, (a - y) / style.size);
      g2[3] *= style.color[3] * opacity;
      return g2;
    };
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      const float a = cuts[i], b = cuts[i + 1];
      // The shear is computed from each cut's own height, so neighbouring bands share the same
      // edge points and the slanted sides stay straight.
      const float sa = (baseline - a) * k, sb = (baseline - b) * k;
      const Colour ca = col(a), cb = col(b);
      const float va = tex_v(a), vb = tex_v(b);
      quad({UiVertex{{left + sa, a}, {u0, va}, ca, clip, aux},
            UiVertex{{right + sa, a}, {u1, va}, ca, clip, aux},
            UiVertex{{right + sb, b}, {u1, vb}, cb, clip, aux},
            UiVertex{{left + sb, b}, {u0, vb}, cb, clip, aux}});
    }
  };
  if (!rec) return walk(font, text, style, on_glyph);
  return walk(font, text, style, on_glyph, [&](char32_t c) {
    // Space and control characters take the missing advance without being noted.
    if (c > U' ') note_missing(*rec, c);
  });
}

float Batch::text(HudFont font, std::string_view s, float x, float y, const TextStyle& style) {
  return text_walk(font, s, x, y, style, {}, true);
}

float Batch::text_width(HudFont font, std::string_view s, const TextStyle& style) const {
  // The qualifier is needed: the member's name hides the free function, and an unqualified call
  // would recurse.
  return ui::text_width(font, s, style);
}

float Batch::title_text(HudFont font, std::string_view s, float x, float y, const TextStyle& style,
                        std::span<const GradientStop> stops) {
  // Without stops the title is measured but neither drawn nor recorded; text_walk would otherwise
  // treat it as plain text.
  if (stops.empty()) return ui::text_width(font, s, style);
  return text_walk(font, s, x, y, style, stops, true);
}

float key_hint_width(char32_t glyph, float gap, std::string_view label,
                     const TextStyle& label_style) {
  const float size = (glyph == 0x242E || glyph == 0x242F || glyph == 0x243A) ? 7.5f : 8.5f;
  TextStyle g{.color = WHITE, .size = size};
  char buf[4];
  std::string_view one = encode_utf8(glyph, buf);
  return text_width(HudFont::Glyphs, one, g) + gap + text_width(HudFont::Label, label, label_style);
}

float action_pill_width(std::span<const char32_t> glyphs, float glyph_size, float gap,
                        std::string_view label, const TextStyle& label_style) {
  const float label_w = text_width(HudFont::Glass, label, label_style) - label_style.spacing;
  // Must come before the sum below, where size() - 1 would wrap around for an empty span. Three
  // glyphs of width 8, gap 2 and label_w 20 give 24 + 8 + 12 + 20 = 64.
  if (glyphs.empty()) return 4 * gap + label_w;
  TextStyle g{.color = WHITE, .size = glyph_size};
  float sum = 0;
  char buf[4];
  for (char32_t c : glyphs) sum += text_width(HudFont::Glyphs, encode_utf8(c, buf), g);
  return sum + 2 * gap * float(glyphs.size() - 1) + 6 * gap + label_w;
}

std::vector<PlacedLabel> column_headers(std::span<const Column> columns, float table_left,
                                        float table_top, float s, float canvas_w) {
  std::vector<PlacedLabel> out;
  const float cap = font::font(HudFont::GlassMed).cap_height;
  for (const auto& col : columns) {
    TextStyle st;
    st.color = col.lit ? Colour{0xbf / 255.0f, 0xe3 / 255.0f, 0xf3 / 255.0f, 1}
                       : Colour{0x8f / 255.0f, 0xb5 / 255.0f, 0xc9 / 255.0f, 1};
    st.size = s * 11 * cap / 16;
    // The em is 16 source pixels and is drawn 11 design pixels high, so this spacing comes to
    // 24/11 * 11/16 = 1.5 design pixels.
    st.spacing = 24.0f / 11.0f;
    // Design x is taken relative to the centre, 640, scaled, then put back around the canvas
    // centre. With table_left 100, left 30, s 0.5 and a canvas 640 wide, x = (140 - 640) * 0.5 +
    // 320 = 70.
    float x = (table_left + 10 + col.left - 640) * s + canvas_w / 2;
    // Negative when the label is wider than its column: a right-aligned label then starts left of
    // the column and a centred one overhangs both sides.
    const float room = col.width * s - text_width(HudFont::GlassMed, col.label, st);
    if (col.align == Align::Right)
      x += room;
    else if (col.align == Align::Centre)
      x += room / 2;
    const float y = (table_top + 48 - 360) * s + 240;
    out.push_back({col.label, x, y, st});
  }
  return out;
}

float text_width(HudFont font, std::string_view text, const TextStyle& style) {
  return walk(font, text, style, [](float, uint8_t, char32_t, const font::HudGlyph&, float) {});
}

}  // namespace kelvview::ui
