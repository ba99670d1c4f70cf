/*
 * Draws the centred message lines of the glass HUD, stacked downwards from MSG_TOP.
 * draw_messages() gets the top of each message from message_tops(), which relies on
 * message_height(), and then picks the drawing function by the message's type. Heights and tops
 * stay in unscaled design px, while widths and x positions already include the canvas scale. A
 * change to how tall a message is drawn therefore has to be repeated in message_height(), or the
 * lines below it overlap or drift apart.
 */
#include "kelvrun/hud/messages.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kelvrun/hud/rows.hpp"
#include "kelvrun/hud/splits.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::hud::glass {

namespace ui_vector = kelvview::ui::vector;
namespace ui_font = kelvview::ui::font;

namespace {

// Line height in design px at the given em; the division by 16 turns the font's metrics into a
// factor per em unit.
float content(HudFont font, float em) {
  const auto& f = ui_font::font(font);
  return (f.ascent - f.descent) * em / 16;
}

// Sums the block cell widths that draw_block() text is laid out with, one cell per byte. The cast
// through uint8_t keeps bytes above 127 from turning into huge code points where char is signed.
float cells(std::string_view text, float em) {
  float w = 0;
  for (char c : text) w += block_cell(char32_t(uint8_t(c))) * em;
  return w;
}

TextStyle shadow_of(TextStyle st, float alpha) {
  st.color = {0, 0, 0, alpha};
  return st;
}

// Clock cells with a shadow dy lower.
void block_shadowed(Batch& batch, std::string_view text, float x, float y, const TextStyle& st,
                    float em, float dy, float shadow_alpha) {
  // The shadow goes first so that the text covers it.
  draw_block(batch, text, x, y + dy, shadow_of(st, shadow_alpha), em);
  draw_block(batch, text, x, y, st, em);
}

constexpr Colour WHITE{1, 1, 1, 1};

// Draws a title with an optional value, delta and PB badge as one centred row. All widths are
// measured first, since the start x depends on their sum.
void message_line(Batch& batch, const GlassScale& sc, float y, std::string_view title,
                  Colour colour, std::optional<std::string_view> value,
                  std::optional<int64_t> delta, bool badge) {
  const float s = sc.s, px = sc.px;
  const TextStyle ts = style(HudFont::Glass, 30, s, colour, 3);
  const TextStyle bs = style(HudFont::Glass, 10, s, ORANGE, 1.5f);
  const float em = 30 * s;
  const std::string dtext = delta ? format_gap(*delta) : std::string();
  const float tw = batch.text_width(HudFont::Glass, title, ts);
  const float vw = value ? cells(*value, em) : 0;
  const float dw = delta ? cells(dtext, em) : 0;
  const float bw = badge ? batch.text_width(HudFont::Glass, "PB", bs) : 0;
  // The gaps here have to match the steps x takes below, or the row is no longer centred. At s = 1
  // a title of 200 and a value of 120 give g = 200 + 16 + 120 = 336, so the row starts 168 left of
  // the middle.
  const float g = tw + (value ? 16 * s + vw : 0) + (delta ? 16 * s + dw : 0) +
                  (badge ? 14 * s + bw + 18 * s : 0);
  const float x0 = sc.w / 2 - g / 2;
  const float top = cap_top(HudFont::Glass, 30, y, s);
  const float cap = ts.size;
  const bool orange = colour == ORANGE;

  Mesh pill;
  // The glow is inset by 4 * s on each side and added before the text, so it lies behind it.
  pill.soft_fill(ui_vector::rounded_rect(x0 + 4 * s, top + 4 * s, g - 8 * s, cap - 8 * s, 8 * s),
                 18 * s,
                 orange ? Colour{ORANGE[0], ORANGE[1], ORANGE[2], 0.3f}
                        : Colour{ICE[0], ICE[1], ICE[2], 0.26f});
  batch.mesh(pill);

  batch.text(HudFont::Glass, title, x0, top + 2 * s, shadow_of(ts, 0.4f));
  batch.text(HudFont::Glass, title, x0, top, ts);
  float x = x0 + tw;
  const TextStyle clock = style(HudFont::Clock, 30, s, WHITE);
  // Lines up the bottom of the clock digits with the bottom of the title, whose sizes can differ.
  const float vtop = top + cap - clock.size;
  if (value) {
    x += 16 * s;
    block_shadowed(batch, *value, x, vtop, clock, em, 2 * s, 0.4f);
    x += vw;
  }
  if (delta) {
    x += 16 * s;
    TextStyle ds = clock;
    ds.color = delta_colour(*delta);
    block_shadowed(batch, dtext, x, vtop, ds, em, 2 * s, 0.4f);
    x += dw;
  }
  if (badge) {
    // The box is 18 * s high and starts 12 * s above the title's middle, so its own middle is 3 *
    // s above it; the PB text is centred on that same height, with 9 * s of padding at each side.
    const Rect r{x + 14 * s, top + cap / 2 - 12 * s, bw + 18 * s, 18 * s};
    const auto path = ui_vector::rounded_rect(r.x, r.y, r.w, r.h, 7 * s);
    Mesh m;
    m.fill(path, {10 / 255.0f, 22 / 255.0f, 38 / 255.0f, 1}, px);
    m.stroke(path, true, sc.hairline(), true, {ORANGE[0], ORANGE[1], ORANGE[2], 0.6f}, px);
    batch.mesh(m);
    batch.text(HudFont::Glass, "PB", x + 14 * s + 9 * s, top + cap / 2 - 3 * s - bs.size / 2, bs);
  }
}

// Draws the second row of a finished message, lap and race time, under the title that
// message_line() draws at the same y.
void finished_line(Batch& batch, const GlassScale& sc, float y, const HudMessage::Finished& f) {
  const float s = sc.s;
  // The same sum as in message_height(), which reserves the room for this row.
  const float y_sub = y + content(HudFont::Glass, 30) + MSG_SUB_GAP;
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"LAST LAP", hud::format_lap_time(f.last_lap)},
      {"RACE TIME", hud::format_lap_time(f.race_time)}};
  const TextStyle ls =
      style(HudFont::Glass, 14, s, {191 / 255.0f, 227 / 255.0f, 243 / 255.0f, 1}, 2);
  const TextStyle vs = style(HudFont::Clock, 16, s, WHITE);
  const auto widths = message_widths(batch, pairs, ls, 16 * s);
  float total = 0;
  // Each pair takes its label, 8 * s, its value and 24 * s, the same steps as in the drawing loop.
  // At s = 1 a label of 60 and a value of 70 take 162.
  for (const auto& [lw, vw] : widths) total += lw + 8 * s + vw + 24 * s;
  float x = sc.w / 2 - total / 2;
  const float l = cap_top(HudFont::Glass, 14, y_sub, s);
  for (size_t i = 0; i < pairs.size(); ++i) {
    batch.text(HudFont::Glass, pairs[i].first, x, l + s, shadow_of(ls, 0.3f));
    batch.text(HudFont::Glass, pairs[i].first, x, l, ls);
    x += widths[i].first + 8 * s;
    block_shadowed(batch, pairs[i].second, x, l + ls.size - vs.size, vs, 16 * s, s, 0.3f);
    x += widths[i].second + 24 * s;
  }
}

void note_line(Batch& batch, const GlassScale& sc, float y, const std::string& text) {
  const float s = sc.s;
  const TextStyle st = style(HudFont::Glass, NOTE_PX, s, WHITE, 4);
  const float m = batch.text_width(HudFont::Glass, text, st);
  const float x = sc.w / 2 - m / 2;
  const float top = cap_top(HudFont::Glass, NOTE_PX, y, s);
  Mesh pill;
  pill.soft_fill(ui_vector::rounded_rect(x + 4 * s, top, m - 8 * s, st.size, 8 * s), 18 * s,
                 {ICE[0], ICE[1], ICE[2], 0.26f});
  batch.mesh(pill);
  batch.text(HudFont::Glass, text, x, top + 2 * s, shadow_of(st, 0.4f));
  batch.text(HudFont::Glass, text, x, top, st);
}

}  // namespace

// A negative difference is a gain and shows green, a positive one is a loss and shows red, and
// exactly 0 shows white.
Colour delta_colour(int64_t ms) {
  if (ms < 0) return rgb(GAP_GREEN);
  if (ms > 0) return rgb(GAP_RED);
  return rgb(WHITE_HEX);
}

// Finished counts its title, the gap and the taller of the second row's two fonts. Any type not
// named here gets the height of a single title line.
float message_height(const HudMessage& message) {
  if (std::holds_alternative<HudMessage::Finished>(message.v))
    return content(HudFont::Glass, 30) + MSG_SUB_GAP +
           std::max(content(HudFont::Glass, 14), content(HudFont::Clock, 16));
  if (std::holds_alternative<HudMessage::Note>(message.v)) return content(HudFont::Glass, NOTE_PX);
  return content(HudFont::Glass, 30);
}

std::vector<float> message_tops(const std::vector<HudMessage>& messages) {
  std::vector<float> tops;
  float y = MSG_TOP;
  for (const auto& m : messages) {
    tops.push_back(y);
    // The next top follows from this message's own height, so a two-row message pushes the later
    // ones further down. The result has one entry per message in the same order, which
    // draw_messages() relies on when it indexes both.
    y += message_height(m) + MSG_GAP;
  }
  return tops;
}

// Returns label and value widths per pair, in order. value_em must already include the scale, as
// the label style does, or the two widths would not add up.
std::vector<std::pair<float, float>> message_widths(
    const Batch& batch, const std::vector<std::pair<std::string, std::string>>& pairs,
    const TextStyle& label, float value_em) {
  std::vector<std::pair<float, float>> out;
  for (const auto& [l, v] : pairs)
    out.emplace_back(batch.text_width(HudFont::Glass, l, label), cells(v, value_em));
  return out;
}

void draw_messages(Batch& batch, const GlassScale& scale, const std::vector<HudMessage>& messages) {
  const auto tops = message_tops(messages);
  for (size_t i = 0; i < messages.size(); ++i) {
    const float y = tops[i];
    std::visit(
        [&](const auto& m) {
          using T = std::decay_t<decltype(m)>;
          if constexpr (std::is_same_v<T, HudMessage::Lap>) {
            const std::string value = hud::format_lap_time(m.ms);
            message_line(batch, scale, y, m.best ? "BEST LAP" : "LAST LAP", m.best ? ORANGE : WHITE,
                         value, m.delta, m.record);
          } else if constexpr (std::is_same_v<T, HudMessage::Sector>) {
            // The formatted title is a temporary that lives until the call returns, which is long
            // enough for the string_view parameter.
            message_line(batch, scale, y, fmt::format("SECTOR {}", m.number), WHITE, std::nullopt,
                         m.delta, false);
          } else if constexpr (std::is_same_v<T, HudMessage::FinalLap>) {
            message_line(batch, scale, y, "FINAL LAP", ORANGE, std::nullopt, std::nullopt, false);
          } else if constexpr (std::is_same_v<T, HudMessage::Eliminated>) {
            message_line(batch, scale, y, "ELIMINATED", ORANGE, std::nullopt, std::nullopt, false);
          } else if constexpr (std::is_same_v<T, HudMessage::Finished>) {
            message_line(batch, scale, y, fmt::format("FINISHED {} / {}", m.position, m.cars),
                         ORANGE, std::nullopt, std::nullopt, false);
            finished_line(batch, scale, y, m);
          } else {
            // Takes every remaining type, so a new message type without a text member fails to
            // compile here until it gets its own branch.
            note_line(batch, scale, y, m.text);
          }
        },
        messages[i].v);
  }
}

}  // namespace kelvrun::hud::glass
