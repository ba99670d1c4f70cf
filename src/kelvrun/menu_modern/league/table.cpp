/*
 * Draws the standings screen of a league: division tabs, the table of one division on the left and
 * a card about the player's league on the right. draw_screen hands glass_cards and a callback to
 * glass_screen; the callback draws the frame, then draw, then the key hints. draw works with two
 * division indexes, both capped at 3, where 0 is the Final: d is the one being viewed, P the one
 * the player races in. Positions are written in layout units and turned into pixels by l.centred,
 * while lengths added to pixels are multiplied by l.scale. Each shape helper fills the mesh from
 * scratch_mesh and passes it to the batch before the next one is requested.
 */
#include "kelvrun/menu_modern/league/table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/disc.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/league/zones.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/glass_screen.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/rankings.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/font/ui_font.hpp"

namespace kelvrun::menu_modern::league_table {

using namespace menu_modern;

using front::Game;
using league_load::line_h;
using screen_text::Align;
using screen_text::scratch_mesh;
using screen_text::Text;

namespace {

constexpr Colour WHITE{1, 1, 1, 1};

// Reads the date as decimal digits, year first: 20240315 gives 2024 from / 10000, 3 from / 100 %
// 100 and 15 from % 100, so "CREATED 2024-03-15". A zero date must be filtered out by the caller,
// as subtitle does.
std::string created(const league::League& lg) {
  return fmt::format("CREATED {}-{:02}-{:02}", lg.create_date / 10000, (lg.create_date / 100) % 100,
                     lg.create_date % 100);
}

// The ends are in layout units and converted here, so callers must not pass pixels.
void dashed_rule(Batch& batch, const MenuLayout& l, float x0, float x1, float y) {
  Mesh& m = scratch_mesh();
  m.dashed_line(l.centred(x0, y), l.centred(x1, y), 6 * l.scale, 4 * l.scale, l.hairline(),
                with_alpha(G_LINE, 0.45f), l.pixel);
  batch.mesh(m);
}

// Unlike dashed_rule, this takes a centre already in pixels. The glow goes into the mesh before
// the disc so that the disc covers its middle.
void draw_dot(Batch& batch, const MenuLayout& l, Point c) {
  Mesh& m = scratch_mesh();
  m.shadow(circle_points(c, 3 * l.scale), 6 * l.scale, with_alpha(league_load::S1_GLOW, 0.9f));
  fill_circle(m, c, 3 * l.scale, G_S1, l.pixel);
  batch.mesh(m);
}

// Centres each wrapped line on x 450, with line tops 20 units apart from 543. The two styles must
// stay equal to those in lay_out, because the wrapping there was measured with them.
void draw_paragraph(Batch& batch, const MenuLayout& l, std::span<const Run> runs) {
  const Text plain{HudFont::GlassMed, 15, G_TEXT, 0.5f};
  const Text bold{HudFont::Glass, 15, WHITE, 0.5f};
  const float space = plain.advance(batch, l, " ");
  const auto lines = lay_out(batch, l, runs, 560);
  for (size_t i = 0; i < lines.size(); ++i) {
    float width = 0;
    for (const Run& r : lines[i]) width += (r.highlighted ? bold : plain).advance(batch, l, r.text);
    // Adds one space per gap between runs, so three runs get two. The check for an empty line
    // keeps size() - 1 from wrapping round to a huge unsigned number.
    width += space * float(lines[i].empty() ? 0 : lines[i].size() - 1);
    float x = l.centred(450, 0)[0] - width / 2;
    const float y = l.centred(0, 543 + 20 * float(i))[1];
    for (const Run& r : lines[i])
      x += (r.highlighted ? bold : plain).in_box(batch, l, r.text, x, y, 20) + space;
  }
}

// Everything on the card follows the player's own division from st; the viewed division, shown, is
// only passed on to the ladder.
void draw_card(const Game& g, std::span<const uint32_t> codes, Batch& batch, const MenuLayout& l,
               const league::League& lg, const league::LeagueStatus& st, size_t shown) {
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  {
    Mesh& m = scratch_mesh();
    draw_panel_card(m, l, l.centred_rect(CARD));
    batch.mesh(m);
  }
  // Caps the index at 3, the same limit draw applies before it indexes NAMES and RULES.
  const size_t P = std::min<size_t>(st.division, 3);
  const float x = at(875, 0)[0];
  const Text caption{HudFont::GlassMed, 11, G_DIM, 1.5f};
  caption.at_top(batch, l, "YOUR LEAGUE", x, at(0, 243)[1]);
  Text{HudFont::Glass, 26, WHITE, 1}.in_box(batch, l, upper(lg.name), x, at(0, 259)[1], 32);
  caption.at_top(batch, l, subtitle(lg, P), x, at(0, 293)[1]);
  {
    const Point p = at(875, 315.5f);
    league_load::draw_status_line(batch, l, st, p[0], p[1]);
  }
  {
    const Point p = at(871, 343);
    league_load::draw_division_ladder(batch, l, p[0], p[1], 332, P, true, shown);
  }
  dashed_rule(batch, l, 873, 1199, 399);
  dashed_rule(batch, l, 873, 1199, 505);
  // Line height in layout units, not pixels, so it can be summed with the y values below before
  // at() converts the total.
  const float h11 = line_h(HudFont::GlassMed, 11);
  // With no next track the band between the two dashed rules stays empty, and the rest of the card
  // is unaffected.
  if (const front::TrackInfo* next = league_load::next_track(g, codes, lg, P)) {
    const front::TrackInfo& track = *next;
    caption.at_top(
        batch, l,
        fmt::format("NEXT · {}", P == 0 ? std::string("THE FINAL RACE") : league_load::race_of(st)),
        x, at(0, 413)[1]);
    Text{HudFont::Glass, 20, WHITE, 0.5f}.in_box(batch, l, upper(track.name), x,
                                                 at(0, 413 + h11 + 3)[1], 24);
    const std::string car = upper(league_load::player_car(lg, st, P));
    // The 31 is the 3 unit gap under the caption, the 24 unit box of the track name and 4 more
    // units below it.
    const float car_top = 413 + h11 + 31;
    Text{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1}.at_top(
        batch, l, fmt::format("{} {} · {}", track.laps, track.laps == 1 ? "LAP" : "LAPS", car), x,
        at(0, car_top)[1]);
    const float ascent16 = kelvview::ui::font::font(HudFont::GlassMed).ascent;
    const float dots_y = car_top + h11 + 9 + ascent16 - league_load::pip_width(st, 0) / 2;
    league_load::draw_race_pips(batch, k, l.pixel, st, x, at(0, dots_y)[1]);
    {
      // Bezel, gradient, hatching and ring share one mesh and are submitted before
      // draw_track_card, so the track outline lands on top of the disc. The gradient's second
      // point is 12 units above the centre, which puts its light off-centre.
      const Point c = at(1159, 451);
      Mesh& m = scratch_mesh();
      draw_bezel(m, l, c, 42 * k);
      m.disc_gradient(c, 30 * k, at(1159, 439), with_alpha(rgb(0x78beff), 0.24f),
                      with_alpha(rgb(0x081428), 0.9f), 96);
      draw_hatched_disc(m, l, c, 30 * k, MAP_GLASS);
      draw_dark_ring(m, l, c, 30 * k, 36 * k);
      batch.mesh(m);
    }
    league_load::draw_track_card(batch, l, track, 1159, 451, 28, 1.4f);
  }
  caption.at_top(batch, l, "PLACE", x, at(0, 519)[1]);
  caption.at_top(batch, l, "POINTS", at(973, 0)[0], at(0, 519)[1]);
  caption.at_top(batch, l, "BEST LAP", at(1059, 0)[0], at(0, 519)[1]);
  const float box = 519 + h11 + 2;
  const Text value{HudFont::Glass, 26, WHITE, 0.5f};
  const float box_y = at(0, box)[1];
  if (st.started) {
    // Places count from zero, so place 0 reads "#1". The division size follows 3 units after the
    // measured number, on the same baseline although its type is half the size.
    const std::string a = fmt::format("#{}", st.place + 1);
    const float end = x + value.advance(batch, l, a);
    value.in_box(batch, l, a, x, box_y, 30);
    Text{HudFont::GlassMed, 13, G_DIM, 1}.on_base(batch, l, fmt::format("/{}", st.division_size),
                                                  end + 3 * k, value.baseline_in_box(l, box_y, 30));
  } else {
    // Before the first round a pill replaces the rank; 15 units below the box top is the middle of
    // the 30 unit box the digits would use.
    draw_pill(batch, l, at(875 + 15, 0)[0], at(0, box + 15)[1], 15, WHITE);
  }
  value.in_box(batch, l, fmt::format("{}", st.points), at(973, 0)[0], box_y, 30);
  // A best lap of zero means no lap is recorded, and the pill is shown instead of a zero time.
  if (lg.season_best_lap != 0)
    value.in_box(batch, l, rankings::time_text(lg.season_best_lap), at(1059, 0)[0], box_y, 30);
  else
    draw_pill(batch, l, at(1059 + 15, 0)[0], at(0, box + 15)[1], 15, WHITE);
  Text{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1}.at_top(batch, l, totals(lg), x,
                                                                  at(0, 573)[1]);
}

}  // namespace

// draw_standings receives this as its zone callback. Divisions above 3 are answered here without
// reaching zone_of_place. The place is capped at 99 before it is narrowed to 32 bits, since a very
// large size_t could otherwise wrap round to a leading place.
uint32_t zone(size_t division, size_t place) {
  if (division > 3) return 2;
  return uint32_t(league::zone_of_place(uint32_t(division), uint32_t(std::min<size_t>(place, 99))));
}

// The texts are string literals, so the returned views stay valid after the call. Division 3 has
// no way down and falls under default, as would any higher number.
std::vector<std::pair<std::string_view, Colour>> legend(size_t d) {
  switch (d) {
    case 0:
      return {{"2ND MEETS THE DIVISION 1 WINNER", LOSS}};
    case 1:
      return {{"TO THE FINAL", GAIN}, {"GO DOWN", LOSS}};
    case 2:
      return {{"GO UP", GAIN}, {"GO DOWN", LOSS}};
    default:
      return {{"GO UP", GAIN}};
  }
}

// The division test comes first, so someone viewing another division is told where they race even
// before a round is played. Viewing 1 while racing in 2 gives "YOU RACE IN " plus NAMES[2]. draw
// picks the label style by the same comparison, and the two must agree.
std::string header_text(size_t shown, const league::LeagueStatus& st) {
  const size_t P = std::min<size_t>(st.division, 3);
  if (std::min<size_t>(shown, 3) != P) return fmt::format("YOU RACE IN {}", NAMES[P]);
  if (!st.started) return "NO ROUNDS PLAYED";
  return fmt::format("ROUND {} OF {} PLAYED", st.race_number, st.race_count);
}

// Takes the division to describe as a plain index, with 0 as the Final. The creation date is
// appended only when one is stored.
std::string subtitle(const league::League& lg, size_t d) {
  std::string out = d == 0 ? std::string("THE FINAL") : fmt::format("DIVISION {}", d);
  if (lg.create_date != 0) out += " · " + created(lg);
  return out;
}

// Singular and plural are chosen separately for races and laps: 1 and 12 give "1 RACE · 12 LAPS IN
// ALL". A season time of zero is left out.
std::string totals(const league::League& lg) {
  std::string out =
      fmt::format("{} {} · {} {} IN ALL", lg.races_done, lg.races_done == 1 ? "RACE" : "RACES",
                  lg.laps_done, lg.laps_done == 1 ? "LAP" : "LAPS");
  if (lg.season_ms != 0) out += fmt::format(" · SEASON TIME {}", rankings::time_text(lg.season_ms));
  return out;
}

// Outside the Final this explains how the seats are filled, with an extra clause for division 1,
// whose winner takes the second seat. Inside it, the text names the opponent, track and lap count.
std::vector<Run> final_paragraph(const Game& g, const league::League& lg, size_t P) {
  if (P != 0) {
    return {{fmt::format("The leader holds the Final. At the season end the winner of Division 1 "
                         "takes the 2nd seat{}.",
                         P == 1 ? ": that is your way in" : ""),
             false}};
  }
  std::string opponent;
  // The opponent is whichever of the first two places is not human, checked in table order, so the
  // player's own name is not picked.
  if (lg.places.size() >= 2) {
    if (!lg.places[0].human)
      opponent = upper(lg.places[0].nick);
    else if (!lg.places[1].human)
      opponent = upper(lg.places[1].nick);
  }
  std::string name;
  uint32_t laps = 0;
  if (const front::TrackInfo* t = league_load::next_track(g, league_load::track_codes(g), lg, 0))
    name = upper(t->name), laps = t->laps;
  // The pieces have no spaces at their edges because lay_out puts one between words itself; a
  // trailing space would count as an extra, empty word.
  return {{"One race against", false},
          {opponent, true},
          {fmt::format("on {} over {} {}. Lose it and you go back to Division 1.", name, laps,
                       laps == 1 ? "lap" : "laps"),
           false}};
}

// Greedy word wrap. Plain runs are split at spaces and highlighted runs stay whole; each word
// joins the last line if it fits. The measure is in layout units and is scaled to pixels to match
// what advance returns.
std::vector<Line> lay_out(const Batch& batch, const MenuLayout& l, std::span<const Run> runs,
                          float measure) {
  const Text plain{HudFont::GlassMed, 15, G_TEXT, 0.5f};
  const Text bold{HudFont::Glass, 15, WHITE, 0.5f};
  const float space = plain.advance(batch, l, " ");
  const float room = measure * l.scale;
  std::vector<Line> lines;
  // Pixel width of the last line so far, reset whenever a new line begins.
  float width = 0;
  auto place = [&](const std::string& word, bool highlighted) {
    const float w = (highlighted ? bold : plain).advance(batch, l, word);
    // At scale 1 with a measure of 560, a line of 500 plus a space of 5 and a word of 60 makes
    // 565, so the word opens a new line. A word wider than the measure is not cut; it gets a line
    // to itself and runs over.
    if (lines.empty() || (!lines.back().empty() && width + space + w > room)) {
      lines.push_back({{word, highlighted}});
      width = w;
      return;
    }
    Line& line = lines.back();
    if (line.empty()) {
      line.push_back({word, highlighted});
      width = w;
      return;
    }
    width += space + w;
    // Neighbouring plain words merge into one run, while a change of style starts another. The
    // space already counted in width is then either inside the text or added by draw_paragraph
    // between runs.
    if (!highlighted && !line.back().highlighted)
      line.back().text += " " + word;
    else
      line.push_back({word, highlighted});
  };
  for (const Run& r : runs) {
    // Placed as a single word, so a name containing spaces cannot be broken across two lines.
    if (r.highlighted) {
      place(r.text, true);
      continue;
    }
    size_t start = 0;
    while (true) {
      // Without a further space, the rest of the text is the last word and the loop ends after
      // placing it.
      const size_t end = r.text.find(' ', start);
      place(r.text.substr(start, end == std::string::npos ? std::string::npos : end - start),
            false);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return lines;
}

// The last two rectangles use the same TABLE and CARD constants as the panels drawn by draw and
// draw_card, which keeps the glass and the panel outlines aligned.
std::vector<Rect> glass_cards(const MenuLayout& l) {
  return {logo_rect(l), l.centred_rect({62, 160, 1156, 52}), l.centred_rect(TABLE),
          l.centred_rect(CARD)};
}

// A cursor past the end of the list, which includes an empty list, draws nothing here, and
// draw_screen still shows the frame and hints.
void draw(const Game& g, Batch& batch, const MenuLayout& l) {
  if (g.league_play->league_cursor >= g.league_play->leagues.size()) return;
  const league::League& lg = g.league_play->leagues[g.league_play->league_cursor];
  const size_t d = std::min<size_t>(g.league_play->shown_division, 3);
  const std::vector<uint32_t> codes = league_load::track_codes(g);
  const league::LeagueStatus st = league::status_text(lg, codes);
  const size_t P = std::min<size_t>(st.division, 3);
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  {
    std::vector<Tab> tabs;
    for (size_t i = 0; i < 4; ++i) {
      // Tabs run from division 3 on the left to the Final on the right, the reverse of the index,
      // so the selected tab is 3 - d: viewing division 1 selects tab 2. Changing the order here
      // means changing that argument too.
      const size_t div = 3 - i;
      tabs.push_back({std::string(NAMES[div]),
                      div == 0 ? std::optional<char32_t>(league_load::TROPHY) : std::nullopt,
                      div == P});
    }
    draw_tab_bar(g, batch, l, tabs, 3 - d);
  }
  {
    Mesh& m = scratch_mesh();
    draw_panel_card(m, l, l.centred_rect(TABLE));
    batch.mesh(m);
  }
  {
    const Text title{HudFont::Glass, 20, WHITE, 0.5f};
    const float x = at(83, 0)[0], y = at(0, 241)[1];
    title.in_box(batch, l, NAMES[d], x, y, 24);
    Text{HudFont::GlassMed, 11, G_DIM, 1.5f}.on_base(batch, l, RULES[d],
                                                     x + title.advance(batch, l, NAMES[d]) + 14 * k,
                                                     title.baseline_in_box(l, y, 24));
  }
  {
    // This style is not drawn; it only supplies the baseline of size 16 text, which the smaller
    // label then sits on or is positioned from.
    const float base = Text{HudFont::GlassMed, 16, G_DIM, 0}.baseline_at_top(l, at(0, 245)[1]);
    const float right = at(817, 0)[0];
    const std::string text = header_text(d, st);
    if (d == P) {
      Text{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1}.on_base(batch, l, text, right, base,
                                                                       Align::Right);
    } else {
      const Text you{HudFont::GlassMed, 11, G_S1, 1};
      const float mid = base - 3 * k;
      const float h = line_h(HudFont::GlassMed, 11) * k;
      // The label is right-aligned, so its left edge has to be worked out first to set the dot 11
      // units before it. Dot and text are both centred on mid, 3 units above the baseline.
      const float left = you.start(batch, l, text, right, Align::Right);
      batch.text(HudFont::GlassMed, text, left,
                 text_anchor(l.scale, HudFont::GlassMed, 11, mid - h / 2, true,
                             line_h(HudFont::GlassMed, 11)),
                 you.style(l));
      draw_dot(batch, l, {left - 11 * k, mid});
    }
  }
  {
    // The Final uses its own column set and rows twice as high, 64 units against 32. Before the
    // first round the table is dimmed.
    league_load::Standings t;
    t.places = lg.division(d);
    t.zone = zone;
    t.division = d;
    t.origin = {63, 229};
    t.cols = d == 0 ? COLS_FINAL : COLS;
    t.rows_top = 66;
    t.pitch = d == 0 ? 64 : 32;
    t.width = TABLE_INNER - 20;
    t.started = st.started;
    t.dim = !st.started;
    league_load::draw_standings(batch, l, t);
  }
  const Text note{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1};
  // Divisions 1 to 3 end in a footer line, whose zone legend waits until the league has started.
  // The Final's table ends higher up, leaving room for its legend, a rule, the trophy, a headline
  // and the paragraph.
  if (d != 0) {
    const float y = at(0, 575)[1];
    if (st.started)
      league_load::draw_zone_legend(batch, l, at(83, 0)[0], y, legend(d));
    else
      note.in_box(batch, l, "NO RACES YET · THE ZONES SHOW AFTER THE FIRST ROUND", at(83, 0)[0], y,
                  20);
    note.in_box(batch, l, "W 2ND 3RD = RACE FINISHES · GAP = POINTS TO THE LEADER", at(817, 0)[0],
                y, 20, Align::Right);
  } else {
    league_load::draw_zone_legend(batch, l, at(83, 0)[0], at(0, 435)[1], legend(0));
    dashed_rule(batch, l, 81, 819, 457);
    const Point icon = at(433, 473);
    draw_icon(batch, league_load::TROPHY, icon[0], icon[1], 34 * k, ORANGE_TEXT);
    Text{HudFont::Glass, 20, WHITE, 0.5f}.in_box(
        batch, l, P == 0 ? "WIN THE FINAL, WIN THE LEAGUE" : "THE CHAMPION'S SEAT", at(450, 0)[0],
        at(0, 513)[1], 24, Align::Centre);
    const auto runs = final_paragraph(g, lg, P);
    draw_paragraph(batch, l, runs);
  }
  draw_card(g, codes, batch, l, lg, st, d);
}

std::vector<front::ScreenLayer> draw_screen(const Game& g, uint32_t width, uint32_t height) {
  return glass_screen(g, width, height, glass_cards, [&](Batch& fg, const MenuLayout& l) {
    draw_frame(fg, l, g.screen_time, "league",
               fmt::format("MAIN // LEAGUE // STANDINGS // {}",
                           NAMES[std::min<size_t>(g.league_play->shown_division, 3)]),
               "88-137:59", "LEAGUESCREEN", "187-C-35");
    draw(g, fg, l);
    // The key hints are left out while an overlay is open.
    if (!overlay_open(g)) {
      const HintItem hints[2] = {
          {{HintKey::PrevTab, HintKey::NextTab}, "DIVISION"},
          {{HintKey::Back}, "BACK"},
      };
      draw_hint_bar(fg, l, g.prefs->controls.prompt, hints, 640, 626, 1, 28, {});
    }
  });
}

}  // namespace kelvrun::menu_modern::league_table
