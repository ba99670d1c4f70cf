/*
 * Draws two groups of the glass HUD: the speed, gear and rev cluster, placed from the left, and
 * the stack of clocks, position and lap, placed back from the right edge. Layout numbers are in
 * design units and become canvas units when multiplied by scale.s, so a y passed between the
 * helpers is still unscaled. draw_stack asks hud::stack_plan which rows exist and where, then
 * hands each one to clock_row or block. Everything is appended in painting order: glows first,
 * then shadows, then the text itself.
 */
#include "kelvrun/hud/glass_groups.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kelvrun/hud/hud.hpp"
#include "kelvrun/hud/layout.hpp"
#include "kelvrun/hud/rows.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::hud::glass {

namespace ui_vector = kelvview::ui::vector;

namespace {

// Channels are given as 0 to 255, but a is already 0 to 1 and is not divided.
constexpr Colour rgb(int r, int g, int b, float a = 1) {
  return {float(r) / 255, float(g) / 255, float(b) / 255, a};
}

constexpr Colour NEAR_WHITE = rgb(244, 251, 255);
constexpr Colour CAPTION = rgb(143, 181, 201);
constexpr Colour BLACK{0, 0, 0, 1};

// Replaces the alpha instead of multiplying it, so whatever alpha c had is lost.
Colour alpha(Colour c, float a) {
  return {c[0], c[1], c[2], a};
}

// Works on a copy, so the caller's style keeps its colour and the shadow layers share its size and
// spacing exactly.
TextStyle recolour(TextStyle st, Colour c) {
  st.color = c;
  return st;
}

// A rounded rectangle with a soft edge, appended at once.
void soft_box(Batch& batch, Rect r, float radius, float edge, Colour colour) {
  // The mesh goes into the batch before the caller adds its text, which keeps the glow underneath.
  Mesh m;
  m.soft_fill(ui_vector::rounded_rect(r.x, r.y, r.w, r.h, radius), edge, colour);
  batch.mesh(m);
}

}  // namespace

void draw_cluster(Batch& batch, const GlassScale& scale, const ClusterInfo& info,
                  const std::array<uint32_t, 8>& look) {
  const float s = scale.s;
  const bool red = hud::at_redline(info.rev);
  {
    Mesh m;
    // The outer colour is the same dark blue at alpha 0, so the backing fades out without shifting
    // in hue.
    m.ellipse_gradient({200 * s, 90 * s}, {350 * s, 220 * s}, rgb(3, 8, 16, 0.55f),
                       rgb(3, 8, 16, 0), 48);
    batch.mesh(m);
  }

  // Speed digits.
  const std::string speed = fmt::format("{}", info.speed);
  const TextStyle digits = style(HudFont::Glass, 96, s, red ? rgb(255, 176, 164) : NEAR_WHITE, -2);
  const float wd = hud::tabular_width(batch, HudFont::Glass, speed, digits);
  const float x0 = 32 * s, yd = cap_top(HudFont::Glass, 96, 22, 74.88f, s);
  // The box is inset by 4 units on each side, hence the 8 taken off width and height; the soft
  // edge spreads the glow from there.
  soft_box(batch, {x0 + 4 * s, yd + 4 * s, wd - 8 * s, digits.size - 8 * s}, 10 * s, 26 * s,
           red ? rgb(255, 80, 60, 0.3f) : rgb(120, 200, 255, 0.26f));
  // Four layers of the same digits: a shadow 2 units down, a red fringe 1.5 to the left, a second
  // fringe 1.5 to the right, and the solid digits. The solid layer must come last or the fringes
  // would tint it.
  hud::draw_tabular(batch, HudFont::Glass, speed, x0, yd + 2 * s,
                    recolour(digits, alpha(BLACK, 0.4f)));
  hud::draw_tabular(batch, HudFont::Glass, speed, x0 - 1.5f * s, yd,
                    recolour(digits, rgb(255, 70, 70, red ? 0.7f : 0.55f)));
  hud::draw_tabular(batch, HudFont::Glass, speed, x0 + 1.5f * s, yd,
                    recolour(digits, red ? rgb(255, 200, 180, 0.5f) : rgb(70, 200, 255, 0.55f)));
  hud::draw_tabular(batch, HudFont::Glass, speed, x0, yd, digits);

  // KM/H.
  batch.text(HudFont::GlassMed, "KM/H", hud::kmh_x(info.speed) * s,
             cap_top(HudFont::GlassMed, 13, 82, s),
             style(HudFont::GlassMed, 13, s, rgb(191, 227, 243), 1.5f));

  // GEAR caption and the gear, sharing a baseline.
  const TextStyle gear = style(HudFont::Clock, 36, s, {1, 1, 1, 1});
  const TextStyle caption = style(HudFont::GlassMed, 11, s, CAPTION, 1.5f);
  const float yg = cap_top(HudFont::Clock, 36, 56, s);
  const float xc = hud::gear_caption_x(info.speed) * s;
  // The returned width places the gear 8 units after the caption. Since y is the top of the text,
  // adding the difference in sizes makes both end on the same line.
  const float wcap =
      batch.text(HudFont::GlassMed, "GEAR", xc, yg + gear.size - caption.size, caption);
  const float xg = xc + wcap + 8 * s;
  const float wg = batch.text_width(HudFont::Clock, info.gear, gear);
  soft_box(batch, {xg + 3 * s, yg + 3 * s, wg - 6 * s, gear.size - 6 * s}, 6 * s, 12 * s,
           alpha(ICE, 0.2f));
  batch.text(HudFont::Clock, info.gear, xg, yg + 2 * s, recolour(gear, alpha(BLACK, 0.4f)));
  batch.text(HudFont::Clock, info.gear, xg, yg, gear);

  // The swoosh and the rule under it.
  batch.rev_meter(36 * s, 112 * s, hud::SWOOSH_W * s, info.rev, hud::thin_look(look),
                  hud::pulse_dim(info.rev, info.clock), red ? 1.0f : 0.0f);
  Mesh rule;
  rule.dashed_line({36 * s, 222.5f * s}, {(36 + hud::SWOOSH_W) * s, 222.5f * s}, 6 * s, 4 * s,
                   scale.hairline(), alpha(ICE, 0.45f), scale.px);
  batch.mesh(rule);
}

namespace {

// Text drawn twice: a shadow `drop` canvas units lower, then the colour.
float shadowed(Batch& batch, HudFont font, std::string_view text, float x, float y,
               const TextStyle& st, float shadow_alpha, float drop) {
  // The shadow goes first to lie beneath; the width returned is that of the text proper, which
  // clock_row uses to place the PB badge.
  batch.text(font, text, x, y + drop, recolour(st, alpha(BLACK, shadow_alpha)));
  return batch.text(font, text, x, y, st);
}

void clock_row(Batch& batch, const GlassScale& scale, float y, std::string_view name,
               const ClockEntry& entry, bool pb) {
  const float s = scale.s, r = stack_right(scale), left = r - 236 * s;
  // The topmost row gets no separator. For the others the stroke is centred half its width below
  // y, so its upper edge falls exactly on the row boundary.
  if (y > hud::STACK_TOP) {
    Mesh m;
    const float hw = scale.hairline();
    const Point line[2] = {Point{left, y * s + hw / 2}, Point{r, y * s + hw / 2}};
    m.stroke(line, false, hw, false, alpha(ICE, 0.22f), scale.px);
    batch.mesh(m);
  }
  const TextStyle cap = style(HudFont::GlassMed, 11, s, CAPTION, 1.5f);
  const float cy = cap_top(HudFont::GlassMed, 11, y, hud::CLOCK_ROW, s);
  const float cw = shadowed(batch, HudFont::GlassMed, name, left, cy, cap, 0.3f, s);
  if (pb) {
    const TextStyle badge = style(HudFont::Glass, 10, s, ORANGE, 1.5f);
    batch.text(HudFont::Glass, "PB", left + cw + 8 * s, cy + cap.size - badge.size, badge);
  }
  // Any entry that is not a Time shows dashes, so a row without a time keeps its place in the
  // stack.
  const std::string text =
      entry.kind == ClockEntry::Kind::Time ? hud::format_lap_time(entry.ms) : "--:--.---";
  float cells = 0;
  for (char c : text) cells += block_cell(char32_t(c));
  const TextStyle clock = style(HudFont::Clock, 17, s, {1, 1, 1, 1});
  // The cells are measured at the em in canvas units, as the caption is.
  const float em = 17 * s;
  // Right-aligned by cell widths given in ems: 4 cells at s = 2 take 4 * 34 = 136 canvas units
  // left of r. draw_block must get the same em, or the end of the text would miss the edge.
  const float x = r - cells * em, ty = cap_top(HudFont::Clock, 17, y, hud::CLOCK_ROW, s);
  draw_block(batch, text, x, ty + s, recolour(clock, alpha(BLACK, 0.3f)), em);
  draw_block(batch, text, x, ty, clock, em);
}

// The caption is only a view, so it must outlive the block call; draw_stack passes literals. The
// value and suffix own their text because they are formatted on the spot.
struct Block {
  std::string_view caption;
  Colour caption_colour;
  std::string value;
  Colour value_colour;
  std::string suffix;  // empty: none
  Colour glow;
};

void block(Batch& batch, const GlassScale& scale, float y, const Block& b) {
  const float s = scale.s, r = stack_right(scale);
  const TextStyle cap = style(HudFont::GlassMed, 11, s, b.caption_colour, 1.5f);
  const float cw = batch.text_width(HudFont::GlassMed, b.caption, cap);
  shadowed(batch, HudFont::GlassMed, b.caption, r - cw, cap_top(HudFont::GlassMed, 11, y, s), cap,
           0.3f, s);

  const float lc = hud::caption_line();
  const TextStyle value = style(HudFont::Glass, 56, s, b.value_colour);
  const TextStyle suffix = style(HudFont::Glass, 24, s, CAPTION);
  const float vw = batch.text_width(HudFont::Glass, b.value, value);
  const float sw = b.suffix.empty() ? 0 : batch.text_width(HudFont::Glass, b.suffix, suffix);
  // Laid out backwards from the right edge: with r = 1000, a suffix 40 wide and a value 30 wide,
  // the value starts at 930 and the suffix at 960. An empty suffix has width 0, so the value
  // itself ends at r.
  const float vx = r - sw - vw, vy = cap_top(HudFont::Glass, 56, y + lc, 44.8f, s);
  soft_box(batch, {vx + 4 * s, vy + 4 * s, vw - 8 * s, value.size - 8 * s}, 8 * s, 14 * s, b.glow);
  shadowed(batch, HudFont::Glass, b.value, vx, vy, value, 0.4f, 2 * s);
  if (!b.suffix.empty())
    shadowed(batch, HudFont::Glass, b.suffix, vx + vw, vy + value.size - suffix.size, suffix, 0.4f,
             2 * s);

  // k is half the stroke width, which never drops below scale.px. Moving the path inwards by k
  // keeps the outer edges fixed: with s = 1 and k = 1 the upright is centred at r + 13 and covers
  // r + 12 to r + 14. The 44.8 here matches the value's line height above, so change both
  // together.
  const float k = std::max(2 * s, scale.px) / 2;
  const float t = (y - 4) * s + k, bot = (y + lc + 44.8f) * s - k;
  const Point bracket[4] = {Point{r + 4 * s, t}, Point{r + 14 * s - k, t},
                            Point{r + 14 * s - k, bot}, Point{r + 4 * s, bot}};
  Mesh m;
  m.stroke(bracket, false, 2 * k, false, alpha(ICE, 0.6f), scale.px);
  batch.mesh(m);
}

}  // namespace

void draw_stack(Batch& batch, const GlassScale& scale, const StackInfo& info) {
  std::array<bool, 3> shown{};
  // Only Hidden gives up a row; the plan needs all three flags before any row is drawn, as it sets
  // every y.
  for (size_t i = 0; i < 3; ++i) shown[i] = info.clocks[i].kind != ClockEntry::Kind::Hidden;
  const auto plan = hud::stack_plan(shown, info.position != PositionShown::Hidden, info.lap_shown);
  if (plan.empty) return;
  static constexpr std::string_view NAMES[3] = {"TOTAL", "LAP TIME", "BEST"};
  for (size_t i = 0; i < 3; ++i)
    if (plan.rows[i])
      clock_row(batch, scale, *plan.rows[i], NAMES[i], info.clocks[i], i == 2 && info.pb);
  if (plan.position) {
    // A car that is out shows OUT without a suffix; otherwise place 2 of 8 reads "2" with " / 8"
    // after it.
    const bool out = info.position == PositionShown::Out;
    block(batch, scale, *plan.position,
          {"POSITION", CAPTION, out ? "OUT" : fmt::format("{}", info.place), ORANGE,
           out ? "" : fmt::format(" / {}", info.cars), alpha(ORANGE, 0.25f)});
  }
  // The final lap changes only the caption and its colour; the number, suffix and glow stay as on
  // other laps.
  if (plan.lap)
    block(batch, scale, *plan.lap,
          {info.final_lap ? "FINAL LAP" : "LAP",
           info.final_lap ? ORANGE : CAPTION,
           fmt::format("{}", info.lap),
           {1, 1, 1, 1},
           fmt::format(" / {}", info.laps),
           alpha(ICE, 0.22f)});
}

}  // namespace kelvrun::hud::glass
