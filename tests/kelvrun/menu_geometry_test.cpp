/*
 * Checks the calculations behind the menus and the race display on small inputs whose results can
 * be worked out by hand. Most tests hand plain values to one function and compare the points or
 * numbers it returns, without a window. The test of the dashed rules instead fills a Batch and
 * reads its vertices back, which needs the Ui that shared_ui builds on first use. The pause layout
 * is read from a Game of which just the screen is set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kelvrun/front/race_helpers.hpp"
#include "kelvrun/game/analysis_data.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"
#include "kelvrun/menu_modern/pause_layout.hpp"
#include "kelvrun/screens/personal/personal_runs.hpp"

using namespace kelvrun::menu_modern;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;
using Points = std::vector<Point>;

namespace {

TEST(ClipPolygon, OneLine) {
  const Points square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The signed distance from the line x: zero or negative is kept, positive is cut away. With x =
  // 5 the corners at 10 go and the two edges that cross the line gain the points (5, 0) and (5,
  // 10).
  auto left_of = [](float x) { return [x](Point p) { return p[0] - x; }; };
  EXPECT_EQ(clip_polygon(square, left_of(20)), square);
  EXPECT_TRUE(clip_polygon(square, left_of(-1)).empty());
  EXPECT_TRUE(clip_polygon({}, left_of(5)).empty());
  EXPECT_EQ(clip_polygon(square, left_of(5)), (Points{{0, 0}, {5, 0}, {5, 10}, {0, 10}}));
  // A vertex on the line stays and adds no crossing.
  EXPECT_EQ(clip_polygon(square, left_of(10)), square);
  // Two corners lie on the line itself and must come out once each, not doubled by a crossing at
  // the same place.
  const Points diamond = {{0, 5}, {5, 0}, {10, 5}, {5, 10}};
  EXPECT_EQ(clip_polygon(diamond, left_of(5)), (Points{{0, 5}, {5, 0}, {5, 10}}));
}

TEST(SplitSectors, Cases) {
  const Points pts = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  const float d[] = {0, 10, 20, 30, 40, 50};
  // Boundaries 25 and 45 put the distances 0, 10 and 20 in the first sector, 30 and 40 in the
  // second and 50 in the third. A sector also takes the point after its last member, so
  // neighbouring lines meet without a gap.
  auto s = split_sectors(d, {25, 45}, pts);
  EXPECT_EQ(s[0], (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(s[1], (Points{{3, 0}, {4, 0}, {5, 0}}));
  EXPECT_EQ(s[2], (Points{{5, 0}, {0, 0}})) << "the third closes the loop";
  // Every distance below the first boundary.
  s = split_sectors(d, {100, 200}, pts);
  // One sector holds the whole lap, so it closes the loop itself and the other two stay empty.
  Points all = pts;
  all.push_back(pts[0]);
  EXPECT_EQ(s[0], all);
  EXPECT_TRUE(s[1].empty() && s[2].empty());
  // Members need not be contiguous; a boundary distance starts its sector.
  const float mixed[] = {30, 0, 25, 5, 60, 45};
  // Points 1 and 3 are below 25, points 0 and 2 are from 25 to below 45, and points 4 and 5 are
  // from 45 up. The joining point follows the last member: 4 after 3, 3 after 2, and 0 after 5.
  s = split_sectors(mixed, {25, 45}, pts);
  EXPECT_EQ(s[0], (Points{{1, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(s[1], (Points{{0, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(s[2], (Points{{4, 0}, {5, 0}, {0, 0}}));
  // Fewer distances than points: only the common length.
  const float few[] = {0, 30};
  // With two distances the loop is two points long, so the second sector goes from point 1 back to
  // point 0 and not on to point 2.
  s = split_sectors(few, {25, 45}, pts);
  EXPECT_EQ(s[0], (Points{{0, 0}, {1, 0}}));
  EXPECT_EQ(s[1], (Points{{1, 0}, {0, 0}}));
  EXPECT_TRUE(s[2].empty());
  EXPECT_TRUE(split_sectors({}, {1, 2}, pts)[0].empty());
}

TEST(TrackMap, Projection) {
  MapView v;
  // Seen from 100 up, 10 units on the ground become 12.8 on the map, around the centre (32, 40).
  // The first axis goes right and the third goes up, so the second point lands at 40 - 12.8 =
  // 27.2.
  v.camera_height = 100;
  const std::array<float, 3> pts[] = {{10, 0, 0}, {0, 0, 10}, {0, 150, 0}, {0, 99.5f, 0}};
  const auto out = project_track_map(pts, v);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_NEAR(out[0][0], 44.8f, 1e-4);
  EXPECT_NEAR(out[0][1], 40, 1e-4);
  EXPECT_NEAR(out[1][0], 32, 1e-4);
  EXPECT_NEAR(out[1][1], 27.2f, 1e-4);
  // At or above the camera: divided by 1, finite.
  EXPECT_NEAR(out[2][0], 32, 1e-4);
  EXPECT_NEAR(out[2][1], 40, 1e-4);
  EXPECT_NEAR(out[3][0], 32, 1e-4);
  EXPECT_TRUE(project_track_map({}, v).empty());
  // Centre, origin and scale place the raw map; the angle turns it.
  MapView placed = v;
  // The map's centre lands on the origin and the scale applies to the distance from it: 12.8
  // becomes 25.6, giving x = 325.6.
  placed.centre_x = 32, placed.centre_y = 40, placed.origin_x = 300, placed.origin_y = 200,
  placed.scale = 2;
  const auto p = project_track_map(std::span(pts, 1), placed);
  EXPECT_NEAR(p[0][0], 300 + 12.8f * 2, 1e-3);
  EXPECT_NEAR(p[0][1], 200, 1e-3);
  MapView turned = v;
  // A quarter turn takes the point from the right of the centre to straight above it.
  turned.angle = 90;
  const auto t = project_track_map(std::span(pts, 1), turned);
  EXPECT_NEAR(t[0][0], 32, 1e-3);
  EXPECT_NEAR(t[0][1], 40 - 12.8f, 1e-3);
}

// Built once on first use, shared by the tests that need it and deliberately not deleted, so no
// destructor runs at exit.
const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

TEST(DashedRules, PlacedInDesignUnits) {
  const MenuLayout l{0.5f, 1000, 1};
  auto b = Batch::for_hud(shared_ui(), Canvas{1000, 480, false}, false);
  // Design x 600 + 40 = 640 is the middle of the design and lands at 500, the middle of the
  // canvas. A length of 100 at half scale is 50, so the rule ends by 550; the last dash may stop a
  // little short.
  results_laps::draw_tick(l, {600, 300}, b, 40, 60, 100);
  ASSERT_FALSE(b.vertices.empty());
  float lo = 1e9f, hi = -1e9f;
  // Fully transparent vertices are left out, since they would widen the measured range without
  // being seen.
  for (const auto& v : b.vertices)
    if (v.color[3] > 0) lo = std::min(lo, v.pos[0]), hi = std::max(hi, v.pos[0]);
  EXPECT_NEAR(lo, 500, 1e-3);
  EXPECT_LE(hi, 550 + 1e-3);
  EXPECT_GE(hi, 546);
  auto r = Batch::for_hud(shared_ui(), Canvas{1000, 480, false}, false);
  kelvrun::menu_modern::league_load::draw_divider(l, {383, 229}, r, 86);
  EXPECT_FALSE(r.vertices.empty());
}

TEST(PauseLayout, CardsOfThePauseScreenAndThePages) {
  kelvrun::front::Game game;
  game.screen = kelvrun::Screen::Pause;
  auto g = pause_layout(game, 1280, 720);
  EXPECT_EQ(g.count, 8u);
  // r is window pixels per canvas unit, 720 / 480, and s is canvas units per design unit, 480 /
  // 720. Their product is 1 here, so design sizes come out as pixels: the logo's centre is at 1280
  // - 259 + 117 = 1138.
  const float r = 1.5f, s = 2.0f / 3;
  // The logo block, in window pixels.
  EXPECT_NEAR(g.cards[0][0], (853.333f - 259 * s + 117 * s) * r, 1e-2);
  EXPECT_NEAR(g.cards[0][1], (28 + 59.5f) * s * r, 1e-3);
  EXPECT_NEAR(g.cards[0][2], 117 * s * r, 1e-3);
  // The tab strip: the design's centre line on the window's.
  EXPECT_NEAR(g.cards[1][0], 640 * 720 / 720.0f + (62 + 578 - 640) * s * r, 1e-2);
  EXPECT_NEAR(g.cards[1][1], (240 + (186 - 360) * s) * r, 1e-3);
  EXPECT_NEAR(g.radius, 12 * s * r, 1e-5);
  EXPECT_NEAR(g.length, 12, 1e-6);
  EXPECT_EQ(g.cards[8], (std::array<float, 4>{}));
  game.screen = kelvrun::Screen::PauseGfx;
  g = pause_layout(game, 1280, 720);
  EXPECT_EQ(g.count, 4u);
  // The page has fewer cards than the pause screen, and the places it does not use read zero.
  EXPECT_EQ(g.cards[4], (std::array<float, 4>{}));
  // A 4:3 window: the canvas fills it (no letterbox), s shrinks.
  g = pause_layout(game, 800, 600);
  // Here r is 600 / 480 = 1.25 and s is 640 / 1280 = 0.5, so the radius is 7.5. The length follows
  // r alone: 8 units give 12 before and 10 now.
  EXPECT_NEAR(g.radius, 12 * 0.5f * 1.25f, 1e-5);
  EXPECT_NEAR(g.length, 10, 1e-5);
}

TEST(SmallHelpers, CarNamesKeysDemoAndRuns) {
  const kelvrun::front::CarInfo cars[] = {{3, "Speeder"}, {5, "Brick"}, {3, "Other"}};
  // Number 3 is in the list twice and the first entry wins; an unknown number gives an empty name.
  EXPECT_EQ(analysis_data::car_name_of(cars, 3), "Speeder");
  EXPECT_EQ(analysis_data::car_name_of(cars, 5), "Brick");
  EXPECT_EQ(analysis_data::car_name_of(cars, 7), "");
  using kelvrun::controls::KeyCode;
  kelvrun::front::HeldKeys held;
  EXPECT_FALSE(kelvrun::front::race_key_held(held, KeyCode::KeyA));
  held = {KeyCode::KeyA, KeyCode::Space};
  EXPECT_TRUE(kelvrun::front::race_key_held(held, KeyCode::Space));
  EXPECT_FALSE(kelvrun::front::race_key_held(held, KeyCode::KeyB));
  EXPECT_EQ(kelvrun::front::demo_label(), (std::pair<float, std::string_view>{1.0f, "DEMO"}));
  const MenuLayout l;
  const Colour runs[] = {G_TEXT, G_ORANGE};
  const auto st = kelvrun::screens::personal::styled_runs(runs, l);
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[1].color, G_ORANGE);
  EXPECT_NEAR(st[0].spacing, 16.0f / 11, 1e-6);
  EXPECT_NEAR(st[0].size,
              kelvview::ui::font::font(HudFont::GlassMed).cap_height * 11 * l.scale / 16, 1e-6);
}

TEST(SmallHelpers, HiscoreMarks) {
  kelv_sim::race::Progress p;
  p.laps = 3;
  // Marks come four to a lap after a lead-in row of four. The marks returned start at the fifth,
  // lap 1's start, whose empty value reads as 0.
  p.splits = {1, 2, 3, 4, std::nullopt, 600, 700, 800, 900};
  p.lap = 2;
  auto m = kelvrun::front::race_hiscore_marks(p);
  EXPECT_EQ(m.marks, (std::vector<std::optional<uint32_t>>{0, 600, 700, 800, 900}));
  // With the counter on lap 2 one lap is complete, so the index is 4, where the marks hold 900.
  // Once finished, the index is 3 laps * 4 = 12 whatever the counter says.
  EXPECT_EQ(m.index, 4u);
  p.finished = 5000;
  EXPECT_EQ(kelvrun::front::race_hiscore_marks(p).index, 12u);
  p.splits = {1, 2};
  EXPECT_TRUE(kelvrun::front::race_hiscore_marks(p).marks.empty());
}

TEST(SmallHelpers, RaceHiscoreEntry) {
  namespace hs = kelvrun::hiscore;
  hs::TrackRecords rec;
  rec.lap = hs::LapRecord{39000, {0, 9000, 19000, 29000}};
  // Race record times run on from the start: 41000 after lap 1, 78000 after lap 2 and 115000 after
  // lap 3.
  rec.race = hs::RaceRecord{0, {{41000, 0, 0, 0, 0}, {78000, 0, 0, 0, 0}, {115000, 0, 0, 0, 0}}};
  // The lead-in row, then lap 1 (its start mark missing: read as 0) 0..40000,
  // lap 2 40000..76000 (the fastest), lap 3 76000..114000.
  kelv_sim::race::Progress p;
  p.laps = 3;
  p.splits = {5,     6,     7,     8,     std::nullopt, 11000, 21000,  31000, 40000,
              49000, 58000, 67000, 76000, 86000,        95000, 104000, 114000};
  struct Case {
    uint32_t lap;
    bool finished;
    hs::SplitDeltas want;
  } cases[] = {
      {1, false, {}},                                              // no lap completed yet
      {2, false, {std::nullopt, 40000 - 39000, 40000 - 41000}},    // no earlier lap of its own
      {3, false, {36000 - 40000, 36000 - 39000, 76000 - 78000}},   // lap 2 against lap 1
      {3, true, {38000 - 36000, 38000 - 39000, 114000 - 115000}},  // lap 3 against lap 2
  };
  for (const Case& c : cases) {
    p.lap = c.lap;
    // The counter stays at 3 on the last lap and after it, so the finish time is what tells that
    // lap 3, and not lap 2, is the latest one completed.
    p.finished = c.finished ? std::optional<uint32_t>(114000) : std::nullopt;
    EXPECT_EQ(kelvrun::front::race_hiscore_entry(rec, p), c.want) << c.lap << c.finished;
  }
  // Marks that stop short of the lap the counter names give no deltas.
  p.finished.reset();
  p.lap = 3;
  // Ten marks end inside lap 2, while a counter of 3 says lap 2 is complete. Its end would be the
  // mark at index 12, so no delta is given, not even those that the earlier marks could supply.
  p.splits.resize(10);
  EXPECT_EQ(kelvrun::front::race_hiscore_entry(rec, p), hs::SplitDeltas{});
}

}  // namespace
