/*
 * Checks the values behind the personal pages without drawing a screen: career cards and record
 * rows made from driving statistics, colour swatches and stepping, and the geometry of paint
 * finishes. The statistics tests fill a DrivingStats by hand and compare finished text, so units,
 * rounding and upper case are part of the expectation. The stepping functions change the colour
 * passed in and return nothing after a step, or CURSOR_END when they cannot move.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kelvrun/screens/personal/personal.hpp"
#include "kelvview/ui/palette.hpp"

using namespace kelvrun::screens::personal;
namespace stats = kelvrun::stats;

namespace {

// Number 1 has a name and the rest fall back to their number, so 7 gives "#7"; the cards show the
// name in upper case, as ROCKET.
std::string name_of(uint32_t n) {
  return n == 1 ? "Rocket" : "#" + std::to_string(n);
}

std::array<Rgb, STRIP_CELLS> strip_of(std::initializer_list<std::pair<size_t, Rgb>> cells) {
  std::array<Rgb, STRIP_CELLS> s;
  // Red rises by 6 and blue falls by 7 per cell, so no two of these defaults match: cell 2 is {52,
  // 200, 236}. The given cells are written afterwards and replace them.
  for (size_t i = 0; i < STRIP_CELLS; ++i) s[i] = {uint8_t(40 + 6 * i), 200, uint8_t(250 - 7 * i)};
  for (const auto& [i, c] : cells) s[i] = c;
  return s;
}

}  // namespace

TEST(Personal, EmptyCareer) {
  const auto c = career_cards(stats::DrivingStats{}, name_of);
  const std::array<std::pair<std::string, std::string>, 8> want = {{
      {"0", ""},
      {"0:00:00", "PLAY TIME 0:00:00"},
      {"0.0", "0 OVERTAKES"},
      {"--", ""},
      {"--:--.---", "--"},
      {"--", ""},
      {"0", "0.0 KM DRIFTED IN ALL"},
      {"0.00", "0 JUMPS \u00b7 0 S IN THE AIR"},
  }};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(c[i].value, want[i].first) << i;
    EXPECT_EQ(c[i].note, want[i].second) << i;
  }
  EXPECT_TRUE(c[3].is_name);
  EXPECT_EQ(c[5].unit, "KM/H");
}

TEST(Personal, CareerFigures) {
  stats::DrivingStats s;
  s.overtakes = 1;
  s.jumps = 1;
  // 3725.9 s is 1 h 2 min 5 s, with the fraction dropped; the negative play time below must read
  // as 0:00:00.
  s.driving_time = 3725.9;
  s.play_time = -5;
  // Alpha and beta tie on 3 plays, so the distance of 900 against 500 decides the favourite. The
  // fastest lap is picked apart from that: 70000 ms by number 7 beats 3723456 ms.
  s.tracks["Alpha"] = {500, 10, 3, 2, stats::TrackLap{3723456, 1}};
  s.tracks["beta"] = {900, 10, 3, 2, stats::TrackLap{70000, 7}};
  s.tracks["gamma"] = {5000, 10, 0, 0, std::nullopt};  // short runs only: no plays
  s.top_speed = stats::TopSpeedRecord{"Alpha", 251.6f, 1};
  const auto c = career_cards(s, name_of);
  EXPECT_EQ(c[1].value, "1:02:05");
  EXPECT_EQ(c[1].note, "PLAY TIME 0:00:00");
  EXPECT_EQ(c[2].note, "1 OVERTAKE");
  EXPECT_EQ(c[3].value, "BETA");  // equal plays: the longer distance
  EXPECT_EQ(c[3].note, "3 VISITS");
  EXPECT_EQ(c[4].value, "01:10.000");
  EXPECT_EQ(c[4].note, "BETA \u00b7 #7");
  EXPECT_EQ(c[5].value, "252");
  EXPECT_EQ(c[5].note, "ALPHA \u00b7 ROCKET");
  EXPECT_EQ(c[7].note, "1 JUMP \u00b7 0 S IN THE AIR");
  // Minutes run on past 59, as 62 * 60000 + 3456 ms shows; there is no hour field.
  EXPECT_EQ(lap_text(3723456), "62:03.456");
}

TEST(Personal, RecordsTable) {
  stats::DrivingStats s;
  // The key is lower case while the track list says Oval, and the two must still meet in one row.
  // Its 100 s is the longest time, so its bar is full and Ring's 50 s gives 0.5.
  s.tracks["oval"] = {12345, 100, 1, 1, stats::TrackLap{65000, 9}};
  s.tracks["Ring"] = {1000, 50, 0, 0, std::nullopt};
  s.cars[2] = {stats::CarLap{60000, "Oval"}, 300, 0, 2};
  const std::vector<std::string> tracks = {"Oval", "Ring", "Hill"};
  const std::vector<std::pair<uint32_t, std::string>> cars = {{3, "Zed"}, {2, "Bee"}};
  RecordsTable t = records_table(s, tracks, cars, 0);
  ASSERT_EQ(t.rows.size(), 3u);
  using C = RecordCell;
  EXPECT_EQ(t.rows[0].cells, (std::vector<RecordCell>{{C::Text{"1"}},
                                                      {C::Name{"OVAL", "FAV"}},
                                                      {C::Text{"1"}},
                                                      {C::Text{"1"}},
                                                      {C::Text{"01:05.000"}},
                                                      {C::Detail{"#9"}},
                                                      {C::Text{"12.3 KM"}},
                                                      {C::Text{"0:01:40"}},
                                                      {C::Bar{1.0f}}}));
  EXPECT_EQ(t.rows[1].cells[5], (RecordCell{C::Detail{"--"}}));
  EXPECT_EQ(t.rows[1].cells[8], (RecordCell{C::Bar{0.5f}}));
  // Hill has no statistics: its row stays in the table, cut to three cells.
  EXPECT_EQ(
      t.rows[2],
      (RecordRow{{{C::Text{"3"}}, {C::Name{"HILL", std::nullopt}}, {C::Text{"NOT DRIVEN YET"}}},
                 true}));

  t = records_table(s, tracks, cars, 1);
  EXPECT_EQ(t.headings[1].first, "CAR");
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(t.rows[0].cells[1], (RecordCell{C::Name{"BEE", std::nullopt}}));  // sorted by number
  EXPECT_EQ(t.rows[0].cells[3], (RecordCell{C::Empty{}}));
  EXPECT_EQ(t.rows[0].cells[5], (RecordCell{C::Detail{"OVAL"}}));
  EXPECT_EQ(t.rows[0].cells[8], (RecordCell{C::Bar{0.0f}}));  // every time 0
  EXPECT_TRUE(t.rows[1].dim);
}

TEST(Personal, Swatches) {
  // Black at 0, a dark grey at 5, a copy of cell 2 at 9.
  auto strip = strip_of({{0, {0, 0, 0}}, {5, {8, 8, 8}}});
  strip[9] = strip[2];
  const auto sw = colour_swatches(strip);
  // Both the near-black and the repeat are left out, which takes 32 cells to 30.
  EXPECT_EQ(sw.size(), 30u);
  EXPECT_TRUE(
      std::ranges::none_of(sw, [](const Swatch& s) { return s.index == 5 || s.index == 9; }));
  EXPECT_EQ(sw[0].name, "Black");
  // A colour left out still gets a name, from the swatch that stands for it: {8, 8, 8} reads as
  // Black.
  EXPECT_EQ(colour_name(strip, sw, {8, 8, 8}), sw[0].name);
  EXPECT_EQ(colour_name(strip, sw, {1, 2, 3}), "Custom");
  EXPECT_EQ(colour_name(strip, sw, strip[9]), sw[2].name);

  Rgb c = strip[31];
  EXPECT_EQ(step_driver_colour(strip, c, true), CURSOR_END);
  EXPECT_EQ(c, strip[31]);
  c = {0, 0, 0};
  EXPECT_EQ(step_driver_colour(strip, c, false), CURSOR_END);
  EXPECT_EQ(step_driver_colour(strip, c, true), std::nullopt);
  EXPECT_EQ(c, strip[1]);
  c = {1, 1, 1};  // a custom colour steps from the strip colour nearest to it
  step_driver_colour(strip, c, true);
  EXPECT_EQ(c, strip[1]);
}

TEST(Personal, PaintSteps) {
  const auto& p = kelvview::ui::colour_palette();
  Rgb c = p[0].rgb;
  EXPECT_EQ(palette(c), 0u);
  EXPECT_EQ(step_paint(c, false), CURSOR_END);
  EXPECT_EQ(step_paint(c, true), std::nullopt);
  EXPECT_EQ(c, p[1].rgb);
  c = p.back().rgb;
  EXPECT_EQ(step_paint(c, true), CURSOR_END);
}

TEST(Personal, FinishEffects) {
  for (float s : {1.0f, 0.5f, 2.0f}) {
    // Box and scale grow together, so the count must depend on their ratio: 17 units give 12
    // flakes at each scale.
    EXPECT_EQ(flake_count(1, 17 * s, 17 * s, s), 12u);
    EXPECT_EQ(flake_count(2, 17 * s, 17 * s, s), 5u);
    EXPECT_EQ(flake_count(1, 2 * s, 2 * s, s), 4u);
    EXPECT_EQ(flake_count(2, 2 * s, 2 * s, s), 3u);
  }
  // Saturated red: no seed, only the hue turn; grey: the full seed, then the turn.
  const auto red = pearl_tint({255, 0, 0});
  // A turn by 0.6 rad about the grey axis has this value on the diagonal of its matrix, about
  // 0.884; pure red shows it unchanged.
  EXPECT_NEAR(red[0], (1 + 2 * std::cos(0.6f)) / 3, 1e-5f);
  const auto grey = pearl_tint({128, 128, 128});
  EXPECT_GT(grey[0], grey[2]);
  EXPECT_NE(grey[0], grey[1]);

  kelvview::ui::vector::Mesh gloss, a, b;
  draw_finish_effect(gloss, 1, 1, 0, {10, 20, 30}, 0, 0, 17, 17, 3, 7, 1);
  EXPECT_TRUE(gloss.verts.empty());
  draw_finish_effect(a, 1, 1, 1, {10, 20, 30}, 0, 0, 17, 17, 3, 7, 1);
  draw_finish_effect(b, 1, 1, 1, {10, 20, 30}, 0, 0, 17, 17, 3, 7, 1);
  ASSERT_FALSE(a.verts.empty());
  EXPECT_EQ(a.verts.size(), b.verts.size());  // the same flakes every frame
  for (size_t i = 0; i < a.verts.size(); ++i) EXPECT_EQ(a.verts[i].pos, b.verts[i].pos);
  for (const auto& v : a.verts) {
    // Flakes may reach one unit past the 17-wide box on either side.
    EXPECT_GE(v.pos[0], -1.0f);
    EXPECT_LE(v.pos[0], 18.0f);
  }
}
