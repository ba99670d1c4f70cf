// The lap analysis's map card, chart card and lap picker.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/menu_modern/analysis.hpp"
#include "kelvrun/menu_modern/dialog.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/replays.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/font/ui_font.hpp"

namespace kelvrun::menu_modern::analysis {

namespace icon = kelvview::ui::font::icon;
using analysis_data::LapComparison;
using analysis_data::LapKind;
using kelv_sim::race::TrackAnalysis;
using screen_text::Align;
using screen_text::Text;

namespace {

// Indexed by a sector's speed_class, 0 to 2. Both places that read it clamp with std::min, so a
// larger class shows as HIGH instead of reading past the array.
constexpr const char* CLASS_TEXT[3] = {"LOW", "MEDIUM", "HIGH"};
constexpr const char* MINUS = "\xE2\x88\x92";

// Every non-zero side counts as B. A sector's winner can also be 2 for a tie, so callers test for
// 2 first; otherwise a tie would come out gold.
Colour side_col(size_t side) {
  return rgb(SIDE_COL[side ? 1 : 0]);
}

// The font's metrics hold for size 16 and scale linearly. The result is in design units, so it is
// added to y values before l.centred.
float line_h(HudFont font, float size) {
  const auto& m = kelvview::ui::font::font(font);
  return (m.ascent - m.descent) * size / 16;
}

// Swaps the last two values: outline_stretch gives (x, z, height), while the projection is fed (x,
// height, z). {1, 2, 3} becomes {1, 3, 2}.
std::vector<std::array<float, 3>> world_points(std::span<const std::array<float, 3>> xzh) {
  std::vector<std::array<float, 3>> out;
  out.reserve(xzh.size());
  for (const auto& p : xzh) out.push_back({p[0], p[2], p[1]});
  return out;
}

// The map's view: the track camera fitted into the map box.
MapView fit_view(const MenuLayout& l, const front::TrackInfo& t,
                 std::span<const std::array<float, 3>> pts) {
  // Projects twice in effect: this first pass uses the view as the track gives it, and the bounds
  // measured from it supply the centre and scale for the view that is returned.
  MapView v{t.map_info[0], t.map_info[1], t.map_info[2], t.map_info[3]};
  const auto raw = project_track_map(pts, v);
  constexpr float BIG = std::numeric_limits<float>::max();
  float x0 = BIG, x1 = -BIG, y0 = BIG, y1 = -BIG;
  for (const Point& p : raw) {
    // A point with one NaN coordinate is left out whole, so its other coordinate does not stretch
    // the box either.
    if (std::isnan(p[0]) || std::isnan(p[1])) continue;
    x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
    y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
  }
  // True when no usable point was found and the start values are untouched. Collapsing to zero
  // gives centre 0 and extent 0 instead of a huge negative extent.
  if (x0 > x1) x0 = x1 = y0 = y1 = 0;
  const float e = std::max(x1 - x0, y1 - y0);
  const Point o = l.centred(638, 278);
  v.centre_x = (x0 + x1) / 2;
  v.centre_y = (y0 + y1) / 2;
  v.origin_x = o[0];
  v.origin_y = o[1];
  // The longer side of the track becomes 176 design units, so around y 278 the road spans at most
  // 190 to 366, inside the card's 150 to 386. The 0.001 floor keeps a single-point outline from
  // dividing by zero.
  v.scale = 176 * l.scale / std::max(e, 0.001f);
  return v;
}

}  // namespace

// Interpolates linearly between the two outline points around d. The distances must ascend for the
// binary search, and the length must not be negative, as std::clamp needs ordered bounds. The
// result is (x, z, height), not the outline's own x, y, z order.
std::array<float, 3> outline_point(const TrackAnalysis& o, float d) {
  const size_t n = std::min(o.outline.size(), o.outline_distances.size());
  if (n == 0) return {0, 0, 0};
  d = std::clamp(d, 0.0f, o.length);
  const auto& S = o.outline_distances;
  const auto it = std::upper_bound(S.begin(), S.begin() + std::ptrdiff_t(n), d);
  // upper_bound finds the first distance greater than d, so one step back is the last point at or
  // before d. Among equal distances the last one is taken.
  size_t i = it == S.begin() ? 0 : size_t(it - S.begin()) - 1;
  i = std::min(i, n - 1);
  // The outline is closed: after the last point comes point 0, reached at o.length. With distances
  // 0, 100, 200 and length 300, d = 250 gives i = 2, j = 0 and f = 0.5.
  const size_t j = i + 1 < n ? i + 1 : 0;
  const float s_next = i + 1 < n ? S[i + 1] : o.length;
  // Two points at the same distance would divide by zero; f = 0 then returns the first of them.
  const float f = S[i] < s_next ? (d - S[i]) / (s_next - S[i]) : 0.0f;
  const auto& a = o.outline[i];
  const auto& b = o.outline[j];
  return {a.x + (b.x - a.x) * f, a.z + (b.z - a.z) * f, a.y + (b.y - a.y) * f};
}

// Both ends are interpolated and the outline points strictly between them are kept, so an end that
// falls on a point is not added twice. With distances 0, 100, 200, the stretch 50 to 200 gives the
// points at 50, 100 and 200. It does not wrap past the start line, so a must not exceed b.
std::vector<std::array<float, 3>> outline_stretch(const TrackAnalysis& o, float a, float b) {
  std::vector<std::array<float, 3>> out{outline_point(o, a)};
  const size_t n = std::min(o.outline.size(), o.outline_distances.size());
  for (size_t i = 0; i < n; ++i)
    if (o.outline_distances[i] > a && o.outline_distances[i] < b)
      out.push_back({o.outline[i].x, o.outline[i].z, o.outline[i].y});
  out.push_back(outline_point(o, b));
  return out;
}

// Needs a track with a shape and a finished comparison, which draw() checks before calling;
// nothing here tests them again. Shapes go into the batch before the texts that lie on them.
void draw_map_card(Batch& batch, const MenuLayout& l, const front::Game& game) {
  const analysis_data::AnalysisData& a = *game.analysis;
  const front::TrackInfo& t = game.installed->tracks[*a.track];
  const TrackAnalysis& o = *t.shape;
  const LapComparison& cmp = *a.comparison;
  const float s = l.scale, px = l.pixel;
  Mesh& m = screen_text::scratch_mesh();
  draw_panel_card(m, l, l.centred_rect({410, 150, 460, 236}));
  batch.mesh(m);
  const Text title{HudFont::GlassMed, 11, G_DIM, 1.5f};
  // The length is in metres: 5807 shows as 5.81 KM.
  title.at_top(batch, l,
               fmt::format("{} \xC2\xB7 {:.2f} KM \xC2\xB7 {} TURNS", t.name, o.length / 1000,
                           o.turns.size()),
               l.centred(428, 0)[0], l.centred(0, 162)[1]);
  std::vector<std::array<float, 3>> pts;
  for (const auto& p : o.outline) pts.push_back({p.x, p.y, p.z});
  const MapView view = fit_view(l, t, pts);
  const auto road = project_track_map(pts, view);
  // The mean of the projected road points. Turn numbers and speed tags are pushed away from it, so
  // that they land outside the loop rather than on the road.
  Point c{0, 0};
  for (const Point& p : road) c = {c[0] + p[0], c[1] + p[1]};
  if (!road.empty()) c = {c[0] / float(road.size()), c[1] / float(road.size())};
  Mesh& mm = screen_text::scratch_mesh();
  // A dark bed under the coloured line: 10.58 units against 4.6 leaves about 3 units of border on
  // each side. Widths are held to at least one pixel so that small windows do not lose the line.
  mm.stroke(road, true, std::max(10.58f * s, px), true, with_alpha(G_DARK, 0.75f), px);
  for (const auto& sec : cmp.sectors) {
    // The tie is tested before side_col, which knows just the two sides. The glow goes in ahead of
    // the solid stroke so that the line stays crisp on top.
    const Colour col = sec.winner == 2 ? rgb(TIE) : side_col(sec.winner);
    const auto stretch =
        project_track_map(world_points(outline_stretch(o, sec.start, sec.end)), view);
    mm.glow_stroke(stretch, false, 4.6f * s, 3 * s, with_alpha(col, 0.6f));
    mm.stroke(stretch, false, std::max(4.6f * s, px), true, col, px);
  }
  // The start line: a white tick across the road at its first point. (-dy, dx) is the first
  // segment's normal, scaled to 7.14 units each way, so the tick is 14.28 long. The floor on len
  // covers two coinciding first points.
  if (road.size() > 2) {
    const Point p0 = road[0], p1 = road[1];
    const float dx = p1[0] - p0[0], dy = p1[1] - p0[1];
    const float len = std::max(std::hypot(dx, dy), 0.000001f);
    const Point nrm{-dy / len * 7.14f * s, dx / len * 7.14f * s};
    const Point seg[2] = {{p0[0] + nrm[0], p0[1] + nrm[1]}, {p0[0] - nrm[0], p0[1] - nrm[1]}};
    mm.stroke(seg, false, std::max(2.5f * s, px), false, rgb(0xffffff), px);
  }
  if (a.cursor && a.sides[0] && a.sides[1]) {
    const CompareLap& la = a.sides[0]->lap;
    const CompareLap& lb = a.sides[1]->lap;
    const size_t n = la.positions.size();
    // The cursor is clamped to A's last sample. For an empty lap i is 0, and the i < n test below
    // then skips the dots.
    const size_t i = std::min(*a.cursor, n > 0 ? n - 1 : 0);
    if (i < n && i < la.times.size()) {
      const auto pa = la.positions[i];
      // B is placed where it was at A's time for this sample, not at the same distance along the
      // lap, so the space between the dots shows who is ahead on the road.
      const auto pb = lb.position_at(la.times[i]);
      // B comes first so that A's dot is drawn over it when they meet; this is why the colour
      // below is side_col(1 - k). Both use height 0.
      const std::array<float, 3> marks[2] = {{pb.first, 0, pb.second}, {pa.first, 0, pa.second}};
      const auto proj = project_track_map(marks, view);
      for (size_t k = 0; k < 2; ++k) {
        const auto circle = circle_points(proj[k], 5 * s);
        mm.fill(circle, side_col(1 - k), px);
        mm.stroke(circle, true, std::max(1.5f * s, px), false, G_DARK, px);
      }
    }
  }
  batch.mesh(mm);
  // Turn numbers.
  std::vector<std::array<float, 3>> apexes;
  for (const auto& turn : o.turns) apexes.push_back({turn.apex.x, turn.apex.y, turn.apex.z});
  const auto apex_pts = project_track_map(apexes, view);
  Text num{HudFont::Glass, 12, rgb(0xffffff), 0};
  for (size_t k = 0; k < apex_pts.size(); ++k) {
    const Point p = apex_pts[k];
    const float dx = p[0] - c[0], dy = p[1] - c[1];
    // A turn lying exactly on the middle has no direction. The floor avoids a division by zero,
    // and the label then simply gets no push.
    const float r = std::max(std::hypot(dx, dy), 0.000001f);
    TextStyle st = num.style(l);
    st.glow = {G_DARK[0], G_DARK[1], G_DARK[2]};
    st.glow_width = 1.5f * s;
    const std::string label = fmt::format("{}", k + 1);
    const float w = batch.text_width(HudFont::Glass, label, st);
    // The number is centred on a point 12.24 units outward from the apex, with its baseline 4.08
    // units lower. The y passed is the baseline less the text size, as for the tags below.
    batch.text(HudFont::Glass, label, p[0] + 12.24f * s * dx / r - w / 2,
               p[1] + 12.24f * s * dy / r + 4.08f * s - st.size, st);
  }
  // Speed class tags, never overlapping.
  std::vector<Rect> placed;
  const Text tag{HudFont::GlassMed, 10, with_alpha(G_TEXT, 0.7f), 1.2f};
  for (size_t k = 0; k < cmp.sectors.size(); ++k) {
    const auto& sec = cmp.sectors[k];
    // A run of neighbouring sectors with one class gets a single tag, at the first of them: LOW,
    // LOW, HIGH gives one LOW and one HIGH. The last sector is not compared with the first.
    if ((k > 0 && sec.speed_class == cmp.sectors[k - 1].speed_class) || sec.turns.empty()) continue;
    Point p{0, 0};
    size_t cnt = 0;
    // Turn numbers count from 1. Those outside the track's list are ignored, and a sector left
    // with none gets no tag; otherwise the tag starts from the mean of its apexes.
    for (size_t tn : sec.turns)
      if (tn >= 1 && tn <= apex_pts.size()) {
        p = {p[0] + apex_pts[tn - 1][0], p[1] + apex_pts[tn - 1][1]};
        ++cnt;
      }
    if (cnt == 0) continue;
    p = {p[0] / float(cnt), p[1] / float(cnt)};
    const float dx = p[0] - c[0], dy = p[1] - c[1];
    const float r = std::max(std::hypot(dx, dy), 0.000001f);
    // The tag is pushed outward by up to 30.6 units across and 26.52 down or up, then its baseline
    // is held between 190 and 378 so that it stays inside the card.
    const float ax = p[0] + dx / r * 30.6f * s;
    const float ay =
        std::clamp(p[1] + dy / r * 26.52f * s, l.centred(0, 190)[1], l.centred(0, 378)[1]);
    // The text grows away from the map: left-aligned when well right of the middle, right-aligned
    // when well left, centred within 25.5 units of it.
    const Align al = dx > 25.5f * s ? Align::Left : dx < -25.5f * s ? Align::Right : Align::Centre;
    const std::string text = CLASS_TEXT[std::min<uint8_t>(sec.speed_class, 2)];
    TextStyle st = tag.style(l);
    st.glow = {G_DARK[0], G_DARK[1], G_DARK[2]};
    st.glow_width = 1.5f * s;
    const float w = tag.width(batch, l, text);
    const float x0 = tag.start(batch, l, text, ax, al);
    const Rect box{x0 - 2 * s, ay - st.size - 2 * s, w + 4 * s, st.size + 4 * s};
    bool overlap = false;
    // Earlier sectors win: a tag that hits a placed one is dropped, not moved. The boxes carry 2
    // units of padding, and boxes that merely touch do not count as overlapping.
    for (const Rect& b : placed)
      overlap = overlap || (box.x < b.x + b.w && box.x + box.w > b.x && box.y < b.y + b.h &&
                            box.y + box.h > b.y);
    if (overlap) continue;
    placed.push_back(box);
    batch.text(HudFont::GlassMed, text, x0, ay - st.size, st);
  }
  // Win counts and top speeds.
  const Text side_line{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1};
  for (uint8_t j = 0; j < 2; ++j) {
    const float y = j == 0 ? 324 : 352;
    draw_side_key(batch, l, j, 428, y, false);
    size_t wins = 0;
    // A tie has winner 2 and counts for neither side: winners 0, 0, 1, 2 give A two and B one.
    for (const auto& sec : cmp.sectors) wins += sec.winner == j;
    side_line.in_box(batch, l, fmt::format("FASTER IN {}", wins), l.centred(456, 0)[0],
                     l.centred(0, y)[1], 22);
  }
  const float lh = line_h(HudFont::GlassMed, 11);
  // Two right-aligned lines stacked upwards from y 374, the speeds directly above their unit.
  // std::round takes halves away from zero, so 250.5 shows as 251.
  side_line.at_top(batch, l,
                   fmt::format("TOP {:.0f} / {:.0f}", std::round(cmp.shares_a.top_kmh),
                               std::round(cmp.shares_b.top_kmh)),
                   l.centred(852, 0)[0], l.centred(0, 374 - 2 * lh)[1], Align::Right);
  side_line.at_top(batch, l, "KM/H", l.centred(852, 0)[0], l.centred(0, 374 - lh)[1], Align::Right);
}

// Reads both sides and the comparison unchecked; draw() calls it only when they are set. The plots
// share x 132 to 1194, with speed at y 456 to 534 and the gap at 556 to 596.
void draw_chart_card(Batch& batch, const MenuLayout& l, const front::Game& game) {
  const analysis_data::AnalysisData& a = *game.analysis;
  const TrackAnalysis& o = *game.installed->tracks[*a.track].shape;
  const LapComparison& cmp = *a.comparison;
  const CompareLap& la = a.sides[0]->lap;
  const CompareLap& lb = a.sides[1]->lap;
  const float s = l.scale, px = l.pixel;
  auto X = [&](float x) { return l.centred(x, 0)[0]; };
  auto Y = [&](float y) { return l.centred(0, y)[1]; };
  {
    Mesh& m = screen_text::scratch_mesh();
    draw_panel_card(m, l, l.centred_rect({62, 394, 1156, 214}));
    batch.mesh(m);
  }
  // The shortest of the three arrays, so that an index below n is valid in all of them.
  const size_t n = std::min({la.speeds.size(), cmp.deltas.size(), lb.speeds.size()});
  const Text dim11{HudFont::GlassMed, 11, G_DIM, 1.5f};
  dim11.at_top(batch, l, "SPEED \xC2\xB7 KM/H", X(132), Y(402));
  if (a.cursor && n > 1) {
    const size_t i = std::min(*a.cursor, n - 1);
    const float g = cmp.deltas[i];
    // Gaps are in milliseconds, positive when A is ahead. The leader is named with its advantage
    // as a minus: 250 gives A with 0.250, -250 gives B with 0.250, and an exact 0 gives A +0.000.
    const std::string leader =
        g >= 0 ? fmt::format("A {}{:.3f}", g > 0 ? MINUS : "+", std::abs(g) / 1000)
               : fmt::format("B {}{:.3f}", MINUS, std::abs(g) / 1000);
    // pad is the space before the text and gap the extra space after it, both in design units.
    struct Run {
      std::string text;
      Text style;
      float pad, gap;
    };
    const Run runs[7] = {
        {fmt::format("AT {} M", std::lround(float(i) * cmp.step)), dim11, 4, 0},
        {fmt::format("{:.0f}", la.speeds[i]), {HudFont::Glass, 16, rgb(0x8fd0ff), 0}, 0, 0},
        {"KM/H", {HudFont::GlassMed, 10, G_DIM, 0}, 0, 8},
        {fmt::format("{:.0f}", lb.speeds[i]), {HudFont::Glass, 16, rgb(0xffd54a), 0}, 0, 0},
        {"KM/H", {HudFont::GlassMed, 10, G_DIM, 0}, 0, 8},
        {"GAP", dim11, 4, 0},
        {leader, {HudFont::Glass, 16, rgb(0xffffff), 0}, 0, 0},
    };
    float total = 0;
    float widths[7];
    for (int k = 0; k < 7; ++k) {
      widths[k] = runs[k].style.advance(batch, l, runs[k].text) + (runs[k].pad + runs[k].gap) * s;
      // The runs are measured before drawing so that the line can end at x 1194. The 6 units
      // between runs are not added after the seventh.
      total += widths[k] + (k < 6 ? 6 * s : 0);
    }
    // One baseline, taken from the size 16 text, serves the smaller labels too, so that mixed
    // sizes stand on the same line.
    const float base = Text{HudFont::Glass, 16, rgb(0xffffff), 0}.baseline_at_top(l, Y(398));
    float x = X(1194) - total;
    for (int k = 0; k < 7; ++k) {
      runs[k].style.on_base(batch, l, runs[k].text, x + runs[k].pad * s, base);
      x += widths[k] + 6 * s;
    }
  } else {
    Text{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1}.at_top(
        batch, l, "Q / E MOVE THE CURSOR ALONG THE LAP", X(1194), Y(398), Align::Right);
  }
  // Axis names, turned to read upwards.
  for (const auto& [text, y] : {std::pair{"SPEED", 530.0f}, std::pair{"DELTA", 600.0f}}) {
    // Remembers where the batch's vertices end, so that the quarter turn below moves just this
    // word and not what was drawn earlier.
    const size_t start = batch.vertices.size();
    dim11.at_top(batch, l, text, X(84), Y(y));
    batch.rotate_since(start, {X(84), Y(y)}, -std::numbers::pi_v<float> / 2);
  }
  const float L = o.length;
  // With fewer than two samples xi would divide by zero, and the length is a divisor too. The
  // negated test also catches a NaN length. The card, heading and axis names are already drawn by
  // then.
  if (n < 2 || !(L > 0)) return;
  // Two ways to the same x axis: xi spreads the samples evenly over the 1062 units, xd places a
  // distance in metres. Both run from 132 at the start to 1194 at the end.
  auto xi = [&](size_t i) { return X(132 + float(i) / float(n - 1) * 1062); };
  auto xd = [&](float d) { return X(132 + d / L * 1062); };
  // Returns the other value when one is NaN, which std::min does not promise, so one lap without a
  // figure does not spoil the axis.
  auto fmin = [](float p, float q) {
    return std::isnan(p) ? q : std::isnan(q) ? p : std::min(p, q);
  };
  auto fmax = [](float p, float q) {
    return std::isnan(p) ? q : std::isnan(q) ? p : std::max(p, q);
  };
  // The axis is rounded outwards to tens, with ten more on each side. Lows of 83 and 91 give lo =
  // 70, tops of 287 and 291 give hi = 310, and the guide lines at lo + 10 and hi - 10 then read 80
  // and 300.
  const float lo = std::floor(fmin(cmp.shares_a.low_kmh, cmp.shares_b.low_kmh) / 10) * 10 - 10;
  const float hi = std::ceil(fmax(cmp.shares_a.top_kmh, cmp.shares_b.top_kmh) / 10) * 10 + 10;
  // lo lies at y 534 and hi 78 units above. On an axis of 70 to 310, 190 km/h falls at 495.
  auto yv = [&](float v) { return Y(534 - (v - lo) / std::max(hi - lo, 1.0f) * 78); };
  // The largest gap takes 16 of the 20 units on either side of the zero line. With a maximum of
  // 400 ms a gap of 200 ms is drawn 8 units off. Below 1 ms the scale stops growing, which also
  // covers a maximum of 0.
  const float scale = 16 / std::max(cmp.max_delta, 1.0f);
  const float hair = l.hairline();
  Mesh& m = screen_text::scratch_mesh();
  for (const auto& sec : cmp.sectors) {
    const float x0 = xd(sec.start), x1 = xd(sec.end);
    const Point band[4] = {Point{x0, Y(456)}, Point{x1, Y(456)}, Point{x1, Y(534)},
                           Point{x0, Y(534)}};
    m.fill(band,
           sec.winner == 2 ? with_alpha(rgb(TIE), 0.05f) : with_alpha(side_col(sec.winner), 0.09f),
           px);
    const Point sep[2] = {{x0, Y(426)}, {x0, Y(552)}};
    m.stroke(sep, false, hair, false, with_alpha(G_LINE, 0.16f), px);
    // The bracket is inset 6 units at each end, so a sector of 12 units or less gets none; its
    // ends would otherwise cross.
    if (x1 - 6 * s > x0 + 6 * s) {
      const Point br[4] = {
          {x0 + 6 * s, Y(434)}, {x0 + 6 * s, Y(429)}, {x1 - 6 * s, Y(429)}, {x1 - 6 * s, Y(434)}};
      m.stroke(br, false, hair, false, with_alpha(G_LINE, 0.35f), px);
    }
  }
  for (float v : {lo + 10, hi - 10})
    m.dashed_line({X(132), yv(v)}, {X(1194), yv(v)}, 3 * s, 4 * s, hair, with_alpha(G_LINE, 0.12f),
                  px);
  // B is drawn first, so that A's curve lies on top where the two coincide.
  for (int j = 1; j >= 0; --j) {
    const CompareLap& lap = j ? lb : la;
    std::vector<Point> pts;
    for (size_t i = 0; i < n && i < lap.speeds.size(); ++i)
      pts.push_back(Point{xi(i), yv(lap.speeds[i])});
    m.glow_stroke(pts, false, 1.6f * s, 3 * s, with_alpha(side_col(size_t(j)), 0.5f));
    m.stroke(pts, false, std::max(1.6f * s, px), true, side_col(size_t(j)), px);
  }
  if (a.cursor) {
    const float cx = xi(std::min(*a.cursor, n - 1));
    const Point cl[2] = {{cx, Y(454)}, {cx, Y(536)}};
    m.stroke(cl, false, hair, false, with_alpha(rgb(0xffffff), 0.8f), px);
  }
  batch.mesh(m);
  for (const auto& sec : cmp.sectors) {
    const float cx = (xd(sec.start) + xd(sec.end)) / 2;
    Text{HudFont::GlassMed, 9.5f, with_alpha(G_TEXT, 0.6f), 1.2f}.on_base(
        batch, l, CLASS_TEXT[std::min<uint8_t>(sec.speed_class, 2)], cx, Y(425), Align::Centre);
    const float margin = std::abs(sec.delta);
    // A sector with a winner shows the margin as a minus, or +0.000 when the margin is exactly 0;
    // a tie shows a plus-minus zero.
    const std::string gain =
        sec.winner == 2 ? std::string(
                              "\xC2\xB1"
                              "0.000")
                        : fmt::format("{}{:.3f}", margin != 0 ? MINUS : "+", margin / 1000);
    Text{HudFont::Glass, 12.5f, sec.winner == 2 ? rgb(TIE) : side_col(sec.winner), 0.5f}.on_base(
        batch, l, gain, cx, Y(549), Align::Centre);
  }
  // Turn labels.
  float last = -std::numeric_limits<float>::infinity();
  const Text turn{HudFont::Glass, 13, rgb(0xffffff), 0.5f};
  for (size_t k = 0; k < o.turns.size(); ++k) {
    const float x = o.turns[k].distance / L * 1062;
    // A label less than 11 units after the last one drawn is skipped. Turns at 100, 108 and 112
    // show the first and third, because last moves only when a label is drawn.
    if (x < last + 11) continue;
    std::string label = fmt::format("{}", k + 1);
    // The long form is used when turn 1 is the only turn or the next one is more than 60 units
    // further on, which leaves room for the word.
    if (k == 0 && (o.turns.size() == 1 || o.turns[1].distance / L * 1062 > x + 60))
      label = "TURN 1";
    turn.on_base(batch, l, label, X(132 + x), Y(448), Align::Centre);
    last = x;
  }
  for (float v : {lo + 10, hi - 10})
    Text{HudFont::Glass, 11, G_DIM, 0}.on_base(batch, l, fmt::format("{:.0f}", v), X(124),
                                               yv(v) + 4 * s, Align::Right);
  // The gap plot.
  Mesh& g = screen_text::scratch_mesh();
  const Point up[4] = {{X(132), Y(556)}, {X(1194), Y(556)}, {X(1194), Y(576)}, {X(132), Y(576)}};
  const Point dn[4] = {{X(132), Y(576)}, {X(1194), Y(576)}, {X(1194), Y(596)}, {X(132), Y(596)}};
  g.fill(up, with_alpha(GAIN, 0.05f), px);
  g.fill(dn, with_alpha(LOSS, 0.05f), px);
  const Point zero[2] = {{X(132), Y(576)}, {X(1194), Y(576)}};
  // The zero line has B's colour and the curve A's: the plot shows A measured against B, rising
  // where A is ahead.
  g.stroke(zero, false, std::max(1.4f * s, px), false, rgb(0xffd54a), px);
  std::vector<Point> dpts;
  for (size_t i = 0; i < n; ++i) dpts.push_back(Point{xi(i), Y(576 - cmp.deltas[i] * scale)});
  g.glow_stroke(dpts, false, 1.8f * s, 3 * s, with_alpha(rgb(0x8fd0ff), 0.6f));
  g.stroke(dpts, false, std::max(1.8f * s, px), true, rgb(0x8fd0ff), px);
  if (a.cursor) {
    const float cx = xi(std::min(*a.cursor, n - 1));
    const Point cl[2] = {{cx, Y(556)}, {cx, Y(596)}};
    g.stroke(cl, false, hair, false, with_alpha(rgb(0xffffff), 0.8f), px);
  }
  batch.mesh(g);
  const Text gl{HudFont::Orbitron, 10, with_alpha(G_TEXT, 0.32f), 1.5f};
  gl.on_base(batch, l, "A FASTER", X(140), Y(570));
  gl.on_base(batch, l, "A SLOWER", X(140), Y(591));
  gl.on_base(batch, l, fmt::format("\xC2\xB1{:.2f} S", cmp.max_delta / 1000), X(1188), Y(570),
             Align::Right);
}

// Expects a.picker to be set. The list has one entry more than a.rows: index R is the browse row.
void draw_picker(Batch& batch, const MenuLayout& l, const front::Game& game) {
  const analysis_data::AnalysisData& a = *game.analysis;
  const float s = l.scale, px = l.pixel;
  // The 600-unit panel opens over the side being chosen: 62 is the left edge of A's card, and 618
  // + 600 = 1218 the right edge of B's. X adds this offset, so x values below are relative to the
  // panel.
  const float X0 = a.next_side ? 618 : 62;
  auto X = [&](float x) { return l.centred(X0 + x, 0)[0]; };
  auto Y = [&](float y) { return l.centred(0, y)[1]; };
  const float pulse =
      0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * game.screen_time / 1.1f);
  // Comes before the panel, so that it darkens the cards already drawn but not the picker.
  dim_screen(batch);
  {
    Mesh& m = screen_text::scratch_mesh();
    draw_dialog_panel(m, l, l.centred_rect({X0, 150, 600, 458}));
    batch.mesh(m);
  }
  draw_side_key(batch, l, a.next_side, X0 + 20, 165, false);
  Text{HudFont::Glass, 20, rgb(0xffffff), 0.5f}.in_box(
      batch, l, fmt::format("CHOOSE A LAP FOR SIDE {}", KEY[a.next_side ? 1 : 0]), X(52), Y(164),
      24);
  // The picker can open without a usable track, so the name falls back to empty text.
  const std::string track = a.track && *a.track < game.installed->tracks.size()
                                ? game.installed->tracks[*a.track].name
                                : std::string();
  const Text dimline{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1};
  dimline.at_top(
      batch, l,
      fmt::format("{} \xC2\xB7 EACH CAR'S BEST LAP \xC2\xB7 GHOSTS, RACE REPLAYS, DEMOS", track),
      X(20), Y(194));
  {
    Mesh& m = screen_text::scratch_mesh();
    m.dashed_line({X(18), Y(216)}, {X(582), Y(216)}, 6 * s, 4 * s, l.hairline(),
                  with_alpha(G_LINE, 0.45f), px);
    batch.mesh(m);
  }
  const size_t R = a.rows.size();
  // A cursor past the list lands on the browse row.
  const size_t c = std::min(*a.picker, R);
  if (R == 0) dimline.at_top(batch, l, "NO OTHER LAPS OF THIS TRACK", X(20), Y(274));
  const size_t f = picker_first(R, c);
  const size_t end = std::min(f + PICK_ROWS, R + 1);
  // More than 8 rows plus the browse row no longer fit in the 9 shown, so the scroll bar appears.
  if (R > 8) {
    Mesh& m = screen_text::scratch_mesh();
    m.fill(kelvview::ui::vector::rounded_rect(X(588), Y(228), 3 * s, 358 * s, 2 * s),
           with_alpha(G_LINE, 0.12f), px);
    // 3222 is 9 x 358: the thumb takes the shown share of the bar. With R = 17 there are 18
    // entries, so it is 179 high, and at f = 9 it runs from 407 to 586, the bar's end.
    m.fill(kelvview::ui::vector::rounded_rect(X(588), Y(228 + float(f) * 358 / float(R + 1)), 3 * s,
                                              3222.0f / float(R + 1) * s, 2 * s),
           with_alpha(G_LINE, 0.6f), px);
    batch.mesh(m);
  }
  const auto& own = a.sides[a.next_side];
  const auto& other = a.sides[1 - a.next_side];
  // A row without a car number matches on the path alone; one with a number must also match the
  // lap's car index, since rows can share a recording.
  auto is_lap_of = [](const std::optional<analysis_data::AnalysisSide>& side, const LapRow& r) {
    return side && side->path.compare(r.path) == 0 && (!r.car || *r.car == side->lap.index);
  };
  for (size_t e = f; e < end; ++e) {
    const float y = 228 + 40 * float(e - f);
    const auto rect = kelvview::ui::vector::rounded_rect(X(18), Y(y), 564 * s, 38 * s, 9 * s);
    Mesh& m = screen_text::scratch_mesh();
    if (e == c) {
      m.shadow(rect, 12 * s, with_alpha(G_ORANGE, 0.3f + 0.1f * pulse));
      m.fill(rect, with_alpha(G_ORANGE, 0.08f), px);
    }
    if (e < R) {
      if (e == c) m.stroke(rect, true, l.hairline(), false, G_ORANGE, px);
    } else {
      dashed_outline(m, rect, 5 * s, 3 * s, l.hairline(),
                     e == c ? G_ORANGE : with_alpha(G_LINE, 0.3f), px);
    }
    batch.mesh(m);
    if (e == R) {
      draw_icon(batch, icon::FOLDER_OPEN, X(28), Y(y + 10), 18 * s, G_DIM);
      Text{HudFont::Glass, 16, e == c ? G_ORANGE : G_TEXT, 0.5f}.in_box(
          batch, l, "BROWSE FILES\xE2\x80\xA6", X(56), Y(y), 38);
      if (!a.no_drop)
        dimline.in_box(batch, l, "OR DROP A FILE ON THE WINDOW", X(572), Y(y), 38, Align::Right);
      // Must leave the loop body here: a.rows has no element R.
      continue;
    }
    const LapRow& r = a.rows[e];
    const float alpha = r.failed_before ? 0.5f : 1.0f;
    const char32_t kind_icon = r.kind == LapKind::Ghost    ? icon::GHOST
                               : r.kind == LapKind::Replay ? icon::FILM
                                                           : icon::DISC;
    draw_icon(batch, kind_icon, X(28), Y(y + 10), 18 * s, G_DIM);
    const Text drv{HudFont::Glass, 16, with_alpha(e == c ? G_ORANGE : G_TEXT, alpha), 0.5f};
    // in_box returns the width used, which puts the car's text right behind the driver's name, on
    // the same baseline.
    const float adv = drv.in_box(batch, l, r.driver, X(56), Y(y), 38);
    Text{HudFont::GlassMed, 12, with_alpha(G_DIM, alpha), 1}.on_base(
        batch, l, r.car_text, X(56) + adv + 4 * s, drv.baseline_in_box(l, Y(y), 38));
    float right = 572;
    if (is_lap_of(own, r)) {
      // A solid badge marks the lap already on the side being chosen, an outlined one the lap on
      // the other side. Either takes the right end of the row, so the time moves left from 572 to
      // 540.
      draw_side_key(batch, l, a.next_side, X0 + 550, y + 8, false);
      right = 540;
    } else if (is_lap_of(other, r)) {
      draw_side_key(batch, l, uint8_t(1 - a.next_side), X0 + 550, y + 8, true);
      right = 540;
    }
    // Negative times are raised to 0 before the cast to an unsigned number of milliseconds; a row
    // without a time shows a dash.
    const std::string time = r.lap_time ? replays::lap_time_text(kelv_data::num::sat_cast<uint32_t>(
                                              std::round(std::max(*r.lap_time, 0.0f))))
                                        : std::string("-");
    Text{HudFont::Glass, 16, with_alpha(rgb(0xffffff), alpha), 0}.in_box(batch, l, time, X(right),
                                                                         Y(y), 38, Align::Right);
    if (r.failed_before) {
      // The tag takes the place of the source line, so its width is measured first to end at the
      // same x, 66 units left of the time's right edge.
      const float w = tag_width(batch, l, "OUTDATED");
      draw_tag(batch, l, "OUTDATED", X(right - 66) - w, Y(y + 10), LOSS, 0.5f);
    } else {
      std::string line;
      if (r.kind == LapKind::Ghost)
        line = fmt::format("GHOST \xC2\xB7 {}", r.date);
      else if (r.kind == LapKind::Replay)
        line = fmt::format("RACE REPLAY \xC2\xB7 {}", r.date);
      else
        line = fmt::format("DEMO \xC2\xB7 {} L{}", r.stem, r.lap_number.value_or(0));
      dimline.in_box(batch, l, line, X(right - 66), Y(y), 38, Align::Right);
    }
  }
}

}  // namespace kelvrun::menu_modern::analysis
