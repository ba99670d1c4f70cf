#pragma once
// Text placement shared by the race setup and results screens: a text of em
// N design px in a slot, its letter spacing in design px, placed by its line
// top, centred in a box or by its baseline, left, right or centre aligned.
// Widths of centred and right-aligned texts leave out the spacing after the
// last character.

#include <string_view>

#include "kelvrun/glass/layout.hpp"
#include "kelvrun/glass/text.hpp"

namespace kelvrun::menu_modern::screen_text {

enum class Align : uint8_t { Left, Right, Centre };

struct Text {
  HudFont font = HudFont::Glass;
  float em = 12;  // design px
  Colour colour{1, 1, 1, 1};
  float spacing_px = 0;  // design px after every character

  TextStyle style(const MenuLayout& l) const { return text_style(l, font, em, colour, spacing_px); }
  // The text's advance less the trailing spacing, canvas units.
  float width(const Batch& b, const MenuLayout& l, std::string_view s) const {
    if (s.empty()) return 0;
    return b.text_width(font, s, style(l)) - spacing_px * l.scale;
  }
  float advance(const Batch& b, const MenuLayout& l, std::string_view s) const {
    return b.text_width(font, s, style(l));
  }
  // The x where a text starts for an anchor x and an alignment.
  float start(const Batch& b, const MenuLayout& l, std::string_view s, float x, Align a) const {
    if (a == Align::Right) return x - width(b, l, s);
    if (a == Align::Centre) return x - width(b, l, s) / 2;
    return x;
  }
  // Its ascent line at canvas y. Returns the advance.
  float at_top(Batch& b, const MenuLayout& l, std::string_view s, float x, float y,
               Align a = Align::Left) const {
    return b.text(font, s, start(b, l, s, x, a), text_anchor(l.scale, font, em, y, false, 0),
                  style(l));
  }
  // Its line box centred in the box from canvas y, box_h design px high.
  float in_box(Batch& b, const MenuLayout& l, std::string_view s, float x, float y, float box_h,
               Align a = Align::Left) const {
    return b.text(font, s, start(b, l, s, x, a), text_anchor(l.scale, font, em, y, true, box_h),
                  style(l));
  }
  // Its baseline at canvas y.
  float on_base(Batch& b, const MenuLayout& l, std::string_view s, float x, float y,
                Align a = Align::Left) const {
    const TextStyle st = style(l);
    return b.text(font, s, start(b, l, s, x, a), y - st.size, st);
  }
  // The baseline of a text placed in_box / at_top at canvas y.
  float baseline_in_box(const MenuLayout& l, float y, float box_h) const {
    return text_anchor(l.scale, font, em, y, true, box_h) + style(l).size;
  }
  float baseline_at_top(const MenuLayout& l, float y) const {
    return text_anchor(l.scale, font, em, y, false, 0) + style(l).size;
  }
};

// An empty mesh whose lists keep their capacity on this thread, for a part
// that builds its shapes and appends them at once (one in use at a time).
inline Mesh& scratch_mesh() {
  thread_local Mesh m;
  m.verts.clear();
  m.indices.clear();
  m.glow_verts.clear();
  m.glow_indices.clear();
  return m;
}

// The spacing in design px of a TextStyle spacing value v at em N.
constexpr float spacing_of(float v, float em) {
  return v * em / 16;
}

}  // namespace kelvrun::menu_modern::screen_text
