/*
 * Checks how the HUD's settings become a layout and how that layout is applied to drawn vertices.
 * Settings are first resolved into element switches and a number of split rows; fit_layout then
 * derives a scale and two margins from the groups shown and the canvas width, and place moves one
 * group's vertices by that fit. Each stage is tested by itself, with the sizes written out as
 * numbers: a cluster 212 wide and 140.67 high, side columns of 0.35 of the width less 12, and 446
 * units of height to share. Changing a group's size means changing these numbers as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "kelvrun/game/settings.hpp"
#include "kelvrun/hud/layout.hpp"
#include "kelvview/ui/ui.hpp"

using namespace kelvrun;
using kelvrun::front::Settings;
using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;

namespace {

// Made on first use and kept until the process ends, so batches in several tests can refer to the
// same Ui.
const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

constexpr float WIDE = 853.3333f;  // 480 x 16:9
constexpr float CLASSIC = 640;     // 480 x 4:3

// Only the cluster: everything else off and no splits.
Settings cluster_only() {
  // The custom level has to be set, because the other levels ignore the switches below it. The
  // cluster's own switch is left at its default, which the scale and margin tests rely on being
  // on.
  Settings s = Settings::defaults();
  s.info_detail = hud::INFO_CUSTOM;
  s.hud_clocks = {false, false, false};
  s.hud_lap = s.hud_pos = s.hud_map = false;
  s.checkpoint_info = hud::LEVEL_NONE;
  return s;
}

// Each stored switch is the opposite of the expected result, so a level that let one through would
// fail. The map and the scale don't belong to the levels and must come out as stored.
TEST(HudToggles, InfoDetailDecidesTheElementSwitches) {
  struct Case {
    size_t detail;
    bool cluster, clock_lap, lap, clock_total, clock_best, position;
  };
  const Case cases[] = {
      {hud::INFO_NONE, false, false, false, false, false, false},
      {hud::INFO_SELECTIVE, true, true, true, false, false, false},
      {hud::INFO_ALL, true, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    Settings s = Settings::defaults();
    // Settings the detail levels override, set against them.
    s.hud_cluster = !c.cluster;
    // The order is total, lap, best. The custom test below depends on it too, with only the middle
    // clock off.
    s.hud_clocks = {!c.clock_total, !c.clock_lap, !c.clock_best};
    s.hud_lap = !c.lap;
    s.hud_pos = !c.position;
    s.hud_map = false;
    s.hud_scale = 70;
    s.info_detail = c.detail;
    const auto t = hud::resolve_toggles(s);
    SCOPED_TRACE(c.detail);
    EXPECT_EQ(t.cluster, c.cluster);
    EXPECT_EQ(t.clock_lap, c.clock_lap);
    EXPECT_EQ(t.lap, c.lap);
    EXPECT_EQ(t.clock_total, c.clock_total);
    EXPECT_EQ(t.clock_best, c.clock_best);
    EXPECT_EQ(t.position, c.position);
    EXPECT_FALSE(t.map);  // its own setting at every level
    EXPECT_EQ(t.scale_pct, 70u);
  }
}

TEST(HudToggles, CustomTakesEveryToggleAsSet) {
  Settings s = Settings::defaults();
  s.info_detail = hud::INFO_CUSTOM;
  s.hud_cluster = false;
  s.hud_clocks = {true, false, true};
  s.hud_lap = false;
  s.hud_pos = true;
  s.hud_map_close = true;
  s.hud_live_gaps = true;
  const auto t = hud::resolve_toggles(s);
  EXPECT_FALSE(t.cluster);
  EXPECT_TRUE(t.clock_total);
  EXPECT_FALSE(t.clock_lap);
  EXPECT_TRUE(t.clock_best);
  EXPECT_FALSE(t.lap);
  EXPECT_TRUE(t.position);
  EXPECT_EQ(t.map_mode, 1);
  EXPECT_TRUE(t.live_gaps);
}

// The full level gives a row per car, the selective level and a time attack three. No info, no
// checkpoint info or a delay of 0 gives none. With live gaps on but a single car, the checkpoint
// rules apply again: a delay of 4 gives that car its one row, a delay of 0 gives nothing.
TEST(HudFitSplits, RowCounts) {
  struct Case {
    size_t detail, checkpoint;
    uint32_t delay;
    bool live;
    size_t cars;
    bool time_attack;
    uint32_t rows;
  };
  const Case cases[] = {
      {hud::INFO_ALL, hud::LEVEL_ALL, 4, false, 8, false, 8},
      {hud::INFO_ALL, hud::LEVEL_SELECTIVE, 4, false, 8, false, 3},
      {hud::INFO_ALL, hud::LEVEL_ALL, 4, false, 8, true, 3},
      {hud::INFO_ALL, hud::LEVEL_ALL, 0, false, 8, false, 0},
      {hud::INFO_NONE, hud::LEVEL_ALL, 4, false, 8, false, 0},
      {hud::INFO_ALL, hud::LEVEL_NONE, 4, true, 8, false, 0},
      // Live gaps ignore the delay; a single car or a time attack falls back.
      {hud::INFO_ALL, hud::LEVEL_ALL, 0, true, 8, false, 8},
      {hud::INFO_ALL, hud::LEVEL_SELECTIVE, 0, true, 8, false, 3},
      {hud::INFO_ALL, hud::LEVEL_ALL, 0, true, 1, false, 0},
      {hud::INFO_ALL, hud::LEVEL_ALL, 4, true, 1, false, 1},
      {hud::INFO_NONE, hud::LEVEL_ALL, 4, true, 8, false, 0},
  };
  for (const auto& c : cases) {
    Settings s = Settings::defaults();
    s.info_detail = c.detail;
    s.checkpoint_info = c.checkpoint;
    s.checkpoint_delay = c.delay;
    s.hud_live_gaps = c.live;
    EXPECT_EQ(hud::split_rows(s, {c.cars, c.time_attack, true}), c.rows)
        << c.detail << " " << c.checkpoint << " " << c.delay << " " << c.live << " " << c.cars;
  }
}

TEST(HudFit, LargeScaleOnAClassicWindowShrinksToItsSide) {
  Settings s = Settings::defaults();
  s.hud_scale = 200;
  const auto fit = hud::fit_layout(s, {8, false, true}, CLASSIC);
  // On a 640 wide canvas the side column is 224 - 12 = 212, exactly the cluster's width, so the
  // 200 percent asked for has to come down to 1 or less.
  const float side = CLASSIC * 0.35f - 12;
  EXPECT_LT(fit.scale, 2.0f);
  EXPECT_GE(fit.scale, 0.5f);
  // The cluster is the widest group (212): it fits its side column.
  EXPECT_LE(fit.scale * 212, side + 1e-3f);
  EXPECT_EQ(fit.margin_x, 0);
  EXPECT_EQ(fit.margin_y, 0);
}

// The player's percentage is the upper limit and 0.5 the lower one. At a width of 100 the side
// column is only 35 - 12 = 23, which would call for a scale near 0.11, so the lower limit wins and
// the group is wider than its column. At 4000 neither the width nor the height restricts the
// cluster, even at 1.5.
TEST(HudFit, ScaleBounds) {
  struct Case {
    uint32_t pct;
    float w;
    float scale;
  };
  const Case cases[] = {
      {50, WIDE, 0.5f},                      // never enlarged
      {50, 2000, 0.5f},                      // however much room there is
      {100, 100, 0.5f},                      // never below half size
      {200, 100, 0.5f},  {100, 4000, 1.0f},  // the player's choice when it fits
      {150, 4000, 1.5f},
  };
  for (const auto& c : cases) {
    Settings s = cluster_only();
    s.hud_scale = c.pct;
    EXPECT_FLOAT_EQ(hud::fit_layout(s, {8, false, true}, c.w).scale, c.scale)
        << c.pct << " " << c.w;
  }
}

// The margin setting is a percentage of the free room. Sideways that is 286.67 - 212 = 74.67.
// Vertically the cap comes before the percentage: 50 percent gives 60, half of the capped 120, and
// not half of 152.7.
TEST(HudFit, MarginsUseTheFreeRoomVerticallyAtMost120) {
  struct Case {
    uint32_t pct;
    float mx, my;
  };
  const float side = WIDE * 0.35f - 12;
  const Case cases[] = {
      {0, 0, 0},
      {100, side - 212, 120},  // (446 - 140.67) / 2 = 152.7 is capped
      {50, (side - 212) * 0.5f, 60},
  };
  for (const auto& c : cases) {
    Settings s = cluster_only();
    s.hud_margin = c.pct;
    const auto fit = hud::fit_layout(s, {8, false, true}, WIDE);
    EXPECT_FLOAT_EQ(fit.scale, 1);
    EXPECT_NEAR(fit.margin_x, c.mx, 1e-3f) << c.pct;
    EXPECT_NEAR(fit.margin_y, c.my, 1e-3f) << c.pct;
  }
}

TEST(HudFit, ColumnHeightFitsTheCanvas) {
  // Map over a tall right column, cluster over eight split rows: the taller
  // column decides, and at the fitted scale it takes exactly the room.
  Settings s = Settings::defaults();
  s.hud_scale = 200;
  s.hud_live_gaps = false;
  const float cap = 16;
  // At 4000 wide the side columns leave plenty of room, so only the height can limit the scale.
  const auto fit = hud::fit_layout(s, {8, false, true}, 4000, cap);
  const float right = (22 + 90 + 22 + 74 + cap + 44.8f) * 2 / 3 - 8;
  const float splits = 470 - (684 - 4 - 26 * 8 - cap) * 2 / 3;
  // Design sizes are multiplied by 2/3 to get canvas units. The right column comes to 146.67 +
  // 171.2 = 317.87 and the left one to 140.67 + 166 = 306.67, so the right one decides and the
  // scale is 446 / 317.87, about 1.40.
  const float hc = std::max(146.66667f + right, 140.66667f + splits);
  EXPECT_NEAR(fit.scale, 446 / hc, 1e-5f);
}

// With no group to measure, nothing limits the scale and the whole room is free: the horizontal
// margin is the full side column of 212.
TEST(HudFit, NothingShownKeepsThePlayersScale) {
  Settings s = cluster_only();
  s.hud_cluster = false;
  s.hud_scale = 200;
  s.hud_margin = 100;
  const auto fit = hud::fit_layout(s, {8, false, true}, CLASSIC);
  EXPECT_EQ(fit.scale, 2);
  EXPECT_FLOAT_EQ(fit.margin_x, CLASSIC * 0.35f - 12);
  EXPECT_EQ(fit.margin_y, 120);  // half of 446 is more than the cap
}

// Each group scales about its own anchor near a corner, and the margins then push it inwards. The
// cluster's anchor is (12, 8): x = 22 is 10 away, becomes 20 at scale 2, and with the margin of 5
// lands on 37. Groups on the right subtract the horizontal margin, and those at the bottom measure
// from y = 470 and subtract the vertical one.
TEST(HudPlace, MovesOnlyTheGroupsVertices) {
  struct Case {
    hud::Group group;
    float x, y;    // a vertex of the group
    float ex, ey;  // where it lands
  };
  const float w = 640;
  const hud::HudFit fit{2, 5, 7};
  const Case cases[] = {
      {hud::Group::Cluster, 12, 8, 17, 15},
      {hud::Group::Cluster, 22, 18, 37, 35},
      {hud::Group::Stack, w - 12, 8, w - 17, 15},
      {hud::Group::Stack, w - 22, 18, w - 12 - 20 - 5, 35},
      {hud::Group::Splits, 22, 460, 12 + 20 + 5, 470 - 20 - 7},
      {hud::Group::Map, w - 20, 460, w - 10 - 20 - 5, 470 - 20 - 7},
  };
  for (const auto& c : cases) {
    Batch batch = Batch::for_hud(shared_ui(), Canvas{w, 480, false}, false);
    batch.rect(100, 100, 1, 1, {1, 1, 1, 1});  // drawn before the group
    const auto before = batch.vertices;
    // The mark has to be taken after the earlier drawing and before the group's, since place moves
    // what was added after it. The rectangle must therefore stay where it was.
    const auto m = hud::mark(batch);
    // All three corners are the same point, so each added vertex has the same expected position.
    batch.triangle({c.x, c.y}, {c.x, c.y}, {c.x, c.y}, {1, 1, 1, 1});
    hud::place(batch, m, c.group, fit);
    ASSERT_EQ(batch.vertices.size(), before.size() + 3);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(batch.vertices[i].pos, before[i].pos);
    for (size_t i = before.size(); i < batch.vertices.size(); ++i) {
      EXPECT_FLOAT_EQ(batch.vertices[i].pos[0], c.ex) << int(c.group);
      EXPECT_FLOAT_EQ(batch.vertices[i].pos[1], c.ey) << int(c.group);
    }
  }
}

// At scale 1 without margins, scaling about the anchor gives back the same point. Positions are
// compared exactly, so even a rounding error would show.
TEST(HudPlace, IdentityFitLeavesEverything) {
  Batch batch = Batch::for_hud(shared_ui(), Canvas{640, 480, false}, false);
  batch.rect(30, 40, 10, 10, {1, 1, 1, 1});
  const auto before = batch.vertices;
  hud::place(batch, {}, hud::Group::Stack, {1, 0, 0});
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(batch.vertices[i].pos, before[i].pos);
}

}  // namespace
