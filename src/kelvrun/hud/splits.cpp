/*
 * Builds rows from checkpoint standings, live gaps or record deltas, and draws such rows as a
 * block that grows upwards from a fixed bottom edge. The builders fix the sign of each gap,
 * negative for a car ahead; gap_text later turns that sign into text and colour, so both halves
 * must agree on it. A row without a name is an empty slot: drawing skips it, but it still counts
 * towards the height. The drawing keeps one thread-local mesh between calls and clears it for
 * every row.
 */
#include "kelvrun/hud/splits.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::hud::glass {

namespace ui_vector = kelvview::ui::vector;

namespace {

// The colour of a signed gap: ahead green, behind red, level dim; swapped in
// the live block.
Rgb sign_colour(int64_t v, bool live) {
  // The live block shows a car ahead in red although its gap is negative, the reverse of a
  // checkpoint or record gap.
  if (v < 0) return live ? GAP_RED : GAP_GREEN;
  if (v > 0) return live ? GAP_GREEN : GAP_RED;
  return GAP_ZERO;
}

// A text and its shadow one design px lower, in black at 0.3.
void shadowed(Batch& batch, HudFont font, std::string_view text, float x, float y,
              const TextStyle& st, float s) {
  TextStyle sh = st;
  sh.color = {0, 0, 0, 0.3f};
  // The shadow goes in before the text so that the text lies over it.
  batch.text(font, text, x, y + s, sh);
  batch.text(font, text, x, y, st);
}

// The width of a text in Clock cells of em.
float cell_width(std::string_view text, float em) {
  float w = 0;
  // The step through uint8_t stops a byte above 0x7f from becoming a huge code point where char is
  // signed.
  for (char c : text) w += block_cell(char32_t(uint8_t(c))) * em;
  return w;
}

}  // namespace

// Time, Laps and Blank each return at once, so what is left is Own. An Own row without a time
// yields an empty text, which draw_splits takes as nothing to draw on the right.
GapText gap_text(const SplitRow& row, bool live) {
  if (const auto* t = std::get_if<SplitGap::Time>(&row.gap.v))
    return {format_gap(t->ms), sign_colour(t->ms, live)};
  if (const auto* l = std::get_if<SplitGap::Laps>(&row.gap.v)) {
    // Widened before negating, since the smallest int32_t has no positive counterpart. -1 gives
    // "-1 LAP", 2 gives "+2 LAPS" and 0 gives "+0 LAPS" in the level colour.
    const int64_t m = l->laps;
    const uint64_t a = uint64_t(m < 0 ? -m : m);
    return {fmt::format("{}{} LAP{}", m < 0 ? '-' : '+', a, a == 1 ? "" : "S"),
            sign_colour(m, live)};
  }
  if (std::holds_alternative<SplitGap::Blank>(row.gap.v)) return {"--.---", SPLIT_DIM};
  if (row.time) return {hud::format_lap_time(*row.time), WHITE_HEX};
  return {};
}

void draw_splits(Batch& batch, const GlassScale& scale, const SplitsBlock& block) {
  const size_t n = block.rows.size();
  if (n == 0) return;
  const float s = scale.s, px = scale.px;

  // The dark ellipse is submitted before the caption and rows, to serve as their backdrop.
  Mesh back;
  back.ellipse_gradient({140 * s, 690 * s}, {280 * s, 170 * s},
                        {3 / 255.0f, 8 / 255.0f, 16 / 255.0f, 0.6f},
                        {3 / 255.0f, 8 / 255.0f, 16 / 255.0f, 0}, 48);
  batch.mesh(back);

  const auto& med = kelvview::ui::font::font(HudFont::GlassMed);
  // The caption sits above the first row, so it rises as rows are added: with three rows their top
  // is 684 - 78 = 606, and the gap and the font's line height at size 11 come off that.
  const float cap_line =
      SPLIT_BOTTOM - SPLIT_ROW * float(n) - SPLIT_CAP_GAP - (med.ascent - med.descent) * 11 / 16;
  shadowed(batch, HudFont::GlassMed, block.title, SPLIT_LEFT * s,
           cap_top(HudFont::GlassMed, 11, cap_line, s),
           style(HudFont::GlassMed, 11, s, rgb(SPLIT_DIM), 1.5f), s);

  for (size_t k = 0; k < n; ++k) {
    const SplitRow& row = block.rows[k];
    if (!row.name) continue;
    // Taken from k and n, not from a running y, so a skipped slot still leaves its 26 px free.
    // With n = 3 the rows start at 606, 632 and 658.
    const float t = split_row_top(k, n);
    if (row.position) {
      const std::string pos = fmt::format("{}", *row.position);
      shadowed(batch, HudFont::Clock, pos, SPLIT_LEFT * s,
               cap_top(HudFont::Clock, 11, t, SPLIT_ROW, s),
               style(HudFont::Clock, 11, s, rgb(SPLIT_DIM)), s);
    }
    thread_local Mesh m;  // one for every row, kept with its room
    // Without this the chips of earlier rows would be submitted again with each new one.
    m.clear();
    const auto chip = ui_vector::rounded_rect(60 * s, (t + 6) * s, 3 * s, 14 * s, 1.5f * s);
    // The soft glow is added first and the sharp chip over it; the player's mark below follows the
    // same order.
    m.soft_fill(chip, 6 * s, rgb(row.colour, 0.6f));
    m.fill(chip, rgb(row.colour), px);
    if (row.is_player) {
      const auto mark = ui_vector::rounded_rect(24 * s, (t + 3) * s, 2 * s, 20 * s, 1 * s);
      m.soft_fill(mark, 8 * s, {74 / 255.0f, 168 / 255.0f, 1, 0.8f});
      m.fill(mark, {143 / 255.0f, 208 / 255.0f, 1, 1}, px);
    }
    batch.mesh(m);
    shadowed(batch, HudFont::Glass, *row.name, 73 * s, cap_top(HudFont::Glass, 16, t, SPLIT_ROW, s),
             style(HudFont::Glass, 16, s, row.is_player ? rgb(WHITE_HEX) : rgb(GAP_ZERO), 0.5f), s);
    const GapText g = gap_text(row, block.live);
    if (g.text.empty()) continue;
    const float em = 13 * s;
    // Right-aligned at design x 286. The width must be measured with the same em that draw_block
    // gets, or the right edges of the rows would no longer line up.
    const float x = (SPLIT_LEFT + SPLIT_W) * s - cell_width(g.text, em);
    const float y = cap_top(HudFont::Clock, 13, t, SPLIT_ROW, s);
    TextStyle st = style(HudFont::Clock, 13, s, rgb(g.colour));
    TextStyle sh = st;
    sh.color = {0, 0, 0, 0.3f};
    draw_block(batch, g.text, x, y + s, sh, em);
    draw_block(batch, g.text, x, y, st, em);
  }
}

}  // namespace kelvrun::hud::glass

namespace kelvrun::hud {

using glass::SplitGap;

// Rows keep the order and places of the standings, so a nearby selection still shows places in the
// whole field. The player's row takes split_ms because its delta is 0 and would say nothing.
std::vector<SplitRow> checkpoint_rows(std::span<const Standing> standings, size_t player,
                                      std::span<const RowCar> cars, uint32_t split_ms) {
  std::vector<SplitRow> rows;
  rows.reserve(standings.size());
  for (const auto& st : standings) {
    SplitRow r;
    const bool me = st.car == player;
    if (st.car < cars.size()) {
      r.name = cars[st.car].name;
      r.colour = cars[st.car].colour;
    } else {
      // An empty string, not an absent name: the row still counts as filled, and its place and gap
      // are drawn.
      r.name = std::string();
    }
    r.position = st.position;
    r.is_player = me;
    if (me) {
      r.time = split_ms;
      r.gap = SplitGap::own();
    } else {
      r.gap = SplitGap::time(st.delta);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// For order {4, 1, 7} and player 1, i is 1. Car 4 is asked as gap(4, 1), and 850 ms becomes -850;
// car 7 is asked as gap(1, 7), and 1200 ms stays +1200. A player missing from the order gives no
// rows.
std::vector<SplitRow> live_gap_rows(std::span<const size_t> order, size_t player,
                                    std::span<const RowCar> cars, const std::vector<bool>& out,
                                    GapOf gap, bool selective) {
  const auto at = std::ranges::find(order, player);
  if (at == order.end()) return {};
  const size_t i = size_t(at - order.begin());
  auto row_of = [&](size_t k) {
    const size_t car = order[k];
    SplitRow r;
    r.name = car < cars.size() ? cars[car].name : std::string();
    if (car < cars.size()) r.colour = cars[car].colour;
    r.position = uint32_t(std::min<size_t>(k + 1, UINT32_MAX));
    r.is_player = car == player;
    // With no time set, gap_text returns an empty text and the player's right column stays blank.
    if (r.is_player) return r;  // gap Own, no own time
    const bool ahead = k < i;
    // The car in front always comes first in the call; the side is put back as a sign in the cases
    // below.
    const auto g = ahead ? gap(car, player) : gap(player, car);
    using Kind = kelv_sim::race::Gap::Kind;
    switch (g.kind) {
      case Kind::Time: {
        const int64_t v = int64_t(g.value);
        r.gap = SplitGap::time(ahead ? -v : v);
        break;
      }
      case Kind::Laps: {
        // Capped before the sign is applied, so both the value and its negative fit int32_t.
        const int64_t v = std::min<int64_t>(g.value, INT32_MAX);
        r.gap = SplitGap::laps(int32_t(ahead ? -v : v));
        break;
      }
      case Kind::Unavailable:
        r.gap = SplitGap::blank();
        break;
    }
    return r;
  };
  std::vector<SplitRow> rows;
  if (selective) {
    // The test on i comes first because i - 1 would wrap at 0. The nameless row holds the slot,
    // which keeps the player in the middle of three.
    rows.push_back(i > 0 ? row_of(i - 1) : SplitRow{});
    rows.push_back(row_of(i));
    // A car whose index lies beyond the out flags counts as still racing.
    const bool behind = i + 1 < order.size() && !(order[i + 1] < out.size() && out[order[i + 1]]);
    rows.push_back(behind ? row_of(i + 1) : SplitRow{});
  } else {
    for (size_t k = 0; k < order.size(); ++k) rows.push_back(row_of(k));
  }
  return rows;
}

std::vector<SplitRow> record_caption(const Deltas& deltas) {
  // Entries, captions and colours are matched by index, so a change of order must be made in all
  // three arrays.
  const std::optional<int32_t> entries[3] = {deltas.last_lap, deltas.lap_record,
                                             deltas.race_record};
  static constexpr std::string_view CAPTIONS[3] = {"LAP", "LAP EVER", "RACE EVER"};
  static constexpr Rgb COLOURS[3] = {{255, 255, 255}, {170, 170, 0}, {170, 170, 0}};
  std::vector<SplitRow> rows;
  for (size_t k = 0; k < 3; ++k) {
    // Deltas of -250, none and 1300 give two rows, LAP in green and RACE EVER in red when drawn
    // with live off. No place is set, so that column stays empty.
    if (!entries[k]) continue;
    SplitRow r;
    r.name = std::string(CAPTIONS[k]);
    r.gap = SplitGap::time(*entries[k]);
    r.colour = COLOURS[k];
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace kelvrun::hud
