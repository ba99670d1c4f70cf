#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "kelvrun/hud/driver.hpp"
#include "kelvview/ui/ui.hpp"

using namespace kelvrun;
using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;

namespace {

const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

constexpr Canvas WINDOW{768, 480, false};  // a 640 x 400 window

hud::Frame racing() {
  hud::Frame f;
  f.px = 480.0f / 400;
  f.speed = 187;
  f.gear = "4";
  f.rev = 0.7f;
  f.race_ms = 65370;
  f.total = 65370;
  f.lap_time = 12000;
  f.best = 53000;
  f.lap = 2;
  f.laps = 3;
  f.position = 3;
  f.cars_racing = 8;
  f.race = {8, false, true};
  return f;
}

std::vector<kelvview::ui::UiVertex> draw(const hud::Frame& f, bool glass) {
  Batch b = Batch::for_hud(shared_ui(), WINDOW, glass);
  hud::draw_frame(f, b);
  return b.vertices;
}

TEST(HudDriver, CountImagePops) {
  EXPECT_FLOAT_EQ(hud::count_size(0), 160 * 1.3f);
  EXPECT_FLOAT_EQ(hud::count_size(0.15f), 160);
  EXPECT_FLOAT_EQ(hud::count_size(1), 160);
  EXPECT_GT(hud::count_size(0.05f), hud::count_size(0.1f));
}

TEST(HudDriver, HidingTheClusterRemovesOnlyItsGroup) {
  // The cluster is drawn first: hiding it leaves the rest of the batch as it was.
  for (uint32_t scale : {100u, 200u}) {
    hud::Frame on = racing();
    on.toggles.scale_pct = scale;
    hud::Frame off = on;
    off.toggles.cluster = false;
    const auto a = draw(on, true), b = draw(off, true);
    ASSERT_GT(a.size(), b.size());
    const size_t n = a.size() - b.size();
    // At 100 the fit is 1 either way; at 200 the cluster's height takes part
    // in it, so only its own vertices are checked.
    if (scale == 100) {
      for (size_t i = 0; i < b.size(); ++i) ASSERT_EQ(a[n + i].pos, b[i].pos) << i;
    }
    // The cluster stays in the left half, clear of the right column.
    for (size_t i = 0; i < n; ++i) {
      if (a[i].color[3] <= 0) continue;
      EXPECT_LT(a[i].pos[0], WINDOW.w / 2) << scale;
      EXPECT_LT(a[i].pos[1], 240) << scale;
    }
  }
}

TEST(HudDriver, HidingTheStackTouchesOnlyTheRightColumn) {
  hud::Frame on = racing();
  hud::Frame off = on;
  off.toggles.clock_total = off.toggles.clock_lap = off.toggles.clock_best = false;
  off.toggles.lap = off.toggles.position = false;
  const auto a = draw(on, true), b = draw(off, true);
  ASSERT_GT(a.size(), b.size());
  // The stack follows the cluster: the cluster's vertices are the same (the
  // fit is the same: the cluster is the widest group either way), and every
  // vertex of the stack lies in the right-hand side column.
  for (size_t i = 0; i < b.size(); ++i) ASSERT_EQ(a[i].pos, b[i].pos) << i;
  for (size_t i = b.size(); i < a.size(); ++i) EXPECT_GT(a[i].pos[0], WINDOW.w * 0.65f) << i;
}

// A lap message with its delta on a 16:10 canvas is wider than the room
// between the cluster and the clocks: it stays clear of both (the gear digit
// at the cluster's right end is never under it), centred as before.
TEST(HudDriver, CentreMessagesStayClearOfTheSideColumns) {
  hud::Frame f = racing();
  f.lap_flash = kelvview::drive::LapFlash{83120, false, true, -540};
  hud::Frame bare = f;
  bare.lap_flash.reset();
  const auto with = draw(f, true), without = draw(bare, true);
  ASSERT_GT(with.size(), without.size());
  // Everything before the message is the same; the message's vertices follow.
  size_t start = 0;
  while (start < without.size() && with[start].pos == without[start].pos) ++start;
  const size_t end = start + (with.size() - without.size());
  float left = 0, right = WINDOW.w;
  for (size_t i = 0; i < start; ++i) {
    const auto& v = with[i];
    if (v.color[3] <= 0 || v.pos[1] > 200) continue;
    if (v.pos[0] < WINDOW.w / 2)
      left = std::max(left, v.pos[0]);
    else
      right = std::min(right, v.pos[0]);
  }
  ASSERT_GT(left, 150) << "the cluster reaches far to the right at 16:10";
  float lo = WINDOW.w, hi = 0;
  for (size_t i = start; i < end; ++i) {
    if (with[i].color[3] <= 0) continue;
    lo = std::min(lo, with[i].pos[0]);
    hi = std::max(hi, with[i].pos[0]);
  }
  ASSERT_LT(lo, hi);
  EXPECT_GT(lo, left) << "the message reaches over the cluster";
  EXPECT_LT(hi, right) << "the message reaches over the clocks";
  EXPECT_NEAR((lo + hi) / 2, WINDOW.w / 2, 2);
}

TEST(HudDriver, PauseDrawsNoCountdown) {
  hud::Frame f = racing();
  f.counting = true;
  f.digit = kelv_sim::startcam::Digit{3, 0.5f};
  f.race_ms = 0;
  hud::Frame paused = f;
  paused.paused = true;
  // No "cd:" images in the bare atlas, so only the group geometry counts:
  // pausing keeps the cluster and the stack.
  EXPECT_EQ(draw(f, true).size(), draw(paused, true).size());
}

TEST(HudDriver, InfoDetailNoneHidesTheGroups) {
  Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
  hud::Frame f = racing();
  f.toggles.cluster = f.toggles.clock_total = f.toggles.clock_lap = f.toggles.clock_best = false;
  f.toggles.lap = f.toggles.position = false;
  hud::draw_frame(f, b);
  EXPECT_TRUE(b.vertices.empty());
}

}  // namespace
