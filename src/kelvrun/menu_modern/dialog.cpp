/*
 * Draws the modal boxes of the menu: a message dialog with a row of buttons, and a text entry box
 * with a blinking caret. Both first work out a geometry from the measured text, then dim what lies
 * behind, then draw panel, caption, content and hint bar. The geometry functions draw nothing, and
 * the drawing code places its text with the same margins, so a number changed in one place has to
 * be changed in the other. Selection and caret animate from the game's clocks; no state is kept
 * here.
 */
#include "kelvrun/menu_modern/dialog.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/paints.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

using kelvview::ui::vector::rounded_rect;

// Covers the whole canvas, including whatever this batch already holds, so it has to run before
// the panel is drawn.
void dim_screen(Batch& batch) {
  const Colour c = with_alpha(rgb(0x02050a), 0.55f);
  Mesh m;
  m.gradient_rect(0, 0, batch.canvas.w, batch.canvas.h, {c, c, c, c});
  batch.mesh(m);
}

void draw_dialog_panel(Mesh& mesh, const MenuLayout& l, Rect r) {
  const float s = l.scale, px = l.pixel, hair = l.hairline();
  const auto edge = rounded_rect(r.x, r.y, r.w, r.h, 12 * s);
  mesh.shadow_offset(edge, 0, 18 * s, 48 * s, {0, 0, 0, 0.6f});
  mesh.shadow(edge, 40 * s, with_alpha(rgb(0x50aaff), 0.18f));
  const Colour top = with_alpha(rgb(0x18283e), 0.97f), bottom = with_alpha(rgb(0x080f1c), 0.97f);
  const float y0 = r.y, h = r.h;
  mesh.fill_with(
      edge,
      [&](Point p) {
        // A panel of no height would divide by zero, so it takes the top colour throughout.
        const float t = h > 0 ? std::clamp((p[1] - y0) / h, 0.0f, 1.0f) : 0.0f;
        Colour c;
        for (size_t i = 0; i < 4; ++i) c[i] = top[i] + (bottom[i] - top[i]) * t;
        return c;
      },
      px);
  mesh.stroke(edge, true, hair, false, with_alpha(G_LINE, 0.5f), px);
  // The highlight line is inset by the corner radius, 12 s, and so stays on the straight part of
  // the top edge.
  const float hy = r.y + 1.5f * s;
  mesh.stroke(std::vector<Point>{{r.x + 12 * s, hy}, {r.x + r.w - 12 * s, hy}}, false, hair, false,
              {1, 1, 1, 0.3f}, px);
}

}  // namespace kelvrun::menu_modern

namespace kelvrun::menu_modern::requester {

using screen_text::Text;

namespace {

constexpr Colour WHITE{1, 1, 1, 1};
// Plain and bold text share this spacing and the size 15, which lets wrap_runs subtract one
// trailing space value for either face.
constexpr float MSG_SPACING = 0.5f;  // design px

// A layout for measuring text where the scale is all that is known; width and pixel keep their
// defaults, so it is no base for positions on the page.
MenuLayout at_scale(float scale) {
  MenuLayout l;
  l.scale = scale;
  return l;
}

Text caption_text() {
  return {HudFont::Glass, 28, WHITE, 1};
}
Text label_text(Colour c) {
  return {HudFont::Glass, 22, c, 1};
}
Text plain_text() {
  return {HudFont::GlassMed, 15, G_TEXT, MSG_SPACING};
}
Text bold_text() {
  return {HudFont::Glass, 15, WHITE, MSG_SPACING};
}

float pulse(float t) {
  // Rises from 0 at t = 0 to 1 at 0.55 s and is back at 0 after 1.1 s.
  return 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * t / 1.1f);
}

// The letter spacing value of a style in canvas units.
float spacing_units(const TextStyle& st) {
  return st.spacing * st.size / 16.0f;
}

}  // namespace

TextStyle plain_style(float scale) {
  return plain_text().style(at_scale(scale));
}
TextStyle bold_style(float scale) {
  return bold_text().style(at_scale(scale));
}

float measure(const Batch& batch, float scale, std::string_view text, bool with_icon) {
  const MenuLayout l = at_scale(scale);
  const Text t = caption_text();
  // The caption's margins are 22 on each side, 44 together; with an icon the text starts at 60,
  // giving 60 + 22 = 82. draw_caption uses the same starts.
  return t.advance(batch, l, upper(text)) - 1 * scale + (with_icon ? 82 : 44) * scale;
}

void draw_caption(Batch& batch, float scale, float x, float y, std::string_view text,
                  std::optional<char32_t> icon) {
  const MenuLayout l = at_scale(scale);
  float tx = x + 22 * scale;
  // An icon code of 0 counts as no icon, so the text then starts at the plain margin.
  if (icon && *icon) {
    draw_icon(batch, *icon, x + 22 * scale, y + 21 * scale, 26 * scale, ORANGE_TEXT);
    tx = x + 60 * scale;
  }
  caption_text().in_box(batch, l, upper(text), tx, y + 18 * scale, 32);
}

std::vector<std::vector<Run>> wrap_runs(const Batch& batch, const TextStyle& plain,
                                        const TextStyle& bold, std::span<const Run> runs,
                                        float width) {
  // 1. Words: pieces between spaces, each keeping its run's face.
  std::vector<std::vector<Run>> words(1);
  for (const Run& r : runs) {
    size_t at = 0;
    while (at <= r.text.size()) {
      const size_t sp = r.text.find(' ', at);
      const size_t end = sp == std::string::npos ? r.text.size() : sp;
      if (end > at) words.back().push_back({r.text.substr(at, end - at), r.bold});
      if (sp == std::string::npos) break;
      // A new word is opened just when the current one has content, so leading and repeated spaces
      // collapse.
      if (!words.back().empty()) words.emplace_back();
      at = sp + 1;
    }
  }
  if (words.back().empty()) words.pop_back();
  const auto piece_w = [&](const Run& p) {
    return p.bold ? batch.text_width(HudFont::Glass, p.text, bold)
                  : batch.text_width(HudFont::GlassMed, p.text, plain);
  };
  // 2. Lines.
  std::vector<std::vector<Run>> lines(1);
  for (auto& word : words) {
    auto& line = lines.back();
    if (line.empty()) {
      // The first word of a line is taken without a width test, so a word wider than the line
      // stands alone and sticks out. No words at all leave one empty line.
      line = word;
      continue;
    }
    std::vector<Run> tried = line;
    Run first = word.front();
    // The joining space belongs to the new word's first piece and is measured in that piece's
    // face; it is dropped when the word starts a new line.
    first.text.insert(first.text.begin(), ' ');
    tried.push_back(first);
    tried.insert(tried.end(), word.begin() + 1, word.end());
    float w = 0;
    for (const Run& p : tried) w += piece_w(p);
    // The spacing after the last letter is not visible and does not count against the width.
    if (w - spacing_units(plain) > width)
      lines.push_back(word);
    else
      line = std::move(tried);
  }
  return lines;
}

DialogGeometry dialog_geometry(const Batch& batch, const MenuLayout& l, std::string_view caption,
                               std::span<const Run> runs, std::span<const DialogButton> buttons,
                               float min_width) {
  const float s = l.scale;
  DialogGeometry g;
  float widest = 0;
  for (const DialogButton& b : buttons)
    widest = std::max(widest, label_text(WHITE).width(batch, l, upper(b.label)));
  // 66 s is the icon slot of 30 s plus 18 s on each side. All buttons take the width of the widest
  // label, at least 200 s.
  g.button_w = std::max(200 * s, 66 * s + widest);
  // An empty button list still reserves the width of one button and avoids a negative gap count.
  const float n = float(std::max<size_t>(buttons.size(), 1));
  const float row = n * g.button_w + 16 * s * (n - 1);
  // The caption is measured with room for an icon even if none is drawn. For two 200 wide buttons
  // at s = 1 the row is 416 and the panel at least 460.
  const float wd = std::max({row + 44 * s, min_width * s, measure(batch, s, caption, true)});
  const float wrap_w = wd - 44 * s;
  const bool any_bold = std::any_of(runs.begin(), runs.end(), [](const Run& r) { return r.bold; });
  if (any_bold) {
    g.lines = wrap_runs(batch, plain_style(s), bold_style(s), runs, wrap_w);
  } else {
    std::string joined;
    // The runs are joined without a separator, so spaces between them must be part of their text.
    for (const Run& r : runs) joined += r.text;
    for (auto& line : wrap_text(batch, HudFont::GlassMed, plain_style(s), joined, wrap_w))
      g.lines.push_back({Run{std::move(line), false}});
  }
  const float m = float(g.lines.size());
  // Two lines at s = 1 give a height of 194: text from 60 to 100, buttons from 126 to 170, and 24
  // left below.
  const float h = (20 * m + 154) * s;
  g.panel = {l.width / 2 - wd / 2, 240 - 7 * s - h / 2, wd, h};
  const float top = g.panel.y + (20 * m + 86) * s;
  float x = g.panel.x + (wd - row) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    g.buttons.push_back({x, top, g.button_w, 44 * s});
    x += g.button_w + 16 * s;
  }
  return g;
}

void draw_dialog(const front::Game& game, Batch& batch, const MenuLayout& l, char32_t caption_icon,
                 std::string_view caption, std::span<const Run> runs,
                 std::span<const DialogButton> buttons, size_t selected, float min_width,
                 std::span<const HintItem> hints) {
  const float s = l.scale, px = l.pixel, hair = l.hairline();
  const DialogGeometry g = dialog_geometry(batch, l, caption, runs, buttons, min_width);
  dim_screen(batch);
  {
    Mesh m;
    draw_dialog_panel(m, l, g.panel);
    batch.mesh(m);
  }
  draw_caption(batch, s, g.panel.x, g.panel.y, caption,
               caption_icon ? std::optional<char32_t>(caption_icon) : std::nullopt);
  for (size_t i = 0; i < g.lines.size(); ++i) {
    float x = g.panel.x + 22 * s;
    const float y = g.panel.y + (60 + 20 * float(i)) * s;
    for (const Run& r : g.lines[i])
      x += (r.bold ? bold_text() : plain_text()).in_box(batch, l, r.text, x, y, 20);
  }
  const float p = pulse(game.screen_time);
  // g.buttons holds one rectangle per entry of buttons, in the same order, so one index serves
  // both. A selected value past the end lights none.
  for (size_t i = 0; i < g.buttons.size(); ++i) {
    const Rect& b = g.buttons[i];
    const bool lit = i == selected;
    const auto edge = kelvview::ui::vector::rounded_rect(b.x, b.y, b.w, b.h, 12 * s);
    Mesh m;
    if (lit) m.shadow(edge, 14 * s, with_alpha(G_ORANGE, 0.2f * p + 0.3f));
    m.fill_with(edge, ButtonGlossPaint{b.y, b.h}, px);
    if (lit) m.fill(edge, with_alpha(G_ORANGE, 0.06f * p + 0.06f), px);
    m.stroke(edge, true, hair, false, lit ? G_ORANGE : with_alpha(G_LINE, 0.38f), px);
    const float hy = b.y + 1.5f * s;
    m.stroke(std::vector<Point>{{b.x + 12 * s, hy}, {b.x + b.w - 12 * s, hy}}, false, hair, false,
             {1, 1, 1, 0.38f}, px);
    batch.mesh(m);
    const Colour c = lit ? G_ORANGE : G_TEXT;
    const Text lt = label_text(c);
    const std::string label = upper(buttons[i].label);
    // The 30 s icon slot is kept for buttons without an icon too, so their label sits 15 s right
    // of the centre.
    const float content = 30 * s + lt.width(batch, l, label);
    const float x0 = b.x + (b.w - content) / 2;
    if (buttons[i].icon) draw_icon(batch, buttons[i].icon, x0, b.y + 12 * s, 20 * s, c);
    lt.in_box(batch, l, label, x0 + 30 * s, b.y, 44);
  }
  draw_hint_bar(batch, l, game.prefs->controls.prompt, hints, 640, 626, 1, 28, {});
}

EntryGeometry entry_geometry(const Batch& batch, const MenuLayout& l, std::string_view caption,
                             std::string_view text) {
  const float s = l.scale;
  EntryGeometry g;
  const float wm = std::max(measure(batch, s, caption, false), 460 * s);
  // The panel is 130 s high, and taking off 7 s plus half of that centres it 7 s above the middle,
  // like the message dialog.
  g.panel = {l.width / 2 - wm / 2, 240 - (7 + 65) * s, wm, 130 * s};
  g.field = {g.panel.x + 22 * s, g.panel.y + 66 * s, wm - 44 * s, 40 * s};
  g.text_x = g.panel.x + 36 * s;
  const Text t{HudFont::Glass, 20, WHITE, 0.5f};
  // An empty text skips the 0.4 correction, so the caret then rests 3 s right of where typing
  // starts.
  const float tw = text.empty() ? 0 : t.advance(batch, l, text) - 0.4f;
  g.caret_x = g.text_x + tw + 3 * s;
  return g;
}

bool caret_on(double clock) {
  // On during the first half of each second: 3.4 gives 6 and shows the caret, 3.6 gives 7 and
  // hides it.
  return int64_t(std::floor(2 * clock)) % 2 == 0;
}

void draw_entry_box(const front::Game& game, Batch& batch, std::string_view caption,
                    std::string_view text, std::span<const HintItem> hints, float pixel) {
  const float cw = batch.canvas.w, ch = batch.canvas.h;
  // Recovers the window size from the canvas and the size of one pixel in canvas units: 480 / 0.5
  // = 960 pixels high. A pixel of 0 or less is taken as one unit per pixel, which avoids the
  // division.
  const MenuLayout l =
      MenuLayout::for_canvas(cw, ch, pixel > 0 ? cw / pixel : cw, pixel > 0 ? ch / pixel : ch);
  const float s = l.scale, px = l.pixel, hair = l.hairline();
  const EntryGeometry g = entry_geometry(batch, l, caption, text);
  dim_screen(batch);
  {
    Mesh m;
    draw_dialog_panel(m, l, g.panel);
    const auto field =
        kelvview::ui::vector::rounded_rect(g.field.x, g.field.y, g.field.w, g.field.h, 8 * s);
    m.fill(field, {1, 1, 1, 0.08f}, px);
    m.stroke(field, true, hair, false, with_alpha(G_LINE, 0.5f), px);
    batch.mesh(m);
  }
  draw_caption(batch, s, g.panel.x, g.panel.y, caption, std::nullopt);
  const Text t{HudFont::Glass, 20, WHITE, 0.5f};
  t.in_box(batch, l, text, g.text_x, g.field.y, 40);
  if (caret_on(game.clock)) {
    Mesh m;
    // The caret's width is in plain canvas units and does not scale with the layout, but it never
    // gets thinner than one pixel.
    const float w = std::max(2.0f, px);
    const auto bar = kelvview::ui::vector::rounded_rect(g.caret_x - w / 2, g.field.y + 9 * s, w,
                                                        g.field.h - 18 * s, 0);
    m.fill(bar, G_ORANGE, 0);
    batch.mesh(m);
  }
  draw_hint_bar(batch, l, game.prefs->controls.prompt, hints, 640, 626, 1, 28, {});
}

}  // namespace kelvrun::menu_modern::requester
