// The transport card's pieces: the trace split at the play head, the area
// under a trace, and the icons on their 24 x 24 grid.
#include <gtest/gtest.h>

#include <algorithm>

#include "kelvrun/hud/hud_transport.hpp"

namespace ht = kelvrun::hud_transport;
using kelvview::ui::vector::Point;

TEST(HudTransport, TracePartSplitsAtTheHead) {
  const ht::GraphFrame f{100, 76, 1, 330};
  const std::vector<Point> pts = {{0, 150}, {10, 140}, {20, 130}, {30, 120}};
  const std::vector<float> speeds = {0, 100, 200, 300};
  // w = 0: only the points at or left of x0, no head point.
  EXPECT_EQ(ht::trace_part(pts, 0, 0, f, speeds, 0, 1000, true), (std::vector<Point>{{0, 150}}));
  // Half way: the head point at the interpolated speed (150 km/h).
  const auto played = ht::trace_part(pts, 0, 15, f, speeds, 500, 1000, true);
  ASSERT_EQ(played.size(), 3u);
  EXPECT_EQ(played[2][0], 15);
  EXPECT_FLOAT_EQ(played[2][1], 100 + 76 - 2 - 0.74f * 76 * 150 / 330);
  EXPECT_EQ(ht::trace_part(pts, 0, 15, f, speeds, 500, 1000, false),
            (std::vector<Point>{{20, 130}, {30, 120}}));
  // At the end the head takes the last sample; without speeds the head
  // alone, on the diagram's bottom margin.
  EXPECT_FLOAT_EQ(ht::trace_part(pts, 0, 30, f, speeds, 1000, 1000, true).back()[1],
                  100 + 76 - 2 - 0.74f * 76 * 300 / 330);
  EXPECT_EQ(ht::trace_part({}, 0, 15, f, {}, 500, 1000, true), (std::vector<Point>{{15, 174}}));
}

TEST(HudTransport, AreaUnderATraceNeedsTwoPoints) {
  const ht::GraphFrame f{100, 76, 1, 330};
  kelvview::ui::vector::Mesh one, two;
  const Point p[] = {{0, 120}, {10, 130}};
  ht::fill_under(one, f, 1, 1, std::span(p, 1), 0.62f, 0.08f);
  EXPECT_TRUE(one.verts.empty());
  ht::fill_under(two, f, 1, 1, p, 0.62f, 0.08f);
  ASSERT_FALSE(two.verts.empty());
  for (const auto& v : two.verts) EXPECT_LE(v.pos[1], 176 + 1.0f);
}

TEST(HudTransport, PauseBarsOnTheirGrid) {
  kelvview::ui::vector::Mesh m;
  ht::draw_icon(m, 0, ht::TransportIcon::Pause, {12, 12}, 24, {1, 1, 1, 1});
  ASSERT_FALSE(m.verts.empty());
  // Filled and outlined with a stroke of 2 grid units: within x 5..19, y 3..21.
  for (const auto& v : m.verts) {
    EXPECT_GE(v.pos[0], 5 - 1e-4f);
    EXPECT_LE(v.pos[0], 19 + 1e-4f);
    EXPECT_GE(v.pos[1], 3 - 1e-4f);
    EXPECT_LE(v.pos[1], 21 + 1e-4f);
    EXPECT_FALSE(v.pos[0] > 11 + 1e-4f && v.pos[0] < 13 - 1e-4f) << "the gap between the bars";
  }
}
