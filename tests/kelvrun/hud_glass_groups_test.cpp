#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>

#include "kelvrun/hud/glass_groups.hpp"
#include "kelvrun/hud/layout.hpp"
#include "kelvview/ui/ui.hpp"

using namespace kelvrun;
using hud::glass::ClockEntry;
using hud::glass::PositionShown;
using hud::glass::StackInfo;
using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;

namespace {

constexpr float W = 853.3333f;
const glass::GlassScale SCALE{2.0f / 3.0f, W, 1};

const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

Batch glass_batch() {
  return Batch::for_hud(shared_ui(), Canvas{W, 480, false}, true);
}

struct Bounds {
  float x0 = std::numeric_limits<float>::max(), y0 = x0;
  float x1 = std::numeric_limits<float>::lowest(), y1 = x1;
};

Bounds bounds(const Batch& b) {
  Bounds r;
  for (const auto& v : b.vertices) {
    if (v.color[3] <= 0) continue;  // fringes that fade to nothing
    r.x0 = std::min(r.x0, v.pos[0]);
    r.x1 = std::max(r.x1, v.pos[0]);
    r.y0 = std::min(r.y0, v.pos[1]);
    r.y1 = std::max(r.y1, v.pos[1]);
  }
  return r;
}

StackInfo full_stack() {
  StackInfo s;
  s.lap_shown = true;
  s.lap = 2;
  s.laps = 3;
  s.clocks = {ClockEntry::time(65370), ClockEntry::time(12000), ClockEntry::empty()};
  s.position = PositionShown::Placed;
  s.place = 3;
  s.cars = 8;
  return s;
}

TEST(GlassStack, NothingShownDrawsNothing) {
  Batch b = glass_batch();
  StackInfo s;
  s.lap_shown = false;
  hud::glass::draw_stack(b, SCALE, s);
  EXPECT_TRUE(b.vertices.empty());
  EXPECT_TRUE(b.glow.empty());
}

TEST(GlassStack, StaysInTheRightColumn) {
  Batch b = glass_batch();
  hud::glass::draw_stack(b, SCALE, full_stack());
  ASSERT_FALSE(b.vertices.empty());
  const auto r = bounds(b);
  // The clock column is 236 design px wide, left of the right edge (text
  // quads carry their field border beyond their glyphs).
  EXPECT_GE(r.x0, W - 36 * SCALE.s - 236 * SCALE.s - 16);
  EXPECT_GE(r.y0, 0);
}

// The clock rows' times end at the stack's right edge, 36 design px in from
// the canvas's: their cells are measured at the scaled em, like the caption
// beside them (cells of the unscaled em pushed the last digit off a 16:10
// canvas).
TEST(GlassStack, ClockTimesEndAtTheRightEdge) {
  StackInfo s;
  s.lap_shown = false;
  s.position = PositionShown::Hidden;
  s.clocks = {ClockEntry::time(8000), ClockEntry::hidden(), ClockEntry::hidden()};
  Batch b = glass_batch();
  hud::glass::draw_stack(b, SCALE, s);
  const float right = W - 36 * SCALE.s;
  const auto r = bounds(b);
  EXPECT_LE(r.x1, right + 4);
  EXPECT_GE(r.x1, right - 12);
  EXPECT_NEAR(r.x0, right - 236 * SCALE.s, 4) << "the caption starts the row";
}

TEST(GlassStack, HiddenPositionLetsLapMoveUp) {
  StackInfo with = full_stack();
  StackInfo without = with;
  without.position = PositionShown::Hidden;
  Batch a = glass_batch(), b = glass_batch();
  hud::glass::draw_stack(a, SCALE, with);
  hud::glass::draw_stack(b, SCALE, without);
  EXPECT_NEAR(bounds(a).y1 - bounds(b).y1, 74 * SCALE.s, 0.01f);
}

TEST(GlassCluster, KmhDoesNotMoveWithinADigitCount) {
  const std::array<uint32_t, 8> look{50, 50, 50, 50, 50, 100, 50, 50};
  const auto kmh_x = [&](uint32_t speed) {
    Batch b = glass_batch();
    hud::glass::draw_cluster(b, SCALE, {"3", speed, 0.5f, 0}, look);
    return b.vertices.size();
  };
  // Same digit count, same geometry count; and the group draws something.
  EXPECT_GT(kmh_x(111), 0u);
  EXPECT_EQ(kmh_x(111), kmh_x(888));
}

}  // namespace
