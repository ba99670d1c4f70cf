/*
 * Draws a scrolling list of settings rows with the control in each row, and works out which rows
 * of a list or table are in view. draw_rows measures the rows, turns the item cursor into a row
 * index, asks first_visible_row where to start and passes each visible item to draw_row_control,
 * which picks the drawing function for the control's type. Positions reach those functions in
 * canvas units, so design px are multiplied by the layout scale on the way. Shapes are gathered in
 * a Mesh and handed to the batch before the text that lies on them. The table code reuses the same
 * scrolling rule with equal row heights.
 */
#include "kelvrun/menu_modern/row_controls.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/glass/menu_text.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/pause_settings.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

using kelvview::ui::vector::arc;
using kelvview::ui::vector::rounded_rect;

namespace {

// Byte offsets where each character of a UTF-8 text starts.
std::vector<size_t> char_starts(std::string_view text) {
  // Bytes of the form 10xxxxxx continue a character and are skipped, so "aéb", four bytes long,
  // gives 0, 1 and 3.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((uint8_t(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  return starts;
}

}  // namespace

std::string fit_text(const Batch& batch, HudFont font, const TextStyle& style,
                     std::string_view text, float width, bool keep_end) {
  const auto fits = [&](std::string_view s) {
    // The measured width counts the spacing after the last character too, which takes up no
    // visible room.
    return batch.text_width(font, s, style) - style.spacing <= width;
  };
  if (fits(text)) return std::string(text);
  const std::vector<size_t> starts = char_starts(text);
  if (keep_end) {
    // Starts at the second character because the whole text has already failed. Cutting only at
    // character starts keeps a multi-byte character from being split.
    for (size_t k = 1; k < starts.size(); ++k)
      if (fits(text.substr(starts[k]))) return std::string(text.substr(starts[k]));
    return {};
  }
  // Drops one more character each round: "ABCD" is tried as "ABC..", "AB..", "A.." and at last
  // "..".
  for (size_t k = starts.size(); k-- > 0;) {
    std::string candidate = std::string(text.substr(0, starts[k])) + "..";
    if (fits(candidate)) return candidate;
  }
  return {};
}

}  // namespace kelvrun::menu_modern

namespace kelvrun::menu_modern::pause_settings {

namespace {

constexpr Colour WHITE{1, 1, 1, 1};
constexpr Colour BAR_GLOW{0.290196f, 0.658824f, 1.0f, 1};
constexpr Colour KNOB_GLOW{0.435294f, 0.796078f, 1.0f, 1};
constexpr Colour KNOB_FACE{0.956863f, 0.984314f, 1.0f, 1};
constexpr Colour FIELD_FILL{0.007843f, 0.031373f, 0.070588f, 1};

Colour times_alpha(Colour c, float a) {
  return with_alpha(c, c[3] * a);
}

// A text's y when it is vertically centred on the line y (a 20 px box).
float on_line(float s, HudFont font, float em, float y) {
  return text_anchor(s, font, em, y - 10 * s, true, 20);
}

// The measured width less the trailing letter spacing.
float spaced_width(const Batch& b, HudFont font, std::string_view text, const TextStyle& st) {
  return b.text_width(font, text, st) - st.spacing;
}

// The arc's last point falls on its first after a full turn, so it is dropped and the outline
// holds no doubled point.
std::vector<Point> circle(Point c, float r, unsigned steps) {
  std::vector<Point> p = arc(c, r, 0, 2 * std::numbers::pi_v<float>, steps);
  if (p.size() > 1) p.pop_back();
  return p;
}

// The left arrow is dimmed on the first option and the right one on the last. The test adds 1 to
// the index instead of taking 1 from the size, which would wrap round for an empty list.
void draw_choice(Batch& b, const MenuLayout& l, const ChoiceControl& c, float x0, float x1, float y,
                 bool selected, float alpha) {
  const float s = l.scale, cx = (x0 + x1) / 2;
  Mesh m;
  draw_step_arrows(m, s, l.pixel, x0, y, true, selected, alpha, c.index == 0);
  draw_step_arrows(m, s, l.pixel, x1 - 9 * s, y, false, selected, alpha,
                   c.index + 1 >= c.options.size());
  b.mesh(m);
  // Needed before the size() - 1 below, which would wrap on an empty list. An index past the end
  // shows the last option.
  if (c.options.empty()) return;
  const std::string text = upper(c.options[std::min(c.index, c.options.size() - 1)]);
  const TextStyle st = text_style(l, HudFont::GlassMed, 17, with_alpha(WHITE, alpha), 0.5f);
  b.text(HudFont::GlassMed, text, cx - spaced_width(b, HudFont::GlassMed, text, st) / 2,
         on_line(s, HudFont::GlassMed, 17, y), st);
}

void draw_switch_control(Batch& b, const MenuLayout& l, bool on, float x0, float x1, float y,
                         float alpha) {
  const float s = l.scale, cx = (x0 + x1) / 2;
  Mesh m;
  // The box is 22 design px wide and centred on cx. The word starts at a fixed 55 px left of the
  // centre, so ON and OFF begin at the same place.
  draw_checkbox(m, l, cx - 11 * s, y - 11 * s, 22, 6, on, alpha);
  b.mesh(m);
  const TextStyle st = text_style(l, HudFont::GlassMed, 15, with_alpha(G_DIM, alpha), 0.5f);
  b.text(HudFont::GlassMed, on ? "ON" : "OFF", cx - 55 * s, on_line(s, HudFont::GlassMed, 15, y),
         st);
}

void draw_bar(Batch& b, const MenuLayout& l, const BarControl& c, float x0, float x1, float y,
              bool selected, float alpha) {
  const float s = l.scale, px = l.pixel;
  // NaN is caught first because clamp would pass it through and the knob would have no position.
  const float v = std::isnan(c.value) ? 0.0f : std::clamp(c.value, 0.0f, 1.0f);
  // The last 54 design px are kept for the value text. In a column 210 px wide the track is 156 px
  // long, and a value of 0.25 puts the knob 39 px along it.
  const float w = x1 - 54 * s - x0, knob_x = x0 + w * v;
  Mesh m;
  m.fill(rounded_rect(x0, y - 2 * s, w, 4 * s, 2 * s), with_alpha(G_LINE, 0.18f * alpha), px);
  // Close to zero the lit part would be narrower than its rounded ends, so it is left out up to 1
  // design px.
  if (knob_x > x0 + 1 * s) {
    const auto lit = rounded_rect(x0, y - 2 * s, w * v, 4 * s, 2 * s);
    m.shadow(lit, 6 * s, with_alpha(BAR_GLOW, 0.8f * alpha));
    m.fill(lit, with_alpha(G_S1, alpha), px);
  }
  // Drawn after the track so that it covers it. The inner disc of radius 6 leaves a dark ring 2
  // design px wide inside the outer one of radius 8.
  const auto outer = circle({knob_x, y}, 8 * s, 24);
  m.shadow(outer, 8 * s,
           selected ? with_alpha(G_ORANGE, 0.9f * alpha) : with_alpha(KNOB_GLOW, 0.8f * alpha));
  m.fill(outer, with_alpha(G_DARK, 0.8f * alpha), px);
  m.fill(circle({knob_x, y}, 6 * s, 24), with_alpha(selected ? G_ORANGE : KNOB_FACE, alpha), px);
  b.mesh(m);
  const TextStyle st = text_style(l, HudFont::GlassMed, 15, with_alpha(WHITE, alpha), 0);
  b.text(HudFont::GlassMed, c.text, x1 - spaced_width(b, HudFont::GlassMed, c.text, st),
         on_line(s, HudFont::GlassMed, 15, y), st);
}

void draw_binding(Batch& b, const MenuLayout& l, const BindingControl& c, float x0, float x1,
                  float y, bool selected, float alpha) {
  const float s = l.scale, cx = (x0 + x1) / 2, h = 22 * s;
  const float w1 = binding_chip_width(b, s, c.first, h, c.capture);
  const float w2 = binding_chip_width(b, s, c.second, h, c.capture);
  // Centres both chips and the 10 px gap as one group: two chips of 26 px make 62, so the first
  // starts 31 px left of the centre. The widths come from binding_chip_width with the same height
  // and capture flag that the drawing uses.
  const float left = cx - (w1 + w2 + 10 * s) / 2;
  draw_binding_chip(b, l, c.first, {left, y, w1, h}, 0, c.capture, alpha, selected);
  draw_binding_chip(b, l, c.second, {left + w1 + 10 * s, y, w2, h}, 1, c.capture,
                    c.dim_second ? alpha * 0.35f : alpha, selected);
}

void draw_text_field(const front::Game& game, Batch& b, const MenuLayout& l, const TextControl& c,
                     float x0, float x1, float y, float alpha) {
  const float s = l.scale, px = l.pixel, top = y - 13 * s;
  Mesh m;
  const auto box = rounded_rect(x0, top, x1 - x0, 26 * s, 7 * s);
  if (c.editing) {
    m.shadow(box, 10 * s, with_alpha(G_ORANGE, 0.35f * alpha));
    m.fill(box, with_alpha(G_ORANGE, 0.08f * alpha), px);
    m.stroke(box, true, l.hairline(), true, with_alpha(G_ORANGE, alpha), px);
  } else {
    m.fill(box, with_alpha(FIELD_FILL, 0.35f * alpha), px);
    m.stroke(box, true, l.hairline(), true, with_alpha(G_LINE, 0.18f * alpha), px);
  }
  const Point shade[2] = {Point{x0 + 6 * s, top + 1.5f * s}, Point{x1 - 6 * s, top + 1.5f * s}};
  m.stroke(shade, false, std::max(2 * s, px), false, {0, 0, 0, 0.3f * alpha}, px);
  b.mesh(m);
  // The counter is laid out before the text because its width, plus a gap of 8 design px, is taken
  // from the room the text may fill.
  float counter_room = 0;
  if (const auto counter_text = text_counter(c.text, c.max)) {
    const std::string& counter = *counter_text;
    const TextStyle st = text_style(l, HudFont::GlassMed, 11, with_alpha(G_DIM, alpha), 1);
    const float w = spaced_width(b, HudFont::GlassMed, counter, st);
    b.text(HudFont::GlassMed, counter, x1 - 10 * s - w,
           text_anchor(s, HudFont::GlassMed, 11, top, true, 26), st);
    counter_room = w + 8 * s;
  }
  // Takes off 10 px of padding at each side and, while editing, 4 px for the caret. A field 210 px
  // wide without a counter leaves 186 px while it is edited.
  const float room = (x1 - x0) - 20 * s - counter_room - (c.editing ? 4 * s : 0.0f);
  const bool empty = c.text.empty();
  const TextStyle st =
      text_style(l, HudFont::GlassMed, 16,
                 empty ? with_alpha(G_TEXT, 0.35f * alpha) : with_alpha(WHITE, alpha), 1);
  // While editing, the end of a long text is kept, since the caret stands there; otherwise its
  // start is kept. An empty field shows "--" only when it is not being edited, so the caret then
  // stands alone at the left padding.
  std::string shown;
  if (empty && !c.editing)
    shown = "--";
  else
    shown = fit_text(b, HudFont::GlassMed, st, upper(c.text), room, c.editing);
  const float tx = x0 + 10 * s;
  const float adv = b.text(HudFont::GlassMed, shown, tx,
                           text_anchor(s, HudFont::GlassMed, 16, top, true, 26), st);
  const float t = game.screen_time;
  if (c.editing && caret_visible(t)) {
    Mesh caret;
    const auto r = rounded_rect(tx + adv + 2 * s, y - 8.5f * s, 2 * s, 17 * s, 1 * s);
    caret.shadow(r, 6 * s, with_alpha(G_ORANGE, 0.9f));
    caret.fill(r, G_ORANGE, px);
    b.mesh(caret);
  }
}

void draw_colour(Batch& b, const MenuLayout& l, const ColourControl& c, float x0, float x1, float y,
                 bool selected, float alpha) {
  const float s = l.scale, px = l.pixel, cx = (x0 + x1) / 2;
  const std::string name = upper(c.name);
  const TextStyle st = text_style(l, HudFont::GlassMed, 17, with_alpha(WHITE, alpha), 0.5f);
  const float nw = spaced_width(b, HudFont::GlassMed, name, st);
  // Swatch, gap and name are centred together. A name 60 px wide makes a group of 94, so the
  // swatch starts 47 px left of the centre and the name 34 px after that.
  const float sx = cx - (26 * s + 8 * s + nw) / 2;
  Mesh m;
  draw_step_arrows(m, s, px, x0, y, true, selected, alpha, c.left_dim);
  draw_step_arrows(m, s, px, x1 - 9 * s, y, false, selected, alpha, c.right_dim);
  const auto sw = rounded_rect(sx, y - 8 * s, 26 * s, 16 * s, 4 * s);
  m.shadow(sw, 8 * s, {0, 0, 0, 0.6f * alpha});
  m.fill(sw, {c.rgb[0] / 255.0f, c.rgb[1] / 255.0f, c.rgb[2] / 255.0f, alpha}, px);
  m.stroke(sw, true, l.hairline(), true, {1, 1, 1, 0.55f * alpha}, px);
  b.mesh(m);
  b.text(HudFont::GlassMed, name, sx + 34 * s, on_line(s, HudFont::GlassMed, 17, y), st);
}

void draw_device(Batch& b, const MenuLayout& l, const DeviceControl& c, float x1, float y,
                 bool selected, float alpha) {
  // Measured from the right end alone, because this control is wider than the column the other
  // controls share and reaches out to its left.
  const float s = l.scale, px = l.pixel, left = x1 - DEVICE_W * s;
  Mesh m;
  draw_step_arrows(m, s, px, left, y, true, selected, alpha, c.left_dim);
  draw_step_arrows(m, s, px, x1 - 9 * s, y, false, selected, alpha, c.right_dim);
  b.mesh(m);
  const Colour ink = c.unavailable || c.dimmed ? G_DIM : WHITE;
  const TextStyle st = text_style(l, HudFont::GlassMed, 17, with_alpha(ink, alpha), 0.5f);
  // Between the two arrows, 9 px wide each, lie 322 of the 340 design px; a limit of 298 leaves 12
  // px clear on both sides of the longest name.
  const std::string name = front::ellipsize(b, HudFont::GlassMed, st, upper(c.name), 298 * s);
  b.text(HudFont::GlassMed, name,
         (left + x1) / 2 - spaced_width(b, HudFont::GlassMed, name, st) / 2,
         on_line(s, HudFont::GlassMed, 17, y), st);
  // The anchor lies 12 design px left of the control's own left edge, clear of the arrow.
  if (c.unavailable) draw_output_state(b, l, true, x1 - 352 * s, y);
}

}  // namespace

std::optional<std::string> text_counter(std::string_view text, size_t max) {
  if (max > 15) return std::nullopt;
  // Counts the bytes that start a character, so "é1" with a max of 12 gives "2/12" although it has
  // three bytes.
  size_t chars = 0;
  for (char ch : text)
    if ((uint8_t(ch) & 0xC0) != 0x80) ++chars;
  return fmt::format("{}/{}", chars, max);
}

bool caret_visible(float t) {
  // Only the fraction of the second matters: 3.25 shows the caret and 3.75 hides it.
  return t - std::trunc(t) < 0.5f;
}

// Centres the selected row, then limits the start at both ends. With 12 rows of 36 in a window of
// 352, the latest start is 3, as nine rows take 324 and ten would take 360. Row 4 is near enough
// to the top to give 0, row 6 gives 2, and row 11 would give 7 but is held at 3.
size_t first_visible_row(std::span<const float> heights, size_t selected, float view) {
  const size_t n = heights.size();
  float total = 0;
  for (float h : heights) total += h;
  if (total <= view || n == 0) return 0;
  // The latest start: one past the row whose addition first passes the window.
  size_t latest = 0;
  {
    float sum = 0;
    size_t i = n;
    // Adds rows from the end upwards. Should the last row alone be taller than the window, latest
    // stays at n and only the limit at the selected row holds the result back.
    latest = n;
    while (i > 0) {
      sum += heights[i - 1];
      if (sum > view) {
        latest = i;
        break;
      }
      --i;
    }
  }
  if (selected == 0) return 0;
  // A selection past the end counts as the last row, which keeps the reads of heights in range.
  const size_t k = std::min(selected, n - 1);
  float above = 0;
  for (size_t i = 0; i < k; ++i) above += heights[i];
  // The top of a window that has the selected row in its middle. For row 6 in the example it is
  // 216 - (352 - 36) / 2 = 58, which two rows of 36 are enough to pass.
  const float target = above - (view - heights[k]) / 2;
  if (target <= 0) return 0;
  size_t j = 0;
  // The test on j keeps the start from passing the selected row. It matters when that row is
  // taller than the window, since the target then lies below the row's top.
  float sum = 0;
  while (sum < target && j < k) sum += heights[j++];
  return std::min(j, latest);
}

size_t item_row(std::span<const SettingsRow> rows, size_t cursor) {
  size_t items = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!std::holds_alternative<RowItem>(rows[i])) continue;
    // The count is compared before it is raised, so the first item matches cursor 0. For caption,
    // item, item, caption, item, cursor 2 gives row 4.
    if (items++ == cursor) return i;
  }
  return 0;
}

size_t item_count(std::span<const SettingsRow> rows) {
  return size_t(std::count_if(rows.begin(), rows.end(), [](const SettingsRow& r) {
    return std::holds_alternative<RowItem>(r);
  }));
}

// Counts as item_row does, but a cursor past the last item gives null instead of row 0. The
// pointer leads into the caller's rows and is valid only as long as they are.
const RowItem* item_at(std::span<const SettingsRow> rows, size_t cursor) {
  size_t items = 0;
  for (const SettingsRow& r : rows)
    if (const auto* item = std::get_if<RowItem>(&r))
      if (items++ == cursor) return item;
  return nullptr;
}

float binding_chip_width(const Batch& batch, float s, const BindingChip& chip, float h,
                         bool capture) {
  // Capture comes first: the chip then shows three dots whatever is bound, so its width does not
  // depend on the binding.
  if (capture) return std::max(34 * s, h);
  if (const auto* key = std::get_if<ChipKey>(&chip)) {
    // Only the scale is known here, so a layout is made up just to build the text style.
    MenuLayout l;
    l.scale = s;
    // Chips up to 26 design px high use the smaller text. The small tolerance absorbs rounding in
    // the scaled height. draw_binding_chip repeats this choice, and the two must agree or the text
    // will not match the measured width.
    const float em = h <= 26 * s + 1e-4f ? 12.0f : 15.0f;
    const TextStyle st = text_style(l, HudFont::Glass, em, WHITE, 0.5f);
    // Adds 7 design px of padding at each side, with 26 as the least width so that a one-letter
    // key still makes a full chip.
    return std::max(batch.text_width(HudFont::Glass, key->text, st) + 14 * s, 26 * s);
  }
  const auto& g = std::get<ChipGlyph>(chip);
  TextStyle st;
  // The height is already in canvas units, so the size is set directly and not through text_style,
  // which takes design px.
  st.size = 0.95f * h;
  return std::max(batch.text_width(HudFont::Glyphs, utf8_of(g.code), st), h);
}

void draw_binding_chip(Batch& b, const MenuLayout& l, const BindingChip& chip,
                       std::array<float, 4> rect, uint32_t column, bool capture, float alpha,
                       bool selected) {
  const float s = l.scale, px = l.pixel;
  const auto [x, cy, w, h] = rect;
  // Null for a glyph chip. A glyph gets no knob or selection outline unless a capture is running,
  // when both kinds look alike.
  const auto* key = std::get_if<ChipKey>(&chip);
  if (capture || key) {
    Mesh m;
    draw_knob(m, l, {x, cy - h / 2, w, h}, column == 1, alpha);
    if (selected)
      m.stroke(rounded_rect(x, cy - h / 2, w, h, column == 1 ? h / 2 : 5 * s), true, l.hairline(),
               true, with_alpha(G_ORANGE, alpha), px);
    if (capture)
      for (int k = -1; k <= 1; ++k)
        m.fill(circle({x + w / 2 + float(k) * 0.22f * h, cy}, 0.07f * h, 12), {1, 1, 1, alpha}, px);
    b.mesh(m);
  }
  // The dots stand in for the binding, so nothing more is drawn during a capture.
  if (capture) return;
  if (key) {
    const float em = h <= 26 * s + 1e-4f ? 12.0f : 15.0f;
    const TextStyle st = text_style(l, HudFont::Glass, em, {1, 1, 1, alpha}, 0.5f);
    const float tw = spaced_width(b, HudFont::Glass, key->text, st);
    // The box height is passed as h / s because text_anchor takes it in design px, while the top
    // edge is in canvas units.
    b.text(HudFont::Glass, key->text, x + (w - tw) / 2,
           text_anchor(s, HudFont::Glass, em, cy - h / 2, true, h / s), st);
    return;
  }
  // Key chips have returned above, so the variant must hold a glyph here and the get cannot throw.
  const auto& g = std::get<ChipGlyph>(chip);
  TextStyle st;
  st.size = 0.95f * h;
  st.color = times_alpha(g.tint, alpha);
  const std::string code = utf8_of(g.code);
  const float gw = b.text_width(HudFont::Glyphs, code, st);
  // Half of the glyph's 0.95 h is taken off to centre it on cy: a chip 22 high has a glyph of 20.9
  // that starts 10.45 above the line.
  b.text(HudFont::Glyphs, code, x + (w - gw) / 2, cy - 0.475f * h, st);
}

void draw_row_control(const front::Game& game, Batch& batch, const MenuLayout& l,
                      const RowControl& control, float x0, float x1, float y, bool selected,
                      float alpha) {
  // The last branch takes whatever is not named before it, at present the device control. A new
  // control type needs its own branch ahead of that one.
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, ChoiceControl>)
          draw_choice(batch, l, c, x0, x1, y, selected, alpha);
        else if constexpr (std::is_same_v<T, SwitchControl>)
          draw_switch_control(batch, l, c.on, x0, x1, y, alpha);
        else if constexpr (std::is_same_v<T, BarControl>)
          draw_bar(batch, l, c, x0, x1, y, selected, alpha);
        else if constexpr (std::is_same_v<T, BindingControl>)
          draw_binding(batch, l, c, x0, x1, y, selected, alpha);
        else if constexpr (std::is_same_v<T, TextControl>)
          draw_text_field(game, batch, l, c, x0, x1, y, alpha);
        else if constexpr (std::is_same_v<T, ColourControl>)
          draw_colour(batch, l, c, x0, x1, y, selected, alpha);
        else
          draw_device(batch, l, c, x1, y, selected, alpha);
      },
      control);
}

void draw_rows(const front::Game& game, Batch& batch, const MenuLayout& l, Rect card, float row_w,
               float list_h, std::span<const SettingsRow> rows, size_t cursor, float pulse) {
  const float s = l.scale, px = l.pixel, hair = l.hairline();
  // The card is in canvas units from here on, so only the offsets added to it are scaled.
  const Rect c = l.centred_rect(card);
  {
    Mesh m;
    draw_panel_card(m, l, c);
    batch.mesh(m);
  }
  std::vector<float> heights;
  heights.reserve(rows.size());
  float total = 0;
  for (const SettingsRow& r : rows) {
    heights.push_back(std::holds_alternative<RowItem>(r) ? ROW_H : HEAD_H);
    total += heights.back();
  }
  // The cursor counts items and the row index counts captions as well, so the two differ below a
  // caption. A cursor without an item gives row 0, which is highlighted only if it is an item.
  const size_t cursor_row = item_row(rows, cursor);
  const size_t first = first_visible_row(heights, cursor_row, list_h);
  const float left = c.x + 10 * s, label_x = left + 15 * s;
  const float right = left + (row_w - 15) * s, ctl_x0 = right - CTL_W * s;
  float run = 0;  // design px below the first row's top
  for (size_t i = first; i < rows.size(); ++i) {
    // A row that would cross the bottom edge is left out whole: in a window of 352, nine rows of
    // 36 are drawn and the tenth, ending at 360, is not.
    if (run + heights[i] > list_h) break;
    const float top = c.y + (10 + run) * s;
    run += heights[i];
    if (const auto* cap = std::get_if<RowCaption>(&rows[i])) {
      const std::string text = upper(cap->text);
      const TextStyle st = text_style(l, HudFont::GlassMed, 11, G_DIM, 1.5f);
      // The returned width places the dashed line, which starts 10 design px after the caption and
      // runs to the right end of the controls.
      const float w = batch.text(HudFont::GlassMed, text, label_x,
                                 text_anchor(s, HudFont::GlassMed, 11, top + 8 * s, true, 22), st);
      Mesh m;
      m.dashed_line({label_x + w + 10 * s, top + 19 * s}, {right, top + 19 * s}, 6 * s, 4 * s, hair,
                    with_alpha(G_LINE, 0.3f), px);
      batch.mesh(m);
      continue;
    }
    const auto& item = std::get<RowItem>(rows[i]);
    const bool on_cursor = i == cursor_row;
    {
      Mesh m;
      if (on_cursor) {
        const auto hl = rounded_rect(left, top, row_w * s, ROW_H * s, 10 * s);
        // The pulse strengthens glow and fill together: at 0 their alphas are 0.3 and 0.06, at 1
        // they are 0.5 and 0.12.
        m.shadow(hl, 10 * s, with_alpha(G_ORANGE, 0.3f + 0.2f * pulse));
        m.fill(hl, with_alpha(G_ORANGE, 0.06f + 0.06f * pulse), px);
        m.stroke(hl, true, hair, true, G_ORANGE, px);
      } else if (i != first && i - 1 != cursor_row &&
                 std::holds_alternative<RowItem>(rows[i - 1])) {
        // A thin rule parts two neighbouring items. It is left out above the first row shown,
        // right below a caption and at both edges of the highlighted row, which has an outline of
        // its own.
        const Point rule[2] = {Point{label_x, top}, Point{right, top}};
        m.stroke(rule, false, hair, false, with_alpha(G_LINE, 0.09f), px);
      }
      batch.mesh(m);
    }
    const Colour ink = on_cursor ? G_ORANGE : G_TEXT;
    batch.text(HudFont::Glass, upper(item.label), label_x,
               text_anchor(s, HudFont::Glass, 18, top, true, ROW_H),
               text_style(l, HudFont::Glass, 18, with_alpha(ink, item.alpha), 0.5f));
    // The centre line lies 18 design px below the top, half of ROW_H, and must follow if that
    // height changes.
    draw_row_control(game, batch, l, item.control, ctl_x0, right, top + 18 * s, on_cursor,
                     item.alpha);
  }
  if (total > list_h && total > 0) {
    float above = 0;
    for (size_t i = 0; i < first; ++i) above += heights[i];
    const float x = c.x + c.w - 10.5f * s, y0 = c.y + 14 * s, y1 = c.y + c.h - 14 * s;
    // Both ends are shares of the whole list. With 12 rows of 36 starting at row 3, the thumb
    // begins at 108 / 432 = 0.25; its end would be 460 / 432 and is held at 1, since the last rows
    // need not fill the window.
    const float a = above / total, bth = std::min((above + list_h) / total, 1.0f);
    const float width = std::max(3 * s, px);
    Mesh m;
    const Point track[2] = {Point{x, y0}, Point{x, y1}};
    m.stroke(track, false, width, false, with_alpha(G_LINE, 0.12f), px);
    const Point thumb[2] = {Point{x, y0 + (y1 - y0) * a}, Point{x, y0 + (y1 - y0) * bth}};
    m.stroke(thumb, false, width, false, with_alpha(G_LINE, 0.6f), px);
    batch.mesh(m);
  }
}

}  // namespace kelvrun::menu_modern::pause_settings

namespace kelvrun::menu_modern::table {

std::pair<size_t, size_t> visible_rows(const Table& t) {
  // Also protects the t.rows - 1 below from wrapping round.
  if (t.rows == 0) return {0, 0};
  // Each row takes 1 px more than its height. With row_h 29, rect.h 350 and rows_y 40, the pitch
  // is 30 and the view 310, so of 20 rows with row 12 selected the result is first 8, count 10.
  const float pitch = t.row_h + 1;
  const float view = t.rect.h - 1 - t.rows_y + 1;
  const std::vector<float> heights(t.rows, pitch);
  const size_t first =
      pause_settings::first_visible_row(heights, std::min(t.selected, t.rows - 1), view);
  size_t count = 0;
  float sum = 0;
  for (size_t i = first; i < t.rows; ++i) {
    // The tolerance keeps rounding in the repeated sums from dropping a last row that fits
    // exactly.
    if (sum + pitch > view + 0.01f) break;
    sum += pitch;
    ++count;
  }
  return {first, count};
}

}  // namespace kelvrun::menu_modern::table
