/*
 * Checks the functions that turn league standings into the words, figures and places of the
 * results screen. They take plain values and need no window; only opened_names also takes a Game,
 * for its installed tracks, cars and unlock marks. season_end makes the card for one outcome, and
 * opened_names works from that card. Divisions count down towards the top, with 0 for the final.
 */
#include <gtest/gtest.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/menu_modern/league/results.hpp"
#include "kelvview/ui/font/ui_font.hpp"

using namespace kelvrun;
namespace rl = menu_modern::results_league;
using league::LeagueOutcome;
using league::SeasonOutcome;

TEST(ResultsLeague, MovementSinceBeforeTheRace) {
  // The first argument is a place counted from 1, the second an index counted from 0: 5 - (1 + 1)
  // = 3 places gained. No change gives no value instead of 0.
  EXPECT_EQ(rl::movement(5, 1), 3) << "5th to 2nd";
  EXPECT_EQ(rl::movement(2, 3), -2) << "2nd to 4th";
  EXPECT_EQ(rl::movement(4, 3), std::nullopt) << "unchanged";
  EXPECT_EQ(rl::movement(std::nullopt, 0), std::nullopt) << "no row from before";
}

TEST(ResultsLeague, RaceCell) {
  using Cell = std::pair<std::string, std::string>;
  EXPECT_EQ(rl::race_cell(1), (Cell{"1ST", "+12"}));
  EXPECT_EQ(rl::race_cell(8), (Cell{"8TH", "+1"}));
  // Ninth place still has a cell, with no points in it; only place 0 has none.
  EXPECT_EQ(rl::race_cell(9), (Cell{"9TH", "+0"}));
  EXPECT_EQ(rl::race_cell(0), std::nullopt);
}

TEST(ResultsLeague, OutcomeCardPerKind) {
  namespace icon = kelvview::ui::font::icon;
  struct Case {
    LeagueOutcome outcome;
    // The division passed to season_end, which decides from, to and the texts. The number inside
    // the outcome differs from it in several cases and must not show up in them.
    size_t division;
    size_t from;
    // Promotion subtracts one and relegation adds one but stops at 3, so the lowest division leads
    // to itself. Winning the league leads nowhere and has no value.
    std::optional<size_t> to;
    char32_t icon;
    std::string banner, status, movie;
    // True for a promotion and for the league won, false for staying or going down.
    bool opens;
  } cases[] = {
      {{SeasonOutcome::Promoted, 1},
       1,
       1,
       0,
       icon::TRENDING_UP,
       "PROMOTED",
       "DIVISION 1 » THE FINAL",
       "TO THE FINAL",
       true},
      {{SeasonOutcome::Promoted, 3},
       3,
       3,
       2,
       icon::TRENDING_UP,
       "PROMOTED",
       "DIVISION 3 » DIVISION 2",
       "PROMOTED",
       true},
      {{SeasonOutcome::WonLeague, 3},
       0,
       0,
       std::nullopt,
       icon::TROPHY,
       "CHAMPION",
       "YOU WON THE LEAGUE",
       "LEAGUE WON",
       true},
      {{SeasonOutcome::SeasonOver, 3},
       2,
       2,
       2,
       icon::FLAG,
       "SEASON OVER",
       "YOU STAY IN DIVISION 2",
       "SEASON OVER",
       false},
      {{SeasonOutcome::Relegated, 3},
       3,
       3,
       3,
       icon::TRENDING_DOWN,
       "RELEGATED",
       "DIVISION 3 » DIVISION 3",
       "RELEGATED",
       false},
      {{SeasonOutcome::Relegated, 3},
       1,
       1,
       2,
       icon::TRENDING_DOWN,
       "RELEGATED",
       "DIVISION 1 » DIVISION 2",
       "RELEGATED",
       false},
      {{SeasonOutcome::LostFinal, 3},
       0,
       0,
       1,
       icon::TRENDING_DOWN,
       "LOST THE FINAL",
       "THE FINAL » DIVISION 1",
       "RELEGATED",
       false},
  };
  for (const Case& c : cases) {
    const auto e = rl::season_end(c.outcome, c.division);
    ASSERT_TRUE(e) << c.banner;
    EXPECT_EQ(e->from, c.from) << c.status;
    EXPECT_EQ(e->to, c.to) << c.status;
    EXPECT_EQ(e->icon, c.icon) << c.status;
    EXPECT_EQ(e->banner, c.banner);
    EXPECT_EQ(e->status, c.status);
    EXPECT_EQ(e->movie, c.movie);
    EXPECT_EQ(e->opens, c.opens);
  }
  // A season that goes on has no card, so callers must test the result before they use it.
  EXPECT_FALSE(rl::season_end({SeasonOutcome::GoesOn, 3}, 3));
}

TEST(ResultsLeague, ComparisonWithLeaderOrRunnerUp) {
  std::vector<league::LeagueDriver> p(3);
  p[0].nick = "Ana", p[1].nick = "bo", p[2].nick = "Cy";
  // Equal points read as level, with no "0 ahead". The nickname is put in capitals.
  p[0].points = 20, p[1].points = 20, p[2].points = 16;
  EXPECT_EQ(rl::comparison(p, 0), " · LEVEL WITH BO");
  // The leader is measured against the second row, 26 - 20 = 6; any other row against the first,
  // 26 - 16 = 10.
  p[0].points = 26;
  EXPECT_EQ(rl::comparison(p, 0), " · 6 AHEAD OF BO");
  EXPECT_EQ(rl::comparison(p, 2), " · 10 BEHIND ANA") << "always against the leader";
  p[2].points = 26;
  EXPECT_EQ(rl::comparison(p, 2), " · LEVEL WITH ANA");
  EXPECT_EQ(rl::comparison(std::span(p).first(1), 0), "") << "one row: nothing to compare";
}

TEST(ResultsLeague, BannerFitsTwoHundredNinetyPx) {
  const float s = 2.0f / 3;
  EXPECT_EQ(rl::banner_fit(100, s), 1) << "narrow words keep 40 px";
  // The limit scales with the canvas: 290 * s over a width of 580 * s is one half. The factor
  // never goes above 1, and a width of 0 gives 1 too.
  EXPECT_NEAR(rl::banner_fit(580 * s, s), 0.5f, 1e-6);
  EXPECT_EQ(rl::banner_fit(0, s), 1);
}

TEST(ResultsLeague, BadgesWrapToANewRow) {
  // Badges stand 6 apart: 865 + 100 + 6 = 971, then 1077, then 1183. The fourth would end at 1233,
  // so it starts a row 24 lower, and the fifth follows at 865 + 50 + 6 = 921.
  const float widths[] = {100, 100, 100, 50, 200};
  const auto at = rl::badge_places(widths);
  ASSERT_EQ(at.size(), 5u);
  EXPECT_EQ(at[0], (menu_modern::Point{865, 445}));
  EXPECT_EQ(at[1], (menu_modern::Point{971, 445}));
  EXPECT_EQ(at[2], (menu_modern::Point{1077, 445}));
  EXPECT_EQ(at[3], (menu_modern::Point{865, 469})) << "1183 + 50 passes 1197";
  EXPECT_EQ(at[4], (menu_modern::Point{921, 469}));
  // Would end at 1265, past the edge, but as the first of its row it stays, since a new row would
  // give it no more room.
  const float wide[] = {400};
  EXPECT_EQ(rl::badge_places(wide)[0], (menu_modern::Point{865, 445})) << "never split";
}

TEST(ResultsLeague, OpenedNamesOnlyForPromotionsWithLockedTracks) {
  front::Game g;
  for (uint32_t code : {100u, 101u, 200u, 201u}) {
    front::TrackInfo t;
    t.division = code;
    t.name = "t" + std::to_string(code);
    g.installed->tracks.push_back(t);
  }
  for (uint32_t code : {100u, 200u}) {
    front::CarInfo c;
    c.division = code;
    c.name = "c" + std::to_string(code);
    g.installed->cars.push_back(c);
  }
  const auto promoted = rl::season_end({SeasonOutcome::Promoted, 3}, 3);
  EXPECT_TRUE(rl::opened_names(g, *promoted).empty()) << "no unlock table: all open";
  g.unlock_marks = std::vector<uint8_t>{0, 0, 0, 0};
  // The promotion leads from division 3 to 2, so the names with codes from 200 are listed, tracks
  // before cars and in capitals.
  EXPECT_EQ(rl::opened_names(g, *promoted), (std::vector<std::string>{"T200", "T201", "C200"}));
  const auto stay = rl::season_end({SeasonOutcome::SeasonOver, 3}, 3);
  EXPECT_TRUE(rl::opened_names(g, *stay).empty());
}
