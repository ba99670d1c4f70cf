// The league page of the results screen: the player's division after the
// race against its places before it, and the outcome card.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"
#include "kelvrun/menu_modern/league/results.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/track_length.hpp"
#include "kelvrun/menu_modern/track_map.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/ui.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern::results_league {

using league::PLACES;

using namespace menu_modern;

using front::Game;
using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::scratch_mesh;
using screen_text::Text;
namespace icon = kelvview::ui::font::icon;

namespace {

constexpr Colour WHITE{1, 1, 1, 1};

// The rule runs from x 865 to 1197, the card's inner edges. The text wrapped to 332 and the badge
// rows keep to the same span.
void dashed_rule(Batch& batch, const MenuLayout& l, float y) {
  Mesh& m = scratch_mesh();
  m.dashed_line(l.centred(865, y), l.centred(1197, y), 6 * l.scale, 4 * l.scale, l.hairline(),
                with_alpha(G_LINE, 0.45f), l.pixel);
  batch.mesh(m);
}

// The legend lines of a division's card.
std::vector<std::pair<std::string_view, Colour>> card_legend(size_t d) {
  // The views point at string literals, so they stay valid after the return. The Final and any
  // unknown division get an empty list, and the caller's loop then draws nothing.
  switch (d) {
    case 1:
      return {{"PLACE 1 GOES TO THE FINAL", GAIN}, {"PLACES 7-8 GO DOWN", LOSS}};
    case 2:
      return {{"PLACES 1-2 GO UP", GAIN}, {"PLACES 7-8 GO DOWN", LOSS}};
    case 3:
      return {{"PLACES 1-2 GO UP", GAIN}};
    default:
      return {};
  }
}

// Rows come from the league as it stands now, while the movement and race columns come from
// division_results. The two lists may be in different orders, so they are joined by name and human
// flag rather than by index.
void draw_table(const Game& g, Batch& batch, const MenuLayout& l, const league::League& lg,
                size_t d, float pulse) {
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  const auto places = lg.division(d);
  {
    Mesh& m = scratch_mesh();
    // The Final's card grows with its number of drivers at 41 px a row, the same step as the row
    // loop below; a change to one needs the other. The other divisions use a fixed height.
    const float h = d == 0 ? float(league::DIV_SIZE[0]) * 41 + 52 + 12 : 372;
    draw_panel_card(m, l, l.centred_rect({62, 228, 760, h}));
    batch.mesh(m);
  }
  {
    const Text head{HudFont::GlassMed, 11, G_DIM, 1.5f};
    const float y = at(0, 241)[1];
    head.at_top(batch, l, "POS", at(85, 0)[0], y);
    head.at_top(batch, l, "DRIVER", at(203, 0)[0], y);
    head.at_top(batch, l, "CAR", at(363, 0)[0], y);
    // These x values are right edges, since the labels are right-aligned. They stand 3 px to the
    // right of the edges that the numbers in the rows use: 519 against 516 for the wins.
    const std::pair<std::string_view, float> right[] = {
        {"W", 519}, {"2ND", 567}, {"3RD", 615}, {"RACE", 713}, {"SCORE", 801}};
    for (const auto& [text, x] : right) head.at_top(batch, l, text, at(x, 0)[0], y, Align::Right);
  }
  // The keys hold string views into places and division_results, so neither may change while the
  // keys are in use.
  std::vector<RowKey> now, before;
  for (const auto& p : places) now.push_back({p.name, p.human});
  for (const auto& r : g.league_play->division_results) before.push_back({r.name, r.human});
  // There is one entry for each place, in the same order, so matched[i] belongs to places[i]; its
  // value is an index into division_results.
  const auto matched = match_rows(now, before);
  for (size_t i = 0; i < places.size(); ++i) {
    const league::LeagueDriver& dr = places[i];
    // Rows repeat every 41 design px, and mid is half of the 37 px band that the text boxes use.
    const float top = 263 + 41 * float(i), mid = top + 18.5f;
    const float band = at(0, top)[1];
    // A driver without a matching row leaves this null. The row is still drawn, with a dash for
    // movement and "--" for the race.
    const league::DivisionRow* row =
        matched[i] ? &g.league_play->division_results[*matched[i]] : nullptr;
    draw_table_frame(batch, l, 73, 738, 39, band, i > 0,
                     RowFlags{dr.human, false, i > 0 && places[i - 1].human}, pulse);
    if (const uint32_t z = league_load::load_zone(d, i); z < 2)
      league_load::draw_zone_bar(batch, k, l.pixel, at(63, top + 6), 25, z == 1 ? GAIN : LOSS);
    Text{HudFont::Glass, 20, WHITE, 0.5f}.in_box(batch, l, fmt::format("{}", i + 1), at(94, 0)[0],
                                                 band, 37, Align::Centre);
    // The old place is 1-based and i is 0-based; movement adds the 1 itself.
    const auto m = movement(row ? std::optional<uint32_t>(row->place) : std::nullopt, i);
    if (!m) {
      Mesh& mesh = scratch_mesh();
      // The dash spans 127 to 137, so its centre is 132, the same x on which the arrow and number
      // below are centred.
      const Point line[2] = {at(127, mid), at(137, mid)};
      mesh.stroke(line, false, std::max(1.5f * k, l.pixel), true, with_alpha(G_TEXT, 0.35f),
                  l.pixel);
      batch.mesh(mesh);
    } else {
      const Colour c = *m > 0 ? GAIN : LOSS;
      const Text num{HudFont::Glass, 13, c, 0.5f};
      const std::string text = fmt::format("{}", std::abs(*m));
      // The arrow takes 14 px plus a gap of 2, then the number follows. Measuring the whole group
      // keeps it centred for one digit or two.
      const float group = 16 * k + num.width(batch, l, text);
      const float x = at(132, 0)[0] - group / 2;
      draw_icon(batch, *m > 0 ? icon::CHEVRON_UP : icon::CHEVRON_DOWN, x, at(0, mid - 7)[1], 14 * k,
                c);
      num.in_box(batch, l, text, x + 16 * k, band, 37);
    }
    const std::string nick = upper(dr.nick);
    {
      // The picture is 29 px high and starts 4 down, which leaves 4 px below it in the 37 px band.
      const Point p = at(154, top + 4);
      draw_portrait(batch, l, kelvview::ui::duo_key(dr.picture), nick,
                    {p[0], p[1], 46 * k, 29 * k});
    }
    {
      const Text name{HudFont::Glass, 18, dr.human ? WHITE : G_TEXT, 0.5f};
      const float x = at(210, 0)[0];
      // The returned advance places "YOU" 8 design px after the name, whatever its length.
      const float adv = name.in_box(batch, l, nick, x, band, 37);
      if (dr.human)
        Text{HudFont::Glass, 10, G_S1, 1.5f}.in_box(batch, l, "YOU", x + adv + 8 * k, band, 37);
    }
    Text{HudFont::GlassMed, 14, G_DIM, 1}.in_box(batch, l, upper(league_load::division_car(dr, d)),
                                                 at(364, 0)[0], band, 37);
    const uint32_t counts[3] = {dr.wins, dr.seconds, dr.thirds};
    const float ends[3] = {516, 564, 612};
    for (size_t j = 0; j < 3; ++j)
      Text{HudFont::Glass, 18, WHITE, 0.5f}.in_box(batch, l, fmt::format("{}", counts[j]),
                                                   at(ends[j], 0)[0], band, 37, Align::Right);
    const float race_end = at(710, 0)[0];
    // A missing row passes 0, which race_cell answers with nothing, so it shares the "--" branch
    // with a row whose value is 0.
    if (const auto cell = race_cell(row ? row->value : 0)) {
      const Text pts{HudFont::GlassMed, 15, G_DIM, 0.5f};
      // The points are set against the right edge first; the race place then ends 6 design px left
      // of their measured width.
      pts.in_box(batch, l, cell->second, race_end, band, 37, Align::Right);
      Text{HudFont::GlassMed, 15, G_TEXT, 0.5f}.in_box(
          batch, l, cell->first, race_end - pts.width(batch, l, cell->second) - 6 * k, band, 37,
          Align::Right);
    } else {
      Text{HudFont::GlassMed, 15, G_DIM, 0.5f}.in_box(batch, l, "--", race_end, band, 37,
                                                      Align::Right);
    }
    Text{HudFont::Glass, 20, WHITE, 0.5f}.in_box(batch, l, fmt::format("{}", dr.points),
                                                 at(798, 0)[0], band, 37, Align::Right);
  }
}

// The card for a season still running: place and points, a strip of the division's races, then the
// next track. Here r is the number of races run, and so also the index of the next race in the
// list.
void draw_goes_on(const Game& g, Batch& batch, const MenuLayout& l, const league::League& lg,
                  size_t d, size_t player_row) {
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  const auto places = lg.division(d);
  const auto list = league::division_tracks(league_load::track_codes(g), d);
  const size_t n = list.size(), r = lg.race_number;
  const Text caption{HudFont::GlassMed, 11, G_DIM, 1.5f};
  // The cap keeps the race number from passing the total when r is greater than n.
  caption.at_top(batch, l, fmt::format("{} · RACE {} OF {}", division_label(d), std::min(r, n), n),
                 at(865, 0)[0], at(0, 245)[1]);
  {
    const Text big{HudFont::Glass, 40, WHITE, 1};
    const std::string place = place_ordinal(uint32_t(player_row + 1));
    const float x = at(865, 0)[0], y = at(0, 263)[1];
    // The advance and the baseline of the large ordinal place the small caption, so the two sizes
    // share one baseline.
    const float adv = big.in_box(batch, l, place, x, y, 46);
    Text{HudFont::GlassMed, 15, G_DIM, 1}.on_base(batch, l, "IN THE DIVISION", x + adv + 6 * k,
                                                  big.baseline_in_box(l, y, 46));
  }
  // A row outside the division shows 0 points, and comparison returns an empty string for it.
  const uint32_t points = player_row < places.size() ? places[player_row].points : 0;
  Text{HudFont::GlassMed, 15, G_TEXT, 0.5f}.at_top(
      batch, l, fmt::format("{} PTS{}", points, comparison(places, player_row)), at(865, 0)[0],
      at(0, 313)[1]);
  {
    Mesh& m = scratch_mesh();
    // The bar is 2 px high from y 353, so its middle is 354, the centre line of the discs.
    const Point bar = at(895, 353);
    m.fill(rounded_rect(bar[0], bar[1], 272 * k, 2 * k, 1 * k), with_alpha(G_LINE, 0.25f), l.pixel);
    for (size_t i = 0; i < n; ++i) {
      // The discs share out 272 px: five races stand 68 apart, at 895, 963, 1031, 1099 and 1167.
      // Taking at least 2 for n keeps the divisor at 1 or more, so a single race stands at the
      // left end.
      const Point c = at(895 + float(i) * 272 / float(std::max<size_t>(n, 2) - 1), 354);
      const auto disc = circle_points(c, 7 * k);
      const auto ring = circle_points(c, 6 * k);
      const float w = std::max(2 * k, l.pixel);
      // Races below r are run, r itself is next and the rest are to come. When r has reached n, no
      // disc is marked as next.
      if (i < r) {
        m.shadow(disc, 8 * k, with_alpha(league_load::S1_GLOW, 0.9f));
        fill_circle(m, c, 7 * k, G_S1, l.pixel);
        m.stroke(ring, true, w, true, WHITE, l.pixel);
      } else if (i == r) {
        m.shadow(disc, 8 * k, with_alpha(G_ORANGE, 0.7f));
        fill_circle(m, c, 7 * k, G_DARK, l.pixel);
        m.stroke(ring, true, w, true, G_ORANGE, l.pixel);
      } else {
        fill_circle(m, c, 7 * k, G_DARK, l.pixel);
        m.stroke(ring, true, w, true, with_alpha(G_LINE, 0.6f), l.pixel);
      }
    }
    batch.mesh(m);
    for (size_t i = 0; i < n; ++i) {
      // The same formula as for the discs; the two have to change together, or the labels drift
      // away from their discs.
      const float cx = at(895 + float(i) * 272 / float(std::max<size_t>(n, 2) - 1), 0)[0];
      // Track names are used for up to three races; with more, each disc shows its number. An
      // index past the track table also falls back to the number instead of reading beyond the
      // end.
      const std::string name = n < 4 && list[i] < g.installed->tracks.size()
                                   ? upper(g.installed->tracks[list[i]].name)
                                   : fmt::format("{}", i + 1);
      Text{HudFont::Glass, 11, G_TEXT, 1}.at_top(batch, l, name, cx, at(0, 367)[1], Align::Centre);
      // Races after the next one get no second line.
      if (i <= r)
        Text{HudFont::GlassMed, 10, G_DIM, 1}.at_top(batch, l, i < r ? "RACED" : "NEXT", cx,
                                                     at(0, 386)[1], Align::Centre);
    }
  }
  dashed_rule(batch, l, 413);
  caption.at_top(batch, l, "NEXT RACE", at(865, 0)[0], at(0, 425)[1]);
  // An empty list has to leave here, because the fallback to list[0] below needs an entry.
  if (list.empty()) return;
  // When every race has been run, the first track of the division is shown as the next one.
  const size_t t = r < n ? list[r] : list[0];
  // The list holds indexes into the installed tracks; one past the table ends the card after the
  // heading.
  if (t >= g.installed->tracks.size()) return;
  const front::TrackInfo& track = g.installed->tracks[t];
  {
    MapStyle map;
    map.centre_x = 927;
    map.centre_y = 507;
    map.ring_radius = 62;
    map.dot_scale = 0.7f;
    map.sectors = true;
    draw_track_map(batch, l, track, map, {});
  }
  Text{HudFont::Glass, 20, WHITE, 0.5f}.in_box(batch, l, upper(track.name), at(1003, 0)[0],
                                               at(0, 463)[1], 24);
  Text{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1}.at_top(
      batch, l,
      fmt::format("TRACK {} · {} · {} {}", track.number, track_length_text(track), track.laps,
                  track.laps == 1 ? "LAP" : "LAPS"),
      at(1003, 0)[0], at(0, 489)[1]);
  // The bars and captions step down by the same 19 px, which keeps each pair level. The Final has
  // no lines.
  const auto lines = card_legend(d);
  for (size_t j = 0; j < lines.size(); ++j) {
    league_load::draw_zone_bar(batch, k, l.pixel, at(1003, 515.5f + 19 * float(j)), 12,
                               lines[j].second);
    Text{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1}.at_top(
        batch, l, lines[j].first, at(1014, 0)[0], at(0, 515 + 19 * float(j))[1]);
  }
}

// The word is measured at 40 px, shrunk if it is too wide, then drawn three times over a soft
// glow.
void draw_banner(Batch& batch, const MenuLayout& l, std::string_view word) {
  const float k = l.scale;
  const Text at40{HudFont::Glass, 40, WHITE, 2};
  // The advance is in screen px, so banner_fit needs the scale too. A word 400 design px wide
  // gives 290 / 400 = 0.725 and so a size of 29.
  const float f = banner_fit(at40.advance(batch, l, word), k);
  // The letter spacing shrinks by the same factor as the size, so the whole width scales with f
  // and the word fits.
  const Text fitted{HudFont::Glass, 40 * f, rgb(0xf4fbff), 2 * f};
  const float x = l.centred(907, 0)[0];
  const float band = l.centred(0, 265)[1];
  // The anchor is taken for the fitted size, not for 40, and all three copies below use it.
  const float y = text_anchor(l.scale, HudFont::Glass, 40 * f, band, true, 46);
  const TextStyle style = fitted.style(l);
  const float w = fitted.advance(batch, l, word);
  {
    Mesh& m = scratch_mesh();
    m.soft_fill(rounded_rect(x + 4 * k, y + 4 * k, (w - 0.8f) - 8 * k, style.size - 8 * k, 10 * k),
                26 * k, with_alpha(rgb(0x78c8ff), 0.22f));
    batch.mesh(m);
  }
  // The red copy is moved 1.5 design px left and the blue one right. Both are drawn before the
  // main text, so they show as coloured fringes at its sides.
  TextStyle red = style, blue = style;
  red.color = with_alpha(rgb(0xff4646), 0.55f);
  blue.color = with_alpha(rgb(0x46c8ff), 0.55f);
  batch.text(HudFont::Glass, word, x - 1.5f * k, y, red);
  batch.text(HudFont::Glass, word, x + 1.5f * k, y, blue);
  batch.text(HudFont::Glass, word, x, y, style);
}

// Shows the move from the division raced to the one that follows. Nodes run from Division 3 at x
// 879 to the Final at 1183, about 101 px apart.
void draw_ladder(Batch& batch, const MenuLayout& l, const SeasonEnd& e) {
  const float k = l.scale, px = l.pixel;
  auto node = [&](size_t n) { return l.centred(879 + float(3 - n) * 304 / 3, 367); };
  // An empty destination means the league was won, so the Final is the node that lights up.
  const size_t target = e.to.value_or(0);
  Mesh& m = scratch_mesh();
  m.dashed_line(node(3), node(0), 4 * k, 4 * k, std::max(2 * k, px), with_alpha(G_LINE, 0.25f), px);
  const Point a = node(std::min<size_t>(e.from, 3)), b = e.to ? node(*e.to) : node(0);
  // After a stay in the same division, or a win in the Final, both ends coincide; the test leaves
  // out a line of no length.
  if (std::abs(a[0] - b[0]) > 0.5f) {
    const Point line[2] = {a, b};
    m.glow_stroke(line, false, 1.5f * k, 5 * k, with_alpha(G_ORANGE, 0.6f));
    m.stroke(line, false, std::max(3 * k, px), true, G_ORANGE, px);
  }
  for (size_t i = 0; i < 4; ++i) {
    const size_t n = 3 - i;
    const Point c = node(n);
    const bool is_target = n == target;
    const float r = (is_target ? 8 : 5) * k;
    if (is_target) m.shadow(circle_points(c, r), 8 * k, with_alpha(G_ORANGE, 0.8f));
    // The target is tested first, so when a driver stays, the shared node takes the target's
    // orange. The division left behind is coloured only if there is a destination.
    const Colour fill = is_target ? G_ORANGE : (e.to && n == e.from) ? G_S1 : G_DARK;
    fill_circle(m, c, r, fill, px);
    m.stroke(circle_points(c, r), true, std::max((is_target ? 2.4f : 1.5f) * k, px), true,
             is_target ? WHITE : with_alpha(G_LINE, 0.6f), px);
  }
  batch.mesh(m);
  for (size_t i = 0; i < 4; ++i) {
    const size_t n = 3 - i;
    const std::string label = n == 0 ? std::string("FINAL") : fmt::format("DIV {}", n);
    const Text t{HudFont::Glass, 10, n == target ? G_ORANGE : G_DIM, 1.5f};
    // Centred on its node by hand, from the measured width.
    t.at_top(batch, l, label, node(n)[0] - (t.advance(batch, l, label) - 2.4f) / 2,
             l.centred(0, 381)[1]);
  }
}

// The card of a finished season, from top to bottom: heading, banner, final place, ladder, what
// the season opened and what comes next. The middle part shows either name badges or a sentence,
// depending on whether opened_names found anything.
void draw_season_end(const Game& g, Batch& batch, const MenuLayout& l, const league::League& lg,
                     size_t d, size_t player_row, const SeasonEnd& e) {
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  const auto places = lg.division(d);
  const Text caption{HudFont::GlassMed, 11, G_DIM, 1.5f};
  caption.at_top(batch, l, fmt::format("{} · SEASON OVER", division_label(d)), at(865, 0)[0],
                 at(0, 245)[1]);
  {
    const Point p = at(865, 275);
    draw_icon(batch, e.icon, p[0], p[1], 30 * k, ORANGE_TEXT);
  }
  draw_banner(batch, l, e.banner);
  {
    const uint32_t points = player_row < places.size() ? places[player_row].points : 0;
    // The status and the final place are joined into one string before wrapping, so the line break
    // falls wherever the width requires. Each further line goes 20 px lower.
    const std::string text = fmt::format("{} · {} WITH {} PTS", e.status,
                                         place_ordinal(uint32_t(player_row + 1)), points);
    const auto lines = wrap_text(batch, l, HudFont::GlassMed, 15, 0.5f, text, 332);
    for (size_t j = 0; j < lines.size(); ++j)
      Text{HudFont::GlassMed, 15, G_TEXT, 0.5f}.in_box(batch, l, lines[j], at(865, 0)[0],
                                                       at(0, 317 + 20 * float(j))[1], 20);
  }
  draw_ladder(batch, l, e);
  dashed_rule(batch, l, 413);
  const std::vector<std::string> names = opened_names(g, e);
  // The icon is placed from the caption's own text anchor, so the two stay level at any scale.
  auto head = [&](char32_t code, std::string_view text) {
    const float y = at(0, 425)[1];
    const float text_y = text_anchor(l.scale, HudFont::GlassMed, 11, y, false, 0);
    draw_icon(batch, code, at(865, 0)[0], text_y - 1 * k, 13 * k, G_DIM);
    caption.at_top(batch, l, text, at(884, 0)[0], y);
  };
  if (!names.empty()) {
    head(icon::LOCK_OPEN, "NEW IN SINGLE RACE");
    std::vector<float> widths;
    // badge_places works in design px, so the measured screen widths are divided by the scale here
    // and multiplied back when the badges are drawn.
    for (const std::string& n : names) widths.push_back(tag_width(batch, l, n) / k);
    const auto at_places = badge_places(widths);
    // Names, widths and corners run in parallel: index i means the same badge in all three.
    for (size_t i = 0; i < names.size(); ++i) {
      const Point p = at(at_places[i][0], at_places[i][1]);
      draw_badge(batch, l, names[i], p[0], p[1], widths[i] * k, WHITE);
    }
  } else {
    // The absence of a destination is what marks a champion; season_end leaves it empty for
    // WonLeague alone.
    const bool champion = !e.to;
    std::string sentence;
    if (champion) {
      head(icon::FLAG, "THE LEAGUE IS OVER");
      sentence = "The league's file is deleted.";
      // A new league is made only when the won league was the only one.
      if (g.league_play->leagues.size() <= 1) sentence += " A new league starts in Division 3.";
    } else {
      head(icon::LOCK_OPEN, "NOTHING NEW IN SINGLE RACE");
      sentence = "This season opens no new tracks or cars.";
    }
    const auto lines = wrap_text(batch, l, HudFont::GlassMed, 14, 0.5f, sentence, 332);
    for (size_t j = 0; j < lines.size(); ++j)
      Text{HudFont::GlassMed, 14, G_TEXT, 0.5f}.in_box(batch, l, lines[j], at(865, 0)[0],
                                                       at(0, 445 + 19 * float(j))[1], 19);
  }
  dashed_rule(batch, l, 513);
  {
    const Point p = at(865, 531);
    // The icon and the text below test the same flag, so a change to one choice has to be made in
    // both.
    draw_icon(batch, g.installed->has_movies ? icon::FILM : icon::LOG_OUT, p[0], p[1], 20 * k,
              G_DIM);
  }
  caption.at_top(batch, l, "NEXT", at(895, 0)[0], at(0, 525)[1]);
  Text{HudFont::Glass, 16, WHITE, 0.5f}.in_box(batch, l,
                                               g.installed->has_movies
                                                   ? fmt::format("THE SEASON'S MOVIE · {}", e.movie)
                                                   : std::string("THE LEAGUE MENU"),
                                               at(895, 0)[0], at(0, 539)[1], 19);
}

}  // namespace

// Positive means up: fifth before and now in row 2, which is third place, gives 5 - 3 = 2. Both
// sides become int before the subtraction, because a drop such as 3 - 5 would wrap in unsigned
// arithmetic.
std::optional<int> movement(std::optional<uint32_t> before, size_t row) {
  if (!before) return std::nullopt;
  const int m = int(*before) - int(row + 1);
  if (m == 0) return std::nullopt;
  return m;
}

std::optional<std::pair<std::string, std::string>> race_cell(uint32_t p) {
  // Zero has to leave first, since p - 1 below would wrap.
  if (p == 0) return std::nullopt;
  // A place beyond the points table still gets its ordinal, with "+0" beside it.
  const uint32_t points = p <= league::POINTS.size() ? league::POINTS[p - 1] : 0;
  return std::pair{place_ordinal(p), fmt::format("+{}", points)};
}

std::string division_label(size_t d) {
  return d == 0 ? std::string("THE FINAL") : fmt::format("DIVISION {}", d);
}

std::optional<SeasonEnd> season_end(const league::LeagueOutcome& o, size_t d) {
  using K = league::SeasonOutcome;
  // Each case assigns the whole struct from a list that stops before opens, which resets opens to
  // false. That is why the cases that open tracks set it after the assignment.
  SeasonEnd e;
  switch (o.kind) {
    case K::GoesOn:
      return std::nullopt;
    case K::Promoted: {
      // A promotion takes its starting division from the outcome instead of d. The clamp keeps it
      // between 1 and 3, so v - 1 can't wrap: 1 leads to 0, shown as "DIVISION 1 » THE FINAL".
      const size_t v = std::clamp<size_t>(o.division, 1, 3);
      e = {v,
           v - 1,
           icon::TRENDING_UP,
           "PROMOTED",
           fmt::format("{} » {}", division_label(v), division_label(v - 1)),
           v == 1 ? "TO THE FINAL" : "PROMOTED"};
      e.opens = true;
      break;
    }
    case K::WonLeague:
      // With no destination, draw_ladder lights the Final and draw_season_end chooses the
      // champion's wording.
      e = {0, std::nullopt, icon::TROPHY, "CHAMPION", "YOU WON THE LEAGUE", "LEAGUE WON"};
      e.opens = true;
      break;
    case K::SeasonOver:
      // Equal ends make draw_ladder leave out the line between nodes.
      e = {d,
           d,
           icon::FLAG,
           "SEASON OVER",
           fmt::format("YOU STAY IN {}", division_label(d)),
           "SEASON OVER"};
      break;
    case K::Relegated: {
      // One division down, stopping at 3: 1 gives 2, while 2 and 3 both give 3.
      const size_t to = std::min<size_t>(d, 2) + 1;
      e = {d,
           to,
           icon::TRENDING_DOWN,
           "RELEGATED",
           fmt::format("{} » {}", division_label(d), division_label(to)),
           "RELEGATED"};
      break;
    }
    case K::LostFinal:
      // The move is always from the Final to Division 1, so d is not used.
      e = {0,
           1,
           icon::TRENDING_DOWN,
           "LOST THE FINAL",
           fmt::format("{} » {}", division_label(0), division_label(1)),
           "RELEGATED"};
      break;
  }
  return e;
}

// The first row is compared with the second, and any other row with the leader, not with its
// neighbour. The text begins with a separator because it is appended straight after "PTS"; with
// fewer than two drivers, or a row out of range, it is empty.
std::string comparison(std::span<const league::LeagueDriver> places, size_t k) {
  if (places.size() < 2 || k >= places.size()) return {};
  if (k == 0) {
    const league::LeagueDriver& next = places[1];
    const uint32_t p = places[0].points;
    // Level is settled first, so the unsigned subtraction below can't wrap.
    if (p <= next.points) return fmt::format(" · LEVEL WITH {}", upper(next.nick));
    return fmt::format(" · {} AHEAD OF {}", p - next.points, upper(next.nick));
  }
  const league::LeagueDriver& leader = places[0];
  const uint32_t p = places[k].points;
  // With the leader on 50 and the player on 38, this test fails and the text says 12 BEHIND.
  if (leader.points <= p) return fmt::format(" · LEVEL WITH {}", upper(leader.nick));
  return fmt::format(" · {} BEHIND {}", leader.points - p, upper(leader.nick));
}

float banner_fit(float width_at_40, float scale) {
  // Written as a negation so that a NaN width is caught along with zero and negative ones; each
  // returns 1 and avoids the division.
  if (!(width_at_40 > 0)) return 1;
  return std::min(290 * scale / width_at_40, 1.0f);
}

std::vector<Point> badge_places(std::span<const float> widths) {
  std::vector<Point> out;
  float x = 865, y = 445;
  for (float w : widths) {
    // Widths of 200, 100 and 50 go to x 865 and 1071, then the third would end at 1227 and moves
    // to (865, 469). The second test keeps a badge that is too wide for a whole row from leaving
    // an empty row above it.
    if (x + w > 1197 && x > 865) x = 865, y += 24;
    out.push_back({x, y});
    x += w + 6;
  }
  return out;
}

std::vector<std::string> opened_names(const Game& g, const SeasonEnd& e) {
  // Promotions and the title open the regular and bonus tracks of the
  // division raced.
  if (!e.opens) return {};
  const std::vector<uint32_t> codes = league_load::track_codes(g);
  // The bonus tracks are appended to this list, so both kinds reach season_unlocks together.
  std::vector<size_t> opened = league::division_tracks(codes, e.from);
  for (size_t t : league::bonus_tracks(codes, e.from)) opened.push_back(t);
  const auto flags = g.league_unlocks();
  // A plain bool array, because std::vector<bool> packs its bits and can't be viewed as a span of
  // bool.
  const auto open = std::make_unique<bool[]>(codes.size());
  // Without flags every track counts as open. With flags, a track beyond the end of their list
  // counts as closed.
  for (size_t i = 0; i < codes.size(); ++i) open[i] = !flags || (i < flags->size() && (*flags)[i]);
  std::vector<uint32_t> car_codes;
  for (const front::CarInfo& c : g.installed->cars) car_codes.push_back(c.division);
  const league::SeasonUnlocks u = league::season_unlocks(
      codes, std::span<const bool>(open.get(), codes.size()), car_codes, opened);
  // The before and after values are used as half-open ranges, so equal values add no names.
  return new_names(g.installed->tracks, {u.tracks_before, u.tracks_after}, g.installed->cars,
                   {u.cars_before, u.cars_after});
}

// The league is chosen by the cursor, and a cursor past the list draws nothing. league_play itself
// is read without a test, so it has to be set before the call.
void draw(const Game& g, Batch& batch, const MenuLayout& l, float pulse) {
  if (g.league_play->league_cursor >= g.league_play->leagues.size()) return;
  const league::League& lg = g.league_play->leagues[g.league_play->league_cursor];
  const size_t d = std::min<size_t>(lg.player_division(), 3);
  const auto places = lg.division(d);
  // The first human driver is taken as the player; if there is none, this stays 0 and the card
  // describes the leader.
  size_t player_row = 0;
  for (size_t i = 0; i < places.size(); ++i)
    if (places[i].human) {
      player_row = i;
      break;
    }
  draw_table(g, batch, l, lg, d, pulse);
  {
    // The card's background goes to the batch before either set of contents, which are then drawn
    // over it.
    Mesh& m = scratch_mesh();
    glass::draw_card(m, l.glass(), l.centred_rect({842, 228, 376, 372}), 12 * l.scale, 0.11f, 0.03f,
                     0.36f, {10, 26, 0.45f}, 0.35f, false, 0);
    batch.mesh(m);
  }
  // No outcome, or one of the GoesOn kind, leaves this empty and leads to the running season's
  // card.
  const std::optional<SeasonEnd> end =
      g.league_play->league_outcome ? season_end(*g.league_play->league_outcome, d) : std::nullopt;
  if (end)
    draw_season_end(g, batch, l, lg, d, player_row, *end);
  else
    draw_goes_on(g, batch, l, lg, d, player_row);
}

}  // namespace kelvrun::menu_modern::results_league
