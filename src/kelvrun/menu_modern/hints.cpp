/*
 * Turns a hint key and a prompt family into a glyph, and lays out the chips, rows and tabs that
 * show it. The pad chip, the hint bar and the navigation row all take glyph and tint from
 * hint_glyph, so a change in its table reaches all three. The drawing functions append to the
 * caller's Batch in paint order, shapes before the text that stands on them. The two hint rows
 * take design px and map 640 to the canvas middle and 360 to canvas y 240, while the chip and the
 * icon take canvas units. overlay_open stands apart: a screen asks it before drawing its hints.
 */
#include "kelvrun/menu_modern/hints.hpp"

#include <algorithm>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/paints.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/utf8.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

using kelvview::ui::vector::rounded_rect;

namespace {

// Face tint positions in FACE_FAMILY1 / FACE_FAMILY2: the bottom, right,
// left and top face buttons.
constexpr int BOTTOM = 0, RIGHT = 1, LEFT = 2, TOP = 3, PLAIN = -1;

// Rows are found by position, so their order must follow HintKey. A key added to the enum and to
// HINT_KEY_COUNT without a row here would get a zeroed one: code point 0 and face 0, which is
// BOTTOM and not PLAIN.
struct GlyphRow {
  uint32_t keyboard, family1, family2;
  // PLAIN is -1 and no index: it has to be tested before the value is used on a tint table.
  int face;
};

// By HintKey: keyboard glyph, the two pad families' glyphs, the face tint.
constexpr GlyphRow GLYPHS[HINT_KEY_COUNT] = {
    {0x23F4, 0x227A, 0x219E, PLAIN},  {0x23F5, 0x227C, 0x21A0, PLAIN},
    {0x242E, 0x21D3, 0x21E3, BOTTOM}, {0x242F, 0x21D2, 0x21E2, RIGHT},
    {0xFF31, 0x2198, 0x21B0, PLAIN},  {0xFF25, 0x2199, 0x21B1, PLAIN},
    {0x243A, 0x21D1, 0x21E1, TOP},    {0xFF32, 0x21D0, 0x21E0, LEFT},
    {0x242F, 0x21FB, 0x21E8, PLAIN},  {0x23F6, 0x227B, 0x219F, PLAIN},
    {0x23F7, 0x227D, 0x21A1, PLAIN},  {0xFF21, 0x21D0, 0x21E0, LEFT},
    {0xFF3A, 0x21D0, 0x21E0, LEFT},   {0xFF38, 0x21D0, 0x21E0, LEFT},
    {0xFF3A, 0x2196, 0x21B2, PLAIN},  {0xFF23, 0x2197, 0x21B3, PLAIN},
    {0x2437, 0x21D0, 0x21E0, LEFT},   {0xFF26, 0x21D1, 0x21E1, TOP},
};

constexpr Colour LABEL_COLOUR{0.662745f, 0.827451f, 0.901961f, 1};

// The size is in canvas units, already scaled by the caller, unlike text_style, which is given the
// layout and a design size.
TextStyle glyph_style(float size, Colour tint) {
  TextStyle st;
  st.color = tint;
  st.size = size;
  return st;
}

}  // namespace

std::string utf8_of(char32_t code) {
  // Four bytes hold the longest UTF-8 sequence; the result becomes a string of its own before the
  // buffer goes out of scope.
  char buf[4];
  return std::string(kelvview::ui::encode_utf8(code, buf));
}

HintGlyph hint_glyph(PromptFamily family, HintKey key) {
  const auto i = uint64_t(key);
  // Hint lists carry keys as raw 64-bit values, so one past the table is possible; it takes the R
  // row instead of reading beyond the array.
  const GlyphRow& row = GLYPHS[i < HINT_KEY_COUNT ? i : uint64_t(HintKey::R)];
  switch (family) {
    case PromptFamily::Keyboard:
      return {row.keyboard, GLYPH_TINT};
    case PromptFamily::PlayStation:
      // The PLAIN test comes before the cast, since size_t(-1) would be a huge index.
      return {row.family2, row.face == PLAIN ? GLYPH_TINT : FACE_FAMILY2[size_t(row.face)]};
    default:
      return {row.family1, row.face == PLAIN ? GLYPH_TINT : FACE_FAMILY1[size_t(row.face)]};
  }
}

void draw_icon(Batch& batch, char32_t code, float x, float y, float size, Colour colour) {
  // The text size is a cap height, so the em size is converted with the font's cap_height, which
  // is relative to an em of 16. With a cap_height of 12 and a size of 20 the cap is 15, and the
  // text goes to y + 5 so that its foot lands on y + 20.
  const float cap = kelvview::ui::font::font(HudFont::Icons).cap_height * size / 16;
  TextStyle st;
  st.color = colour;
  st.size = cap;
  batch.text(HudFont::Icons, utf8_of(code), x, y + size - cap, st);
}

void draw_key_chip(PromptFamily family, Batch& batch, float s, float pixel, Point c,
                   std::string_view key_text, HintKey key) {
  // Only scale and pixel are filled in, as the centre already comes in canvas units; nothing here
  // may place by the layout's width.
  MenuLayout l;
  l.scale = s;
  l.pixel = pixel;
  if (family == PromptFamily::Keyboard) {
    const float x = c[0] - 13 * s, y = c[1] - 11 * s, w = 26 * s, h = 22 * s;
    Mesh m;
    // The dark plate goes in first and 2 units lower, so the cap painted over it leaves just a
    // lower rim showing.
    m.fill(rounded_rect(x, y + 2 * s, w, h, 5 * s), {0, 0, 0, 0.45f}, pixel);
    const auto cap = rounded_rect(x, y, w, h, 5 * s);
    m.fill_with(cap, PlateGlossPaint{y, h, 1}, pixel);
    m.stroke(cap, true, l.hairline(), false, {1, 1, 1, 0.4f}, pixel);
    batch.mesh(m);
    const TextStyle st = text_style(l, HudFont::Glass, 12, {1, 1, 1, 1}, 0.5f);
    const float tw = batch.text_width(HudFont::Glass, key_text, st) - 0.666667f;
    batch.text(HudFont::Glass, key_text, c[0] - tw / 2,
               text_anchor(s, HudFont::Glass, 12, y, true, 22), st);
    return;
  }
  // A pad shows its glyph alone, and key_text is not used. The glyph is 18 units high, hence the 9
  // taken off the centre; its width is measured because glyphs differ.
  const HintGlyph g = hint_glyph(family, key);
  const std::string text = utf8_of(g.code);
  const TextStyle st = glyph_style(18 * s, g.tint);
  const float w = batch.text_width(HudFont::Glyphs, text, st);
  batch.text(HudFont::Glyphs, text, c[0] - w / 2, c[1] - 9 * s, st);
}

void draw_hint_bar(Batch& batch, const MenuLayout& l, PromptFamily family,
                   std::span<const HintItem> items, float centre_x, float y, float k, float gap,
                   std::span<const size_t> dimmed) {
  // The row is centred, so all items are measured before the first one is drawn. Both passes must
  // make the same steps, or the items drift from the widths measured for them.
  const float s = l.scale, g = gap * s, step = 3 * k * s;
  const float em = 23 * k;
  const TextStyle label_style = text_style(l, HudFont::Glass, em, LABEL_COLOUR, 1);
  const float glyph_size = 15 * k * s;
  // Widths: each key's glyph and 3 k s after it, less the last 3 k s, then
  // 7 k s and the label.
  std::vector<float> widths;
  widths.reserve(items.size());
  float total = 0;
  for (const HintItem& item : items) {
    float w = 0;
    for (HintKey key : item.keys) {
      const HintGlyph hg = hint_glyph(family, key);
      w += batch.text_width(HudFont::Glyphs, utf8_of(hg.code), glyph_style(glyph_size, hg.tint)) +
           step;
    }
    // Each key added a step behind it, so the last one is taken back before the gap to the label.
    // At k and s of 1, two keys 15 wide put the label at 15 + 3 + 15 + 3 - 3 + 7 = 40.
    w += -step + 7 * k * s + batch.text_width(HudFont::Glass, item.label, label_style) - 0.695652f;
    widths.push_back(w);
    total += w;
  }
  // The size is unsigned: on an empty list size() - 1 would wrap to a huge count of gaps.
  if (!items.empty()) total += float(items.size() - 1) * g;
  float x = l.width / 2 + (centre_x - 640) * s - total / 2;
  // The line is anchored on the canvas middle: design y 360 gives 240 at any scale, and 626 at a
  // scale of 2/3 gives about 417.3.
  const float label_y = text_anchor(s, HudFont::Glass, em, 240 + (y - 360) * s, false, 0);
  const float glyph_y = label_y + label_style.size / 2 - glyph_size / 2;
  for (size_t i = 0; i < items.size(); ++i) {
    const HintItem& item = items[i];
    // Dimming goes by position in the items, so a listed position past the end has no effect, and
    // a dimmed item keeps its room.
    const float alpha = std::find(dimmed.begin(), dimmed.end(), i) != dimmed.end() ? 0.35f : 1.0f;
    float pen = x;
    for (HintKey key : item.keys) {
      const HintGlyph hg = hint_glyph(family, key);
      pen += batch.text(HudFont::Glyphs, utf8_of(hg.code), pen, glyph_y,
                        glyph_style(glyph_size, with_alpha(hg.tint, hg.tint[3] * alpha))) +
             step;
    }
    pen += -step + 7 * k * s;
    // The style is copied so that one item's alpha does not carry over to the next.
    TextStyle st = label_style;
    st.color[3] = alpha;
    batch.text(HudFont::Glass, item.label, pen, label_y, st);
    // The next item starts from the measured width and not from the pen.
    x += widths[i] + g;
  }
}

void draw_tab_bar(const front::Game& game, Batch& batch, const MenuLayout& l,
                  std::span<const Tab> tabs, size_t selected) {
  const float s = l.scale, px = l.pixel;
  const Rect strip = l.centred_rect({62, 160, 1156, 52});
  // At least one, so that an empty list does not divide by zero.
  const size_t count = std::max<size_t>(tabs.size(), 1);
  // The tabs share the middle 1044 of the strip's 1156 units, which leaves 56 at each end for the
  // key chips. Three tabs get 348 each.
  const float x0 = l.width / 2 - 522 * s, tw = 1044 * s / float(count);
  {
    Mesh m;
    glass::draw_card(m, l.glass(), strip, 12 * s, 0.13f, 0.04f, 0.36f, {10, 26, 0.45f}, 0.35f,
                     false, 0);
    for (size_t i = 1; i < tabs.size(); ++i) {
      const float x = x0 + float(i) * tw;
      const Point pts[2] = {Point{x, strip.y + 16 * s}, Point{x, strip.y + 36 * s}};
      m.stroke(pts, false, l.hairline(), false, with_alpha(G_LINE, 0.14f), px);
    }
    // The bar covers 51 to 53 below the strip's top and so straddles its lower edge at 52. It is
    // placed from `selected` without a range check, so the caller must pass a position within the
    // tabs.
    const auto under =
        rounded_rect(x0 + float(selected) * tw + 30 * s, strip.y + 51 * s, tw - 60 * s, 2 * s, s);
    m.shadow(under, 22 * s, with_alpha(G_ORANGE, 0.25f));
    m.shadow(under, 10 * s, with_alpha(G_ORANGE, 0.4f));
    m.fill(under, G_ORANGE, px);
    batch.mesh(m);
  }
  const PromptFamily family = game.prefs->controls.prompt;
  draw_key_chip(family, batch, s, px, {strip.x + 29 * s, strip.y + 26 * s}, "Q", HintKey::PrevTab);
  draw_key_chip(family, batch, s, px, {strip.x + strip.w - 29 * s, strip.y + 26 * s}, "E",
                HintKey::NextTab);
  // Belongs to the label style below: 1.5 x 16 / 19. It has to change with that size or spacing.
  constexpr float TRAIL = 1.26316f;  // the label's trailing letter spacing
  for (size_t i = 0; i < tabs.size(); ++i) {
    const Tab& tab = tabs[i];
    const Colour colour = i == selected ? G_ORANGE : G_DIM;
    const TextStyle st = text_style(l, HudFont::Glass, 19, colour, 1.5f);
    const float w = batch.text_width(HudFont::Glass, tab.label, st) - TRAIL;
    const float iw = tab.icon ? 30 * s : 0.0f, mw = tab.marker ? 16 * s + TRAIL : 0.0f;
    // Icon, label and marker are centred as one block. The marker's 16 units end where its dot
    // does, 13 to the dot's centre plus a radius of 3.
    const float xs = x0 + (float(i) + 0.5f) * tw - (w + iw + mw) / 2;
    if (tab.icon) draw_icon(batch, *tab.icon, xs, strip.y + 16 * s, 20 * s, colour);
    batch.text(HudFont::Glass, tab.label, xs + iw,
               text_anchor(s, HudFont::Glass, 19, strip.y, true, 52), st);
    if (tab.marker) {
      Mesh m;
      const auto dot = circle_points({xs + iw + w + TRAIL + 13 * s, strip.y + 26 * s}, 3 * s);
      m.shadow(dot, 6 * s, {0.290196f, 0.658824f, 1.0f, 0.9f});
      m.fill(dot, G_S1, px);
      batch.mesh(m);
    }
  }
}

void draw_nav_hints(Batch& batch, float s, float width, PromptFamily family, float y,
                    bool dim_select) {
  struct Hint {
    std::string_view word;
    float x;
    HintKey key;
  };
  static constexpr Hint HINTS[4] = {{"LEFT", 431, HintKey::Left},
                                    {"RIGHT", 543, HintKey::Right},
                                    {"SELECT", 667, HintKey::Confirm},
                                    {"BACK", 800, HintKey::Back}};
  MenuLayout l;
  l.scale = s;
  l.width = width;
  // The same vertical anchoring as in draw_hint_bar, so equal design y values line up.
  const float top = 240 + (y - 360) * s;
  const float label_y = text_anchor(s, HudFont::Glass, 23, top, false, 0);
  for (const Hint& h : HINTS) {
    const float f = dim_select && h.key == HintKey::Confirm ? 0.35f : 1.0f;
    const HintGlyph g = hint_glyph(family, h.key);
    const TextStyle word = text_style(l, HudFont::Glass, 23, with_alpha(LABEL_COLOUR, f), 1);
    const float gx = (h.x - 640) * s + width / 2;
    const float gy = label_y + word.size / 2 - 15 * s / 2;
    // The word follows the glyph's real advance: a wider pad glyph pushes the word to the right
    // while the glyph's left edge stays in its column.
    const float adv = batch.text(HudFont::Glyphs, utf8_of(g.code), gx, gy,
                                 glyph_style(15 * s, with_alpha(g.tint, g.tint[3] * f)));
    batch.text(HudFont::Glass, h.word, gx + adv + 7 * s, label_y, word);
  }
}

}  // namespace kelvrun::menu_modern

namespace kelvrun::menu_modern {
// One open item is enough. The League Load screen's draw_screen leaves out its hint bar while this
// holds.
bool overlay_open(const front::Game& g) {
  return g.menu->quit_confirm.open || g.prefs->display_revert.open() || g.text_entry.has_value() ||
         g.menu->keyboard_focus.has_value();
}
}  // namespace kelvrun::menu_modern
