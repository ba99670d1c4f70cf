// Drawing of the rankings screen: the left cards, the table panel with its
// filter rows, the rows of the chosen table and the footer.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/rankings_state.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/glass_screen.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/rankings.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/track_map.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/utf8.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern::rankings {

namespace {

using front::Game;
using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::spacing_of;
using screen_text::Text;

constexpr Colour WHITE{1, 1, 1, 1};
// In layout units, as x, y, width and height: the panel spans 382 to 1218 across and 228 to 600
// down. The table's footer repeats the right edge as 1218 and sits at 604, just under the bottom,
// so a change here has to be carried there by hand.
constexpr Rect PANEL{382, 228, 836, 372};

// The best value of a card's best entry for the kind.
std::string best_value(const hiscore::HiscoreEntry& e, size_t kind) {
  // Kind 0 shows the best lap, kinds 1 and 2 the race time, and from 3 on the points. The league
  // cards pass a fixed 3, so they show points whatever kind the view holds.
  if (kind == 0) return time_text(e.best_lap_ms);
  if (kind < 3) return time_text(e.time_ms);
  return fmt::format("{} POINTS", e.points);
}

// The index is a division for the league cards and a track index for the circuit cards. Null means
// the list has no card at that index; callers test for it before they read the card and then treat
// it like a card without runs.
const front::RankCard* card_at(const Game& g, size_t i) {
  return i < g.rankings->rank_cards.size() ? &g.rankings->rank_cards[i] : nullptr;
}

void draw_league_cards(const Game& g, Batch& batch, const MenuLayout& l, float pulse) {
  for (size_t i = 0; i < 3; ++i) {
    // Cards 120 high at steps of 126 put the tops at 228, 354 and 480, so the last one ends at
    // 600, level with the bottom of the panel.
    const float T = 228 + 126 * float(i);
    const bool lit = i == g.rankings->rank_view.division;
    const front::RankCard* R = card_at(g, i);
    draw_slot_card(batch, l, {62, T, 300, 120}, lit, pulse);
    const Point icon_at = l.centred(75, T + 35);
    draw_icon(batch, kelvview::ui::font::icon::TROPHY, icon_at[0], icon_at[1], 40 * l.scale,
              lit ? G_ORANGE : G_DIM);
    const Point name_at = l.centred(125, T + 15);
    Text{HudFont::Glass, 22, lit ? G_ORANGE : G_TEXT, spacing_of(16.0f / 22, 22)}.at_top(
        batch, l, DIVISION_CARDS[i].name, name_at[0], name_at[1]);
    const Point sub_at = l.centred(125, T + 45);
    Text{HudFont::GlassMed, 13, G_DIM, spacing_of(8.0f / 13, 13)}.at_top(
        batch, l, DIVISION_CARDS[i].subtitle, sub_at[0], sub_at[1]);
    std::string best;
    // The order of these tests matters: a missing card and one without runs share a text, and
    // R->best is read only once R is known to exist. The last branch may therefore dereference
    // both.
    if (!R || !R->has_runs)
      best = "NO SEASONS YET";
    else if (!R->best)
      best = "NOT IN THE TOP TEN";
    else
      best = fmt::format("YOUR BEST {} · {}", best_value(*R->best, 3), upper(R->best->car));
    const Point best_at = l.centred(125, T + 67);
    Text{HudFont::GlassMed, 13, G_TEXT, spacing_of(8.0f / 13, 13)}.at_top(batch, l, best,
                                                                          best_at[0], best_at[1]);
    // player_row counts from 0, so row 0 is shown as "#1". Without a best entry a dim pill takes
    // the place of the number.
    if (R && R->best) {
      const Point at = l.centred(347, T + 13);
      Text{HudFont::Glass, 30, WHITE}.at_top(batch, l, fmt::format("#{}", R->player_row + 1), at[0],
                                             at[1], Align::Right);
    } else {
      const Point at = l.centred(347, T + 34);
      draw_pill(batch, l, at[0], at[1], 16, with_alpha(G_TEXT, 0.35f));
    }
  }
}

void draw_circuit_cards(const Game& g, Batch& batch, const MenuLayout& l, float pulse) {
  const auto order = circuit_order(g.installed->tracks);
  const size_t kind = std::min<size_t>(g.rankings->rank_view.kind, 3);
  for (size_t k = 0; k < order.size(); ++k) {
    // k is the place on the screen and ti the index into the installed tracks. The card, the lit
    // test and the thumbnail all go by ti; using k for one of them would pair a track's name with
    // another track's result.
    const size_t ti = order[k];
    const front::TrackInfo& t = g.installed->tracks[ti];
    const float T = 228 + 46 * float(k);
    const bool lit = ti == g.rankings->rank_view.track;
    const front::RankCard* R = card_at(g, ti);
    draw_slot_card(batch, l, {62, T, 300, 44}, lit, pulse);
    draw_track_thumbnail(batch, l, t, 95, T + 23, lit);
    const Point name_at = l.centred(125, T + 6);
    Text{HudFont::Glass, 18, lit ? G_ORANGE : G_TEXT, spacing_of(16.0f / 18, 18)}.at_top(
        batch, l, upper(t.name), name_at[0], name_at[1]);
    const Point best_at = l.centred(125, T + 27);
    const Text dim{HudFont::GlassMed, 13, G_DIM, spacing_of(8.0f / 13, 13)};
    if (!R || !R->has_runs) {
      dim.at_top(batch, l, "NO RUNS YET", best_at[0], best_at[1]);
    } else if (!R->best) {
      dim.at_top(batch, l, "NOT IN THE TOP TEN", best_at[0], best_at[1]);
    } else {
      // at_top returns how far the text advanced. The car name starts at that point, so the value
      // and the name read as one line although they are drawn in two styles.
      const float adv = Text{HudFont::Glass, 13, WHITE, spacing_of(8.0f / 13, 13)}.at_top(
          batch, l, best_value(*R->best, kind), best_at[0], best_at[1]);
      dim.at_top(batch, l, fmt::format(" · {}", upper(R->best->car)), best_at[0] + adv, best_at[1]);
    }
    if (R && R->best) {
      const Point at = l.centred(347, T + 1);
      Text{HudFont::Glass, 22, WHITE}.in_box(batch, l, fmt::format("#{}", R->player_row + 1), at[0],
                                             at[1], 42, Align::Right);
    } else {
      const Point at = l.centred(347, T + 22);
      draw_pill(batch, l, at[0], at[1], 9, with_alpha(G_TEXT, 0.35f));
    }
  }
}

// The rule under the filter rows: dashes 6 long every 10 from x 401 to 1199.
void draw_dashed_rule(Batch& batch, const MenuLayout& l) {
  Mesh m;
  const float h = l.hairline();
  for (float x = 401; x < 1199; x += 10) {
    // The starts run from 401 to 1191, which makes 80 dashes, and the last one ends at 1197. The
    // min keeps a dash from passing 1199 if the ends or the step are changed.
    const float len = std::min(6.0f, 1199 - x);
    const Point a = l.centred(x, 269);
    m.fill(rounded_rect(a[0], a[1], len * l.scale, h, 0), with_alpha(G_LINE, 0.45f), l.pixel);
  }
  batch.mesh(m);
}

// Needs a loaded rank_table, which draw() tests before the call, and a kind that is a valid index
// into KINDS, which draw() ensures by its clamp to 3. The rows are drawn in the order in which the
// table holds them, and the place shown is simply the index plus one.
void draw_table(const Game& g, Batch& batch, const MenuLayout& l, size_t kind, float pulse) {
  const auto& rows = g.rankings->rank_table->entries;
  const auto cols = columns(kind);
  // Header labels.
  for (const Column& c : cols) {
    const Text t{HudFont::GlassMed, 11, c.lit ? G_TEXT : G_DIM, spacing_of(24.0f / 11, 11)};
    const float x0 = 393 + c.x;
    // The anchor moves to the edge that the alignment works from: the right edge for 1, the middle
    // for 2, the left edge otherwise. Moving the point without changing the Align below, or the
    // reverse, would shift the label out of its column.
    const Point at =
        l.centred(c.align == 1 ? x0 + c.width : (c.align == 2 ? x0 + c.width / 2 : x0), 277);
    t.at_top(batch, l, c.label, at[0], at[1],
             c.align == 1 ? Align::Right : (c.align == 2 ? Align::Centre : Align::Left));
  }
  // This has to be the same key that the left cards use, division for the league and track for the
  // rest, so that the highlighted row and the lit card speak of the same result.
  const size_t card_index =
      kind >= 3 ? g.rankings->rank_view.division : g.rankings->rank_view.track;
  const front::RankCard* R = card_at(g, card_index);
  const float s = l.scale;
  // Null for an empty table. It is dereferenced only inside the row loop, which does not run in
  // that case.
  const hiscore::HiscoreEntry* first = rows.empty() ? nullptr : &rows[0];
  for (size_t i = 0; i < rows.size(); ++i) {
    const hiscore::HiscoreEntry& e = rows[i];
    // Rows are 29 high at steps of 30: row 0 starts at 293, row 1 at 323, and a tenth row would
    // end at 592, still inside the panel.
    const float Y = l.centred(0, 293 + 30 * float(i))[1];
    // The builtin flags may be fewer than the rows, or absent without a card; a row with no flag
    // counts as not built in.
    const bool builtin = R && i < R->builtin.size() && R->builtin[i];
    // The name alone does not decide: a built-in entry that happens to carry the player's name is
    // drawn as built in, not as the player's.
    const bool player = !builtin && is_player(g, e.name);
    const bool best = R && R->best && i == R->player_row;
    // The row under the best one is reported to the frame as well, so with player_row 2 row 2 is
    // the best and row 3 the one after it.
    const bool after_best = R && R->best && i == R->player_row + 1;
    draw_table_frame(batch, l, 393, 814, 29, Y, i > 0, {best, false, after_best}, pulse);
    // The player's further entries get a small glowing bar at the left. The best row goes without
    // it, as it has its own frame state and the YOU tag.
    if (player && !best) {
      Mesh m;
      const Point p = l.centred(397, 0);
      const auto mark = rounded_rect(p[0], Y + 8 * s, 2 * s, 13 * s, 1 * s);
      m.shadow(mark, 6 * s, Colour{74.0f / 255, 168.0f / 255, 1, 0.5f});
      m.fill(mark, G_S1, l.pixel);
      batch.mesh(m);
    }
    const Colour dim = with_alpha(G_TEXT, 0.45f);
    auto colx = [&](const Column& c) { return l.centred(394 + c.x, 0)[0]; };
    auto right = [&](const Column& c) { return l.centred(394 + c.x + c.width, 0)[0]; };
    const float top = Y + 1 * s;
    // Rank.
    Text{HudFont::Glass, 16, builtin ? dim : G_TEXT, spacing_of(0.5f, 16)}.in_box(
        batch, l, fmt::format("{}", i + 1), l.centred(394 + cols[0].x + cols[0].width / 2, 0)[0],
        top, 27, Align::Centre);
    // Driver, cut to the column (less the YOU tag's room on the best row).
    {
      const Text name{HudFont::Glass, 17, player ? WHITE : (builtin ? dim : G_TEXT),
                      spacing_of(8.0f / 17, 17)};
      const Text you{HudFont::Glass, 10, G_S1, spacing_of(2.4f, 10)};
      float room = cols[1].width * s;
      // On the best row the name gives up the 8 unit gap and the width of the tag, so the tag that
      // follows it stays within the driver column.
      if (best) room -= 8 * s + you.advance(batch, l, "YOU") - 2.4f;
      std::string text = upper(e.name);
      while (text.size() > 1 && name.advance(batch, l, text) > room) {
        // The cut works on UTF-8 bytes and must not leave half a character. For a final É, stored
        // as C3 89, pop_back takes 89 and the last test then finds the lead byte C3 and takes it
        // too; longer sequences lose their middle bytes in the inner loop.
        text.pop_back();
        while (text.size() > 1 && (uint8_t(text.back()) & 0xc0) == 0x80) text.pop_back();
        if (!text.empty() && (uint8_t(text.back()) & 0xc0) == 0xc0) text.pop_back();
      }
      const float adv = name.in_box(batch, l, text, colx(cols[1]), top, 27);
      if (best) you.in_box(batch, l, "YOU", colx(cols[1]) + adv + 8 * s, top, 27);
    }
    // Car.
    Text{HudFont::GlassMed, 14, builtin ? dim : G_DIM, spacing_of(16.0f / 14, 14)}.in_box(
        batch, l, upper(e.car), colx(cols[2]), top, 27);
    // Main value.
    const Text main{HudFont::Glass, 18, builtin ? dim : WHITE, spacing_of(8.0f / 18, 18)};
    if (kind < 3) {
      main.in_box(batch, l, time_text(kind == 0 ? e.best_lap_ms : e.time_ms), right(cols[3]), top,
                  27, Align::Right);
    } else {
      const Text pts{HudFont::Glass, 12, builtin ? dim : G_DIM, spacing_of(16.0f / 12, 12)};
      // The unit is right-aligned on the column edge and the number ends 6 units to the left of
      // it. Measuring the unit first is what lets numbers of different lengths line up at their
      // right ends.
      const float w = pts.width(batch, l, "PTS");
      pts.in_box(batch, l, "PTS", right(cols[3]), top, 27, Align::Right);
      main.in_box(batch, l, fmt::format("{}", e.points), right(cols[3]) - w - 6 * s, top, 27,
                  Align::Right);
    }
    // Second value.
    if (kind > 0)
      Text{HudFont::Glass, 16, builtin ? dim : with_alpha(WHITE, 0.78f), spacing_of(0.5f, 16)}
          .in_box(batch, l, time_text(kind == 3 ? e.time_ms : e.best_lap_ms), right(cols[4]), top,
                  27, Align::Right);
    // Gap to the first row.
    const Column& gap = cols.back();
    const Colour gc = builtin ? dim : G_DIM;
    const Text word{HudFont::GlassMed, 11, gc, spacing_of(24.0f / 11, 11)};
    const Text num{HudFont::GlassMed, 15, gc, spacing_of(8.0f / 15, 15)};
    if (i == 0) {
      word.in_box(batch, l, "RECORD", right(gap), top, 27, Align::Right);
    } else if (kind < 3) {
      // The compared field must be the one shown as the main value. Both are unsigned, so the
      // difference is taken in int64_t: 61500 against 61000 gives 500, and a row below the first
      // one's time gives a negative gap instead of a wrapped number.
      const uint32_t a = kind == 0 ? e.best_lap_ms : e.time_ms;
      const uint32_t b = kind == 0 ? first->best_lap_ms : first->time_ms;
      num.in_box(batch, l, glass::format_gap(int64_t(a) - int64_t(b)), right(gap), top, 27,
                 Align::Right);
    } else if (e.points == first->points) {
      word.in_box(batch, l, "TIED", right(gap), top, 27, Align::Right);
    } else {
      // Points are unsigned too, so the subtraction is guarded: 95 against a first row of 120
      // gives "-25", while a row above the first would show "-0" rather than a huge number.
      const uint32_t behind = first->points > e.points ? first->points - e.points : 0;
      num.in_box(batch, l, fmt::format("-{}", behind), right(gap), top, 27, Align::Right);
    }
  }
  // The footer.
  float right_end = l.centred(1218, 0)[0];
  const float fy = l.centred(0, 604)[1];
  if (!R || !R->has_runs) {
    const float w = tag_width(batch, l, "BUILT-IN TIMES");
    draw_badge(batch, l, "BUILT-IN TIMES", right_end - w, fy, w, G_DIM);
    right_end -= w + 10 * s;
  }
  Text{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), spacing_of(16.0f / 11, 11)}.in_box(
      batch, l, upper(KINDS[kind].sentence), right_end, fy, 18, Align::Right);
}

}  // namespace

namespace {

// The arrow chips carry their meaning in the kind and their hint number is not read. For the other
// kind the number is cast straight to HintKey, so the numbers passed by draw() depend on the order
// of that enum.
HintKey hint_key(const KeyHint& h) {
  if (h.kind == KeyHint::Kind::Left) return HintKey::Left;
  if (h.kind == KeyHint::Kind::Right) return HintKey::Right;
  return HintKey(h.hint);
}

// Measuring and drawing both take their style from here, so the width that key_chip_width reserves
// matches the glyph that draw_key_chip puts down.
TextStyle glyph_chip_style(float s, Colour tint) {
  TextStyle st;
  st.size = 18 * s * kelvview::ui::font::font(HudFont::Glyphs).cap_height / kelvview::ui::font::SRC;
  st.color = tint;
  return st;
}

}  // namespace

float key_chip_width(const Game& g, const Batch& batch, float s, const KeyHint& hint) {
  if (g.prefs->controls.prompt == PromptFamily::Keyboard) return 24 * s;
  const HintGlyph glyph = hint_glyph(g.prefs->controls.prompt, hint_key(hint));
  const std::string text = utf8_of(glyph.code);
  // A pad glyph may be wider than the keyboard cap but takes at least the same 24 units, which
  // keeps narrow glyphs from pulling the row together.
  return std::max(24 * s, batch.text_width(HudFont::Glyphs, text, glyph_chip_style(s, glyph.tint)));
}

void draw_key_chip(const Game& g, Batch& batch, float s, float pixel, const KeyHint& hint, Point c,
                   float alpha) {
  if (g.prefs->controls.prompt != PromptFamily::Keyboard) {
    // The pad glyph in its own tint, centred on the point.
    const HintGlyph glyph = hint_glyph(g.prefs->controls.prompt, hint_key(hint));
    const std::string text = utf8_of(glyph.code);
    // The alpha multiplies the tint's own, so a glyph that is partly transparent already is dimmed
    // further and not replaced by a fixed value.
    const TextStyle st = glyph_chip_style(s, with_alpha(glyph.tint, glyph.tint[3] * alpha));
    const float w = batch.text_width(HudFont::Glyphs, text, st);
    batch.text(HudFont::Glyphs, text, c[0] - w / 2, c[1] - 9 * s, st);
    return;
  }
  Mesh m;
  const float w = 24 * s, h = 20 * s;
  const auto shadow = rounded_rect(c[0] - w / 2, c[1] - h / 2 + 2 * s, w, h, 5 * s);
  m.fill(shadow, {0, 0, 0, 0.45f * alpha}, pixel);
  const auto cap = rounded_rect(c[0] - w / 2, c[1] - h / 2, w, h, 5 * s);
  const float top = c[1] - h / 2;
  m.fill_with(
      cap,
      [&](Point p) {
        // The fill fades down the cap: t is 0 at the top for an alpha of 0.28, 0.5 in the middle
        // for 0.18, and 1 at the bottom for 0.08. The clamp holds points outside the cap to these
        // ends.
        const float t = std::clamp((p[1] - top) / h, 0.0f, 1.0f);
        return Colour{1, 1, 1, (0.28f - 0.2f * t) * alpha};
      },
      pixel);
  m.stroke(cap, true, std::max(s, pixel), true, {1, 1, 1, 0.4f * alpha}, pixel);
  const float F = 11.0f / 12 * s;
  if (hint.kind != KeyHint::Kind::Key) {
    // d mirrors one arrow shape. For Left it is 1, so the tip lies 2 F left of the centre and the
    // open ends 1.5 F right of it; for Right the signs turn round.
    const float d = hint.kind == KeyHint::Kind::Left ? 1 : -1;
    const Point sign[3] = {Point{c[0] + d * 1.5f * F, c[1] - 3.5f * F},
                           Point{c[0] - d * 2 * F, c[1]},
                           Point{c[0] + d * 1.5f * F, c[1] + 3.5f * F}};
    m.stroke(sign, false, std::max(2.2f * s, pixel), true, {1, 1, 1, alpha}, pixel);
    batch.mesh(m);
    return;
  }
  batch.mesh(m);
  // The text helper works from a layout, while this function is given only a scale and a pixel
  // size, so a layout is put together from them and the canvas width.
  const MenuLayout l{s, batch.canvas.w, pixel};
  const Text t{HudFont::Glass, 11, {1, 1, 1, alpha}, 0.5f};
  t.in_box(batch, l, hint.label, c[0], c[1] - 10 * s, 20, Align::Centre);
}

void draw_filter_row(const Game& g, Batch& batch, const MenuLayout& l, float x,
                     std::string_view label, std::array<KeyHint, 2> chips,
                     std::span<const std::string> choices, size_t chosen, bool applies) {
  const float s = l.scale;
  const float a = applies ? 1.0f : 0.35f;
  const float Y = l.centred(0, 251)[1];
  const float X = l.centred(x, 0)[0];
  // Both chips are measured before anything is drawn, because draw_key_chip takes a centre: the
  // left chip is placed half its width in from X, and the label starts after the whole width.
  const float wl = key_chip_width(g, batch, s, chips[0]);
  const float wr = key_chip_width(g, batch, s, chips[1]);
  draw_key_chip(g, batch, s, l.pixel, chips[0], {X + wl / 2, Y}, a);
  const Text lab{HudFont::GlassMed, 11, with_alpha(G_DIM, a), 1.5f};
  const float lx = X + wl + 18 * s;
  // cx is the running left edge. It passes over the label and then each choice by its measured
  // width, so the right chip lands after the last choice however long the texts are.
  float cx = lx + lab.width(batch, l, label) + 18 * s;
  lab.in_box(batch, l, label, lx, Y - 14 * s, 28);
  Mesh bar;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (i > 0) cx += 16 * s;
    // A filter that does not apply to the chosen table keeps its choices in view but dims them,
    // marks none as chosen, and adds "ANY" after the right chip.
    const bool on = applies && i == chosen;
    const Text t{HudFont::Glass, 15, on ? WHITE : with_alpha(G_DIM, a), 1};
    const float w = t.width(batch, l, choices[i]);
    t.in_box(batch, l, choices[i], cx, Y - 13 * s, 26);
    if (on) {
      const auto r = rounded_rect(cx, Y + 12 * s, w, 2 * s, 1 * s);
      bar.shadow(r, 8 * s, with_alpha(G_ORANGE, 0.5f));
      bar.fill(r, G_ORANGE, l.pixel);
    }
    cx += w;
  }
  batch.mesh(bar);
  const float rx = cx + 16 * s;
  draw_key_chip(g, batch, s, l.pixel, chips[1], {rx + wr / 2, Y}, a);
  if (!applies)
    Text{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1}.in_box(
        batch, l, "ANY", rx + wr + 16 * s, Y - 14 * s, 28);
}

void draw(const MenuLayout& l, size_t tab, const Game& g, Batch& batch) {
  const float pulse = cursor_pulse(g.screen_time);
  // The clamp has to come before the first use of KINDS, which is indexed by tab here and in
  // draw_table.
  tab = std::min<size_t>(tab, 3);
  draw_frame(batch, l, g.screen_time, "rankings",
             fmt::format("MAIN // RANKINGS // {}", KINDS[tab].name), "88-137:59", "RANKINGSCREEN",
             "187-C-35", TitleFit{41, 47});
  {
    std::vector<Tab> tabs;
    for (const KindInfo& k : KINDS) tabs.push_back({std::string(k.name), k.icon, false});
    draw_tab_bar(g, batch, l, tabs, tab);
  }
  // The cards follow the view's kind while the table follows tab. draw_screen passes that same
  // kind as tab, which keeps the two sides in step.
  if (g.rankings->rank_view.kind >= front::RANK_LEAGUE)
    draw_league_cards(g, batch, l, pulse);
  else
    draw_circuit_cards(g, batch, l, pulse);
  {
    Mesh m;
    draw_panel_card(m, l, l.centred_rect(PANEL));
    batch.mesh(m);
  }
  // This one list decides which filters count for the table. It holds 2 when the laps matter and 3
  // when the difficulty does; the filter rows and the hint bar are both dimmed from it, so they
  // agree.
  const auto choices = front::kind_choices(uint8_t(tab));
  auto uses = [&](uint8_t v) {
    return std::find(choices.begin(), choices.end(), v) != choices.end();
  };
  const auto laps = laps_choices();
  draw_filter_row(g, batch, l, 401, "LAPS",
                  {KeyHint{KeyHint::Kind::Left, 0, {}}, KeyHint{KeyHint::Kind::Right, 0, {}}}, laps,
                  g.rankings->rank_view.laps, uses(2));
  const auto diffs = difficulty_choices();
  // The laps value is used as a place in its list directly, but the difficulty is first turned
  // into one by difficulty_place.
  draw_filter_row(g, batch, l, 755, "DIFFICULTY",
                  {KeyHint{KeyHint::Kind::Key, 14, "Z"}, KeyHint{KeyHint::Kind::Key, 15, "C"}},
                  diffs, difficulty_place(g.rankings->rank_view.difficulty), uses(3));
  draw_dashed_rule(batch, l);
  // Without a loaded table the panel stays empty below its filter rows; the cards and the hints
  // are still drawn.
  if (g.rankings->rank_table) draw_table(g, batch, l, tab, pulse);
  if (!overlay_open(g)) {
    const HintItem hints[5] = {
        {{HintKey::PrevTab, HintKey::NextTab}, "TYPE"},
        {{HintKey::Up, HintKey::Down}, tab >= 3 ? "DIVISION" : "TRACK"},
        {{HintKey::Left, HintKey::Right}, "LAPS"},
        {{HintKey::LeftTrigger, HintKey::RightTrigger}, "DIFFICULTY"},
        {{HintKey::Back}, "BACK"},
    };
    const auto dims = hint_dims(choices);
    draw_hint_bar(batch, l, g.prefs->controls.prompt, hints, 640, 626, 1, 28, dims);
  }
}

std::vector<front::ScreenLayer> draw_screen(const Game& g, uint32_t width, uint32_t height) {
  return glass_screen(
      g, width, height, [&](const MenuLayout& l) { return glass_cards(g, l); },
      [&](Batch& fg, const MenuLayout& l) {
        draw(l, std::min<size_t>(g.rankings->rank_view.kind, 3), g, fg);
      });
}

}  // namespace kelvrun::menu_modern::rankings
