/*
 * Checks the league load screen twice over: first the pure helpers that turn a league's state into
 * text, window positions and widths, then the drawing functions. The drawing tests paint into a
 * vertex batch and find shapes by their exact colour and alpha, so a change of palette or opacity
 * breaks them as surely as a change of geometry. Positions are turned back from canvas units into
 * design units, with canvas y 240 matching design y 360, before they are compared with the
 * layout's numbers. Leagues come from one seeded builder, which keeps the names, points and the
 * human's row the same on each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/league/zones.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"
#include "support/ui_batch.hpp"

using namespace kelvrun;
namespace ll = menu_modern::league_load;
using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;
using menu_modern::Colour;
using menu_modern::MenuLayout;

using kelv_test::hud_batch;
using kelv_test::shared_ui;

namespace {

// A hair of feather so that extents are the shapes' own.
const MenuLayout L{2.0f / 3, 853.333f, 1e-3f};

// Red, green and blue are compared between the two colours, but the alpha of `b` is ignored in
// favour of the `alpha` argument. The palette constants can thus be matched at whatever opacity a
// shape is drawn with. The tolerance is far below one 8-bit colour step (1/255 is about 0.0039).
bool same(const Colour& a, const Colour& b, float alpha) {
  return std::abs(a[0] - b[0]) < 1e-4f && std::abs(a[1] - b[1]) < 1e-4f &&
         std::abs(a[2] - b[2]) < 1e-4f && std::abs(a[3] - alpha) < 1e-4f;
}

// The canvas y range of the vertices in a colour at an alpha.
std::pair<float, float> y_range(const Batch& b, Colour c, float alpha) {
  // These start values lie outside the canvas, so if nothing matches the result is the inverted
  // range {1e9, -1e9} and a caller's nearness check fails rather than passing by accident.
  float lo = 1e9f, hi = -1e9f;
  for (const auto& v : b.vertices)
    if (same(v.color, c, alpha)) lo = std::min(lo, v.pos[1]), hi = std::max(hi, v.pos[1]);
  return {lo, hi};
}

// The standings rows (0-based, League Load geometry: rows from 341, 29
// apart) that hold vertices in the colour at the alpha.
std::set<int> rows_with(const Batch& b, Colour c, float alpha, float rows_top, float pitch) {
  std::set<int> out;
  for (const auto& v : b.vertices)
    if (same(v.color, c, alpha)) {
      // Undoes the layout's scaling and centring, so the row sum can use design pixels.
      const float design_y = (v.pos[1] - 240) / L.scale + 360;
      // `pitch` is the row's height without the 1 px gap, hence the + 1. With top 341 and pitch
      // 28, a vertex at 515 gives (515 - 341) / 29 = row 6. Floor, unlike a plain cast, sends a
      // vertex just above the table to row -1, where it spoils the expected set instead of hiding
      // in row 0.
      out.insert(int(std::floor((design_y - rows_top) / (pitch + 1))));
    }
  return out;
}

// Builds a league with the human at a chosen 0-based place. The human flag that `create` sets is
// cleared first, so exactly one place carries it. Points fall from 40 at place 0 by one for each
// place, which keeps the divisions sorted and free of ties.
league::League sample_league(size_t human_place, uint32_t race_number) {
  uint32_t rng = 7;
  league::League lg = league::League::create("Cup", {}, league::Profile::defaults(), rng, 20240507);
  for (auto& p : lg.places) p.human = false;
  lg.places[human_place].human = true;
  lg.race_number = race_number;
  for (size_t i = 0; i < lg.places.size(); ++i) lg.places[i].points = uint32_t(40 - i);
  return lg;
}

}  // namespace

// The window shows eight slots and starts three above the cursor, held between 0 and n - 8. For 12
// slots, cursor 4 gives 1, while cursor 9 would give 6 and is held at 4. A cursor past the end
// (99) is held in the same way, and lists of eight or fewer, the empty one included, start at 0.
TEST(LeagueLoad, SlotWindowKeepsTheCursorFourthInView) {
  struct Case {
    size_t n, cursor, first;
  } cases[] = {{12, 9, 4}, {12, 2, 0}, {12, 11, 4}, {12, 99, 4}, {8, 7, 0},
               {9, 5, 1},  {5, 4, 0},  {0, 3, 0},   {12, 4, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(ll::first_in_view(c.n, c.cursor), c.first) << c.n << " " << c.cursor;
}

// The pair is the thumb's offset and length on a track of 366. With nine slots the length is 366 x
// 8 / 9 and the offset for first slot 1 is 366 x 1 / 9. With twelve, 122 + 244 comes to the full
// 366. Eight slots all fit, so there is no thumb.
TEST(LeagueLoad, ScrollThumbOnlyAboveEight) {
  EXPECT_FALSE(ll::scroll_thumb(8, 0));
  const auto nine = ll::scroll_thumb(9, 1);
  ASSERT_TRUE(nine);
  EXPECT_NEAR(nine->second, 2928.0f / 9, 1e-4);
  EXPECT_NEAR(nine->first, 366.0f / 9, 1e-4);
  const auto twelve = ll::scroll_thumb(12, 4);
  EXPECT_NEAR(twelve->first + twelve->second, 366, 1e-3) << "the last window ends the track";
}

// The date is a decimal yyyymmdd number, and 0 means unset, which removes the whole CREATED part
// with its separator. Division 0 reads as the Final, and a single race takes the singular.
TEST(LeagueLoad, FactsLineDropsAnUnsetDate) {
  league::League lg = sample_league(20, 0);
  lg.races_done = 1;
  EXPECT_EQ(ll::facts_line(lg, 2), "DIVISION 2 · CREATED 2024-05-07 · 1 RACE IN ALL");
  lg.create_date = 0;
  lg.races_done = 3;
  EXPECT_EQ(ll::facts_line(lg, 0), "THE FINAL · 3 RACES IN ALL");
}

TEST(LeagueLoad, SlotLineAndLeadText) {
  league::LeagueStatus s;
  s.division = 3, s.race_count = 4, s.race_number = 0, s.next_race = 0, s.started = false;
  using Parts = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(ll::slot_line(s), (Parts{{"RACE 1 OF 4 · NOT STARTED", false}}));
  EXPECT_EQ(ll::lead_text(s), "NO RACES YET THIS SEASON");
  // The season's races are all run here, so `race_number` equals the count. The label is built
  // from `next_race` + 1 and reads RACE 1; taking `race_number` + 1 would give RACE 5 OF 4.
  s.race_number = 4, s.next_race = 0, s.started = true, s.points = 17, s.place = 2, s.behind = 5;
  EXPECT_EQ(ll::slot_line(s), (Parts{{"RACE 1 OF 4 · ", false}, {"17", true}, {" PTS", false}}));
  EXPECT_EQ(ll::lead_text(s), "5 PTS TO THE LEADER");
  // `behind` is still 5 at this point, so the lead text has to test the place before the gap.
  s.place = 0;
  EXPECT_EQ(ll::lead_text(s), "YOU LEAD THE DIVISION");
  // The Final has its own wording, which leaves out the points and race count still set on `s`.
  s.division = 0;
  EXPECT_EQ(ll::slot_line(s), (Parts{{"THE FINAL", true}, {" · ONE RACE", false}}));
}

// The next race's pip is 11 wide and the others 9, with gaps of 6: 9 + 11 + 9 + 9 + 3 x 6 = 56.
// Once `race_number` reaches the count no pip is widened, even though `next_race` has gone back to
// 0, which gives 36 + 18 = 54. Without races the width is 0, not a negative gap.
TEST(LeagueLoad, PipWidths) {
  league::LeagueStatus s;
  s.race_count = 4;
  struct Case {
    uint32_t number, next;
    float total;
    std::vector<float> widths;
  } cases[] = {
      {1, 1, 56, {9, 11, 9, 9}},
      {0, 0, 56, {11, 9, 9, 9}},
      {4, 0, 54, {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    s.race_number = c.number, s.next_race = c.next;
    EXPECT_EQ(ll::pips_width(s), c.total);
    for (size_t j = 0; j < 4; ++j) EXPECT_EQ(ll::pip_width(s, j), c.widths[j]) << j;
  }
  s.race_count = 0;
  EXPECT_EQ(ll::pips_width(s), 0);
}

TEST(LeagueLoad, OnePipPerRace) {
  league::LeagueStatus s;
  s.race_count = 6, s.race_number = 0, s.next_race = 0;
  auto b = hud_batch();
  ll::draw_race_pips(b, L.scale, L.pixel, s, 100, 200);
  // The races to come have no glow: their dark discs stand apart.
  std::vector<float> xs;
  for (const auto& v : b.vertices)
    if (same(v.color, {4.0f / 255, 10.0f / 255, 22.0f / 255, 0}, 0.6f)) xs.push_back(v.pos[0]);
  std::sort(xs.begin(), xs.end());
  int groups = xs.empty() ? 0 : 1;
  // Sorted x values that lie more than 2 design units apart belong to different pips, as the gap
  // between pips is 6. Six races with the first one next leave five dark discs, hence five groups.
  for (size_t i = 1; i < xs.size(); ++i) groups += xs[i] - xs[i - 1] > 2 * L.scale;
  EXPECT_EQ(groups, 5);
  float right = -1e9f;
  for (const auto& v : b.vertices) right = std::max(right, v.pos[0]);
  EXPECT_NEAR(right, 100 + 86 * L.scale, 1e-2f) << "six pips: 11 + 5 x 9 + 5 x 6";
}

// The arguments are the leader's points, the driver's points, the row and whether the season has
// started. Equal points give LEVEL on row 1 but no text on row 0, so the row decides who leads,
// not the points.
TEST(LeagueLoad, GapTexts) {
  EXPECT_EQ(ll::gap_text(20, 20, 0, true), std::nullopt) << "the leader shows the dash";
  EXPECT_EQ(ll::gap_text(20, 20, 1, true), "LEVEL");
  EXPECT_EQ(ll::gap_text(20, 13, 3, true), "-7");
  EXPECT_EQ(ll::gap_text(20, 13, 3, false), std::nullopt) << "no gaps before the first race";
  EXPECT_EQ(ll::gap_text(10, 13, 2, true), "LEVEL") << "never below 0";
}

// An empty entry falls back to index 1, as division 2 does here, and a division past the end is
// held at the last entry, so 9 reads index 3.
TEST(LeagueLoad, DivisionCarFallsBackToDivisionOne) {
  league::LeagueDriver d;
  d.car_division = {"F", "ONE", "", "THREE"};
  EXPECT_EQ(ll::division_car(d, 0), "F");
  EXPECT_EQ(ll::division_car(d, 2), "ONE");
  EXPECT_EQ(ll::division_car(d, 9), "THREE");
}

TEST(LeagueLoad, PictureHeightRounds) {
  ll::Cols c;
  c.pic_w = 46;
  EXPECT_EQ(c.pic_h(), 29);
  c.pic_w = 84;
  EXPECT_EQ(c.pic_h(), 52);
}

TEST(Standings, GeometryOfTheLoadPanel) {
  // Place 13 is index 3 of Division 2, which starts at place 10.
  const league::League lg = sample_league(13, 2);
  ll::Standings t;
  t.places = lg.division(2);
  t.zone = ll::load_zone;
  t.division = 2;
  t.origin = {383, 229};
  t.cols = ll::LOAD_COLS;
  t.started = true;
  auto b = hud_batch();
  ll::draw_standings(b, L, t);
  // The player's row (index 3) is lit from 341 + 3 x 29 for 28 px (the
  // frame's fill reaches half a px past the row).
  const auto lit = y_range(b, menu_modern::G_S1, 0.1f);
  EXPECT_NEAR(lit.first, L.centred(0, 341 + 3 * 29)[1], 0.5f * L.scale + 0.01f);
  EXPECT_NEAR(lit.second, L.centred(0, 341 + 3 * 29 + 28)[1], 0.5f * L.scale + 0.01f);
  // Division 2: places 1-2 gain, 7-8 lose.
  EXPECT_EQ(rows_with(b, menu_modern::GAIN, 1, 341, 28), (std::set<int>{0, 1}));
  EXPECT_EQ(rows_with(b, menu_modern::LOSS, 1, 341, 28), (std::set<int>{6, 7}));
}

// Compares two rules for the coloured bars. They differ in the Final, where the load rule marks
// nobody and the table rule marks the second row as a loss. Division 1 has a single gaining row,
// Division 3 has no losing rows, and a season that has not started shows no bars at all.
TEST(Standings, ZoneBarsPerDivisionAndRule) {
  auto table_zone = [](size_t d, size_t p) {
    return uint32_t(league::zone_of_place(uint32_t(d), uint32_t(p)));
  };
  struct Case {
    size_t division;
    bool load_rule, started;
    std::set<int> gain, loss;
  } cases[] = {
      {1, true, true, {0}, {6, 7}}, {3, true, true, {0, 1}, {}},   {0, true, true, {}, {}},
      {0, false, true, {}, {1}},    {1, false, true, {0}, {6, 7}}, {2, true, false, {}, {}},
  };
  for (const Case& c : cases) {
    const league::League lg = sample_league(25, 1);
    ll::Standings t;
    t.places = lg.division(c.division);
    // Both arms are wrapped in `ZoneRule` because the conditional needs one common type for the
    // named rule and the lambda.
    t.zone = c.load_rule ? ll::ZoneRule(ll::load_zone) : ll::ZoneRule(table_zone);
    t.division = c.division;
    t.origin = {383, 229};
    t.cols = ll::LOAD_COLS;
    t.started = c.started;
    auto b = hud_batch();
    ll::draw_standings(b, L, t);
    EXPECT_EQ(rows_with(b, menu_modern::GAIN, 1, 341, 28), c.gain) << c.division;
    EXPECT_EQ(rows_with(b, menu_modern::LOSS, 1, 341, 28), c.loss) << c.division;
  }
}

TEST(LeagueLoad, CurrentChipOnlyOnTheLeagueInPlay) {
  front::Game g;
  g.league_play->leagues = {sample_league(20, 1), sample_league(3, 0)};
  for (size_t current : {0u, 1u}) {
    g.league_play->league_cursor = current;
    // The selected slot stays at 0 while the league in play changes, so the chip must depend on
    // the two being equal and not merely on a league being in play.
    g.cursor = 0;
    auto b = hud_batch();
    ll::draw(g, b, L, 0);
    // The chip's dark tile lies in the panel's head (design y 246 to 264).
    bool chip = false;
    for (const auto& v : b.vertices) {
      const float y = (v.pos[1] - 240) / L.scale + 360,
                  x = (v.pos[0] - L.width / 2) / L.scale + 640;
      chip |= same(v.color, menu_modern::DARK_TILE, 1) && y > 245 && y < 265 && x > 400;
    }
    EXPECT_EQ(chip, current == 0) << current;
  }
  auto empty = hud_batch();
  // `league_cursor` still holds 1 from the loop's last pass, so drawing must cope with a cursor
  // that points past an empty list.
  g.league_play->leagues.clear();
  ll::draw(g, empty, L, 0);
  EXPECT_TRUE(empty.vertices.empty()) << "no leagues: no cards, no panel";
}

TEST(LeagueLoad, TrackCardFollowsItsPlaceAndItsTrack) {
  front::TrackInfo t;
  t.map_info = {0, 100, 0, 0};
  kelv_sim::race::TrackAnalysis shape;
  // A rectangle of 80 by 40. The distances are the running lengths to each corner (80, then + 40,
  // then + 80), and the two splits lie between corners, not on them.
  shape.outline = {{-40, 0, -20}, {40, 0, -20}, {40, 0, 20}, {-40, 0, 20}};
  shape.outline_distances = {0, 80, 120, 200};
  shape.splits = {60, 150};
  t.shape = shape;
  // Captures `t` by reference, so the later edits to its outline show in the next card drawn.
  const auto card = [&](float x, float y) {
    auto b = hud_batch();
    ll::draw_track_card(b, L, t, x, y, 34, 1.8f);
    return b.vertices;
  };
  // The same card drawn elsewhere is the first one moved.
  const auto a = card(1171, 269), moved = card(600, 400);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), moved.size());
  const float dx = (600 - 1171) * L.scale, dy = (400 - 269) * L.scale;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(moved[i].pos[0], a[i].pos[0] + dx, 1e-3f) << i;
    EXPECT_NEAR(moved[i].pos[1], a[i].pos[1] + dy, 1e-3f) << i;
  }
  // A track whose outline changed in the middle draws its own card, and the
  // first track's card comes back with it.
  t.shape->outline[2] = {80, 0, 60};
  const auto other = card(1171, 269);
  EXPECT_FALSE(std::equal(a.begin(), a.end(), other.begin(), other.end(),
                          [](const auto& p, const auto& q) { return p.pos == q.pos; }));
  t.shape->outline[2] = {40, 0, 20};
  const auto again = card(1171, 269);
  ASSERT_EQ(again.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(again[i].pos, a[i].pos) << i;
  // No outline, no card.
  t.shape->outline.clear();
  EXPECT_TRUE(card(1171, 269).empty());
}
