/*
 * Covers a league's whole season: drawing the drivers, choosing tracks, building the grid, scoring
 * a race, ending the season and describing the standing. The 26 places form one array split into
 * divisions of 2, 8, 8 and 8, with division 0 as the Final, so a driver's index gives both
 * division and rank. Random choices go through a caller-owned state, and several tests pin its
 * final value, so an added, removed or reordered draw fails even when the visible result looks
 * right. Most tests build a league with drivers named after their starting index, which makes each
 * later move readable.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "kelvrun/game/game.hpp"
#include "kelvrun/league/league.hpp"

using namespace kelvrun::league;

namespace {

const std::vector<uint32_t> CODES(TRACKS.begin(), TRACKS.end());

std::vector<Profile> profiles(size_t n) {
  std::vector<Profile> out(n);
  // Name and nick carry the index, so a drawn driver can be traced back to its pool entry.
  for (size_t i = 0; i < n; ++i) out[i].name = out[i].nick = "P" + std::to_string(i);
  return out;
}

// A league of drivers named D0..D25 in place order, the human at `human`.
League league_with_human(std::optional<size_t> human) {
  League l;
  l.name = l.file = "Test";
  l.places.resize(PLACES);
  for (size_t i = 0; i < PLACES; ++i) {
    l.places[i].name = l.places[i].nick = "D" + std::to_string(i);
    // An empty `human` compares unequal to every index, so `std::nullopt` gives a league without a
    // player.
    l.places[i].human = human == i;
  }
  return l;
}

std::vector<std::string> names(std::span<const LeagueDriver> places) {
  std::vector<std::string> out;
  for (const auto& p : places) out.push_back(p.name);
  return out;
}

// The finish list in which the division's places finish in their order.
std::vector<PlaceValue> in_order(size_t d) {
  std::vector<PlaceValue> f;
  // Places are league-wide and count from 0, finishing positions count from 1. Division 3 gives
  // {18, 1} up to {25, 8}.
  for (size_t k = 0; k < DIV_SIZE[d]; ++k) f.push_back({DIV_START[d] + k, uint32_t(k + 1)});
  return f;
}

}  // namespace

TEST(LeagueSeason, DrawIsTheMenuGenerator) {
  kelvrun::front::Game game;
  // The state is copied before either side draws, so both run from the same start. The last check
  // shows the states agree too, not just the values returned.
  uint32_t rng = game.menu_rng;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(draw(rng), game.next_random());
  EXPECT_EQ(rng, game.menu_rng);
}

// Blanks are trimmed at both ends, and a name with nothing left becomes `Default`. The limit is 15
// characters, not bytes: the accented case has 17 characters and keeps 15, which take 23 bytes, so
// no character is cut in half.
TEST(LeagueSeason, NewLeagueName) {
  struct Case {
    std::optional<std::string_view> given;
    const char* want;
  };
  const Case cases[] = {
      {std::nullopt, "Default"},
      {"", "Default"},
      {" \t ", "Default"},
      {"  Oval Cup  ", "Oval Cup"},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
      {"\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9xx",
       "\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    uint32_t rng = 1;
    const League l = League::create(c.given, {}, Profile::defaults(), rng, 20260101);
    EXPECT_EQ(l.name, c.want);
    EXPECT_EQ(l.file, c.want);
  }
}

TEST(LeagueSeason, NewLeagueDrawsItsDrivers) {
  // Five profiles from state 6552: pool indexes 0, 4, 1, 2, 3 fill places 0-4,
  // the rest are default drivers, the player lands on place 20.
  Profile you;
  // The player needs a name other than `Player`, which default drivers carry, or the counts below
  // could not tell them apart.
  you.name = "Me";
  uint32_t rng = 6552;
  const auto five = profiles(5);
  League l = League::create("Cup", five, you, rng, 20261217);
  ASSERT_EQ(l.places.size(), PLACES);
  // Pins the number of draws as well as their results; an extra draw would shift everything that
  // follows from the same state.
  EXPECT_EQ(rng, 294300002u);
  const std::vector<std::string> first = {"P0", "P4", "P1", "P2", "P3", "Player"};
  const auto all = names(l.places);
  EXPECT_EQ(std::vector(all.begin(), all.begin() + 6), first);
  EXPECT_EQ(l.places[20].name, "Me");
  EXPECT_TRUE(l.places[20].human);
  EXPECT_EQ(std::count_if(l.places.begin(), l.places.end(), [](auto& p) { return p.human; }), 1);
  EXPECT_EQ(l.create_date, 20261217u);
  EXPECT_EQ(l.player_division(), 3u);

  // Thirty profiles: 25 different computer drivers, no default among them.
  uint32_t rng2 = 77;
  l = League::create("Cup", profiles(30), you, rng2, 0);
  std::vector<std::string> drawn;
  for (const auto& p : l.places)
    if (!p.human) drawn.push_back(p.name);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(std::unique(drawn.begin(), drawn.end()), drawn.end());
  EXPECT_EQ(drawn.size(), 25u);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "Player"), 0);

  // No profiles: 25 default drivers; the pool draws nothing, the place one draw.
  uint32_t rng3 = 5, expect = 5;
  l = League::create("Cup", {}, you, rng3, 0);
  draw(expect);
  EXPECT_EQ(rng3, expect);
  const auto defaults = names(l.places);
  EXPECT_EQ(std::count(defaults.begin(), defaults.end(), "Player"), 25);
}

// Division 3 races the lowest tier, and Divisions 2 and 1 add the tracks of the tiers below them.
// The Final races only its own track. A code such as 310 or 410 marks a bonus track, which is left
// out of the season's races. Asking for a division that does not exist gives an empty list here,
// not an exit.
TEST(LeagueSeason, DivisionsAndTracks) {
  const size_t divisions[] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                              2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
  for (size_t i = 0; i < PLACES; ++i)
    EXPECT_EQ(league_with_human(i).player_division(), divisions[i]) << i;
  EXPECT_EQ(league_with_human(std::nullopt).player_division(), 3u);

  using V = std::vector<size_t>;
  EXPECT_EQ(division_tracks(CODES, 3), (V{0, 1}));
  EXPECT_EQ(division_tracks(CODES, 2), (V{0, 1, 2, 3}));
  EXPECT_EQ(division_tracks(CODES, 1), (V{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(division_tracks(CODES, 0), (V{7}));
  EXPECT_EQ(division_tracks(CODES, 4), V{});
  EXPECT_EQ(bonus_tracks(CODES, 1), (V{6}));  // 310: opened by Division 1, never raced
  for (size_t d : {0, 2, 3, 4, 9}) EXPECT_EQ(bonus_tracks(CODES, d), V{}) << d;
  const std::vector<uint32_t> odd = {5, 10, 410, 109};
  EXPECT_EQ(division_tracks(odd, 1), (V{0, 3}));  // tier 0 counts as below 400
  EXPECT_EQ(bonus_tracks(odd, 0), (V{2}));
  EXPECT_EQ(bonus_tracks(odd, 4), (V{1}));
  EXPECT_EQ(bonus_tracks(odd, 7), (V{1}));  // above 4: tier 0

  League l = league_with_human(18);
  EXPECT_EQ(l.current_track(CODES), 0u);
  l.race_number = 1;
  EXPECT_EQ(l.current_track(CODES), 1u);
  // Division 3 has two tracks, so index 5 is outside its list and falls back to the first one.
  l.race_number = 5;  // past the end: the first track
  EXPECT_EQ(l.current_track(CODES), 0u);
  // Neither code is low enough for Division 3, so there is no current track and the result is
  // empty.
  EXPECT_EQ(l.current_track(std::vector<uint32_t>{200, 400}), std::nullopt);
  EXPECT_EQ(league_with_human(0).current_track(CODES), 7u);
}

TEST(LeagueSeason, RaceGrid) {
  const League l = league_with_human(12);
  const auto grid = l.race_grid(2);
  ASSERT_EQ(grid.size(), 8u);
  // The grid reverses the standings: place 10 leads the division and gets the last slot, 7, while
  // place 17 gets slot 0. Slots count from 0.
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(grid[k], (PlaceValue{10 + k, 7 - k}));
  // The Final: the human always takes slot 1.
  EXPECT_EQ(league_with_human(0).race_grid(0), (std::vector<PlaceValue>{{0, 1}, {1, 0}}));
  EXPECT_EQ(league_with_human(1).race_grid(0), (std::vector<PlaceValue>{{0, 0}, {1, 1}}));
}

// Rows stay in standings order whatever their values. A place without a value shows 0, the second
// pair for place 11 is ignored, and place 3 is dropped because it is outside the human's division.
// Ranks in the rows count from 1.
TEST(LeagueSeason, DivisionRows) {
  const League l = league_with_human(11);
  const std::vector<PlaceValue> values = {{11, 4}, {10, 2}, {11, 9}, {3, 1}};
  const auto rows = l.division_rows(values);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], (DivisionRow{"D10", 1, 2, false}));
  EXPECT_EQ(rows[1], (DivisionRow{"D11", 2, 4, true}));  // the first pair of its place
  EXPECT_EQ(rows[7], (DivisionRow{"D17", 8, 0, false}));
}

TEST(LeagueSeason, ApplyRaceScoresThePlayersDivision) {
  // The human in place 18 makes Division 3 the one scored from the finish list; the other three
  // divisions get drawn results.
  League l = league_with_human(18);
  // D18 wins, D19 second, D20 ninth, D21 missing, the rest 3rd-7th.
  const std::vector<PlaceValue> finish = {{18, 1}, {19, 2}, {20, 9}, {22, 3},
                                          {23, 4}, {24, 5}, {25, 6}};
  uint32_t rng = 99;
  const LeagueOutcome out = l.apply_race(finish, 3, CODES, rng);
  EXPECT_EQ(out, (LeagueOutcome{SeasonOutcome::GoesOn, 3}));
  EXPECT_EQ(rng, 631955522u);  // three drawn orders: the Final, Division 1, Division 2
  const auto div3 = l.division(3);
  // Drivers are sorted by points after scoring. D20 (ninth) and D21 (missing) both have 0 and keep
  // their earlier order at the end.
  EXPECT_EQ(names(div3),
            (std::vector<std::string>{"D18", "D19", "D22", "D23", "D24", "D25", "D20", "D21"}));
  const uint32_t points[] = {12, 10, 8, 6, 4, 3, 0, 0};
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(div3[k].points, points[k]) << k;
  EXPECT_EQ(div3[0].wins, 1u);
  EXPECT_EQ(div3[1].seconds, 1u);
  EXPECT_EQ(div3[2].thirds, 1u);
  EXPECT_EQ(div3[6].wins + div3[6].seconds + div3[6].thirds + div3[7].wins, 0u);
  EXPECT_EQ(l.race_number, 1u);
  EXPECT_EQ(l.races_done, 1u);
  // The race's lap count, 3, is added once for the race and not once per driver.
  EXPECT_EQ(l.laps_done, 3u);

  // The other divisions got the drawn orders, sorted by their points:
  // the Final [2, 1]; Division 1 [3, 4, 8, 7, 5, 1, 2, 6]; Division 2 [2, 3, 4, 5, 6, 1, 8, 7].
  EXPECT_EQ(names(l.division(0)), (std::vector<std::string>{"D1", "D0"}));
  // Entry k of a drawn order is the finishing position of the division's place k. In Division 1,
  // D2 is 3rd, D3 4th and D4 8th, while the 1 stands at index 5, so D7 moves to the front.
  EXPECT_EQ(names(l.division(1)),
            (std::vector<std::string>{"D7", "D8", "D2", "D3", "D6", "D9", "D5", "D4"}));
  EXPECT_EQ(names(l.division(2)),
            (std::vector<std::string>{"D15", "D10", "D11", "D12", "D13", "D14", "D17", "D16"}));
}

TEST(LeagueSeason, DrawnOrdersArePermutations) {
  for (uint32_t seed : {1u, 2u, 12345u, 0xdeadbeefu}) {
    League l = league_with_human(4);
    uint32_t rng = seed;
    // An empty finish list is valid: the human's division, here Division 1, scores nothing while
    // the others are still drawn.
    l.apply_race({}, 1, CODES, rng);
    for (size_t d : {0, 2, 3}) {
      uint32_t sum = 0, wins = 0, seconds = 0, thirds = 0;
      for (const auto& p : l.division(d))
        sum += p.points, wins += p.wins, seconds += p.seconds, thirds += p.thirds;
      // If each position is given out once, the points must add up to the table's first entries:
      // 12 + 10 = 22 for the Final and 46 for a division of eight. A repeated or missing position
      // would change the sum.
      EXPECT_EQ(sum, std::accumulate(POINTS.begin(), POINTS.begin() + DIV_SIZE[d], 0u)) << d;
      EXPECT_EQ(wins, 1u);
      EXPECT_EQ(seconds, 1u);
      // The Final has two drivers, so nobody can finish third.
      EXPECT_EQ(thirds, d == 0 ? 0u : 1u);
      // The division is sorted, most points first.
      EXPECT_TRUE(std::is_sorted(l.division(d).begin(), l.division(d).end(),
                                 [](auto& a, auto& b) { return a.points > b.points; }));
    }
    for (const auto& p : l.division(1)) EXPECT_EQ(p.points, 0u);  // nobody finished
  }
}

// The sort must be stable. Seventh place is worth 2 points and eighth 1, and the five drivers left
// on 20 have to stay in their earlier order behind D17, D12 and D15.
TEST(LeagueSeason, TiesKeepTheirOrder) {
  League l = league_with_human(10);
  for (size_t k = 0; k < 8; ++k) l.places[10 + k].points = 20;
  l.places[17].points = 30;
  // D12 and D15 finish 7th and 8th: D12 goes to 22, D15 to 21; the others stay 20.
  const std::vector<PlaceValue> finish = {{12, 7}, {15, 8}};
  uint32_t rng = 3;
  l.apply_race(finish, 2, CODES, rng);
  EXPECT_EQ(names(l.division(2)),
            (std::vector<std::string>{"D17", "D12", "D15", "D10", "D11", "D13", "D14", "D16"}));
}

TEST(LeagueSeason, OutcomeByPlaceAtTheSeasonsEnd) {
  using O = SeasonOutcome;
  // One entry for each human place. The number beside a promotion is the division being left; the
  // other outcomes carry 3, whatever the player's division.
  const LeagueOutcome want[PLACES] = {
      {O::WonLeague, 3},  {O::LostFinal, 3},  {O::Promoted, 1},   {O::SeasonOver, 3},
      {O::SeasonOver, 3}, {O::SeasonOver, 3}, {O::SeasonOver, 3}, {O::SeasonOver, 3},
      {O::Relegated, 3},  {O::Relegated, 3},  {O::Promoted, 2},   {O::Promoted, 2},
      {O::SeasonOver, 3}, {O::SeasonOver, 3}, {O::SeasonOver, 3}, {O::SeasonOver, 3},
      {O::Relegated, 3},  {O::Relegated, 3},  {O::Promoted, 3},   {O::Promoted, 3},
      {O::SeasonOver, 3}, {O::SeasonOver, 3}, {O::SeasonOver, 3}, {O::SeasonOver, 3},
      {O::SeasonOver, 3}, {O::SeasonOver, 3}};
  for (size_t p = 0; p < PLACES; ++p) {
    League l = league_with_human(p);
    const size_t d = l.player_division();
    // Moves to the division's last race, so the next `apply_race` ends the season. The Final has
    // one track, which leaves this at 0.
    l.race_number = uint32_t(division_tracks(CODES, d).size() - 1);
    uint32_t rng = 7;
    // Finishing in the existing order keeps each driver where they were, so the outcome depends
    // only on the starting place `p`.
    EXPECT_EQ(l.apply_race(in_order(d), 1, CODES, rng), want[p]) << p;
    EXPECT_TRUE(l.places[p].human) << p;
  }
  // The race before the last goes on; a division without tracks ends every race.
  League l = league_with_human(20);
  uint32_t rng = 7;
  EXPECT_EQ(l.apply_race(in_order(3), 1, CODES, rng).kind, O::GoesOn);
  League none = league_with_human(20);
  EXPECT_EQ(none.apply_race(in_order(3), 1, std::vector<uint32_t>{400}, rng).kind, O::SeasonOver);
}

// Ending a season exchanges drivers across each division border, whatever happened to the player.
// The outcome argument only decides which tracks are returned: a promotion opens those of the
// division just left, with its bonus tracks, and winning the league opens the Final's.
TEST(LeagueSeason, EndSeason) {
  struct Case {
    size_t human;
    SeasonOutcome outcome;
    std::vector<size_t> opened;
  };
  const Case cases[] = {
      {19, SeasonOutcome::Promoted, {0, 1}},
      {11, SeasonOutcome::Promoted, {0, 1, 2, 3}},
      {2, SeasonOutcome::Promoted, {0, 1, 2, 3, 4, 5, 6}},  // with the bonus track 310
      {0, SeasonOutcome::WonLeague, {7}},
      {1, SeasonOutcome::LostFinal, {}},
      {9, SeasonOutcome::Relegated, {}},
      {22, SeasonOutcome::SeasonOver, {}},
  };
  for (const Case& c : cases) {
    League l = league_with_human(c.human);
    for (auto& p : l.places) p.points = p.wins = p.seconds = p.thirds = 5;
    // Each counter starts above 0, so the checks can tell those cleared with the season from the
    // league totals that must survive it.
    l.race_number = 2, l.races_done = 9, l.laps_done = 30, l.season_ms = 1000,
    l.season_best_lap = 50;
    EXPECT_EQ(l.end_season(c.outcome, CODES), c.opened) << c.human;
    // Entry i is the old index of the driver now in place i. One pair crosses between the Final
    // and Division 1 (1 and 2), and two pairs cross at each lower border: 8, 9 with 10, 11 and 16,
    // 17 with 18, 19.
    const std::vector<size_t> from = {0,  2,  1,  3,  4,  5,  6,  7,  10, 11, 8,  9,  12,
                                      13, 14, 15, 18, 19, 16, 17, 20, 21, 22, 23, 24, 25};
    for (size_t i = 0; i < PLACES; ++i) {
      EXPECT_EQ(l.places[i].name, "D" + std::to_string(from[i]));
      EXPECT_EQ(l.places[i].points + l.places[i].wins + l.places[i].seconds + l.places[i].thirds,
                0u);
    }
    EXPECT_EQ(l.race_number + l.season_ms + l.season_best_lap, 0u);
    EXPECT_EQ(l.races_done, 9u);
    EXPECT_EQ(l.laps_done, 30u);
  }
}

// The gap is measured to the last place that goes up, not to the leader. In Division 2 that is the
// second place, so 18 - 6 gives 12 points, although the leader has 20. In Division 1 only the
// first goes up, giving 12 - 8 = 4. A driver level on points but outside the zone is told so
// instead of being counted in it.
TEST(LeagueSeason, StatusText) {
  struct Case {
    size_t human;
    uint32_t race_number;
    std::vector<uint32_t> points;  // of the player's division, in place order
    const char* text;
    uint32_t tone;
  };
  const Case cases[] = {
      {0, 0, {0, 0}, "ONE RACE FOR THE LEAGUE", 3},
      {5, 0, {}, "SEASON NOT STARTED", 0},
      {2, 1, {12}, "ON COURSE FOR THE FINAL", 1},
      {8, 1, {}, "IN THE DROP ZONE", 2},
      {4, 1, {12, 10, 8}, "4 PTS OFF THE FINAL", 0},
      {3, 1, {12, 12}, "LEVEL WITH 1ST PLACE", 0},
      {11, 2, {20, 18}, "IN THE PROMOTION ZONE", 1},
      {17, 2, {}, "IN THE DROP ZONE", 2},
      {13, 2, {20, 18, 10, 6}, "12 PTS OFF PROMOTION", 0},
      {18, 1, {12}, "IN THE PROMOTION ZONE", 1},
      {25, 1, {12, 10}, "10 PTS OFF PROMOTION", 0},  // Division 3 has no drop zone
      {21, 1, {12, 0, 0, 0}, "LEVEL WITH 2ND PLACE", 0},
  };
  for (const Case& c : cases) {
    League l = league_with_human(c.human);
    l.race_number = c.race_number;
    const size_t d = l.player_division();
    // Places beyond the listed points stay at 0, so in cases with an empty list the standing rests
    // on position alone.
    for (size_t k = 0; k < c.points.size(); ++k) l.places[DIV_START[d] + k].points = c.points[k];
    const LeagueStatus s = status_text(l, CODES);
    EXPECT_EQ(s.text, c.text) << c.human;
    EXPECT_EQ(s.tone, c.tone) << c.human;
    EXPECT_EQ(s.division, d);
    EXPECT_EQ(s.place, c.human - DIV_START[d]);
  }

  League l = league_with_human(13);
  l.race_number = 5;
  l.places[10].points = 30;
  l.places[13].points = 18;
  const LeagueStatus s = status_text(l, CODES);
  EXPECT_EQ(s.division_size, 8u);
  EXPECT_EQ(s.race_count, 4u);
  EXPECT_EQ(s.next_race, 0u);  // past the season's races
  EXPECT_EQ(s.points, 18u);
  // Unlike the gap in the text, `behind` is measured to the division's leader: 30 - 18.
  EXPECT_EQ(s.behind, 12u);
  EXPECT_TRUE(s.started);

  // Without a human place: Division 3, place 0.
  const LeagueStatus none = status_text(league_with_human(std::nullopt), CODES);
  EXPECT_EQ(none.division, 3u);
  EXPECT_EQ(none.place, 0u);
  EXPECT_EQ(none.text, "SEASON NOT STARTED");
}

TEST(LeagueSeason, RaceProfile) {
  Profile p;
  p.name = "Name", p.nick = "Nick", p.picture = "League/Profiles/Gfx/a.tga";
  // Both fractions are exact in binary, so the copies can be compared with plain equality below.
  p.aggressiveness = 0.25f, p.eagerness = 0.75f;
  p.colour = {1, 2, 3};
  p.car_colours = {{{4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
  const auto r = race_profile(p);
  EXPECT_EQ(r.name, "Name");
  EXPECT_EQ(r.nick, "Nick");
  EXPECT_EQ(r.picture, p.picture);
  EXPECT_EQ(r.aggressiveness, 0.25f);
  EXPECT_EQ(r.eagerness, 0.75f);
  EXPECT_EQ(r.car_colours, p.car_colours);  // present: the race paints the car with them
  EXPECT_EQ(r.player_colour, p.colour);
}

// One fewer profile comes back than the smaller of the pool and the eight slots: 20 profiles give
// 7, 3 give 2 and 1 gives none. An empty pool returns at once without drawing, so the state stays
// at 5.
TEST(LeagueSeason, PickProfiles) {
  uint32_t rng = 1234;
  EXPECT_EQ(pick_profiles(20, 8, rng), (std::vector<size_t>{19, 5, 3, 0, 14, 18, 7}));
  EXPECT_EQ(rng, 2768565231u);

  for (uint32_t seed : {1u, 99u, 4242u}) {
    rng = seed;
    auto got = pick_profiles(20, 8, rng);
    ASSERT_EQ(got.size(), 7u);
    // Sorting brings repeated picks next to each other for `std::unique` and puts the largest
    // index last for the range check.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(std::unique(got.begin(), got.end()), got.end());
    EXPECT_LT(got.back(), 20u);
    rng = seed;
    EXPECT_EQ(pick_profiles(3, 8, rng).size(), 2u);
  }
  // One profile: one draw for it and one for its slot, nothing returned.
  rng = 5;
  uint32_t expect = 5;
  // Two draws are spent even though the result is empty, so a caller's later random numbers depend
  // on the pool having held one profile.
  draw(expect), draw(expect);
  EXPECT_TRUE(pick_profiles(1, 8, rng).empty());
  EXPECT_EQ(rng, expect);
  rng = 5;
  EXPECT_TRUE(pick_profiles(0, 8, rng).empty());
  EXPECT_EQ(rng, 5u);
}

// A broken league ends the process with code 101 and a message on the error stream. `EXPECT_EXIT`
// runs its statement in a child process, so the state and the leagues here are not changed by the
// calls that stop.
TEST(LeagueSeasonDeathTest, BrokenInvariantsStopTheProgram) {
  League short_list = league_with_human(20);
  short_list.places.pop_back();
  uint32_t rng = 1;
  EXPECT_EXIT(short_list.apply_race({}, 1, CODES, rng), testing::ExitedWithCode(101),
              "league: a league holds 25 places, not 26");
  const League l = league_with_human(20);
  // The valid divisions are 0 to 3. Unlike `division_tracks`, which returns an empty list for 4,
  // this call treats it as a broken rule.
  EXPECT_EXIT(l.division(4), testing::ExitedWithCode(101), "league: division 4 does not exist");
  League copy = l;
  // Places run from 0 to 25, so 26 is the first index past the end.
  const std::vector<PlaceValue> finish = {{26, 1}};
  EXPECT_EXIT(copy.apply_race(finish, 1, CODES, rng), testing::ExitedWithCode(101),
              "league: finish place 26 is past the league");
}
