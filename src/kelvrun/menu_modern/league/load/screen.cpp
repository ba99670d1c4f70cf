// The League Load screen: the saved leagues as slot cards and the panel of
// the highlighted one.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/glass_screen.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/stamps.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern::league_load {

using namespace menu_modern;
using front::Game;
using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::scratch_mesh;
using screen_text::Text;

namespace {

constexpr Colour WHITE{1, 1, 1, 1};
// The vertices of one frame's foreground with eight slots and a full
// division (some 6 x 10^4), taken in one allocation: growing the list by
// doubling copies it and touches fresh pages at every step.
constexpr size_t RESERVE_FRAME = 64000;
constexpr Colour BADGE{4.0f / 255, 10.0f / 255, 22.0f / 255, 0.45f};

// The text with its last characters removed until it fits `room` canvas
// units or one character is left.
std::string fit_name(const Batch& batch, const MenuLayout& l, const Text& style, std::string text,
                     float room) {
  // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are passed
  // over.
  auto chars = [](const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xc0) != 0x80;
    return n;
  };
  while (chars(text) > 1 && style.advance(batch, l, text) > room) {
    // Steps back from the last byte to the lead byte of its character, so that a character of
    // several bytes is removed whole and the string stays valid UTF-8.
    size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

// Draws one card with its top at design y. `lit` marks the cursor's card and `current` the league
// in play, and both can hold at once. The right-hand block is drawn before the name because its
// width decides how much of the name fits.
void draw_slot(Batch& batch, const MenuLayout& l, const league::League& lg,
               const league::LeagueStatus& st, float y, bool lit, bool current, float pulse) {
  const float k = l.scale;
  auto at = [&](float x, float yy) { return l.centred(x, yy); };
  draw_slot_card(batch, l, {SLOT.x, y, SLOT.w, SLOT.h}, lit, pulse);
  {
    // Every badge of a list looks the same but for the highlight: built once
    // for the size and appended where each card stands.
    struct Look {
      // The key of the stored badge. Whatever the build function reads has to be covered here, or
      // a badge made for another size or highlight would be reused.
      float k, pixel;
      bool lit;
      bool operator==(const Look&) const = default;
    };
    thread_local Stamps<Look> badges;
    badges.draw(batch, {k, l.pixel, lit}, at(73, y + 5), [&] {
      Mesh badge;
      // Built with its corner at (0, 0), as the card's position is given to the stamp separately;
      // a position used in here would be kept for the other cards too.
      const float side = 36 * k;
      const auto path = rounded_rect(0, 0, side, side, 8 * k);
      badge.fill(path, BADGE, l.pixel);
      badge.fill_with(
          path,
          [&](Point q) {
            const float t = std::clamp(q[1] / side, 0.0f, 1.0f);
            return Colour{1, 1, 1, 0.10f - 0.08f * t};
          },
          l.pixel);
      badge.stroke(path, true, l.hairline(), true,
                   lit ? with_alpha(G_ORANGE, 0.6f) : with_alpha(G_LINE, 0.3f), l.pixel);
      return badge;
    });
  }
  // Division 0 is the Final, which has no number to show and gets the trophy instead.
  if (st.division == 0) {
    const Point p = at(82, y + 14);
    draw_icon(batch, TROPHY, p[0], p[1], 18 * k, ORANGE_TEXT);
  } else {
    Text{HudFont::Glass, 18, lit ? G_ORANGE : WHITE, 0}.in_box(
        batch, l, fmt::format("{}", st.division), at(91, 0)[0], at(0, y + 9)[1], 18, Align::Centre);
    Text{HudFont::GlassMed, 8, NOTE, 1.2f}.in_box(batch, l, "DIV", at(91, 0)[0], at(0, y + 29)[1],
                                                  8, Align::Centre);
  }
  float block = 0;
  const float band_y = at(0, y + 1)[1], right = at(347, 0)[0];
  if (st.started) {
    const Text place{HudFont::Glass, 22, WHITE, 0};
    const Text size{HudFont::GlassMed, 12, NOTE, 0};
    const std::string a = fmt::format("#{}", st.place + 1),
                      b = fmt::format("/{}", st.division_size);
    // Laid out from the right edge inwards: the division size ends at the edge, and the place ends
    // 3 units before it. Places count from 0, so place 0 shows as #1.
    const float wb = size.width(batch, l, b), wa = place.width(batch, l, a);
    size.in_box(batch, l, b, right, band_y, 42, Align::Right);
    place.in_box(batch, l, a, right - wb - 3 * k, band_y, 42, Align::Right);
    block = 3 * k + wa + wb;
  } else {
    draw_pill(batch, l, right, at(0, y + 22)[1], 9, with_alpha(G_TEXT, 0.35f));
    block = 10 * k;
  }
  const Text name_style{HudFont::Glass, 18, lit ? G_ORANGE : G_TEXT, 1};
  // The name runs from 125 to 12 units short of the right edge at 347, which is 210 units, less
  // the block just drawn. The current league gives up 14 more for its dot, whose centre lies 11
  // past the name with a radius of 3.
  const float room = (347 - 12 - 125) * k - block - (current ? 14 * k : 0);
  const std::string name = fit_name(batch, l, name_style, upper(lg.name), room);
  const float x = at(125, 0)[0];
  // Measured with the same advance that fit_name tested, so the dot stays within the room set
  // aside for it.
  const float end = x + name_style.advance(batch, l, name);
  name_style.at_top(batch, l, name, x, at(0, y + 6)[1]);
  if (current) {
    const Point c{end + 11 * k, at(0, y + 6)[1] + line_h(HudFont::Glass, 18) * k / 2};
    Mesh& m = scratch_mesh();
    m.shadow(circle_points(c, 3 * k), 6 * k, with_alpha(S1_GLOW, 0.9f));
    fill_circle(m, c, 3 * k, G_S1, l.pixel);
    batch.mesh(m);
  }
  float px = x;
  const float line_top = at(0, y + 27)[1];
  // Each part begins where the one before ended, since at_top returns the advance; the bold and
  // plain fonts differ in width.
  for (const auto& [text, bold] : slot_line(st)) {
    const Text part =
        bold ? Text{HudFont::Glass, 13, WHITE, 0.5f} : Text{HudFont::GlassMed, 13, NOTE, 0.5f};
    px += part.at_top(batch, l, text, px, line_top);
  }
}

// Draws the details of the league under the cursor. `codes` must be track_codes(g), because
// next_track turns positions in that list into entries of the Game's track table.
void draw_panel(const Game& g, std::span<const uint32_t> codes, Batch& batch, const MenuLayout& l,
                const league::League& lg, const league::LeagueStatus& st, bool current) {
  const float k = l.scale;
  auto at = [&](float x, float y) { return l.centred(x, y); };
  {
    Mesh& m = scratch_mesh();
    draw_panel_card(m, l, l.centred_rect(PANEL));
    batch.mesh(m);
  }
  // 0 is the Final and 3 the lowest division; a larger value is treated as 3 throughout the panel.
  const size_t d = std::min<size_t>(st.division, 3);
  {
    const Text name{HudFont::Glass, 26, WHITE, 1};
    const std::string text = upper(lg.name);
    const float x = at(403, 0)[0];
    name.in_box(batch, l, text, x, at(0, 239)[1], 32);
    if (current)
      draw_tag(batch, l, "CURRENT", x + name.width(batch, l, text) + 12 * k, at(0, 246)[1], G_S1,
               0.55f);
  }
  Text{HudFont::GlassMed, 11, NOTE, 1.5f}.at_top(batch, l, facts_line(lg, d), at(403, 0)[0],
                                                 at(0, 275)[1]);
  {
    const Point p = at(403, 295.5f);
    draw_status_line(batch, l, st, p[0], p[1]);
  }
  // Null when the division has no track to offer. The block at the top right and the Final's
  // closing sentence are then left out, and the rest of the panel is drawn as usual.
  const front::TrackInfo* track = next_track(g, codes, lg, d);
  const float h11 = line_h(HudFont::GlassMed, 11);
  if (track) {
    const float right = at(1133, 0)[0];
    const std::string label =
        fmt::format("NEXT · {}", d == 0 ? std::string("THE FINAL RACE") : race_of(st));
    Text{HudFont::GlassMed, 11, NOTE, 1.5f}.at_top(batch, l, label, right, at(0, 241)[1],
                                                   Align::Right);
    Text{HudFont::Glass, 20, WHITE, 0.5f}.in_box(batch, l, upper(track->name), right,
                                                 at(0, 241 + h11 + 2)[1], 24, Align::Right);
    // Stacks the third row under the caption and the track name. If the caption's line is 13 high,
    // the row starts at 241 + 13 + 2 + 24 + 6 = 286. It is at least 11 high, the width of the
    // largest pip.
    const float row_top = 241 + h11 + 2 + 24 + 6, row_h = std::max(11.0f, h11);
    // The pips end at the right edge, so their total width is needed first; the lap text then ends
    // 10 units to the left of them.
    const float pips = pips_width(st) * k;
    draw_race_pips(batch, k, l.pixel, st, right - pips, at(0, row_top + row_h / 2)[1]);
    const std::string laps = fmt::format(
        "{} {} · {}", track->laps, track->laps == 1 ? "LAP" : "LAPS", upper(player_car(lg, st, d)));
    Text{HudFont::GlassMed, 11, with_alpha(NOTE, 0.75f), 1}.in_box(
        batch, l, laps, right - pips - 10 * k, at(0, row_top)[1], row_h, Align::Right);
    draw_track_card(batch, l, *track, 1171, 269, 34, 1.8f);
  }
  // (383, 229) is the corner of PANEL moved in by its 1-unit border. The divider and the standings
  // measure from it, so the two must keep the same origin.
  draw_divider(l, {383, 229}, batch, 86);
  const auto places = lg.division(d);
  Standings table;
  table.places = places;
  table.zone = load_zone;
  table.division = d;
  table.origin = {383, 229};
  table.cols = LOAD_COLS;
  table.rows_top = ROWS_TOP;
  // Rows stand pitch + 1 apart. Eight rows of 28 end at 229 + 112 + 8 x 29 = 573, just above the
  // rules row at 579. The Final has taller rows and its rules row sits higher, which leaves space
  // for the ladder below.
  table.pitch = d == 0 ? 52 : 28;
  table.width = 814;
  table.started = st.started;
  draw_standings(batch, l, table);
  const float rules_y = at(0, d == 0 ? 459 : 579)[1];
  const Text rule_text{HudFont::GlassMed, 11, with_alpha(NOTE, 0.75f), 1};
  if (d == 0) {
    rule_text.in_box(batch, l, "ONE RACE · THE WINNER TAKES THE LEAGUE", at(403, 0)[0], rules_y,
                     20);
  } else {
    // The legend has to agree with load_zone, which colours the bars: Division 3 has no places
    // that lose, so it lists no way down.
    std::vector<std::pair<std::string_view, Colour>> items;
    if (d == 1) items = {{"TO THE FINAL", GAIN}, {"GO DOWN", LOSS}};
    if (d == 2) items = {{"GO UP", GAIN}, {"GO DOWN", LOSS}};
    if (d == 3) items = {{"GO UP", GAIN}};
    draw_zone_legend(batch, l, at(403, 0)[0], rules_y, items);
  }
  rule_text.in_box(batch, l, lead_text(st), at(1197, 0)[0], rules_y, 20, Align::Right);
  if (d == 0) {
    draw_divider(l, {383, 229}, batch, 256);
    const Point p = at(551, 505);
    draw_division_ladder(batch, l, p[0], p[1], 500, 0, false, 0);
    // The sentence names a track and an opponent, so it needs a next track and at least two
    // drivers in the Final.
    if (track && places.size() >= 2) {
      // The rival is the second driver when the leader is human, else the leader.
      const bool first = places[0].human;
      const league::LeagueDriver& rival = first ? places[1] : places[0];
      const std::string rival_name = places[0].human && places[1].human ? "" : upper(rival.nick);
      const std::string tail =
          fmt::format(" on {} over {} {} to win the league.", upper(track->name), track->laps,
                      track->laps == 1 ? "lap" : "laps");
      const Text plain{HudFont::GlassMed, 15, G_TEXT, 0.5f};
      const Text bold{HudFont::Glass, 15, WHITE, 0.5f};
      // The line mixes two fonts, so its parts are measured in the styles they are drawn in and
      // the sum is centred in the 794 units from 403 to 1197.
      const float total = plain.advance(batch, l, "Beat ") + bold.advance(batch, l, rival_name) +
                          plain.advance(batch, l, tail);
      float x = at(403, 0)[0] + (794 * k - total) / 2;
      const float band = at(0, 559)[1];
      x += plain.in_box(batch, l, "Beat ", x, band, 20);
      x += bold.in_box(batch, l, rival_name, x, band, 20);
      plain.in_box(batch, l, tail, x, band, 20);
    }
  }
}

}  // namespace

// Keeps the cursor on the fourth row until the end of the list comes into view. With 12 leagues,
// cursors 0 to 3 give 0, cursor 6 gives 3 and cursor 11 gives 4. The result does not exceed the
// count, so callers can subtract it from the count without wrapping.
size_t first_in_view(size_t n, size_t c) {
  if (n == 0) return 0;
  c = std::min(c, n - 1);
  const size_t a = n > VIEW ? n - VIEW : 0;
  const size_t b = c > 3 ? c - 3 : 0;
  return std::min(a, b);
}

std::optional<std::pair<float, float>> scroll_thumb(size_t n, size_t first) {
  if (n <= VIEW) return std::nullopt;
  // The track is 366 units high and 2928 is 8 x 366, so the thumb shows the share of the list in
  // view. For 12 leagues from the fifth on, the offset is 122 and the height 244, which ends
  // exactly at 366.
  return std::pair{float(first) * 366 / float(n), 2928.0f / float(n)};
}

std::string race_of(const league::LeagueStatus& s) {
  // next_race counts from 0, so the first race of a season reads RACE 1.
  return fmt::format("RACE {} OF {}", s.next_race + 1, s.race_count);
}

std::string facts_line(const league::League& lg, size_t d) {
  std::string out = d == 0 ? std::string("THE FINAL") : fmt::format("DIVISION {}", d);
  // The date is one decimal number: its last two digits are the day, the two before them the
  // month, and the rest the year.
  if (lg.create_date != 0)
    out += fmt::format(" · CREATED {}-{:02}-{:02}", lg.create_date / 10000,
                       (lg.create_date / 100) % 100, lg.create_date % 100);
  out += fmt::format(" · {} {} IN ALL", lg.races_done, lg.races_done == 1 ? "RACE" : "RACES");
  return out;
}

std::vector<std::pair<std::string, bool>> slot_line(const league::LeagueStatus& s) {
  // The Final is tested first, so it reads the same whether or not it has started.
  if (s.division == 0) return {{"THE FINAL", true}, {" · ONE RACE", false}};
  if (!s.started) return {{fmt::format("{} · NOT STARTED", race_of(s)), false}};
  return {{fmt::format("{} · ", race_of(s)), false},
          {fmt::format("{}", s.points), true},
          {" PTS", false}};
}

std::string lead_text(const league::LeagueStatus& s) {
  // Before the first race the place says nothing about a lead, so this test has to come ahead of
  // the one for place 0.
  if (!s.started) return "NO RACES YET THIS SEASON";
  if (s.place == 0) return "YOU LEAD THE DIVISION";
  return fmt::format("{} PTS TO THE LEADER", s.behind);
}

// One code per track with none skipped, so that a position in the result is also a position in
// installed->tracks. next_track depends on this.
std::vector<uint32_t> track_codes(const Game& g) {
  std::vector<uint32_t> out;
  out.reserve(g.installed->tracks.size());
  for (const front::TrackInfo& t : g.installed->tracks) out.push_back(t.division);
  return out;
}

const front::TrackInfo* next_track(const Game& g, std::span<const uint32_t> codes,
                                   const league::League& lg, size_t d) {
  const std::vector<size_t> list = league::division_tracks(codes, d);
  if (list.empty()) return nullptr;
  // `list` holds positions in the track table, not tracks. With a list of 4, 9, 2, race number 1
  // picks track 9, and race number 3 is past the end and falls back to track 4.
  const size_t t = lg.race_number < list.size() ? list[lg.race_number] : list[0];
  // The pointer leads into the Game's own table, so it is good only as long as that table is left
  // unchanged.
  return t < g.installed->tracks.size() ? &g.installed->tracks[t] : nullptr;
}

std::string player_car(const league::League& lg, const league::LeagueStatus& st, size_t d) {
  d = std::min<size_t>(d, 3);
  // The league keeps its drivers in one list, division after division. The place is held to the
  // last one of its division so that it cannot run into the next.
  const size_t place = league::DIV_START[d] + std::min(st.place, league::DIV_SIZE[d] - 1);
  return place < lg.places.size() ? division_car(lg.places[place], d) : std::string();
}

// Must choose the same slots as draw, or the frosted areas would not lie under the cards; both use
// first_in_view and the same slot positions. Without leagues only the logo and the panel remain.
std::vector<Rect> glass_cards(const Game& g, const MenuLayout& l) {
  std::vector<Rect> out = {logo_rect(l), l.centred_rect(PANEL)};
  const size_t n = g.league_play->leagues.size();
  const size_t first = first_in_view(n, g.cursor);
  const size_t visible = std::min(n - first, VIEW);
  for (size_t r = 0; r < visible; ++r)
    out.push_back(l.centred_rect({SLOT.x, SLOT.y + STEP * float(r), SLOT.w, SLOT.h}));
  return out;
}

// Draws the visible slots, the scroll bar and then the panel. An empty list ends it at once, since
// the cursor would have no league to point at.
void draw(const Game& g, Batch& batch, const MenuLayout& l, float pulse) {
  const size_t n = g.league_play->leagues.size();
  if (n == 0) return;
  const size_t cursor = std::min(g.cursor, n - 1);
  const size_t first = first_in_view(n, cursor);
  const size_t visible = std::min(n - first, VIEW);
  const std::vector<uint32_t> codes = track_codes(g);
  // Worked out once and used twice, for the cursor's card and for the panel, so the two always
  // show the same standing.
  const league::LeagueStatus cursor_status =
      league::status_text(g.league_play->leagues[cursor], codes);
  for (size_t r = 0; r < visible; ++r) {
    const size_t i = first + r;
    const league::LeagueStatus st =
        i == cursor ? cursor_status : league::status_text(g.league_play->leagues[i], codes);
    // Two different cursors: g.cursor is the highlighted row, league_cursor the league marked as
    // current.
    draw_slot(batch, l, g.league_play->leagues[i], st, SLOT.y + STEP * float(r), i == cursor,
              i == g.league_play->league_cursor, pulse);
  }
  if (const auto thumb = scroll_thumb(n, first)) {
    Mesh& m = scratch_mesh();
    const float k = l.scale;
    // The bar stands between the cards, which end at 362, and the panel, which starts at 382. Its
    // 366 units are the height of eight cards: 7 x 46 + 44.
    const Point track = l.centred(370, 228);
    m.fill(rounded_rect(track[0], track[1], 3 * k, 366 * k, 2 * k), with_alpha(G_LINE, 0.12f),
           l.pixel);
    const Point top = l.centred(370, 228 + thumb->first);
    m.fill(rounded_rect(top[0], top[1], 3 * k, thumb->second * k, 2 * k), with_alpha(G_LINE, 0.6f),
           l.pixel);
    batch.mesh(m);
  }
  draw_panel(g, codes, batch, l, g.league_play->leagues[cursor], cursor_status,
             cursor == g.league_play->league_cursor);
}

// Both callbacks refer to g and keep no copy, so the Game must still exist when they are called.
std::vector<front::ScreenLayer> draw_screen(const Game& g, uint32_t width, uint32_t height) {
  auto cards = [&](const MenuLayout& l) { return glass_cards(g, l); };
  return glass_screen(g, width, height, cards, [&](Batch& fg, const MenuLayout& l) {
    // Added to the present size because the batch may already hold vertices, and reserve counts
    // the total.
    fg.vertices.reserve(fg.vertices.size() + RESERVE_FRAME);
    draw_frame(fg, l, g.screen_time, "league", "MAIN // LEAGUE // LOAD", "88-137:59",
               "LEAGUESCREEN", "187-C-35");
    draw(g, fg, l, cursor_pulse(g.screen_time));
    // The hints go away while something else takes the input: one of the shared overlays or this
    // screen's own league dialog, which overlay_open does not look at.
    if (!overlay_open(g) && !g.league_play->league_dialog.open()) {
      const HintItem hints[4] = {
          {{HintKey::Up, HintKey::Down}, "LEAGUE"},
          {{HintKey::Confirm}, "LOAD"},
          {{HintKey::Delete}, "DELETE"},
          {{HintKey::Back}, "BACK"},
      };
      draw_hint_bar(fg, l, g.prefs->controls.prompt, hints, 640, 626, 1, 28, {});
    }
  });
}

}  // namespace kelvrun::menu_modern::league_load
