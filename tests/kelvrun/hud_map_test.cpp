// The glass track map, name plates, mode row and the tribute egg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kelvrun/hud/driver.hpp"
#include "kelvrun/hud/eggs.hpp"
#include "kelvrun/hud/glass_plates.hpp"
#include "kelvrun/hud/map.hpp"
#include "kelvrun/hud/mode_row.hpp"
#include "kelvview/ui/ui.hpp"

using namespace kelvrun;
using glass::Point;
using hud::glass::MapDot;
using kelvview::ui::Batch;
using kelvview::ui::Canvas;
using kelvview::ui::Ui;

namespace {

const Ui& shared_ui() {
  static const auto* ui = new Ui();
  return *ui;
}

constexpr Canvas WINDOW{768, 480, false};
const glass::GlassScale SCALE{2.0f / 3.0f, 768, 1.2f};
// A map plane looking straight down from 256 m: one metre is half a map unit.
constexpr hud::glass::TrackMapInfo INFO{0, 256, 0, -90};

kelv_sim::race::TrackAnalysis square(float half, size_t points_per_side = 4) {
  kelv_sim::race::TrackAnalysis t;
  const float corners[5][2] = {
      {-half, -half}, {half, -half}, {half, half}, {-half, half}, {-half, -half}};
  float d = 0;
  for (int s = 0; s < 4; ++s)
    for (size_t k = 0; k < points_per_side; ++k) {
      const float u = float(k) / float(points_per_side);
      t.outline.push_back({corners[s][0] + (corners[s + 1][0] - corners[s][0]) * u, 0,
                           corners[s][1] + (corners[s + 1][1] - corners[s][1]) * u});
      t.outline_distances.push_back(d);
      d += 2 * half / float(points_per_side);
    }
  t.length = d;
  t.splits = {d / 3, 2 * d / 3};
  return t;
}

TEST(HudMap, OnePointDrawsNothing) {
  auto t = square(100);
  t.outline.resize(1);
  Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
  hud::glass::draw_map(b, SCALE, INFO, t, {}, {});
  EXPECT_TRUE(b.vertices.empty());
  EXPECT_TRUE(b.glow.empty());
}

TEST(HudMap, DotFade) {
  EXPECT_FLOAT_EQ(hud::glass::dot_fade(0), 1);
  EXPECT_FLOAT_EQ(hud::glass::dot_fade(0.75f), 1);
  EXPECT_FLOAT_EQ(hud::glass::dot_fade(0.875f), 0.5f);
  EXPECT_FLOAT_EQ(hud::glass::dot_fade(1), 0);
}

TEST(HudMap, ClipToTheFace) {
  const Point c{0, 0};
  struct Case {
    std::vector<Point> run;
    std::vector<size_t> pieces;  // points per piece
  };
  const Case cases[] = {
      {{{-5, 0}, {0, 1}, {5, 0}}, {3}},              // inside: one piece, every point
      {{{-20, 0}, {20, 0}}, {2}},                    // through: cut at both edges
      {{{0, 0}, {20, 0}, {20, 5}, {0, 5}}, {2, 2}},  // leaves and comes back: two pieces
      {{{-20, 10}, {20, 10}}, {}},                   // touching the circle only
      {{{3, 3}, {3, 3}}, {}},                        // no length
      {{{-20, 20}, {20, 20}}, {}},                   // outside
  };
  for (const auto& cs : cases) {
    const auto pieces = hud::glass::clip_to_circle(cs.run, c, 10);
    std::vector<size_t> sizes;
    for (const auto& p : pieces) {
      sizes.push_back(p.size());
      for (const auto& q : p) EXPECT_LE(std::hypot(q[0], q[1]), 10 + 1e-3f);
    }
    EXPECT_EQ(sizes, cs.pieces);
  }
}

TEST(HudMap, Projections) {
  const auto t = square(100);
  const Point c = hud::glass::map_centre(SCALE);
  EXPECT_FLOAT_EQ(c[0], 768 - 137 * SCALE.s);
  EXPECT_FLOAT_EQ(c[1], 480 - 135 * SCALE.s);
  const float r = hud::glass::MAP_FACE * SCALE.s;
  // Circuit: the track's box is centred and its half diagonal is 0.84 R.
  const hud::glass::MapProjection circuit(INFO, t.outline, {}, c, r);
  const Point a = circuit({-100, 0, -100}), b = circuit({100, 0, 100});
  EXPECT_NEAR((a[0] + b[0]) / 2, c[0], 1e-3f);
  EXPECT_NEAR((a[1] + b[1]) / 2, c[1], 1e-3f);
  EXPECT_NEAR(std::hypot(b[0] - a[0], b[1] - a[1]) / 2, 0.84f * r, 1e-3f);
  // A track that projects to one point is drawn at the centre.
  std::vector<kelv_sim::vec::Vec3> dot(3, {5, 0, 5});
  const hud::glass::MapProjection single(INFO, dot, {}, c, r);
  const Point p = single({5, 0, 5});
  EXPECT_NEAR(p[0], c[0], 1e-3f);
  EXPECT_NEAR(p[1], c[1], 1e-3f);
  // Close: the player at the centre, the span across the face; turning by
  // the heading keeps distances.
  for (float heading : {0.0f, 1.0f}) {
    hud::glass::MapView v{true, {10, 0, 20}, 300, heading};
    const hud::glass::MapProjection close(INFO, t.outline, v, c, r);
    const Point me = close({10, 0, 20}), east = close({160, 0, 20});
    EXPECT_NEAR(me[0], c[0], 1e-3f);
    EXPECT_NEAR(me[1], c[1], 1e-3f);
    EXPECT_NEAR(std::hypot(east[0] - c[0], east[1] - c[1]), r, 1e-2f);  // half the span
  }
}

// The extent of everything a map draws that is visible.
std::array<float, 4> extent(const Batch& b, size_t from) {
  std::array<float, 4> e{1e9f, 1e9f, -1e9f, -1e9f};
  for (size_t i = from; i < b.vertices.size(); ++i) {
    const auto& v = b.vertices[i];
    if (v.color[3] <= 0.001f) continue;
    e = {std::min(e[0], v.pos[0]), std::min(e[1], v.pos[1]), std::max(e[2], v.pos[0]),
         std::max(e[3], v.pos[1])};
  }
  return e;
}

TEST(HudMap, DotsBeyondTheFaceAreNotDrawnAndMarkersFallBack) {
  const auto t = square(100);
  const Point c = hud::glass::map_centre(SCALE);
  const float r = hud::glass::MAP_FACE * SCALE.s;
  const hud::glass::MapView v{true, {0, 0, 0}, 300, 0};
  auto cars_drawn = [&](std::vector<MapDot> dots) {
    Batch none = Batch::for_hud(shared_ui(), WINDOW, true);
    hud::glass::draw_map(none, SCALE, INFO, t, v, {});
    Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
    hud::glass::draw_map(b, SCALE, INFO, t, v, dots);
    return b.vertices.size() - none.vertices.size();
  };
  MapDot near, far;
  near.position = {100, 0, 0};  // q = 2/3
  far.position = {144, 0, 0};   // q = 0.96
  EXPECT_GT(cars_drawn({near}), 0u);
  EXPECT_EQ(cars_drawn({far}), 0u);
  // Without the marker sprite in the atlas a marked car is an ordinary dot.
  MapDot marked = near;
  marked.marker = true;
  EXPECT_EQ(cars_drawn({marked}), cars_drawn({near}));
  // The whole map stays inside its reach round the centre.
  Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
  const std::vector<MapDot> one{near};
  hud::glass::draw_map(b, SCALE, INFO, t, {}, one);
  const auto e = extent(b, 0);
  const float reach = (hud::glass::MAP_REACH + 10) * SCALE.s + 60 * SCALE.s;  // bezel shadow
  EXPECT_GT(e[0], c[0] - reach);
  EXPECT_LT(e[2], c[0] + reach);
  (void)r;
}

// The start line is left out where it would stand at the face's edge, and
// the N stands straight above the centre in the Circuit view and turns with
// the heading in a turning Close view.
TEST(HudMap, StartLineAndNorth) {
  const auto t = square(100);
  const Point c = hud::glass::map_centre(SCALE);
  const float s = SCALE.s;
  // The start line is the map's only opaque white stroke.
  auto start_line = [&](const hud::glass::MapView& v) {
    Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
    hud::glass::draw_map(b, SCALE, INFO, t, v, {});
    return std::ranges::count_if(b.vertices, [](const kelvview::ui::UiVertex& x) {
      return x.color == kelvview::ui::Colour{1, 1, 1, 1};
    });
  };
  // The first centreline point (-100, -100) two thirds out, then at 0.98 of
  // the radius (the close span of 300 m puts 150 m at the rim).
  EXPECT_GT(start_line({true, {0, 0, -100}, 300, 0}), 0);
  EXPECT_EQ(start_line({true, {47, 0, -100}, 300, 0}), 0);
  // The N: the map's only text in its near-white.
  auto north = [&](const hud::glass::MapView& v) {
    Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
    hud::glass::draw_map(b, SCALE, INFO, t, v, {});
    const kelvview::ui::Colour ink{244.0f / 255, 251.0f / 255, 1, 1};
    float sx = 0, sy = 0, n = 0;
    for (const auto& x : b.vertices) {
      if (x.color != ink || x.aux[3] < 1.5f) continue;
      sx += x.pos[0], sy += x.pos[1], ++n;
    }
    EXPECT_GT(n, 0);
    return Point{sx / n - c[0], sy / n - c[1]};
  };
  const Point up = north({});
  EXPECT_NEAR(up[0], 0, 1);
  EXPECT_NEAR(up[1], -90 * s, 8 * s);
  const Point turned = north({true, {0, 0, 0}, 300, std::numbers::pi_v<float> / 2});
  EXPECT_NEAR(turned[0], 90 * s, 8 * s);  // a quarter turn puts it to the right
  EXPECT_NEAR(turned[1], 0, 8 * s);
  // The ticks leave their gap at the N and turn with it: their middle lies
  // opposite the N.
  auto ticks = [&](const hud::glass::MapView& v) {
    Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
    hud::glass::draw_map(b, SCALE, INFO, t, v, {});
    const kelvview::ui::Colour tick{191.0f / 255, 227.0f / 255, 243.0f / 255, 0.5f};
    float sx = 0, sy = 0, n = 0;
    for (const auto& x : b.vertices)
      if (x.color == tick) sx += x.pos[0], sy += x.pos[1], ++n;
    EXPECT_GT(n, 0);
    return Point{sx / n - c[0], sy / n - c[1]};
  };
  const Point upright = ticks({});
  EXPECT_NEAR(upright[0], 0, 0.5f * s);
  EXPECT_GT(upright[1], 2 * s);
  const Point quarter = ticks({true, {0, 0, 0}, 300, std::numbers::pi_v<float> / 2});
  EXPECT_LT(quarter[0], -2 * s);
  EXPECT_NEAR(quarter[1], 0, 0.5f * s);
  EXPECT_NEAR(quarter[0], -upright[1], 0.1f * s) << "the same ticks, turned";
}

TEST(HudMap, CloseSpanFollowsSpeed) {
  EXPECT_FLOAT_EQ(hud::glass::map_span_target(0), 250);
  EXPECT_FLOAT_EQ(hud::glass::map_span_target(100), 250);
  EXPECT_FLOAT_EQ(hud::glass::map_span_target(175), 375);
  EXPECT_FLOAT_EQ(hud::glass::map_span_target(400), 500);
  EXPECT_NEAR(hud::glass::ease_map_span(250, 400, 0.5f), 250 + 250 * (1 - std::exp(-1.0f)), 1e-3f);
  EXPECT_FLOAT_EQ(hud::glass::ease_map_span(300, 175, 0), 300);
}

TEST(HudPlates, ScaleAndOpacityByDistance) {
  struct Case {
    float d, t, a;
  };
  const Case cases[] = {
      {0, 0.75f, 1}, {4, 0.75f, 1}, {72, 0.645f, 0.75f}, {140, 0.54f, 0.5f}, {500, 0.54f, 0.5f}};
  for (const auto& c : cases) {
    const auto look = hud::glass::plate_look(c.d);
    EXPECT_NEAR(look.t, c.t, 1e-6f) << c.d;
    EXPECT_NEAR(look.alpha, c.a, 1e-6f) << c.d;
  }
}

TEST(HudPlates, LayoutCullsCoveredAndOffCanvasPlates) {
  Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
  using hud::glass::PlateInfo;
  using hud::glass::PlateStyle;
  auto kept = [&](std::vector<PlateInfo> plates, PlateStyle st = PlateStyle::Glass) {
    std::vector<size_t> out;
    for (const auto& k : hud::glass::layout_plates(b, SCALE, st, plates)) out.push_back(k.index);
    return out;
  };
  const PlateInfo a{"ALPHA", 300, 200, 20, 1, {255, 0, 0}};
  PlateInfo same = a;
  same.distance = 10;
  EXPECT_EQ(kept({a, same}), (std::vector<size_t>{1}));  // the nearer one wins
  const float w = hud::glass::layout_plates(b, SCALE, PlateStyle::Glass, {a})[0].rect.w;
  PlateInfo side = a;
  side.x += w * 0.6f;  // overlapping by less than half
  EXPECT_EQ(kept({a, side}), (std::vector<size_t>{0, 1}));
  PlateInfo edge = a;
  edge.x = -w / 2 + 2;  // anchor off the left edge, right part on the canvas
  EXPECT_EQ(kept({edge}), (std::vector<size_t>{0}));
  edge.x = -w / 2 - 2;
  EXPECT_TRUE(kept({edge}).empty());
  // Equal distances keep the given order; a NaN distance sorts last.
  PlateInfo far = a, nan = a;
  far.y = 400;
  nan.y = 100;
  nan.distance = NAN;
  EXPECT_EQ(kept({far, a, nan}), (std::vector<size_t>{0, 1, 2}));
  // Plain measures no number and is the narrowest.
  const auto plain = hud::glass::layout_plates(b, SCALE, PlateStyle::Plain, {a})[0];
  const auto flat = hud::glass::layout_plates(b, SCALE, PlateStyle::Flat, {a})[0];
  EXPECT_EQ(plain.number_w, 0);
  EXPECT_GT(flat.number_w, 0);
  EXPECT_LT(plain.rect.w, flat.rect.w);
}

TEST(HudPlates, GlassHangsAStemBelowTheCard) {
  const hud::glass::PlateInfo a{"ALPHA", 300, 200, 4, 1, {255, 0, 0}};
  for (auto st : {hud::glass::PlateStyle::Glass, hud::glass::PlateStyle::Flat,
                  hud::glass::PlateStyle::Plain}) {
    Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
    hud::glass::draw_plates(b, SCALE, st, {a});
    const auto e = extent(b, 0);
    if (st == hud::glass::PlateStyle::Glass)
      EXPECT_GT(e[3], 205);  // the anchor dot under the point
    else
      EXPECT_LT(e[3], 203);
  }
}

TEST(HudModeRow, PulseAndWidths) {
  EXPECT_FLOAT_EQ(hud::glass::rec_pulse(0), 1);
  EXPECT_NEAR(hud::glass::rec_pulse(0.6f), 0.25f, 1e-6f);
  EXPECT_NEAR(hud::glass::rec_pulse(1.2f), 1, 1e-6f);
  Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
  const float s = SCALE.s;
  using hud::glass::ModeKind;
  const std::vector<ModeKind> rec{ModeKind::Recording};
  const auto one = hud::glass::mode_row_plan(b, SCALE, rec);
  const float label =
      b.text_width(kelvview::ui::font::HudFont::Glass, "REC",
                   glass::style(kelvview::ui::font::HudFont::Glass, 18, s, {1, 1, 1, 1}, 4));
  ASSERT_EQ(one.parts.size(), 1u);
  EXPECT_FLOAT_EQ(one.parts[0], 23 * s + label);
  EXPECT_FLOAT_EQ(one.total, one.parts[0] + 176 * s);
  EXPECT_FLOAT_EQ(one.left, 384 - one.total / 2);
  const std::vector<ModeKind> all{ModeKind::Recording, ModeKind::Ghost, ModeKind::Demo};
  const auto three = hud::glass::mode_row_plan(b, SCALE, all);
  EXPECT_NEAR(three.total, three.parts[0] + three.parts[1] + three.parts[2] + 2 * 37 * s + 176 * s,
              1e-3f);
  hud::glass::draw_mode_row(b, SCALE, 0, {});
  EXPECT_TRUE(b.vertices.empty());
}

TEST(HudEggs, TributeTiming) {
  // Band alpha and lines by the egg's clock: from 3 s, dark 4..52 s, gone at 53;
  // lines only strictly between 4 and 52 s, the first five of them blank (so
  // nothing shows before the first line moves on at 8 s).
  struct Case {
    float t;
    bool band, lines;
    float dark;  // the band's alpha at the canvas's bottom edge
  };
  const Case cases[] = {{2.9f, false, false, 0},    {3, false, false, 0},
                        {3.5f, true, false, 0.5f},  {4, true, false, 1},
                        {4.05f, true, false, 1},    {8.05f, true, true, 1},
                        {51.95f, true, true, 1},    {52, true, false, 1},
                        {52.5f, true, false, 0.5f}, {53, false, false, 0}};
  for (const auto& c : cases) {
    Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
    hud::draw_tribute_egg(b, c.t, SCALE);
    EXPECT_EQ(b.vertices.size() >= 12, c.band) << c.t;
    EXPECT_EQ(b.vertices.size() > 12, c.lines) << c.t;
    float dark = 0;
    for (const auto& v : b.vertices)
      if (v.pos[1] == WINDOW.h && v.color[0] == 0) dark = std::max(dark, v.color[3]);
    EXPECT_NEAR(dark, c.dark, 1e-4f) << c.t;
  }
  EXPECT_FLOAT_EQ(hud::tribute_time(6, 0), 6);
  EXPECT_FLOAT_EQ(hud::tribute_time(0, 1.5f), 13.5f);
  // A line wholly above the band's edge is not drawn.
  Batch b = Batch::for_hud(shared_ui(), WINDOW, true);
  hud::draw_tribute_line(b, SCALE, "Hello there", 0.5f * 480, 0.88f * 480, 0.9f * 480);
  EXPECT_TRUE(b.vertices.empty());
}

}  // namespace

namespace {

TEST(HudMap, DotsFollowTheRoadMapFilter) {
  // Four cars in places 3, 1, 4, 2; car 2 is knocked out; the player is car 0.
  const std::vector<uint32_t> places = {3, 1, 4, 2};
  const std::vector<std::array<float, 3>> pos = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  const std::vector<bool> out = {false, false, true, false};
  const std::vector<bool> marker = {true, false, false, false};
  const std::vector<hud::RowCar> cars = {{"A", {1, 2, 3}}, {"B", {}}, {"C", {}}, {"D", {}}};
  const std::vector<std::array<float, 3>> ghosts = {{9, 9, 9}};
  struct Case {
    bool selective, numbers;
    std::vector<size_t> cars;  // by x position
  };
  for (const Case& c : {Case{false, true, {0, 1, 3}}, Case{true, false, {0, 3}}}) {
    const auto dots =
        hud::map_dots(places, pos, out, marker, cars, 0, c.selective, c.numbers, ghosts);
    ASSERT_EQ(dots.size(), c.cars.size() + 1);
    for (size_t k = 0; k < c.cars.size(); ++k) {
      const auto& d = dots[k];
      EXPECT_EQ(size_t(d.position[0]), c.cars[k]);
      EXPECT_EQ(d.me, c.cars[k] == 0);
      EXPECT_EQ(d.marker, c.cars[k] == 0);
      // Numbers for rivals only.
      EXPECT_EQ(bool(d.place), c.numbers && c.cars[k] != 0);
      if (d.place) {
        EXPECT_EQ(*d.place, places[c.cars[k]]);
      }
    }
    EXPECT_EQ(dots[0].colour, (std::array<uint8_t, 3>{1, 2, 3}));
    const auto& g = dots.back();
    EXPECT_TRUE(g.ghost);
    EXPECT_FALSE(g.place);
    EXPECT_EQ(g.colour, (std::array<uint8_t, 3>{191, 230, 255}));
  }
}

}  // namespace
