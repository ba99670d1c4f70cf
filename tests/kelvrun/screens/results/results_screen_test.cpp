/*
 * Checks the results screen's logic on a Game filled by hand: which tabs a race offers, time
 * texts, lap scrolling, rows built from the classification and the status path. finished() sets up
 * the race, and the tests then add records, a league outcome or car data. results_state[0] is an
 * index into the list that tabs() returns, not a tab number, so its meaning shifts with the data
 * present; results_state[1] holds the lap scroll.
 */
#include <gtest/gtest.h>

#include "kelv-sim/session.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/screens/results/results.hpp"
#include "kelvrun/screens/results/results_page.hpp"

using namespace kelvrun;
using front::ClassRow;
using front::Game;
using front::GameKind;
namespace rs = screens::results;

namespace {

// A finished race of n classified cars; each car ran `laps[i]` laps of 60 s.
Game finished(GameKind kind, size_t n, std::vector<size_t> laps = {}) {
  Game g;
  g.kind = kind;
  // Row i belongs to car i and has a time of i + 1 minutes in milliseconds.
  for (size_t i = 0; i < n; ++i)
    g.road->results.push_back(ClassRow{60000 * uint32_t(i + 1), i, 0, {}});
  // An empty list leaves the race without a lap chart. Otherwise laps needs at least n entries, as
  // laps[i] is read without a bounds check.
  if (!laps.empty()) {
    kelv_sim::sheet::LapChart chart;
    for (size_t i = 0; i < n; ++i) {
      kelv_sim::sheet::LapRow row;
      row.lap_times.assign(laps[i], 60000);
      chart.rows.push_back(row);
    }
    g.road->lap_chart = chart;
  }
  return g;
}

}  // namespace

TEST(ResultsTabs, PerRaceKindAndData) {
  using V = std::vector<uint8_t>;
  struct Case {
    GameKind kind;
    size_t cars;
    bool chart, records, outcome;
    V tabs;
  };
  // Tabs 1 and 2 need the lap chart, 2 also more than one car, 3 the record results, and 4 a
  // league race with an outcome: the last case has an outcome but is a quick race, so 4 stays
  // away. Time attack drops tab 0 unless nothing else is left.
  const Case cases[] = {
      {GameKind::QuickRace, 8, true, true, false, {0, 1, 2, 3}},
      {GameKind::QuickRace, 1, true, false, false, {0, 1}},
      {GameKind::QuickRace, 8, false, false, false, {0}},
      {GameKind::TimeAttack, 1, true, true, false, {1, 3}},
      {GameKind::TimeAttack, 1, false, false, false, {0}},
      {GameKind::Knockout, 8, true, false, false, {0, 1, 2}},
      {GameKind::LeagueRace, 8, true, true, true, {0, 1, 2, 3, 4}},
      {GameKind::QuickRace, 8, true, false, true, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    Game g =
        finished(c.kind, c.cars, c.chart ? std::vector<size_t>(c.cars, 3) : std::vector<size_t>{});
    if (c.records) g.road->hiscore_results.resize(2);
    if (c.outcome) {
      g.league_play->league_outcome = league::LeagueOutcome{};
      g.league_play->leagues.resize(1);
    }
    EXPECT_EQ(rs::tabs(g), c.tabs) << int(c.kind) << " " << c.cars;
  }
  // The tab index is clamped; the league results screen shows LEAGUE.
  Game g = finished(GameKind::LeagueRace, 8, std::vector<size_t>(8, 3));
  g.league_play->league_outcome = league::LeagueOutcome{};
  g.league_play->leagues.resize(1);
  // No records are set, so the list is {0, 1, 2, 4} and 99 falls back to its last index, 3.
  g.results_page->results_state[0] = 99;
  EXPECT_EQ(rs::current_tab(g), rs::LEAGUE);
  g.results_page->results_state[0] = 1;
  EXPECT_EQ(rs::current_tab(g), rs::LAPS);
  // The stored index is still 1; this screen overrides it.
  g.screen = Screen::LeagueResults;
  EXPECT_EQ(rs::current_tab(g), rs::LEAGUE);
  g.screen = Screen::Results;
  g.screen_time = 3;
  rs::open_league_tab(g);
  EXPECT_EQ(g.results_page->results_state[0], 3u) << "the index of LEAGUE in the list";
  EXPECT_EQ(g.screen_time, 0.0f);
  EXPECT_EQ(g.menu_sound, front::sound::SELECT);
}

TEST(ResultsTime, Texts) {
  rs::ResultRow row;
  row.finished = true;
  struct Case {
    bool mode, first;
    uint32_t winner, time;
    bool finished;
    std::string text;
  };
  // After the first row the text is the gap to the winner: 144690 - 83456 = 61234 ms gives
  // +1:01.234. A time below the winner's is held at +0.000 rather than wrapping round in unsigned
  // arithmetic, and with mode off the full time is shown.
  const Case cases[] = {
      {true, true, 83456, 83456, true, "01:23.456"},   {true, false, 83456, 85956, true, "+2.500"},
      {true, false, 83456, 144690, true, "+1:01.234"}, {true, false, 83456, 80000, true, "+0.000"},
      {true, false, 83456, 90000, false, "--:--.---"}, {false, false, 0, 90000, true, "01:30.000"},
  };
  for (const Case& c : cases) {
    row.finished = c.finished;
    row.race_time = c.time;
    EXPECT_EQ(rs::time_text(c.mode, c.winner, row, c.first), c.text) << c.time;
  }
  EXPECT_EQ(rs::lap_text(std::nullopt), "--:--.---");
  EXPECT_EQ(rs::format_delta(1234), "+1.234");
  EXPECT_EQ(rs::format_delta(-500), "-0.500");
  EXPECT_EQ(rs::format_delta(0), "0.000");
}

TEST(ResultsLaps, PitchAndScroll) {
  const std::pair<size_t, float> pitches[] = {{1, 31}, {5, 31}, {11, 20}, {12, 19}, {40, 19}};
  for (const auto& [laps, pitch] : pitches) EXPECT_EQ(rs::laps_pitch(laps), pitch) << laps;
  EXPECT_EQ(rs::last_laps_scroll(5), 0u);
  // Eleven rows fit, so 40 laps scroll by at most 29.
  EXPECT_EQ(rs::last_laps_scroll(40), 29u);
  Game g = finished(GameKind::QuickRace, 3, {40, 5, 0});
  g.results_page->results_state[0] = 1;  // LAPS
  for (int i = 0; i < 50; ++i) rs::scroll(g, true);
  EXPECT_EQ(g.results_page->results_state[1], 29u);
  rs::scroll(g, false);
  EXPECT_EQ(g.results_page->results_state[1], 28u);
  EXPECT_FALSE(g.menu_sound);
  // The next driver resets the scroll and asks for SELECT; the last stays.
  rs::move_cursor(g, true);
  EXPECT_EQ(g.cursor, 1u);
  EXPECT_EQ(g.results_page->results_state[1], 0u);
  EXPECT_EQ(g.menu_sound, front::sound::SELECT);
  rs::scroll(g, true);
  EXPECT_EQ(g.results_page->results_state[1], 0u) << "5 laps fit";
  rs::move_cursor(g, true);
  // The move to driver 2 left SELECT here; without clearing it the silent press at the end could
  // not be told apart.
  g.menu_sound.reset();
  rs::move_cursor(g, true);
  EXPECT_EQ(g.cursor, 2u);
  EXPECT_FALSE(g.menu_sound);
  // On CLASSIFICATION Left and Right do nothing; Up and Down move the cursor.
  g.results_page->results_state[0] = 0;
  rs::move_cursor(g, false);
  EXPECT_EQ(g.cursor, 2u);
  rs::scroll(g, true);
  EXPECT_EQ(g.cursor, 2u);
  rs::scroll(g, false);
  EXPECT_EQ(g.cursor, 1u);
}

TEST(ResultsRows, BuiltFromTheClassification) {
  Game g = finished(GameKind::Knockout, 3, {3, 2, 1});
  // This lap differs from the car's own knocked_out of 3, so the row shows which source was used.
  g.road->lap_chart->rows[2].out_lap = 2;
  front::CarInfo info;
  info.number = 7;
  info.name = "Red Arrow";
  g.installed->cars = {info};
  std::vector<kelv_sim::session::RaceCar> cars(3);
  cars[0].profile.name = "Ann Lee";
  cars[0].profile.nick = "ANN";
  cars[0].number = 7;
  cars[0].human = true;
  cars[0].profile.player_colour = {255, 0, 16};
  cars[2].progress.knocked_out = 3;
  g.road->results[0].points = 12;
  // The braced list copies the rows before the old vector is replaced. Each row takes its car
  // index along, so rows[0] must read cars[2] and rows[1] the named car 0, while place counts from
  // 0 in the new order.
  g.road->results = {g.road->results[2], g.road->results[0], g.road->results[1]};  // car 2 won
  const auto rows = rs::build_rows(g.road->results, cars, g, false);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].name, "Ann Lee");
  EXPECT_EQ(rows[1].short_name, "ANN");
  EXPECT_EQ(rows[1].car_name, "Red Arrow");
  EXPECT_EQ(rows[1].colour, 0xff0010u);
  EXPECT_TRUE(rows[1].player);
  EXPECT_EQ(rows[1].points, 12u);
  EXPECT_EQ(rows[1].place, 1u);
  EXPECT_EQ(rows[0].car_name, "") << "no car of that number";
  EXPECT_EQ(rows[0].knocked_out, 2u) << "the lap chart's knock-out lap wins";
  // The row points into the lap chart and does not own it, so laps must not be used once the chart
  // is reset below.
  EXPECT_EQ(rows[0].laps, &g.road->lap_chart->rows[2]);
  EXPECT_FALSE(rs::build_rows(g.road->results, cars, g, true)[1].points)
      << "no points in time attack";
  // Without a lap chart the car's own lap stands in; its knock-out time
  // (race milliseconds) is no lap.
  cars[2].progress.knocked_out = 52150;
  cars[2].progress.lap = 4;
  g.road->lap_chart.reset();
  EXPECT_EQ(rs::build_rows(g.road->results, cars, g, false)[0].knocked_out, 4u);
}

TEST(ResultsRecords, CardsByCount) {
  EXPECT_EQ(rs::record_cards(1).size(), 1u);
  EXPECT_EQ(rs::record_cards(1)[0].w, 568);
  EXPECT_EQ(rs::record_cards(2)[1].x, 650);
  const auto three = rs::record_cards(3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[1].x, 452);
  EXPECT_EQ(three[2].w, 376);
}

TEST(ResultsTabs, StatusPaths) {
  Game g = finished(GameKind::Knockout, 3, {3, 3, 3});
  g.results_page->results_state[0] = 2;
  EXPECT_EQ(rs::status_path(g), "KNOCKOUT // RESULTS // RACE CHART");
  g = finished(GameKind::LeagueRace, 8);
  league::League lg;
  lg.places.resize(league::PLACES);
  lg.places[12].human = true;
  g.league_play->leagues = {lg};
  // The outcome the league race itself gave, no shot override.
  g.league_play->league_outcome = league::LeagueOutcome{league::SeasonOutcome::GoesOn, 2};
  g.results_page->results_state[0] = 1;  // LEAGUE after CLASSIFICATION
  EXPECT_EQ(rs::status_path(g), "LEAGUE // RESULTS // LEAGUE") << "the season goes on";
  g.league_play->league_outcome = league::LeagueOutcome{league::SeasonOutcome::Promoted, 2};
  ASSERT_FALSE(g.headless->forced_outcome);
  EXPECT_EQ(rs::status_path(g), "LEAGUE // FINAL RESULTS // DIVISION 2");
  // Only the human's place changes: 12 reads DIVISION 2 and 1 reads THE FINAL, though the outcome
  // still holds 2.
  g.league_play->leagues[0].places[12].human = false;
  g.league_play->leagues[0].places[1].human = true;
  EXPECT_EQ(rs::status_path(g), "LEAGUE // FINAL RESULTS // THE FINAL");
}
