#include "kelvview/ui/layout_check.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelvview/ui/utf8.hpp"

namespace kelvview::ui::layout {

namespace {

float tol(Rule r) {
  return rule_info(r).tolerance;
}

// (layer, z): the drawing order.
bool before(uint32_t la, uint32_t za, uint32_t lb, uint32_t zb) {
  return la < lb || (la == lb && za < zb);
}

bool meets(Box a, Box b, float t) {
  const Box i = intersect(a, b);
  return !i.empty() && i.w() > t && i.h() > t;
}

bool inside(Box a, Box outer, float t) {
  return a.x0 >= outer.x0 - t && a.y0 >= outer.y0 - t && a.x1 <= outer.x1 + t &&
         a.y1 <= outer.y1 + t;
}

std::string chars_of(std::u32string_view s) {
  std::string out;
  char buf[4];
  for (char32_t c : s) {
    if (!out.empty()) out += ' ';
    out += fmt::format("U+{:04X}", uint32_t(c));
    if (c >= 0x20) out += fmt::format(" '{}'", encode_utf8(c, buf));
  }
  return out;
}

std::string box_name(const BoxRecord& b) {
  std::string s(box_kind_name(b.kind));
  if (!b.name.empty()) s += fmt::format(" {}", b.name);
  return s;
}

// Whether a glyph box is cut by an ellipse clip (centre, radii; negative
// radii keep the outside) by more than t.
bool cut_by_ellipse(Box g, const std::array<float, 4>& c, float t) {
  if (c[2] == 0 || c[3] == 0) return false;
  const Box s{g.x0 + t, g.y0 + t, g.x1 - t, g.y1 - t};
  if (s.empty()) return false;
  const float rx = std::abs(c[2]), ry = std::abs(c[3]);
  const auto in = [&](float x, float y) {
    const float dx = (x - c[0]) / rx, dy = (y - c[1]) / ry;
    return dx * dx + dy * dy <= 1;
  };
  if (c[2] > 0) return !(in(s.x0, s.y0) && in(s.x1, s.y0) && in(s.x0, s.y1) && in(s.x1, s.y1));
  // Keeping the outside: cut when the box reaches into the ellipse.
  return in(std::clamp(c[0], s.x0, s.x1), std::clamp(c[1], s.y0, s.y1));
}

// A box that stands for a surface: its triangles cover most of it (a card,
// a panel, a sprite), not a ring, an outline or a line's slanted band.
bool card(const BoxRecord& b) {
  return b.fill >= CARD_FILL && b.kind != BoxKind::Line;
}

bool opaque_card(const BoxRecord& b) {
  return card(b) && (b.kind == BoxKind::Rect || b.kind == BoxKind::Mesh) && b.colour[3] >= 0.9f;
}

bool veil(const BoxRecord& b) {
  return card(b) && (b.kind == BoxKind::Rect || b.kind == BoxKind::Mesh) &&
         b.colour[3] >= VEIL_ALPHA;
}

// A text's fill colour as 0xRRGGBB.
uint32_t rgb(const std::array<float, 4>& c) {
  const auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// Whether every glyph of a text lies inside a box.
bool all_inside(const TextRecord& t, Box b, float tol) {
  return std::all_of(t.glyphs.begin(), t.glyphs.end(),
                     [&](const GlyphInk& g) { return inside(g.ink, b, tol); });
}

// Whether a card drawn after `under` and before the text holds all of the
// text: the text stands on that card, which lies over the edge of `under`.
bool on_later_card(const TextRecord& t, const BoxRecord& under, const DrawRecord& r, float tol) {
  return std::any_of(r.boxes.begin(), r.boxes.end(), [&](const BoxRecord& c) {
    return card(c) && before(under.layer, under.z, c.layer, c.z) &&
           before(c.layer, c.z, t.layer, t.z) && all_inside(t, c.box, tol);
  });
}

// How an opaque card of a later layer (a question over the screen) lies over
// a text: not at all, over part of it or veiling it (its picture is not the
// text's own) or over all of it (only the text's own faults are reported).
enum class Under : uint8_t { No, Part, Whole };
Under under_later(const TextRecord& t, const DrawRecord& r) {
  Under u = Under::No;
  for (const BoxRecord& b : r.boxes)
    if (b.layer > t.layer && veil(b) && meets(t.ink, b.box, 0)) {
      if (opaque_card(b) && inside(t.ink, b.box, 0)) return Under::Whole;
      u = Under::Part;
    }
  return u;
}

bool blank(std::string_view s) {
  for (Utf8 it(s); !it.done();)
    if (it.next() > U' ') return false;
  return true;
}

void geometric(const DrawRecord& r, const std::vector<Under>& later, std::vector<Finding>& out) {
  std::vector<bool> gone(later.size());
  for (size_t i = 0; i < later.size(); ++i) gone[i] = later[i] == Under::Whole;
  const Box window{0, 0, float(r.width), float(r.height)};
  const auto text_rules = [&](size_t i) {
    const TextRecord& t = r.texts[i];
    if (!t.missing.empty())
      out.push_back(
          {Rule::Missing, t.text, t.ink, t.font, {}, float(t.missing.size()), chars_of(t.missing)});
    if (blank(t.text)) out.push_back({Rule::Empty, t.text, t.ink, t.font, {}, 0, {}});
    if (gone[i] || t.glyphs.empty()) return;
    // Two texts of the layer meeting glyph by glyph.
    for (size_t j = i + 1; j < r.texts.size(); ++j) {
      const TextRecord& u = r.texts[j];
      if (gone[j] || u.layer != t.layer || !meets(t.ink, u.ink, tol(Rule::Overlap))) continue;
      float most = 0;
      std::u32string where;
      for (const GlyphInk& a : t.glyphs)
        for (const GlyphInk& b : u.glyphs)
          if (meets(a.ink, b.ink, tol(Rule::Overlap))) {
            const Box x = intersect(a.ink, b.ink);
            most = std::max(most, std::min(x.w(), x.h()));
            if (where.find(a.ch) == std::u32string::npos) where.push_back(a.ch);
          }
      if (most > 0)
        out.push_back({Rule::Overlap, t.text, t.ink, u.text, u.ink, most, chars_of(where)});
    }
    for (const BoxRecord& b : r.boxes) {
      const bool under = before(b.layer, b.z, t.layer, t.z);
      const Rule rule = under ? Rule::OverCard : Rule::Covered;
      // A card of a later layer over a text is that layer's (see under_later).
      if (under ? !card(b) : (!opaque_card(b) || b.layer != t.layer)) continue;
      if (!meets(t.ink, b.box, tol(rule))) continue;
      bool all_in = true, any = false;
      for (const GlyphInk& g : t.glyphs) {
        any = any || meets(g.ink, b.box, tol(rule));
        all_in = all_in && inside(g.ink, b.box, tol(rule));
      }
      // A card drawn later in the text's own layer over any of it hides it.
      const bool fault = any && (!under || (!all_in && !on_later_card(t, b, r, tol(rule))));
      if (fault) {
        const Box x = intersect(t.ink, b.box);
        out.push_back({rule, t.text, t.ink, box_name(b), b.box, std::min(x.w(), x.h()), {}});
      }
    }
    std::u32string off, cut;
    for (const GlyphInk& g : t.glyphs) {
      if (!inside(g.ink, window, tol(Rule::Outside))) off.push_back(g.ch);
      const bool cut_line = t.cut_above && *t.cut_above > g.ink.y0 + tol(Rule::Clipped);
      if (cut_line || cut_by_ellipse(g.ink, t.clip, tol(Rule::Clipped))) cut.push_back(g.ch);
    }
    if (!off.empty()) {
      const Box in = intersect(t.ink, window);
      const float lost = std::max(t.ink.w() - in.w(), t.ink.h() - in.h());
      out.push_back({Rule::Outside, t.text, t.ink, "window", window, lost, chars_of(off)});
    }
    if (!cut.empty())
      out.push_back({Rule::Clipped, t.text, t.ink, "clip", {}, float(cut.size()), chars_of(cut)});
  };
  for (size_t i = 0; i < r.texts.size(); ++i) {
    const size_t first = out.size();
    text_rules(i);
    for (size_t k = first; k < out.size(); ++k) out[k].colour = rgb(r.texts[i].colour);
  }
  for (const BoxRecord& b : r.boxes)
    if (b.kind == BoxKind::Sprite && !inside(b.box, window, tol(Rule::SpriteOutside)))
      out.push_back({Rule::SpriteOutside, b.name, b.box, "window", window, 0, {}});
}

// sRGB byte -> linear light.
float linear(uint8_t v) {
  const float c = float(v) / 255;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float luminance(const uint8_t* p) {
  return 0.2126f * linear(p[0]) + 0.7152f * linear(p[1]) + 0.0722f * linear(p[2]);
}

struct Region {
  uint32_t x0, y0, x1, y1;
};

Region pixels_of(Box b, uint32_t w, uint32_t h) {
  const auto at = [](float v, uint32_t hi) { return uint32_t(std::clamp(v, 0.0f, float(hi))); };
  return {at(std::floor(b.x0), w), at(std::floor(b.y0), h), at(std::ceil(b.x1), w),
          at(std::ceil(b.y1), h)};
}

// Whether the text is a shadow or glow pass: the same string drawn again
// later in its layer over most of it. Such a pass is not read on its own;
// the copy over it is.
bool shadow_pass(const DrawRecord& r, size_t i) {
  const TextRecord& t = r.texts[i];
  const auto area = [](Box b) { return b.empty() ? 0.0f : b.w() * b.h(); };
  for (size_t j = i + 1; j < r.texts.size(); ++j) {
    const TextRecord& u = r.texts[j];
    if (u.layer != t.layer || u.text != t.text) continue;
    if (area(intersect(t.ink, u.ink)) >= 0.5f * std::min(area(t.ink), area(u.ink))) return true;
  }
  return false;
}

void measured(const DrawRecord& r, const std::vector<Under>& gone, const Pictures& p,
              std::vector<Finding>& out) {
  const uint32_t W = r.width, H = r.height;
  if (p.shot.w != W || p.shot.h != H || p.under.w != W || p.under.h != H) return;
  struct Ink {
    int diff;
    float lum;
  };
  std::vector<Ink> inks;
  for (size_t i = 0; i < r.texts.size(); ++i) {
    const TextRecord& t = r.texts[i];
    if (gone[i] != Under::No || t.glyphs.empty() || shadow_pass(r, i)) continue;
    std::u32string lost;
    inks.clear();
    double under_sum = 0;
    size_t under_n = 0;
    for (const GlyphInk& g : t.glyphs) {
      const Region a = pixels_of(g.ink, W, H);
      if (a.x0 >= a.x1 || a.y0 >= a.y1) continue;
      size_t changed = 0;
      for (uint32_t y = a.y0; y < a.y1; ++y)
        for (uint32_t x = a.x0; x < a.x1; ++x) {
          const size_t o = (size_t(y) * W + x) * 4;
          const uint8_t* s = &p.shot.rgba[o];
          const uint8_t* u = &p.under.rgba[o];
          int d = 0;
          for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(s[c]) - int(u[c])));
          under_sum += luminance(u);
          ++under_n;
          if (d >= INK_STEP) {
            ++changed;
            inks.push_back({d, luminance(s)});
          }
        }
      if (changed == 0) lost.push_back(g.ch);
    }
    if (!lost.empty()) {
      out.push_back({Rule::LostInk, t.text, t.ink, t.font, {}, float(lost.size()), chars_of(lost)});
      out.back().colour = rgb(t.colour);
    }
    if (inks.empty() || under_n == 0) continue;
    // The ink: the half of the changed pixels that changed most.
    std::sort(inks.begin(), inks.end(), [](const Ink& a, const Ink& b) { return a.diff > b.diff; });
    const size_t n = std::max<size_t>(1, inks.size() / 2);
    double ink_sum = 0;
    for (size_t k = 0; k < n; ++k) ink_sum += inks[k].lum;
    const float a = float(ink_sum / double(n)), b = float(under_sum / double(under_n));
    const float ratio = (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
    if (ratio < tol(Rule::Contrast))
      out.push_back({Rule::Contrast,
                     t.text,
                     t.ink,
                     t.font,
                     {},
                     ratio,
                     fmt::format("ink {:.3f} under {:.3f}", a, b)});
    if (ratio < tol(Rule::Contrast)) out.back().colour = rgb(t.colour);
  }
}

bool text_matches(std::string_view pattern, std::string_view s) {
  if (pattern.empty()) return true;
  if (pattern == "?") {
    Utf8 it(s);
    if (it.done()) return false;
    it.next();
    return it.done();
  }
  if (pattern.back() == '*')
    return s.substr(0, pattern.size() - 1) == pattern.substr(0, pattern.size() - 1);
  return pattern == s;
}

}  // namespace

const RuleInfo& rule_info(Rule r) {
  return RULES[size_t(r)];
}

std::string describe(const Finding& f) {
  const auto box = [](Box b) {
    return fmt::format("[{:.0f} {:.0f} {:.0f} {:.0f}]", b.x0, b.y0, b.x1, b.y1);
  };
  std::string s = fmt::format("{}: \"{}\"", rule_info(f.rule).name, f.text);
  if (f.colour != ANY_COLOUR) s += fmt::format(" #{:06x}", f.colour);
  s += " " + box(f.box);
  if (!f.other.empty()) s += fmt::format(" with \"{}\"", f.other);
  if (!f.other_box.empty()) s += " " + box(f.other_box);
  s += fmt::format(": {:.2f}", f.amount);
  if (!f.detail.empty()) s += fmt::format(" ({})", f.detail);
  return s;
}

bool matches(const Allowance& a, const Finding& f, std::string_view context) {
  if (a.rule != f.rule) return false;
  if (!a.where.empty() && context.find(a.where) == std::string_view::npos) return false;
  if (a.same_text && f.text != f.other) return false;
  if (a.colour != ANY_COLOUR && a.colour != f.colour) return false;
  return text_matches(a.text, f.text) && text_matches(a.other, f.other);
}

std::vector<Finding> check(const DrawRecord& record, const Pictures* pictures,
                           std::span<const Allowance> allowed, std::string_view context) {
  std::vector<Under> gone(record.texts.size());
  for (size_t i = 0; i < record.texts.size(); ++i) gone[i] = under_later(record.texts[i], record);
  std::vector<Finding> found;
  geometric(record, gone, found);
  if (pictures) measured(record, gone, *pictures, found);
  std::erase_if(found, [&](const Finding& f) {
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const Allowance& a) { return matches(a, f, context); });
  });
  std::stable_sort(found.begin(), found.end(),
                   [](const Finding& a, const Finding& b) { return a.rule < b.rule; });
  return found;
}

}  // namespace kelvview::ui::layout
