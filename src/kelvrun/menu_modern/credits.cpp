/*
 * Composes the credits page as a stack of layers: a painted background, the 3D backdrop frosted
 * behind the panel, and a foreground with title, logo, panel, text and hints. The two painted
 * layers share one opacity, so the backdrop between them shines through the foreground. Text is
 * measured before it is placed, since nearly everything is centred or set against the right edge.
 * Line positions and line styles are worked out separately and agree because both take a trailing
 * colon as the mark of a heading.
 */
#include "kelvrun/menu_modern/credits.hpp"

#include <cmath>
#include <numbers>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/version.hpp"
#include "kelvview/ui/canvas.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

namespace {

using kelvview::ui::vector::arc;
using kelvview::ui::vector::rounded_rect;

// The left edge of the panel is missing here because it depends on the canvas width; draw_credits
// derives it and passes it on as P.
constexpr float PANEL_Y = 120, PANEL_W = 440, PANEL_H = 250;
constexpr float OPACITY = 0.75f;
constexpr Colour ORANGE_HI{1.0f, 0.52f, 0.12f, 1.0f};
constexpr Colour LABEL_SEL{0.78f, 0.95f, 1.0f, 1.0f};
constexpr std::string_view FOOTER = "classic game content belongs to its rights holders";
constexpr std::string_view VERSION = version::VERSION;

TextStyle style(Colour colour, float size, float spacing) {
  TextStyle st;
  st.color = colour;
  st.size = size;
  st.spacing = spacing;
  return st;
}

// A full turn of `steps` points (the closing point dropped).
std::vector<Point> circle(Point c, float r, unsigned steps) {
  auto pts = arc(c, r, 0, 2 * std::numbers::pi_v<float>, steps);
  // The last point repeats the first, and the outlines built here are closed anyway, so keeping it
  // would add an edge of no length.
  pts.pop_back();
  return pts;
}

// Fills a rectangle's outline with a colour taken from t, 0 at its top and 1
// at its bottom.
template <typename F>
void fill_vertical(Mesh& m, std::span<const Point> pts, float top, float height, float px, F at) {
  // The clamp keeps points above or below the span at the end colours. The height is a divisor and
  // must not be zero.
  const auto colour_of = [&](Point p) { return at(std::clamp((p[1] - top) / height, 0.0f, 1.0f)); };
  m.fill_with(pts, colour_of, px);
}

void draw_background(Batch& b, float W, float px) {
  Mesh m;
  const Colour top{0.02f, 0.03f, 0.05f, 1}, bottom{0.015f, 0.04f, 0.08f, 1};
  m.gradient_rect(0, 0, W, 480, {top, top, bottom, bottom});
  const Colour glow1{0.03f, 0.2f, 0.55f, 0.4f}, glow2{0.05f, 0.14f, 0.25f, 0.3f};
  // Each glow fades to its own colour at alpha 0, so it gets no dark or grey rim on the way out.
  m.circle_gradient({W / 2 - 150, 413}, 330, glow1, with_alpha(glow1, 0), 96);
  m.circle_gradient({W / 2 + 60, 233}, 380, glow2, with_alpha(glow2, 0), 96);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      // Odd rows shift by half a step, 11 units, which staggers the dots.
      const float x = 14 + 22 * (float(j) + 0.5f * float(i % 2)), y = 12 + 19.8f * float(i);
      const float d = std::sqrt(x * x + y * y) / 150;
      // Dots beyond 150 units from the top left corner are dropped, leaving a quarter circle. The
      // test also keeps the base of pow below positive; a negative base with the exponent 0.8
      // would give NaN.
      if (!(d < 1)) continue;
      // Dots shrink and fade with distance: the first, at (14, 12), has d = 0.12, a radius of
      // about 8.9 and an alpha of about 0.79.
      const float r = 0.8f + 9 * std::pow(1 - d, 0.8f);
      m.fill(circle({x, y}, r, 40), {0.42f, 0.46f, 0.52f, 0.35f + 0.5f * (1 - d)}, px);
    }
  b.mesh(m);
}

void draw_logo(Batch& b, float W, float px) {
  const float x0 = W - 208;
  Mesh m;
  const auto block = rounded_rect(x0, 19, 191, 80, 6);
  fill_vertical(m, block, 19, 80, px, [](float t) {
    return Colour{0.2f - 0.08f * t, 0.23f - 0.08f * t, 0.27f - 0.08f * t, 0.86f};
  });
  m.stroke(block, true, 1.4f, true, {0.62f, 0.68f, 0.75f, 0.8f}, px);
  m.fill(rounded_rect(x0 + 2, 21, 80, 36, 4), {0.42f, 0.45f, 0.48f, 0.92f}, px);
  // The seed is fixed, so the bars come out the same in each frame. Unsigned arithmetic wraps by
  // definition, which the generator relies on.
  uint32_t s = 7;
  for (float x = x0 + 129; x < x0 + 186;) {
    s = s * 1103515245u + 12345u;
    const float bw = 0.9f + 0.7f * float((s >> 24) % 3);
    const Point bar[4] = {{x, 22}, {x + bw, 22}, {x + bw, 55}, {x, 55}};
    m.fill(bar, {0.72f, 0.76f, 0.8f, 0.9f}, px);
    // Bars are 0.9, 1.6 or 2.3 wide and gaps 0.9 or 1.9, so x grows by at least 1.8 and the loop
    // ends. The first step yields a bar of 0.9 and a gap of 0.9, putting the second bar at x0 +
    // 130.8. A last bar can reach x0 + 188.3, still inside the 191 wide block.
    x += bw + 0.9f + float((s >> 20) % 2);
  }
  m.fill(circle({x0 + 180, 85}, 5, 20), {0.62f, 0.66f, 0.7f, 0.85f}, px);
  b.mesh(m);
  b.text(HudFont::Label, "SCREEN", x0 + 7, 25, style({0.1f, 0.12f, 0.15f, 1}, 14, 0));
  b.text(HudFont::Label, "187-C-64", x0 + 7, 43, style({0.12f, 0.14f, 0.17f, 1}, 8, 1));
  const TextStyle mark = style({0.7f, 0.74f, 0.78f, 0.9f}, 5, 1);
  b.text(HudFont::Label, "KELVRUN.", x0 + 185 - b.text_width(HudFont::Label, "KELVRUN.", mark), 58,
         mark);
  const TextStyle sub = style({0.55f, 0.6f, 0.66f, 0.9f}, 8, 2);
  b.text(HudFont::Label, LOGO_SUBTITLE,
         x0 + (191 - b.text_width(HudFont::Label, LOGO_SUBTITLE, sub)) / 2, 66, sub);
  b.text(HudFont::Title, "creditscreen", x0 + 9, 80, style({0.55f, 0.6f, 0.65f, 0.95f}, 9, 0.3f));
}

void draw_panel(Batch& b, float P, float px) {
  Mesh m;
  const auto panel = rounded_rect(P, PANEL_Y, PANEL_W, PANEL_H, 10);
  fill_vertical(m, panel, PANEL_Y, PANEL_H, px, [](float t) {
    return Colour{0.17f - 0.08f * t, 0.19f - 0.08f * t, 0.22f - 0.08f * t, 0.62f + 0.06f * t};
  });
  // A pale sheen over the first fill, gone at t = 1 / 1.6 = 0.625, about 156 units below the
  // panel's top.
  fill_vertical(m, panel, PANEL_Y, PANEL_H, px, [](float t) {
    return Colour{0.9f, 0.95f, 1.0f, 0.16f * std::max(0.0f, 1 - 1.6f * t)};
  });
  m.glow_stroke(panel, true, 1.5f, 5, {0.55f, 0.78f, 1.0f, 0.24f});
  m.stroke(panel, true, 1.2f, true, {0.65f, 0.84f, 0.98f, 0.78f}, px);
  // Square caps: the butt-capped line lengthened by half its width at both ends.
  const Point line[2] = {{P + 18 - 1, 124}, {P + 220 + 1, 124}};
  m.stroke(line, false, 2, false, {1, 1, 1, 0.16f}, px);
  b.mesh(m);
}

void draw_lines(Batch& b, std::span<const std::string> lines, float P) {
  const TextStyle heading = style(ORANGE_HI, 11, 1), body = style(LABEL_SEL, 9.5f, 0.5f);
  const std::vector<float> ys = credit_line_ys(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The test looks at the raw line, as credit_line_ys does, so a heading's style and its extra
    // space go together.
    const bool is_heading = lines[i].ends_with(':');
    const TextStyle& st = is_heading ? heading : body;
    const std::string text = credit_line_text(lines[i]);
    const float k = is_heading ? 1.0f : 0.5f;
    // k repeats the letter spacing of the chosen style and shifts the line right by half of it;
    // change the two together.
    b.text(HudFont::Label, text, P + (PANEL_W + k - b.text_width(HudFont::Label, text, st)) / 2,
           ys[i], st);
  }
}

void draw_back_hint(Batch& b, PromptFamily family, float W) {
  const TextStyle label = style({0.62f, 0.8f, 0.95f, 0.9f}, 11, 1);
  const HintWidthItem item{"BACK", HintKey::Back};
  // The gap 5 and the label style must match those used for drawing below, or the hint drifts off
  // its centre at W / 2 + 11.
  const float width = hint_widths({&item, 1}, b, family, 5, label)[0];
  const HintGlyph g = hint_glyph(family, HintKey::Back);
  const float size = credits_glyph_size(g.code);
  const float x = W / 2 + 11 - width / 2;
  const float adv =
      b.text(HudFont::Glyphs, utf8_of(g.code), x, 394 - size / 2, style(g.tint, size, 0));
  b.text(HudFont::Label, item.label, x + adv + 5, 387, label);
}

void draw_footer(Batch& b, float W, float px) {
  const TextStyle notice = style({0.35f, 0.45f, 0.55f, 0.75f}, 11, 1);
  // The extra 6 moves the notice right to make room for the ringed letter, which spans x - 21 to x
  // - 7.
  const float x = W / 2 + 11 - b.text_width(HudFont::Label, FOOTER, notice) / 2 + 6;
  Mesh m;
  m.stroke(circle({x - 14, 439}, 7, 28), true, 1.2f, true, {0.35f, 0.45f, 0.55f, 0.7f}, px);
  b.mesh(m);
  b.text(HudFont::Label, "C", x - 17, 435.5f, style({0.35f, 0.45f, 0.55f, 0.75f}, 7, 0));
  b.text(HudFont::Label, FOOTER, x, 433, notice);
  const TextStyle version = style({0.4f, 0.5f, 0.6f, 0.7f}, 10, 1);
  b.text(HudFont::Label, VERSION, W - 17 - b.text_width(HudFont::Label, VERSION, version), 458,
         version);
}

}  // namespace

float credits_glyph_size(uint32_t code) {
  if (code == 0x242E || code == 0x242F || code == 0x243A) return 7.5f;
  return 8.5f;
}

std::string credit_line_text(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    // U+0099 takes two bytes in UTF-8, hence the extra ++i. At the last byte substr returns a
    // single byte, which cannot match, so nothing is read past the end. A line holding "pr",
    // U+0099 and "gram" becomes "PROGRAM".
    if (line.substr(i, 2) == "\xC2\x99") {
      out += 'o';
      ++i;
    } else {
      out += line[i];
    }
  }
  return upper(out);
}

std::vector<float> credit_line_ys(std::span<const std::string> lines) {
  std::vector<float> ys;
  if (lines.empty()) return ys;
  // The first line counts 15 even when it is a heading, since no gap goes above it. For heading,
  // text, heading, text the height is 15 + 15 + 25 + 15 = 70, the start 120 + (250 - 70) / 2 = 210
  // and the lines sit at 210, 225, 250 and 265. A block taller than the panel overhangs it equally
  // at both ends.
  float h = 15;
  for (size_t i = 1; i < lines.size(); ++i) h += lines[i].ends_with(':') ? 25 : 15;
  float y = PANEL_Y + (PANEL_H - h) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    ys.push_back(y);
    y += 15;
    if (i + 1 < lines.size() && lines[i + 1].ends_with(':')) y += 10;
  }
  return ys;
}

std::vector<float> hint_widths(std::span<const HintWidthItem> items, const Batch& batch,
                               PromptFamily family, float glyph_gap, const TextStyle& label) {
  std::vector<float> out;
  out.reserve(items.size());
  for (const HintWidthItem& item : items) {
    const HintGlyph g = hint_glyph(family, item.key);
    const float size = credits_glyph_size(g.code);
    out.push_back(batch.text_width(HudFont::Glyphs, utf8_of(g.code), style(g.tint, size, 0)) +
                  glyph_gap + batch.text_width(HudFont::Label, item.label, label));
  }
  return out;
}

std::vector<front::ScreenLayer> draw_credits(const front::Game& game, uint32_t width,
                                             uint32_t height) {
  std::vector<front::ScreenLayer> out;
  // Without the UI resources there is nothing to draw with, and the result is empty. The prefs are
  // read further down without a test, so they must be set whenever ui is.
  if (!game.ui) return out;
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  const float W = canvas.w, px = MenuLayout::for_window(width, height).pixel;
  const float P = (W - PANEL_W) / 2;

  Batch bg = Batch::with_opacity(*game.ui, canvas, OPACITY);
  draw_background(bg, W, px);

  Batch fg = Batch::with_opacity(*game.ui, canvas, OPACITY);
  fg.text(HudFont::Title, "credits", 44.5f, 39.5f, style({0, 0, 0, 0.55f}, 28, 0.5f));
  fg.text(HudFont::Title, "credits", 42, 36, style(ORANGE_HI, 28, 0.5f));
  fg.text(HudFont::Clock, "88-137:64", 84, 67, style({1.0f, 0.5f, 0.15f, 0.95f}, 11, 0.5f));
  draw_logo(fg, W, px);
  draw_panel(fg, P, px);
  draw_lines(fg, game.shown_credits(), P);
  draw_back_hint(fg, game.prefs->controls.prompt, W);
  draw_footer(fg, W, px);

  // Layers are stacked in the order they are added. into_layer consumes its batch, so all drawing
  // into it has to be finished by now.
  out.emplace_back(std::move(bg).into_layer());
  for (auto& layer :
       holo_view(game, width, height, Rect{P, PANEL_Y, PANEL_W, PANEL_H}, {}, std::nullopt))
    out.push_back(std::move(layer));
  out.emplace_back(std::move(fg).into_layer());
  return out;
}

}  // namespace kelvrun::menu_modern
