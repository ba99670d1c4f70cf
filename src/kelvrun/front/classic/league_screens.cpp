// The classic league screens: the league dial with its information box, one
// division's table, the list of saved leagues and the standings after a
// league race with its outcome banner. They only draw what the Game holds.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/game/classic/classic_look.hpp"
#include "kelvrun/game/classic/classic_menu.hpp"
#include "kelvrun/game/classic/slide.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/info_panels.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"
#include "kelvrun/screens/results/results_page.hpp"
#include "kelvview/ui/atlas_keys.hpp"
#include "kelvview/ui/ui.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;

namespace {

// Slot positions of one sprite position set with the slide phase.
struct Slots {
  // Held by reference, so a Slots must not outlive the Game. The phase k is read once when it is
  // made, which keeps all positions of one drawing at the same point of the slide.
  const Game& game;
  uint32_t set;
  int32_t k;
  float x(uint32_t slot) const { return float(game.classic_look->sprite_pos.x_at(k, set, slot)); }
  float y(uint32_t slot) const { return float(game.classic_look->sprite_pos.y_at(k, set, slot)); }
};

Slots slots(const Game& game, uint32_t set) {
  return {game, set, int32_t(slide_phase(game))};
}

// Takes a menu colour number, not a colour: menu_colour does the lookup here. Calls that go
// straight to classic_menu_text have to convert it themselves.
void text(Batch& batch, std::string_view s, float x, float y, uint32_t colour) {
  batch.classic_menu_text(s, x, y, 1.0f, menu_colour(colour));
}

// The first human place of a league.
const league::LeagueDriver* human_place(const league::League& lg) {
  // The pointer leads into the league's own list, so it holds only until that list changes. It is
  // null for a league without a human driver, which callers must check.
  for (const auto& p : lg.places)
    if (p.human) return &p;
  return nullptr;
}

// The name of a league's next track in the player's division, or "-".
std::string next_track_name(const Game& game, const league::League& lg) {
  const std::vector<uint32_t> codes = menu_modern::league_load::track_codes(game);
  // Looks in the division the player is in, whichever division a screen is showing. A null track
  // gives the dash.
  const TrackInfo* t = menu_modern::league_load::next_track(game, codes, lg, lg.player_division());
  return t ? t->name : std::string("-");
}

}  // namespace

std::string league_date(uint32_t date) {
  // The date is one number, year * 10000 + month * 100 + day, taken apart by division and
  // remainder. Month and day are padded to two digits; 0 gives 0-00-00.
  return fmt::format("{}-{:02}-{:02}", date / 10000, date / 100 % 100, date % 100);
}

// Picks the line for the banner after a league race. No outcome, or a season that goes on, gives
// no banner. The texts are literals, so the returned view stays valid.
std::optional<std::string_view> league_banner(const std::optional<league::LeagueOutcome>& outcome) {
  if (!outcome) return std::nullopt;
  using K = league::SeasonOutcome;
  switch (outcome->kind) {
    case K::GoesOn:
      return std::nullopt;
    case K::Promoted:
      // The division here is the one the player leaves: 3 announces Division 2, 2 announces
      // Division 1, and any other value the final.
      return outcome->division == 3   ? "Promoted to Division 2!"
             : outcome->division == 2 ? "Promoted to Division 1!"
                                      : "On to the final!";
    case K::WonLeague:
      return "You won the league!";
    case K::SeasonOver:
      return "Season over.";
    case K::Relegated:
      return "Relegated.";
    case K::LostFinal:
      return "You lost the final.";
  }
  // Reached only by a value that matches no case. With no default in the switch, compilers can
  // warn when a new kind isn't handled.
  return std::nullopt;
}

void draw_classic_league(Game& game, Batch& batch) {
  const DialLayout& d = LEAGUE_DIAL;
  game.draw_menu_background(batch, d.set, {"leagu", d.title}, {"scrc", d.screen_box});
  game.draw_race_menu(batch, LEAGUE_ITEMS);
  const std::optional<InfoPanel> lines = league_info_lines(game);
  // Without panel lines the dial and its buttons still show, and just the box stays empty.
  if (!lines) return;
  // Three rows: pair r on the left, pair r + 3 on the right; slot 22 holds
  // the two value offsets, one in its x, one in its y.
  const Slots s = slots(game, LEAGUE_SET);
  // Slot 20 is an offset added to the box's own position, not a place on the screen. LEAGUE_DIAL
  // must have its info slot set, as it is read without a check.
  const float x0 = s.x(*d.info) + s.x(20), y0 = s.y(*d.info) + s.y(20);
  for (size_t r = 0; r < 3; ++r) {
    // Slot 21 does two jobs: its y is the distance between rows, its x the distance from the left
    // captions to the right ones.
    const float y = y0 + float(r) * s.y(21);
    const InfoLine& left = (*lines)[r];
    const InfoLine& right = (*lines)[r + 3];
    text(batch, left.caption, x0, y, MENU_BLUE);
    text(batch, left.value, x0 + s.x(22), y, MENU_ORANGE);
    text(batch, right.caption, x0 + s.x(21), y, MENU_BLUE);
    text(batch, right.value, x0 + s.x(21) + s.y(22), y, MENU_ORANGE);
  }
}

void draw_classic_league_table(Game& game, Batch& batch) {
  game.draw_menu_background(batch, STANDINGS_SET, {"leagu", 3}, {"scrc", 2});
  // Also covers an empty list, where no cursor value is valid.
  if (game.league_play->league_cursor >= game.league_play->leagues.size()) return;
  const league::League& lg = game.league_play->leagues[game.league_play->league_cursor];
  const Slots s = slots(game, STANDINGS_SET);
  // Only the upper end is limited here; smaller values pass through as they are.
  const size_t shown = std::min<size_t>(game.league_play->shown_division, 3);
  const std::vector<uint32_t> codes = menu_modern::league_load::track_codes(game);
  // Races done and Next track follow the player's own division, while the Division and Car facts
  // and the table below follow the one being shown. Paging through the divisions therefore leaves
  // the first two unchanged.
  const size_t player_division = lg.player_division();
  const league::LeagueDriver* you = human_place(lg);

  // Each row is caption, value, caption, value, the order in which the loop below places them.
  const std::string facts[3][4] = {
      {"League name:", lg.name, "Races done:",
       fmt::format("{} / {}", lg.races_done,
                   league::division_tracks(codes, player_division).size())},
      {"Division:", fmt::format("{}", shown), "Next track:", next_track_name(game, lg)},
      {"Player name:", you ? you->name : std::string(),
       "Car:", you ? menu_modern::league_load::division_car(*you, shown) : std::string()},
  };
  for (size_t r = 0; r < 3; ++r) {
    // Slot 17 gives the row distance in y and, in x, the shift from the left pair to the right
    // pair. Slots 16 and 18 hold the caption and value columns.
    const float y = s.y(16) + float(r) * s.y(17);
    text(batch, facts[r][0], s.x(16), y, MENU_BLUE);
    text(batch, facts[r][1], s.x(18), y, MENU_ORANGE);
    text(batch, facts[r][2], s.x(16) + s.x(17), y, MENU_BLUE);
    text(batch, facts[r][3], s.x(18) + s.x(17), y, MENU_ORANGE);
  }

  text(batch, fmt::format("< Division {} >", shown), 19, s.y(19) - 24, MENU_LAVENDER);
  const float hy = s.y(19);
  // Columns are equally wide, with slot 19 as the left edge and the x of slot 20 as the width.
  const auto column = [&](uint32_t c) { return s.x(19) + float(c) * s.x(20); };
  // Columns 2 and 3 have no heading, which leaves the nicknames three columns of room before
  // Score.
  const std::pair<uint32_t, std::string_view> header[] = {{0, "Pos:"}, {1, "Nick:"}, {4, "Score:"},
                                                          {5, "1"},    {6, "2"},     {7, "3"}};
  for (const auto& [c, h] : header) text(batch, h, column(c), hy, MENU_BLUE);
  const auto places = lg.division(shown);
  for (size_t i = 0; i < places.size(); ++i) {
    const league::LeagueDriver& p = places[i];
    // The i + 1 puts the first driver one row below the headings, with 6 more as a gap.
    const float y = hy + 6 + float(i + 1) * s.y(17);
    const uint32_t colour = p.human ? MENU_WHITE : MENU_ORANGE;
    // The place number is simply the index in the division's list, so the order of that list is
    // the ranking.
    text(batch, fmt::format("{}", i + 1), column(0), y, colour);
    text(batch, p.nick, column(1), y, colour);
    text(batch, fmt::format("{}", p.points), column(4), y, colour);
    text(batch, fmt::format("{}", p.wins), column(5), y, colour);
    text(batch, fmt::format("{}", p.seconds), column(6), y, colour);
    text(batch, fmt::format("{}", p.thirds), column(7), y, colour);
  }
}

void draw_classic_league_load(Game& game, Batch& batch) {
  game.draw_menu_background(batch, LEAGUE_LOAD_SET, {"leagu", 3}, {"scrc", 2});
  const auto& leagues = game.league_play->leagues;
  const size_t cursor = game.cursor;
  // The list doesn't scroll: leagues past LEAGUE_LOAD_ROWS aren't drawn, though the facts on the
  // right still follow the cursor to them.
  for (size_t i = 0; i < std::min<size_t>(leagues.size(), LEAGUE_LOAD_ROWS); ++i) {
    const float y = 92 + 18 * float(i);
    // Two cursors meet here. league_cursor marks its league in orange, while game.cursor is the
    // line the player is on, drawn as a filled bar.
    const auto colour =
        menu_colour(i == game.league_play->league_cursor ? MENU_ORANGE : MENU_WHITE);
    const std::string& name = leagues[i].name;
    if (i == cursor) {
      // The bar takes the row's colour and the text turns black, so the orange league can still be
      // told apart under the cursor. Starting 4 left of the text and 8 wider, it leaves 4 on each
      // side.
      batch.rect(40, y - 1, batch.classic_menu_text_width(name, 1.0f) + 8, 12, colour);
      batch.classic_menu_text(name, 44, y, 1.0f, menu_colour(MENU_BLACK));
    } else {
      batch.classic_menu_text(name, 44, y, 1.0f, colour);
    }
  }
  // When the cursor is past the last league, the list stays and the facts are left out.
  if (cursor >= leagues.size()) return;
  const league::League& lg = leagues[cursor];
  const league::LeagueDriver* you = human_place(lg);
  // A league without a human driver gets an empty name and a score of 0.
  const std::pair<std::string_view, std::string> facts[] = {
      {"League:", lg.name},
      {"Date:", league_date(lg.create_date)},
      {"Name:", you ? you->name : std::string()},
      {"Division:", fmt::format("{}", lg.player_division())},
      {"Next Track:", next_track_name(game, lg)},
      {"Score:", fmt::format("{}", you ? you->points : 0)},
  };
  for (size_t r = 0; r < std::size(facts); ++r) {
    const float y = 92 + 18 * float(r);
    text(batch, facts[r].first, 330, y, MENU_BLUE);
    text(batch, facts[r].second, 460, y, MENU_ORANGE);
  }
}

void draw_classic_league_results(Game& game, Batch& batch) {
  batch.image_sdf_plain(kelvview::ui::atlas_key::BG_LRESULTS, 0, 0);
  if (game.league_play->league_cursor >= game.league_play->leagues.size()) return;
  const league::League& lg = game.league_play->leagues[game.league_play->league_cursor];
  // Shows the division the player is in now, in the order the league lists it.
  const auto places = lg.division(lg.player_division());
  const auto white = menu_colour(MENU_WHITE);
  for (size_t i = 0; i < places.size(); ++i) {
    const league::LeagueDriver& p = places[i];
    // The same zigzag as in draw_classic_results: left and right in turn, 40 lower each time. The
    // loop sets no limit of its own, and eight places fit the 400 high canvas.
    const bool right = i % 2 == 1;
    const float y0 = 40.0f * float(i);
    const float pic_x = right ? 328 : 18, name_x = right ? 375 : 60;
    const float label_x = right ? 430 : 125, value_x = right ? 500 : 200;
    // The human driver's name, nick and score are orange; the captions stay white for all drivers.
    const auto colour = p.human ? menu_colour(MENU_ORANGE) : white;
    batch.image_tinted(kelvview::ui::pic_key(p.picture), pic_x, y0 + 22, 90, 56, white);
    batch.classic_menu_text(p.name, name_x, y0 + 85, 1.0f, colour);
    batch.classic_menu_text("Nick:", label_x, y0 + 30, 1.0f, white);
    batch.classic_menu_text(p.nick, value_x, y0 + 30, 1.0f, colour);
    batch.classic_menu_text("Score:", label_x, y0 + 40, 1.0f, white);
    batch.classic_menu_text(fmt::format("{}", p.points), value_x, y0 + 40, 1.0f, colour);
  }
  // The outcome banner, unless the results' view flag hides it.
  const std::optional<std::string_view> banner = league_banner(game.league_play->league_outcome);
  if (!banner || game.results_page->results_view) return;
  // Drawn after the drivers so that it lies over them: a black bar at 75% opacity across the full
  // 640 width, from y 188 to 212, around the middle of the canvas.
  batch.rect(0, 188, 640, 24, {0, 0, 0, 0.75f});
  const float w = batch.classic_menu_text_width(*banner, 1.0f);
  // Centred on x 320 with half the width rounded down: a banner 121 wide starts at 260.
  batch.classic_menu_text(*banner, 320 - std::floor(w / 2), 192, 1.0f, menu_colour(MENU_ORANGE));
}

}  // namespace kelvrun::front
