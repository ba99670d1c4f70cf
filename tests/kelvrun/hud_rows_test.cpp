/*
 * Checks the arithmetic behind the HUD against literal expected values, without a canvas or a
 * loaded game. The tests go from text and number conversions through the standings and the row
 * layouts to the classic map's projection and car list. They share no state, and optional values
 * stand for rows, splits or sprites that are absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "kelvrun/hud/classic.hpp"
#include "kelvrun/hud/rows.hpp"

using namespace kelvrun;

namespace {

TEST(HudTexts, ClockTexts) {
  struct Case {
    uint32_t ms;
    const char* lap;      // format_lap_time, the glass stack's clocks
    const char* classic;  // the classic digits
  };
  // Minutes run on past 59 instead of turning into hours, and the classic clock cuts to hundredths
  // without rounding: 59999 ms gives 59:99, where rounding would carry into the next minute.
  const Case cases[] = {
      {0, "00:00.000", "00:00:00"},
      {65370, "01:05.370", "01:05:37"},
      {59999, "00:59.999", "00:59:99"},
      {3599999, "59:59.999", "59:59:99"},
      {3723456, "62:03.456", "62:03:45"},
      {6000000, "100:00.000", "100:00:00"},
      {UINT32_MAX, "71582:47.295", "71582:47:29"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hud::format_lap_time(c.ms), c.lap) << c.ms;
    EXPECT_EQ(hud::classic_clock(c.ms), c.classic) << c.ms;
  }
}

TEST(HudTexts, ClassicGaps) {
  struct Case {
    int64_t ms;
    const char* text;
  };
  // Zero takes a space in place of a sign, which keeps the text the same width as a signed gap.
  // The smallest int64_t has no positive counterpart in its own type, so its magnitude needs
  // unsigned arithmetic to come out as 55:80 at the end.
  const Case cases[] = {
      {0, " 0:00:00"},
      {1234, "+0:01:23"},
      {-1234, "-0:01:23"},
      {-62345, "-1:02:34"},
      {std::numeric_limits<int64_t>::min(), "-153722867280912:55:80"},
  };
  for (const auto& c : cases) EXPECT_EQ(hud::classic_gap(c.ms), c.text) << c.ms;
}

TEST(HudTexts, LapPositionNoteGear) {
  EXPECT_EQ(hud::laps_text(2, 3), "2/3");
  EXPECT_EQ(hud::laps_text(4, 3), "3/3");  // after the finish
  EXPECT_EQ(hud::laps_text(UINT32_MAX, UINT32_MAX), "4294967295/4294967295");
  EXPECT_EQ(hud::position_text(1, 7, false), "1/7");
  EXPECT_EQ(hud::position_text(1, 7, true), "OUT");
  // Only exclamation marks at the end are dropped; the one inside "Go! now" stays.
  EXPECT_EQ(hud::note_message("Ninja mode!!!"), "NINJA MODE");
  EXPECT_EQ(hud::note_message("Go! now"), "GO! NOW");
  EXPECT_EQ(hud::note_message("!!"), "");
  EXPECT_EQ(hud::gear_text(0), "R");
  EXPECT_EQ(hud::gear_text(4), "4");
}

// Converting a NaN or an out-of-range floating value to an unsigned integer is undefined in C++,
// so the limits have to be applied before the cast. Race time truncates (1234.9 gives 1234), while
// speed drops its sign and rounds (-123.5 gives 124).
TEST(HudTexts, SaturatingConversions) {
  EXPECT_EQ(hud::race_ms(-5), 0u);
  EXPECT_EQ(hud::race_ms(1234.9), 1234u);
  EXPECT_EQ(hud::race_ms(1e12), UINT32_MAX);
  EXPECT_EQ(hud::race_ms(std::nan("")), 0u);
  EXPECT_EQ(hud::speed_kmh(-123.5f), 124u);
  EXPECT_EQ(hud::speed_kmh(0.49f), 0u);
  EXPECT_EQ(hud::speed_kmh(1e20f), UINT32_MAX);
  EXPECT_EQ(hud::speed_kmh(std::nanf("")), 0u);
  EXPECT_EQ(hud::rev_fraction(500, 1000, 7000), 0);
  EXPECT_FLOAT_EQ(hud::rev_fraction(4000, 1000, 7000), 0.5f);
  EXPECT_EQ(hud::rev_fraction(9000, 1000, 7000), 1);
  // An empty rev range gives 0 instead of dividing 3000 by zero.
  EXPECT_EQ(hud::rev_fraction(4000, 1000, 1000), 0);
}

using Splits = std::vector<std::optional<uint32_t>>;

std::vector<size_t> cars_of(const std::vector<hud::Standing>& rows) {
  std::vector<size_t> out;
  for (const auto& r : rows) out.push_back(r.car);
  return out;
}

TEST(HudStandings, SortedByDeltaThenCarIndex) {
  // Car 3 and car 1 pass together: the lower index first. Car 2 has no split.
  const Splits splits = {5000, 4000, std::nullopt, 4000, 6500};
  const auto rows = hud::standings(splits, 0, false);
  const std::vector<hud::Standing> want = {{-1000, 1, 1}, {-1000, 2, 3}, {0, 3, 0}, {1500, 4, 4}};
  EXPECT_EQ(rows, want);
}

TEST(HudStandings, PlayerWithoutSplitGetsNone) {
  EXPECT_TRUE(hud::standings(Splits{1000, std::nullopt, 900}, 1, false).empty());
  // Player index 3 lies past the end of a one-entry list and must give no rows, not an
  // out-of-range read.
  EXPECT_TRUE(hud::standings(Splits{1000}, 3, true).empty());
}

TEST(HudStandings, NearbyWindow) {
  // Splits in car order make car index = place - 1.
  const Splits six = {100, 200, 300, 400, 500, 600};
  struct Case {
    size_t player;
    std::vector<size_t> cars;
  };
  // The window holds three rows centred on the player and slides inwards at either end, so leader
  // and last car still see three. With fewer than three cars it holds them all.
  const Case cases[] = {
      {0, {0, 1, 2}},  // leading: the first three
      {1, {0, 1, 2}},
      {3, {2, 3, 4}},
      {5, {3, 4, 5}},  // last: the last three
  };
  for (const auto& c : cases)
    EXPECT_EQ(cars_of(hud::standings(six, c.player, true)), c.cars) << c.player;
  EXPECT_EQ(cars_of(hud::standings(Splits{100, 200}, 1, true)), (std::vector<size_t>{0, 1}));
  // Rows keep their place in the full order: the window's first row is car 2, still third, not
  // renumbered to 1.
  EXPECT_EQ(hud::standings(six, 3, true)[0].position, 3u);
}

TEST(HudStackPlan, Rows) {
  struct Case {
    std::array<bool, 3> clocks;
    bool position, lap;
    std::vector<float> hairlines;
    std::optional<float> pos_y, lap_y;
  };
  // With n clocks on, the position block starts at 22 + 30n + 22, so three give 134 and one gives
  // 74; with none it starts at 22. The lap block follows 74 below the position, or takes its spot
  // when that is off. Hairlines stand only between clocks, one fewer than the clocks shown.
  const Case cases[] = {
      {{true, true, true}, true, true, {52, 82}, 134, 208},
      {{false, false, true}, true, true, {}, 74, 148},  // BEST alone
      {{true, false, true}, false, true, {52}, std::nullopt, 104},
      {{false, false, false}, false, true, {}, std::nullopt, 22},  // LAP takes the top
      {{false, false, false}, true, false, {}, 22, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto plan = hud::stack_plan(c.clocks, c.position, c.lap);
    EXPECT_FALSE(plan.empty);
    EXPECT_EQ(plan.hairlines, c.hairlines);
    EXPECT_EQ(plan.position, c.pos_y);
    EXPECT_EQ(plan.lap, c.lap_y);
  }
  const auto best = hud::stack_plan({false, false, true}, false, false);
  EXPECT_EQ(best.rows[2], 22.0f);
  EXPECT_FALSE(best.rows[0]);
  EXPECT_TRUE(hud::stack_plan({false, false, false}, false, false).empty);
}

TEST(HudCluster, Measures) {
  EXPECT_TRUE(hud::at_redline(0.92f));
  EXPECT_FALSE(hud::at_redline(0.9199f));
  // The x depends on the digit count, not the value: 0 and 9 both count as one digit, and 100 and
  // 999 as three, 52 units per extra digit.
  EXPECT_FLOAT_EQ(hud::kmh_x(0), 94);
  EXPECT_FLOAT_EQ(hud::kmh_x(9), 94);
  EXPECT_FLOAT_EQ(hud::kmh_x(100), 198);
  EXPECT_FLOAT_EQ(hud::kmh_x(999), 198);
  EXPECT_FLOAT_EQ(hud::gear_caption_x(0), 152);
  EXPECT_EQ(hud::digit_count(UINT32_MAX), 10u);
  struct Case {
    uint32_t thickness, thin;
  };
  // Entry 5 shrinks to 0.62 of its value, so 50 gives 31. A thickness of 1 stays 1 instead of
  // vanishing, and 0 stays 0. The other seven entries must come back unchanged.
  for (const auto c : {Case{100, 62}, Case{1, 1}, Case{0, 0}, Case{50, 31}}) {
    std::array<uint32_t, 8> look{10, 20, 30, 40, 50, c.thickness, 70, 80};
    const auto t = hud::thin_look(look);
    EXPECT_EQ(t[5], c.thin) << c.thickness;
    look[5] = c.thin;
    EXPECT_EQ(t, look);
  }
  EXPECT_FLOAT_EQ(hud::pulse_dim(0.95f, 0), 0);
  // The dimming peaks at 0.45 half way through a 0.44 s cycle, and below the redline it stays 0
  // whatever the time.
  EXPECT_NEAR(hud::pulse_dim(0.95f, 0.22f), 0.45f, 1e-6f);
  EXPECT_NEAR(hud::pulse_dim(0.95f, 0.44f), 0, 1e-6f);
  EXPECT_EQ(hud::pulse_dim(0.5f, 0.22f), 0);
}

}  // namespace

namespace {

TEST(HudClassic, ColumnRowsTakeNoRoomWhenOff) {
  hud::classic::Column c;
  for (const auto& r : hud::classic::column_rows(c)) EXPECT_FALSE(r);
  c.position = "1/8";
  EXPECT_EQ(hud::classic::column_rows(c)[4], 8.0f);  // alone: the top row (text at 26)
  // A clock at 0 ms is still on, since presence counts and not the value. Rows are 42 apart, and
  // the absent one at index 1 leaves no gap: 8, 50, 92.
  c.total = 0;
  c.best = 0;
  const auto rows = hud::classic::column_rows(c);
  EXPECT_EQ(rows[0], 8.0f);
  EXPECT_FALSE(rows[1]);
  EXPECT_EQ(rows[2], 50.0f);
  EXPECT_EQ(rows[4], 92.0f);
}

TEST(HudClassic, CountSprites) {
  using hud::classic::count_sprite;
  // The sprite number is 3 minus the count.
  EXPECT_EQ(count_sprite(3, true, 0), "h:count00");
  EXPECT_EQ(count_sprite(2, true, 0), "h:count01");
  EXPECT_EQ(count_sprite(1, true, 0), "h:count02");
  EXPECT_EQ(count_sprite(std::nullopt, true, 0), std::nullopt);
  EXPECT_EQ(count_sprite(std::nullopt, false, 0), "h:count03");
  EXPECT_EQ(count_sprite(std::nullopt, false, 1999), "h:count03");  // GO stays two seconds
  EXPECT_EQ(count_sprite(std::nullopt, false, 2000), std::nullopt);
}

TEST(HudClassic, MapProjection) {
  // Angle -90: a = 0, so u = (rz + 64) / 2 and v = (rx + 80) / 2.
  const std::array<float, 4> info{100, 356, 200, -90};
  struct Case {
    float x, y, z, u, v;
  };
  // An offset is scaled by 128 over the height below the camera: 10 m at 356 - 100 = 256 gives 5
  // units. At y = 1000 the height would be -644 and mirror the point, so it is held at 1 and 10 m
  // gives 1280.
  const Case cases[] = {
      {100, 100, 200, 32 + 5, 40 - 3},          // the origin
      {110, 100, 200, 32 + 5, 45 - 3},          // 10 m along x: rx = 10
      {100, 100, 190, 27 + 5, 40 - 3},          // -10 m along z
      {110, 1000, 200, 32 + 5, 40 + 1280 - 3},  // above the camera: divided by 1
  };
  for (const auto& c : cases) {
    const auto p = hud::classic::map_point(info, {5, -3}, c.x, c.y, c.z);
    EXPECT_NEAR(p[0], c.u, 1e-3f) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(p[1], c.v, 1e-3f) << c.x << " " << c.y << " " << c.z;
  }
}

}  // namespace

namespace {

TEST(HudClassic, MapCarsPlayerLastSelectiveWithinOnePlace) {
  using hud::classic::map_cars;
  using hud::classic::MapCar;
  // Order: car 2 leads, then 0, 3, 1, 4. Player is car 3 (third).
  const std::vector<size_t> order = {2, 0, 3, 1, 4};
  const std::vector<bool> none(5, false);
  // Each entry is a car and its place. Cars come in index order except the player, who is moved to
  // the end to be drawn on top.
  EXPECT_EQ(map_cars(order, none, 3, false),
            (std::vector<MapCar>{{0, 2}, {1, 4}, {2, 1}, {4, 5}, {3, 3}}));
  EXPECT_EQ(map_cars(order, none, 3, true), (std::vector<MapCar>{{0, 2}, {1, 4}, {3, 3}}));
  // Knocked-out cars vanish; a two-car race shows both with selective.
  std::vector<bool> out = none;
  out[0] = true;
  // Car 1 keeps place 4 although car 0 is out: places come from the full order and are not closed
  // up.
  EXPECT_EQ(map_cars(order, out, 3, true), (std::vector<MapCar>{{1, 4}, {3, 3}}));
  const std::vector<size_t> two = {1, 0};
  EXPECT_EQ(map_cars(two, std::vector<bool>(2, false), 0, true),
            (std::vector<MapCar>{{1, 1}, {0, 2}}));
}

}  // namespace
