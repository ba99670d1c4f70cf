// Drawing of the results screen: the frame, the CLASSIFICATION table with
// its driver card, the RACE CHART and RECORDS tabs; the LAPS tab lives in
// results_laps.cpp.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/ghost_poses.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/league_play.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/glass/disc.hpp"
#include "kelvrun/glass/hud_glass.hpp"
#include "kelvrun/glass/paints.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/lap_chart.hpp"
#include "kelvrun/menu_modern/league/results.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvrun/screens/results/results.hpp"
#include "kelvrun/screens/results/results_page.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::screens::results {

using namespace menu_modern;

// Turns the finished race held by the Game into drawing layers. draw_screen builds the race view
// layer with its frosted card areas and, unless the UI is hidden, lets draw fill a batch laid over
// it. draw rebuilds the rows, paints the frame and tab bar, then hands the rows to the page of the
// current tab. Pages place things in design pixels and convert them through the layout, which
// glass_cards also does, so the frosted areas and the painted panels must be changed together.
// Cursor and tab are read from the Game and not written here.
void draw_laps_tab(const front::Game& g, Batch& batch, const MenuLayout& l,
                   std::span<const ResultRow> rows, size_t shown, const front::TrackInfo& track,
                   float pulse);

namespace {

constexpr size_t RESERVE_RESULTS = 64000;

using front::Game;
using front::GameKind;
using kelvview::ui::vector::rounded_rect;
using screen_text::Align;
using screen_text::spacing_of;
using screen_text::Text;

constexpr Colour WHITE{1, 1, 1, 1};
// These rectangles are shared by the page drawing and by glass_cards, so a change moves the panel
// and its frosting together. TABLE ends at x 822 and CARD starts at 842, a gap of 20; CARD ends at
// 1218, the same right edge as CHART_PANEL.
constexpr Rect TABLE{62, 228, 760, 372};
constexpr Rect CARD{842, 228, 376, 372};
constexpr Rect CHART_PANEL{62, 228, 1156, 372};
constexpr float TWO_PI = 2 * std::numbers::pi_v<float>;

// A text of the given em with a TextStyle spacing value v.
Text tv(HudFont f, float em, Colour c, float v) {
  return Text{f, em, c, spacing_of(v, em)};
}

// The arc covers a full turn, so its last point falls on the first. It is dropped because the
// outline is closed by the fill or by the closed stroke, and a doubled point would leave an edge
// of no length.
std::vector<Point> circle(Point c, float r) {
  auto pts = kelvview::ui::vector::arc(c, r, 0, TWO_PI, 96);
  pts.pop_back();
  return pts;
}

void panel(Batch& batch, const MenuLayout& l, Rect design) {
  Mesh& m = screen_text::scratch_mesh();
  draw_panel_card(m, l, l.centred_rect(design));
  batch.mesh(m);
}

// Starting places count from 1, so a start of 0 means there is none and gives the same "--" as a
// driver without a lap row.
std::string grid_ordinal(const ResultRow& r) {
  if (!r.laps || r.laps->start == 0) return "--";
  return place_ordinal(r.laps->start);
}

// Needs at least one row: rows[0] supplies the winner's time and the columns, and rows.size() - 1
// would wrap on an empty span. draw checks this before the call. The left part lists the drivers,
// the right part details the one under the cursor.
void draw_classification(const Game& g, Batch& batch, const MenuLayout& l,
                         std::span<const ResultRow> rows, float pulse, uint32_t race_laps) {
  const float s = l.scale;
  // The cursor is clamped here and not in the Game, so a stored cursor past the end shows the last
  // driver: with 6 rows a cursor of 9 gives 5.
  const size_t sel = std::min(g.cursor, rows.size() - 1);
  auto P = [&](float x, float y) { return l.centred(x, y); };
  panel(batch, l, TABLE);
  const Text head = tv(HudFont::GlassMed, 11, G_DIM, 2.1818f);
  head.at_top(batch, l, "POS", P(85, 0)[0], P(0, 241)[1]);
  head.at_top(batch, l, "DRIVER", P(189, 0)[0], P(0, 241)[1]);
  head.at_top(batch, l, "CAR", P(343, 0)[0], P(0, 241)[1]);
  head.at_top(batch, l, "TIME", P(593, 0)[0], P(0, 241)[1], Align::Right);
  head.at_top(batch, l, "BEST LAP", P(713, 0)[0], P(0, 241)[1], Align::Right);
  // The first row decides whether the PTS heading is drawn, while the rows below test their own
  // points. The two agree as long as the rows either all carry points or all lack them.
  const bool points = rows[0].points.has_value();
  if (points) head.at_top(batch, l, "PTS", P(801, 0)[0], P(0, 241)[1], Align::Right);
  // If the first row has finished, the rows after it show their gap to its time; otherwise
  // time_text gets mode false and works from own times. The same pair is used again for the driver
  // card, so table and card agree.
  const bool mode = rows[0].finished;
  const uint32_t winner = rows[0].race_time;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ResultRow& r = rows[i];
    // Rows are 41 design pixels apart and 39 high, and mid is the middle of those 39. The eighth
    // row starts at 263 + 7 * 41 = 550 and ends at 589, inside the panel's lower edge at 600; a
    // ninth would run out of it.
    const float top = P(0, 263 + 41 * float(i))[1], mid = top + 19.5f * s, box = top + 1 * s;
    // Tells the frame that the row above is highlighted, as the selected or the player's row. The
    // i > 0 test comes first because i - 1 would wrap on the first row.
    const bool above = i > 0 && (i - 1 == sel || rows[i - 1].player);
    draw_table_frame(batch, l, 73, 738, 39, top, i > 0, {r.player, i == sel, above}, pulse);
    tv(HudFont::Glass, 20, WHITE, 0.4f)
        .in_box(batch, l, fmt::format("{}", r.place + 1), P(94, 0)[0], box, 37, Align::Centre);
    {
      Mesh& m = screen_text::scratch_mesh();
      const auto bar = rounded_rect(P(118, 0)[0], mid - 11 * s, 4 * s, 22 * s, 2 * s);
      // The glow goes into the mesh before the bar so that the bar is painted over it.
      m.shadow(bar, 6 * s, with_alpha(rgb(r.colour), 0.6f));
      m.fill(bar, rgb(r.colour), l.pixel);
      batch.mesh(m);
    }
    draw_portrait(batch, l, r.picture_key, r.short_name,
                  {P(132, 0)[0], mid - 14.5f * s, 46 * s, 29 * s});
    const Colour nc = i == sel ? G_ORANGE : (r.player ? WHITE : G_TEXT);
    // in_box returns the width of the drawn name, which is what lets the YOU mark follow it at 8
    // pixels whatever the name's length.
    const float adv =
        tv(HudFont::Glass, 18, nc, 0.44444f).in_box(batch, l, r.short_name, P(190, 0)[0], box, 37);
    if (r.player)
      tv(HudFont::Glass, 10, G_S1, 2.4f)
          .in_box(batch, l, "YOU", P(190, 0)[0] + adv + 8 * s, box, 37);
    tv(HudFont::GlassMed, 14, G_DIM, 1.142857f).in_box(batch, l, r.car_name, P(344, 0)[0], box, 37);
    // A knocked out driver has no meaningful race time, so the lap of the knock-out takes the
    // place of the time, right aligned on the same edge.
    if (r.knocked_out)
      tv(HudFont::Glass, 15, G_DIM, 0.53333f)
          .in_box(batch, l, fmt::format("OUT · LAP {}", *r.knocked_out), P(590, 0)[0], box, 37,
                  Align::Right);
    else
      tv(HudFont::Glass, 18, WHITE, 0.44444f)
          .in_box(batch, l, time_text(mode, winner, r, i == 0), P(590, 0)[0], box, 37,
                  Align::Right);
    const bool fastest = r.laps && r.laps->fastest;
    tv(HudFont::GlassMed, 16, fastest ? WHITE : G_TEXT, 0.5f)
        .in_box(batch, l, lap_text(r.best_lap), P(710, 0)[0], box, 37, Align::Right);
    if (fastest) {
      Mesh& m = screen_text::scratch_mesh();
      // The dot is centred 8.5 pixels right of the edge the lap times align to, so marking the
      // fastest lap doesn't shift its digits out of the column.
      const auto dot = circle({P(718.5f, 0)[0], mid}, 2.5f * s);
      m.shadow(dot, 5 * s, with_alpha(rgb(0x4aa8ff), 0.9f));
      m.fill(dot, G_S1, l.pixel);
      batch.mesh(m);
    }
    if (r.points)
      tv(HudFont::Glass, 18, WHITE, 0.44444f)
          .in_box(batch, l, fmt::format("+{}", *r.points), P(798, 0)[0], box, 37, Align::Right);
  }

  // The driver card of the selected row.
  const ResultRow& r = rows[sel];
  {
    Mesh& m = screen_text::scratch_mesh();
    glass::draw_card(m, l.glass(), l.centred_rect(CARD), 12 * s, 0.11f, 0.03f, 0.36f,
                     {10, 26, 0.45f}, 0.35f, false, 0);
    // The round portrait is built in layers from back to front: ticks and bezel, the clipped
    // picture, then the hatched glass and the dark ring. The first mesh must be in the batch
    // before the picture, and the second after it, or the glass would lie under the face.
    const Point c = P(923, 313);
    m.ticks(c, 61 * s, 80, 5 * s, l.hairline(), with_alpha(G_TEXT, 0.55f), -TWO_PI / 4, l.pixel);
    draw_bezel(m, l, c, 52 * s);
    batch.mesh(m);
    // The clip is batch state, so it is set just for the picture and cleared right after; left in
    // place it would also cut the texts and panels that follow. The picture is larger than the 80
    // pixel disc, 138.856 by 86.4, and is shifted so that the wanted part falls inside.
    batch.clip = {c[0], c[1], 40 * s, 40 * s};
    batch.image_tinted(r.picture_key, c[0] - 40 * s - 29.432f * s, c[1] - 40 * s - 3.2f * s,
                       138.856f * s, 86.4f * s, WHITE);
    batch.clip = {};
    Mesh& glass = screen_text::scratch_mesh();
    draw_hatched_disc(glass, l, c, 40 * s,
                      {44, with_alpha(G_LINE, 0.1f), 0.28f, 0.36f, 0.45f, 0.62f, 36, 0.7f});
    draw_dark_ring(glass, l, c, 40 * s, 46 * s);
    batch.mesh(glass);
    // A driver without a picture shows the initial, as the table's tile does.
    if (batch.image_size(r.picture_key)[0] == 0 && !r.short_name.empty())
      tv(HudFont::Glass, 40, G_DIM, 0)
          .in_box(batch, l, first_character(r.short_name), c[0], c[1] - 40 * s, 80, Align::Centre);
  }
  const Text caption = tv(HudFont::GlassMed, 11, G_DIM, 2.1818f);
  caption.at_top(batch, l,
                 fmt::format("{} OF {}{}", place_ordinal(uint32_t(r.place + 1)), rows.size(),
                             r.points ? fmt::format(" · +{} PTS", *r.points) : std::string()),
                 P(999, 0)[0], P(0, 259)[1]);
  // The name starts at 999, so 206 pixels of room end at 1205, 13 short of the card's right edge
  // at 1218.
  const auto lines = wrap_lines(batch, l, r.name, 206 * s);
  for (size_t k = 0; k < lines.size(); ++k)
    tv(HudFont::Glass, 21, WHITE, 0.38095f)
        .in_box(batch, l, lines[k], P(999, 0)[0], P(0, 273 + 24 * float(k))[1], 24);
  const bool long_name = first_character(r.name).empty() ? false : r.name.size() >= 16;
  caption.at_top(batch, l, fmt::format("{} · {}", r.short_name, r.car_name), P(999, 0)[0],
                 P(0, long_name ? 325.0f : 301.0f)[1]);
  // tx is a running pen: a drawn tag moves it by its own width plus 6 pixels, so a missing tag
  // leaves no hole. WINNER also requires that the first placed driver was not knocked out.
  float tx = P(999, 0)[0];
  const float ty = P(0, long_name ? 343.0f : 321.0f)[1];
  if (r.place == 0 && !r.knocked_out)
    tx += draw_tag(batch, l, "WINNER", tx, ty, G_ORANGE, 0.6f) + 6 * s;
  if (r.player) tx += draw_tag(batch, l, "YOU", tx, ty, G_S1, 0.55f) + 6 * s;
  if (r.laps && r.laps->fastest) draw_tag(batch, l, "FASTEST LAP", tx, ty, G_S1, 0.55f);
  {
    Mesh& m = screen_text::scratch_mesh();
    for (float y : {381.0f, 485.0f})
      m.dashed_line(P(863, y), P(1199, y), 6 * s, 4 * s, l.hairline(), with_alpha(G_LINE, 0.45f),
                    l.pixel);
    batch.mesh(m);
  }
  const Text label = tv(HudFont::GlassMed, 11, G_DIM, 2.1818f);
  const Text value = tv(HudFont::Glass, 20, WHITE, 0.4f);
  // Draws a label with its value 16 pixels lower and returns the value's width, which the grid
  // block needs to place its arrow. A block at y 437 has its value at 453, the number repeated
  // below for the finish place and the laps led; move them together.
  auto block = [&](float x, float y, std::string_view lab, const std::string& val) {
    label.in_box(batch, l, lab, P(x, 0)[0], P(0, y)[1], 14);
    return value.in_box(batch, l, val, P(x, 0)[0], P(0, y + 16)[1], 24);
  };
  // The same slot holds one of three facts: the lap of a knock-out, the winner's own race time, or
  // the gap of a later finisher. Passing r.place == 0 as the first-row flag makes time_text give
  // the winner a time and not a gap to itself.
  if (r.knocked_out)
    block(863, 391, "KNOCKED OUT", fmt::format("LAP {} OF {}", *r.knocked_out, race_laps));
  else
    block(863, 391, r.place > 0 ? "GAP TO WINNER" : "RACE TIME",
          time_text(mode, winner, r, r.place == 0));
  block(1039, 391, "BEST LAP", lap_text(r.best_lap));
  {
    // a is the right end of the starting place, so the arrow and the finishing place slide with
    // its width. The shaft runs from a + 8 to a + 22 and the finish begins at a + 30, which leaves
    // 8 pixels on both sides of the arrow.
    const float a = P(863, 0)[0] + block(863, 437, "GRID » FINISH", grid_ordinal(r));
    const float m = value.baseline_in_box(l, P(0, 453)[1], 24) - 10 * s;
    Mesh& arrow = screen_text::scratch_mesh();
    const Point shaft[2] = {Point{a + 8 * s, m}, Point{a + 22 * s, m}};
    const Point head_pts[3] = {Point{a + 18 * s, m - 4 * s}, Point{a + 22 * s, m},
                               Point{a + 18 * s, m + 4 * s}};
    const float w = std::max(1.8f * s, l.pixel);
    arrow.stroke(shaft, false, w, true, G_TEXT, l.pixel);
    arrow.stroke(head_pts, false, w, true, G_TEXT, l.pixel);
    batch.mesh(arrow);
    value.in_box(batch, l, place_ordinal(uint32_t(r.place + 1)), a + 30 * s, P(0, 453)[1], 24);
  }
  {
    const uint32_t led = r.laps ? r.laps->laps_led : 0;
    label.in_box(batch, l, "LAPS LED", P(1039, 0)[0], P(0, 437)[1], 14);
    const float adv =
        value.in_box(batch, l, fmt::format("{}", led), P(1039, 0)[0], P(0, 453)[1], 24);
    tv(HudFont::GlassMed, 12, G_DIM, 1.33333f)
        .on_base(batch, l, fmt::format("OF {}", race_laps), P(1039, 0)[0] + adv + 6 * s,
                 value.baseline_in_box(l, P(0, 453)[1], 24));
  }
  label.at_top(batch, l, "LAPS", P(863, 0)[0], P(0, 493)[1]);
  if (r.laps) {
    const Point at = P(863, 509);
    // The chart gets the race's full lap count and not the number of laps driven, so the laps a
    // knocked out driver missed are known to it.
    draw_lap_chart(batch, l, r.laps->lap_times, race_laps, at[0], at[1], 336, 80);
  }
}

// Needs a row, as the table page does, because n - 1 is used for the cursor clamp. Horizontal
// positions stand for laps, with the grid at 0, and vertical ones for places, with the first place
// on top.
void draw_race_chart(const Game& g, Batch& batch, const MenuLayout& l,
                     std::span<const ResultRow> rows, const front::TrackInfo& track,
                     uint32_t race_laps) {
  const float s = l.scale;
  const size_t n = rows.size(), sel = std::min(g.cursor, n - 1);
  auto P = [&](float x, float y) { return l.centred(x, y); };
  panel(batch, l, CHART_PANEL);
  const float x0 = 83, y0 = 273;
  tv(HudFont::GlassMed, 11, G_DIM, 2.1818f)
      .at_top(batch, l,
              fmt::format("POSITION BY LAP · {} · {} {}", track.name, race_laps,
                          race_laps == 1 ? "LAP" : "LAPS"),
              P(83, 0)[0], P(0, 243)[1]);
  const ResultRow& sr = rows[sel];
  std::string finish = sr.knocked_out ? fmt::format("OUT ON LAP {}", *sr.knocked_out)
                                      : place_ordinal(uint32_t(sr.place + 1));
  const std::string led =
      sr.laps && sr.laps->laps_led > 0 ? fmt::format(" · LED {}", sr.laps->laps_led) : "";
  draw_driver_header(batch, l, sr, sel, n, P(1197, 0)[0], P(0, 250)[1], true,
                     fmt::format("GRID {} » {}{}", grid_ordinal(sr), finish, led));
  // positions[0] is the grid place, so a list of 4 entries covers 3 laps. The longest list sets
  // the width, capped at the race distance; the floor of 1 keeps X from dividing by zero when
  // nobody completed a lap.
  size_t L = 0;
  for (const ResultRow& r : rows)
    if (r.laps && !r.laps->positions.empty()) L = std::max(L, r.laps->positions.size() - 1);
  L = std::min<size_t>(L, std::max<uint32_t>(race_laps, 1));
  if (L == 0) L = 1;
  // One driver would give n - 1 = 0 and a division by zero in Y, so the divisor is at least 1.
  const float e = float(std::max<size_t>(n - 1, 1));
  // X spreads the laps over 990 pixels from 117 to 1107: with L = 3 they stand at 117, 447, 777
  // and 1107. Y spreads the places over 278: with 8 drivers the first is at 285 and the eighth at
  // 563. Y needs a place from 1 up, since p - 1 is unsigned.
  auto X = [&](size_t j) { return P(x0 + 34 + float(j) * 990 / float(L), 0)[0]; };
  auto Y = [&](size_t p) { return P(0, y0 + 12 + float(p - 1) * 278 / e)[1]; };
  {
    Mesh& m = screen_text::scratch_mesh();
    for (size_t p = 1; p <= n; ++p) {
      const Point a[2] = {Point{X(0), Y(p)}, Point{P(x0 + 1024, 0)[0], Y(p)}};
      m.stroke(a, false, l.hairline(), false, with_alpha(G_LINE, 0.08f), l.pixel);
    }
    batch.mesh(m);
  }
  const Text small{HudFont::GlassMed, 11, G_DIM, 0};
  for (size_t p = 1; p <= n; ++p)
    small.on_base(batch, l, fmt::format("{}", p), P(x0 + 22, 0)[0], Y(p) + 4 * s, Align::Right);
  // Keeps neighbouring steps at least 28 pixels apart. At 10 laps the quotient is 0.28 and each
  // lap gets a label; at 50 laps it is 1.41, so the step is 2 and the labels stand 39.6 pixels
  // apart.
  const size_t step = std::max<size_t>(1, size_t(std::ceil(float(L) * 28 / 990)));
  const Text lap_label = tv(HudFont::GlassMed, 11, G_DIM, 1.454545f);
  // The min pulls the last step back to L so that the final lap is labelled even when it is no
  // multiple of the step: 37 laps in steps of 2 end with 36, 37. From L the next value is L + 1,
  // which ends the loop; without that branch j would stay at L for good.
  for (size_t j = 0; j <= L; j = (j == L ? L + 1 : std::min(j + step, L))) {
    if (j % step != 0 && j != L) continue;
    lap_label.on_base(batch, l, j == 0 ? std::string("GRID") : fmt::format("{}", j), X(j),
                      P(0, y0 + 310)[1], Align::Centre);
  }
  // Lines: others first, then the player's, the selected last.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  // A player who is also the selected driver gets rank 2. The stable sort keeps the rows of equal
  // rank in classification order, so overlapping lines don't swap from frame to frame.
  auto rank = [&](size_t i) { return i == sel ? 2 : (rows[i].player ? 1 : 0); };
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return rank(a) < rank(b); });
  for (size_t i : order) {
    const ResultRow& r = rows[i];
    if (!r.laps) continue;
    std::vector<Point> pts;
    // The lists may be longer than the axis, so points past L are left out. A recorded place of 0
    // is raised to 1, because Y would otherwise wrap around on p - 1.
    for (size_t j = 0; j < r.laps->positions.size() && j <= L; ++j)
      pts.push_back({X(j), Y(std::max<size_t>(r.laps->positions[j], 1))});
    Mesh& m = screen_text::scratch_mesh();
    const Colour c = rgb(r.colour);
    if (i == sel) {
      m.glow_stroke(pts, false, 3.5f * s, 6 * s, with_alpha(c, 0.6f));
      m.stroke(pts, false, std::max(3.5f * s, l.pixel), true, c, l.pixel);
    } else {
      m.stroke(pts, false, std::max(2 * s, l.pixel), true, with_alpha(c, 0.42f), l.pixel);
    }
    // The dot marks the last plotted place, where a knocked out driver's line stops short of the
    // right edge. The empty test guards back() for a driver whose position list has no entries.
    if (!pts.empty()) {
      const auto dot = circle(pts.back(), (i == sel ? 4.5f : 3.0f) * s);
      m.fill(dot, c, l.pixel);
      m.stroke(dot, true, std::max(1.2f * s, l.pixel), true, G_DARK, l.pixel);
    }
    batch.mesh(m);
    if (r.knocked_out && !pts.empty())
      tv(HudFont::Glass, 9, G_DIM, 1.77778f)
          .on_base(batch, l, "OUT", pts.back()[0] + 6 * s, pts.back()[1] - 6 * s);
  }
  // The names stand at the finishing places and not at the ends of the lines, so they keep an even
  // spacing even where a line stopped early. place counts from 0, hence the + 1.
  for (size_t i = 0; i < n; ++i)
    tv(HudFont::Glass, 12, i == sel ? WHITE : with_alpha(G_TEXT, 0.75f), 0.66667f)
        .on_base(batch, l, rows[i].short_name, P(x0 + 1038, 0)[0], Y(rows[i].place + 1) + 4 * s);
}

// Reads the record tables prepared in the road's hiscore_results and needs no driver rows, so draw
// calls it even when the classification is empty. The loop also stops at the number of rectangles,
// so a result without a card is skipped.
void draw_records(const Game& g, Batch& batch, const MenuLayout& l, const front::TrackInfo& track,
                  uint32_t race_laps, float pulse) {
  static constexpr std::array<std::string_view, 4> KIND_NAMES = {"Single race", "Division 3",
                                                                 "Division 2&3", "Total"};
  static constexpr std::array<std::string_view, 4> DIFF = {"Easy", "Medium", "Hard", "Beginner"};
  const float s = l.scale;
  const auto& recs = g.road->hiscore_results;
  const auto cards = record_cards(recs.size());
  const Text tag_text = tv(HudFont::Glass, 10, WHITE, 2.4f);
  for (size_t i = 0; i < recs.size() && i < cards.size(); ++i) {
    const hiscore::HiscoreResult& rec = recs[i];
    const Rect c = cards[i];
    const bool wide = c.w >= 500;
    // Offsets are taken from the card's own corner, which lets one body serve narrow and wide
    // cards; wide ones add the track name and move the CAR column from 167 to 271.
    auto P = [&](float dx, float dy) { return l.centred(c.x + dx, c.y + dy); };
    std::string title;
    // Kinds 0 and 1 have their own titles; from 2 on the kind indexes KIND_NAMES after subtracting
    // 2, with larger values held at the last name. Kind 3 gives index 1, "Division 2&3"'s
    // neighbour "Division 3" being index 0. The mask keeps the difficulty inside the four names of
    // DIFF.
    const uint8_t kind = uint8_t(rec.kind);
    if (kind == 0)
      title = "BEST LAP";
    else if (kind == 1)
      title = fmt::format("BEST RACE · {} {}", race_laps, race_laps == 1 ? "LAP" : "LAPS");
    else
      title = fmt::format("{} · {}", KIND_NAMES[std::min<size_t>(kind - 2, 3)],
                          DIFF[g.prefs->settings.difficulty & 3]);
    if (wide) title = fmt::format("{} · {}", title, track.name);
    panel(batch, l, c);
    tv(HudFont::GlassMed, 11, G_TEXT, 2.1818f).at_top(batch, l, title, P(21, 0)[0], P(0, 13)[1]);
    // Tags laid from the right.
    std::vector<std::pair<std::string, int>> tags;  // text, 0 orange tag, 1 badge
    if (rec.place > 0)
      tags.push_back({fmt::format("#{}", rec.place), 0});
    else
      tags.push_back({"NOT IN THE TOP TEN", 1});
    if (rec.beat_record) tags.push_back({"PB", 0});
    // The widths are summed first so the group can end 17 pixels inside the right edge and still
    // be drawn left to right. The place tag or the badge is always pushed, so tags.size() - 1
    // can't wrap.
    float total = 0;
    for (const auto& t : tags) total += tag_width(batch, l, t.first);
    total += 6 * s * float(tags.size() - 1);
    float tx = P(c.w - 17, 0)[0] - total;
    for (const auto& t : tags) {
      const float w = tag_width(batch, l, t.first);
      if (t.second == 0)
        draw_tag(batch, l, t.first, tx, P(0, 10)[1], G_ORANGE, 0.6f);
      else
        draw_badge(batch, l, t.first, tx, P(0, 10)[1], w, G_DIM);
      tx += w + 6 * s;
    }
    const Text head = tv(HudFont::GlassMed, 11, G_DIM, 2.1818f);
    head.at_top(batch, l, "#", P(21, 0)[0], P(0, 35)[1]);
    head.at_top(batch, l, "DRIVER", P(55, 0)[0], P(0, 35)[1]);
    head.at_top(batch, l, "CAR", P(wide ? 271 : 167, 0)[0], P(0, 35)[1]);
    head.at_top(batch, l, "TIME", P(c.w - 25, 0)[0], P(0, 35)[1], Align::Right);
    const Colour dim = with_alpha(G_TEXT, 0.45f);
    const float name_room = (wide ? 208.0f : 104.0f) * s;
    for (size_t k = 0; k < rec.table.size(); ++k) {
      const auto& e = rec.table[k];
      const float top = P(0, 53 + 31 * float(k))[1], box = top + 1 * s;
      // The length test comes before the lookup, so a flag list shorter than the table means the
      // remaining entries are not built in.
      const bool builtin = k < rec.is_default.size() && rec.is_default[k];
      // rec.place counts from 1 and 0 means unplaced. With place 3 the entry at k = 2 is the new
      // one, and k = 3 is told that the row above it is highlighted. The k > 0 test keeps an
      // unplaced result from matching at the first row.
      const bool mine = rec.place == k + 1;
      const bool above_mine = k > 0 && rec.place == k;
      draw_table_frame(batch, l, c.x + 11, c.w - 24, 30, top, k > 0, {mine, false, above_mine},
                       pulse);
      tv(HudFont::Glass, 16, builtin && !mine ? dim : WHITE, 0.5f)
          .in_box(batch, l, fmt::format("{}", k + 1), P(30, 0)[0], box, 28, Align::Centre);
      const Text name = tv(HudFont::Glass, 16, mine ? WHITE : (builtin ? dim : G_TEXT), 0.5f);
      std::string nm = e.name;
      // Shortens the name until it fits, without leaving half a UTF-8 character: dropping the last
      // byte of a two-byte character leaves its lead byte at the end, which is then removed as
      // well. It stops at one byte, so a very narrow column can't empty the name.
      while (nm.size() >= 2 && name.advance(batch, l, nm) > name_room) {
        nm.pop_back();
        while (nm.size() > 1 && (uint8_t(nm.back()) & 0xc0) == 0x80) nm.pop_back();
        if (!nm.empty() && (uint8_t(nm.back()) & 0xc0) == 0xc0) nm.pop_back();
      }
      const float adv = name.in_box(batch, l, nm, P(56, 0)[0], box, 28);
      // The NEW tag is drawn when name, gap and tag fit the name column together; a long name goes
      // without it and doesn't run into the CAR column.
      if (mine && adv + 10 * s + tag_width(batch, l, "NEW") <= name_room)
        draw_tag(batch, l, "NEW", P(56, 0)[0] + adv + 10 * s, top + 6 * s, G_ORANGE, 0.6f);
      tv(HudFont::GlassMed, 14, builtin && !mine ? dim : G_DIM, 1.142857f)
          .in_box(batch, l, e.car, P(wide ? 272 : 168, 0)[0], box, 28);
      tv(HudFont::Glass, 17, builtin && !mine ? dim : WHITE, 0.470588f)
          .in_box(batch, l, lap_text(rec.lap ? e.best_lap_ms : e.time_ms), P(c.w - 28, 0)[0], box,
                  28, Align::Right);
    }
  }
  (void)tag_text;
}

}  // namespace

// Paint order is stacking order here: the dim wash and corner glow first, then the frame, the
// tab's page and the hints. px is the size of a window pixel in canvas units and replaces the
// layout's own value, which was computed for a 1 by 1 window.
void draw(const Game& g, Batch& batch, float px) {
  if (!g.road->race) return;
  MenuLayout l = MenuLayout::for_canvas(batch.canvas.w, batch.canvas.h, 1, 1);
  l.pixel = px;
  const float s = l.scale;
  const auto& session = g.road->race->session;
  // The session's track lies inside the track table.
  const front::TrackInfo& track = g.installed->tracks.at(size_t(session.track));
  const uint32_t race_laps = session.race.laps;
  // One frame's vertices in one allocation (a page draws some 5 x 10^4).
  batch.vertices.reserve(batch.vertices.size() + RESERVE_RESULTS);
  // A wave from 0 to 1 and back: it is 0 at screen_time 0, 1 at 0.55 and 0 again at 1.1. The pages
  // share this value, so their highlights beat together.
  const float pulse = 0.5f - 0.5f * std::cos(TWO_PI * g.screen_time / 1.1f);
  const auto rows =
      build_rows(g.road->results, session.race.cars, g, g.kind == GameKind::TimeAttack);

  // The frame.
  draw_dim_wash(batch, s, l.width, 0.36f, 0.74f, 400);
  {
    const CornerGlowPaint paint{-80 * s, 560 * s, -110 * s, 360 * s};
    Mesh& m = screen_text::scratch_mesh();
    m.colour_grid(-80 * s, -110 * s, 560 * s, 360 * s, 28, 18, paint);
    batch.mesh(m);
  }
  draw_status_strip(batch, l, g.screen_time, status_path(g), "FINISH", StatusStripMode::None);
  draw_title(batch, s, l.pixel, "results", subtitle(g), std::nullopt);
  draw_logo_block(batch, l, logo_rect(l), "187-R-12", "RESULTSCREEN");
  draw_version(batch, l);
  const auto list = tabs(g);
  const uint8_t shown = current_tab(g);
  {
    // This table is indexed by tab code, so its order must follow the codes in the header.
    // selected is instead a position in the list: if the tabs are 0, 1 and 3, showing RECORDS
    // selects position 2.
    static constexpr std::array<std::pair<std::string_view, char32_t>, 5> TABS = {{
        {"CLASSIFICATION", kelvview::ui::font::icon::LIST_ORDERED},
        {"LAPS", kelvview::ui::font::icon::TIMER},
        {"RACE CHART", kelvview::ui::font::icon::ACTIVITY},
        {"RECORDS", kelvview::ui::font::icon::BAR_CHART},
        {"LEAGUE", kelvview::ui::font::icon::TROPHY},
    }};
    std::vector<Tab> bar;
    size_t selected = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      bar.push_back({std::string(TABS[list[i]].first), TABS[list[i]].second, false});
      if (list[i] == shown) selected = i;
    }
    draw_tab_bar(g, batch, l, bar, selected);
  }
  // The three driver pages are skipped without rows because they index rows[0] or subtract 1 from
  // the row count. RECORDS and LEAGUE take no rows and need no such test.
  switch (current_tab(g)) {
    case CLASSIFICATION:
      if (!rows.empty()) draw_classification(g, batch, l, rows, pulse, race_laps);
      break;
    case LAPS:
      if (!rows.empty())
        draw_laps_tab(g, batch, l, rows, std::min(g.cursor, rows.size() - 1), track, pulse);
      break;
    case RACE_CHART:
      if (!rows.empty()) draw_race_chart(g, batch, l, rows, track, race_laps);
      break;
    case RECORDS:
      draw_records(g, batch, l, track, race_laps, pulse);
      break;
    case LEAGUE:
      menu_modern::results_league::draw(g, batch, l, pulse);
      break;
    default:
      break;
  }
  // The hint bar.
  if (!overlay_open(g)) {
    std::vector<HintItem> hints;
    if (list.size() > 1) hints.push_back({{HintKey::PrevTab, HintKey::NextTab}, "TABS"});
    if (shown == CLASSIFICATION)
      hints.push_back({{HintKey::Up, HintKey::Down}, "DRIVER"});
    else if ((shown == LAPS || shown == RACE_CHART) && rows.size() >= 2)
      hints.push_back({{HintKey::Left, HintKey::Right}, "DRIVER"});
    // Names what Confirm leads to: in a league race that has the LEAGUE tab, the standings come
    // before leaving, so the text changes to CONTINUE once that tab is shown.
    const bool standings = g.kind == GameKind::LeagueRace &&
                           std::find(list.begin(), list.end(), LEAGUE) != list.end() &&
                           shown != LEAGUE;
    hints.push_back({{HintKey::Confirm}, standings ? "STANDINGS" : "CONTINUE"});
    hints.push_back({{HintKey::X}, "WATCH"});
    draw_hint_bar(batch, l, g.prefs->controls.prompt, hints, 640, 626, 1, 28, {});
  }
}

// The rectangles repeat those of the pages; the two for LAPS are written out again in
// draw_laps_tab and must match it. The logo block comes first and the tab bar last, so if the list
// exceeds FROST_CARDS, the resize drops entries from the tab bar backwards.
std::vector<Rect> glass_cards(const Game& g, const MenuLayout& l) {
  const float s = l.scale;
  std::vector<Rect> design;
  switch (current_tab(g)) {
    case LAPS:
      design = {{62, 228, 640, 372}, {722, 228, 496, 372}};
      break;
    case RACE_CHART:
      design = {CHART_PANEL};
      break;
    case RECORDS:
      design = record_cards(g.road->hiscore_results.size());
      break;
    case LEAGUE: {
      // For a player division of 0 the table is 2 * 41 + 52 + 12 = 146 high and not 372. The
      // cursor is compared with the number of leagues first, so an out-of-range one keeps the full
      // height.
      Rect table = TABLE;
      if (g.league_play->league_cursor < g.league_play->leagues.size() &&
          g.league_play->leagues[g.league_play->league_cursor].player_division() == 0)
        table.h = 2 * 41 + 52 + 12;
      design = {table, CARD};
      break;
    }
    default:
      design = {TABLE, CARD};
      break;
  }
  std::vector<Rect> out = {{l.width - 259 * s, 14 * s, 234 * s, 119 * s}};
  for (const Rect& r : design) out.push_back(l.centred_rect(r));
  out.push_back(l.centred_rect({62, 160, 1156, 52}));
  if (out.size() > kelvview::render::FROST_CARDS) out.resize(kelvview::render::FROST_CARDS);
  return out;
}

std::vector<front::ScreenLayer> draw_screen(const Game& g, uint32_t width, uint32_t height) {
  std::vector<front::ScreenLayer> out;
  if (!g.road->race || !g.ui) return out;
  const kelvview::drive::Session& session = g.road->race->session;
  front::RaceViewLayer view;
  // The whole frame is assigned here, so the cars, shadows and frost cards have to be filled in
  // afterwards or they would be overwritten.
  view.frame = kelvview::drive::camera_shake(session.view(session.race_view_pose(),
                                                          g.prefs->settings.skid_marks,
                                                          g.prefs->settings.view.detailed_skids));
  const auto* demo = g.road->race->ghost_demo ? &*g.road->race->ghost_demo : nullptr;
  front::ghost_poses(session, demo, g.cheats.on(front::cheats::Cheat::Tulvan), view.frame.cars,
                     view.frame.cars_second, view.frame.see_through);
  front::demo_shadows(session, demo, view.frame.shadows);
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  // The smaller ratio lets the canvas fit the window in both directions, and ox and oy centre it
  // in what is left. Frost cards are given as centre and half size in window pixels: for a 1280 by
  // 720 canvas in a 1920 by 1080 window u is 1.5, so a card at x 62 of width 760 gets centre 663
  // and half width 570.
  const float u = std::min(float(width) / canvas.w, float(height) / canvas.h);
  if (!g.results_page->results_view) {
    const MenuLayout l = MenuLayout::for_canvas(canvas.w, canvas.h, float(width), float(height));
    const float ox = (float(width) - u * canvas.w) / 2, oy = (float(height) - u * canvas.h) / 2;
    for (const Rect& r : glass_cards(g, l))
      view.frame.frost.cards.push_back(
          {(r.x + r.w / 2) * u + ox, (r.y + r.h / 2) * u + oy, r.w / 2 * u, r.h / 2 * u});
    view.frame.frost.radius = 12 * l.scale * u;
    view.frame.frost.blur = 12 * float(height) / 720;
  }
  // The view goes in before the UI so the UI lies over it. With results_view set it is the single
  // layer, and the frost was skipped above, since blurred patches would otherwise remain without
  // their panels.
  out.emplace_back(std::move(view));
  if (g.results_page->results_view) return out;
  Batch batch = Batch::with_opacity(*g.ui, canvas, 1);
  draw(g, batch, 1 / u);
  out.emplace_back(std::move(batch).into_layer());
  return out;
}

}  // namespace kelvrun::screens::results
