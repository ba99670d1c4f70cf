// The recordings screen's detail panel: title and chips, the mode selector,
// the map disc with the best lap and its readout, the statistics, the right
// column, the field or speed graph, and the laps row.

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "kelv-data/num.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_input.hpp"
#include "kelvrun/game/recordings.hpp"
#include "kelvrun/glass/disc.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/lap_chart.hpp"
#include "kelvrun/menu_modern/replays.hpp"
#include "kelvrun/menu_modern/replays_files.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/font/ui_font.hpp"

namespace kelvrun::menu_modern::replays {

namespace icon = kelvview::ui::font::icon;
using kelv_data::num::sat_cast;
using screen_text::Align;
using screen_text::Text;

namespace {

constexpr Colour WHITE = rgb(0xffffff);

float line_h(HudFont font, float size) {
  const auto& m = kelvview::ui::font::font(font);
  // The ascent minus the descent is the line height at size 16, so it is scaled by size / 16; at
  // size 11 that is eleven sixteenths of it.
  return (m.ascent - m.descent) * size / 16;
}

// Compares names without regard to letter case. Null when no installed track has the name, in
// which case the map disc is drawn without a road.
const front::TrackInfo* track_of(const front::Game& game, std::string_view name) {
  for (const front::TrackInfo& t : game.installed->tracks)
    if (t.name.size() == name.size() && kelv_data::num::eq_ignore_ascii_case(t.name, name))
      return &t;
  return nullptr;
}

// Left chevron points left; `at_end` dims it.
void draw_chevron(Mesh& m, const MenuLayout& l, float cy, float h, bool left, float x,
                  bool at_end) {
  // h serves only to centre the shape, whose own size comes from the scale. The tip lies 5.5 units
  // below top, so the chevron sits on cy when h is 11 units, as both callers pass it.
  const float s = l.scale, top = cy - h / 2;
  std::array<Point, 3> p =
      left ? std::array<Point, 3>{{{x + 8 * s, top + s},
                                   {x + 1.5f * s, top + 5.5f * s},
                                   {x + 8 * s, top + 10 * s}}}
           : std::array<Point, 3>{
                 {{x + s, top + s}, {x + 7.5f * s, top + 5.5f * s}, {x + s, top + 10 * s}}};
  const float a = at_end ? 0.2f : 1.0f;
  m.fill(p, with_alpha(WHITE, 0.14f * a), l.pixel);
  m.stroke(p, true, std::max(1.6f * s, l.pixel), false, with_alpha(rgb(0xd8f2ff), a), l.pixel);
}

void draw_stat(Batch& batch, const MenuLayout& l, float dx, std::string_view label,
               std::string_view value, std::string_view sub) {
  // dx counts from 383, so the first figure's 262 gives 645, the left edge that the graph, the
  // field and the laps row also use.
  const float x = l.centred(383 + dx, 0)[0];
  // Comes to 315, the top that draw_right_column uses, so the three figures and the right column
  // stand on one line.
  const float top = 229 + 86;
  Text{HudFont::GlassMed, 11, G_DIM, 1.5f}.at_top(batch, l, label, x, l.centred(0, top)[1]);
  const float band = top + line_h(HudFont::GlassMed, 11) + 2;
  const Text val{HudFont::Glass, 26, WHITE, 0.5f};
  val.in_box(batch, l, value, x, l.centred(0, band)[1], 30);
  if (!sub.empty())
    Text{HudFont::GlassMed, 13, G_DIM, 1}.in_box(
        batch, l, sub, x + val.width(batch, l, value) + 4 * l.scale, l.centred(0, band)[1], 30);
}

// The disc with the track, the best lap, the marker and the readout.
void draw_map(Batch& batch, const MenuLayout& l, const front::Game& game,
              const front::DemoEntry& entry, const front::DemoRow& info, float phase) {
  const float s = l.scale, px = l.pixel;
  const Point C = l.centred(513, 427);
  const float R = 98 * s;
  const float w0 = 2.826f * s;
  {
    // scratch_mesh returns a reference. In these drawing functions one scratch mesh is handed to
    // the batch before the next is asked for; keep to that when adding shapes.
    Mesh& m = screen_text::scratch_mesh();
    draw_dark_ring(m, l, C, 104 * s, 110 * s);
    m.disc_gradient(C, R, {C[0], C[1] - 0.4f * R}, with_alpha(rgb(0x78beff), 0.24f),
                    with_alpha(rgb(0x081428), 0.9f), 96);
    draw_hatched_disc(m, l, C, R, MAP_GLASS);
    m.stroke(circle_points(C, R), true, px, false, with_alpha(G_LINE, 0.35f), px);
    m.stroke(circle_points(C, 104 * s), true, px, false, with_alpha(G_LINE, 0.2f), px);
    batch.mesh(m);
  }
  const auto* stats = info.stats ? &*info.stats : nullptr;
  // A named empty list lets trace be a plain reference in both cases, without copying the samples.
  // It has to stay declared in this scope for as long as trace is used.
  const std::vector<kelv_sim::demo_stats::TracePoint> empty;
  const auto& trace = stats ? stats->trace : empty;
  const front::TrackInfo* t = track_of(game, entry.qde.track);
  const size_t n = trace.size();
  // p is the marker's place counted in samples. With 202 samples and a phase of 0.25 it is 50.5,
  // so i is 50, j is 51 and f is 0.5. The last sample is followed by sample 0, as the lap is a
  // loop, and the modulo keeps i in range if rounding brings p up to n.
  const float p = float(n) * phase;
  const size_t i = n ? size_t(std::max(p, 0.0f)) % n : 0;
  const float f = p - std::trunc(p);
  const size_t j = n ? (i + 1 == n ? 0 : i + 1) : 0;
  if (t && t->shape && !t->shape->outline.empty()) {
    std::vector<std::array<float, 3>> pts;
    for (const auto& q : t->shape->outline) pts.push_back({q.x, q.y, q.z});
    MapView view{t->map_info[0], t->map_info[1], t->map_info[2], t->map_info[3]};
    // The outline is projected twice. This first pass uses the track's own map values and serves
    // only to find the bounds; the second, with the centre, origin and scale set from them, gives
    // the points that are drawn.
    const auto raw = project_track_map(pts, view);
    float x0 = raw[0][0], x1 = x0, y0 = raw[0][1], y1 = y0;
    for (const Point& q : raw)
      x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]), y0 = std::min(y0, q[1]),
      y1 = std::max(y1, q[1]);
    // Half the diagonal of the bounds reaches from their middle to the corners, so the whole
    // outline lies within it. Bounds of 300 by 400 give 250, and the scale then brings that to
    // 0.84 of the disc. The minimum avoids a division by zero when the points coincide.
    const float radius = std::max(std::hypot(x1 - x0, y1 - y0) / 2, 0.001f);
    view.centre_x = (x0 + x1) / 2;
    view.centre_y = (y0 + y1) / 2;
    view.origin_x = C[0];
    view.origin_y = C[1];
    view.scale = 0.84f * R / radius;
    const auto road = project_track_map(pts, view);
    Mesh& m = screen_text::scratch_mesh();
    // The wide dark stroke goes first, so it shows as an edge on both sides of the lighter road
    // drawn over it.
    m.stroke(road, true, 2 * w0, true, with_alpha(G_DARK, 0.7f), px);
    m.stroke(road, true, w0, true, with_alpha(G_TEXT, 0.28f), px);
    std::vector<Point> P;
    // Fewer than three samples make no loop. P then stays empty, and the test further down leaves
    // out the marker and its tail.
    if (n >= 3) {
      std::vector<std::array<float, 3>> tp;
      for (const auto& q : trace) tp.push_back({q.x, q.y, q.z});
      // The trace uses the same view as the road, which is what makes the two lie on each other.
      P = project_track_map(tp, view);
      std::vector<Point> loop = P;
      loop.push_back(P[0]);
      m.glow_stroke(loop, false, 0.62f * w0, 4, with_alpha(rgb(0x4aa8ff), 0.9f));
      float lo = std::numeric_limits<float>::max(), hi = -lo;
      // A speed that is not a number is kept out of the range, since it would spoil the comparison
      // for the samples after it.
      for (const auto& q : trace)
        if (!std::isnan(q.speed)) lo = std::min(lo, q.speed), hi = std::max(hi, q.speed);
      // A range of at least 1 keeps a lap at constant speed from dividing by zero.
      const float range = std::max(hi - lo, 1.0f);
      auto level = [&](size_t k) {
        // Speeds fall into 24 steps, 0 to 23. Between 100 and 330 a speed of 215 is half way,
        // 11.5, and rounds to step 12.
        return std::clamp(std::round((trace[k].speed - lo) / range * 23), 0.0f, 23.0f);
      };
      size_t start = 0;
      while (start < n) {
        const float lv = level(start);
        // Neighbouring samples of the same step are joined into one stroke, which saves drawing
        // each segment alone. next starts one past start, so the outer loop moves on even when no
        // neighbour matches.
        size_t next = start + 1;
        while (next < n && level(next) == lv) ++next;
        std::vector<Point> run(P.begin() + std::ptrdiff_t(start), P.begin() + std::ptrdiff_t(next));
        // The first point of the next run is added so that no gap opens where the colour changes;
        // the last run goes back to the first sample and closes the loop.
        run.push_back(next < n ? P[next] : P[0]);
        const float tt = std::min(1.0f, lv / 23);
        // The slowest step is 61, 139, 255 and the fastest 230, 246, 255, so the line pales from
        // blue towards white with speed.
        m.stroke(run, false, 0.62f * w0, true,
                 {(61 + 169 * tt) / 255, (139 + 107 * tt) / 255, 1, 1}, px);
        start = next;
      }
    }
    const auto start_mark = circle_points(road[0], 1.3f * w0);
    m.fill(start_mark, G_DARK, px);
    m.stroke(start_mark, true, 0.55f * w0, false, WHITE, px);
    if (P.size() > 2) {
      // The marker lies between samples i and j by the share f, so it glides along the line
      // instead of jumping from sample to sample.
      const Point M{P[i][0] + (P[j][0] - P[i][0]) * f, P[i][1] + (P[j][1] - P[i][1]) * f};
      std::vector<Point> tail;
      // Ten samples behind the marker, oldest first. The indices are unsigned, so n * 10 is added
      // before subtracting: with 50 samples and i at 2, k of 10 gives 492 % 50, which is sample 42
      // from before the start line.
      for (size_t k = 10; k >= 1; --k) tail.push_back(P[(i + n * 10 - k) % n]);
      tail.push_back(M);
      m.stroke(tail, false, 1.1f * w0, true, with_alpha(WHITE, 0.55f), px);
      const auto dot = circle_points(M, 1.5f * w0);
      m.shadow(dot, 7 * s, with_alpha(G_S1, 0.6f));
      m.shadow(dot, 3 * s, with_alpha(WHITE, 0.6f));
      m.fill(dot, WHITE, px);
    }
    // A track that cannot be raced has its whole disc darkened. This has to come last in the mesh,
    // so that it covers the road and the marker too.
    if (track_state_text(game, entry.qde.track))
      m.fill(circle_points(C, R), with_alpha(rgb(0), 0.6f), px);
    batch.mesh(m);
  }
  // Readout.
  const bool has = n > 0;
  const uint32_t best = stats && stats->best_lap ? stats->best_lap->second : 0;
  std::string v1 = "--", s1, v2 = "--", s2;
  if (has) {
    // The time shown is the marker's share of the best lap: 80000 ms at a phase of 0.25 gives
    // "20.000" beside "/ 1:20.000". Truncating keeps it from running ahead of the marker.
    v1 = lap_time_text(sat_cast<uint32_t>(std::max(std::trunc(float(best) * phase), 0.0f)));
    s1 = fmt::format("/ {}", lap_time_text(best));
    // Taken between the same two samples and by the same share as the marker, so the figure
    // belongs to the spot where the dot is.
    const float sp = trace[i].speed + (trace[j].speed - trace[i].speed) * f;
    v2 = fmt::format("{}", sat_cast<uint32_t>(std::max(std::round(sp), 0.0f)));
    s2 = "KM/H";
  }
  const Text label{HudFont::GlassMed, 11, G_DIM, 1.5f};
  const Text value{HudFont::Glass, 22, WHITE, 0.5f};
  const Text suffix{HudFont::GlassMed, 12, G_DIM, 0};
  struct Col {
    std::string_view label, value, suffix;
  };
  const Col cols[2] = {{"GHOST LAP", v1, s1}, {"SPEED", v2, s2}};
  float widths[2], inner[2];
  for (int k = 0; k < 2; ++k) {
    // Measured widths are in canvas pixels; dividing by the scale brings them to the layout units
    // of the arithmetic below.
    const float lw = label.width(batch, l, cols[k].label) / s;
    const float sw = cols[k].suffix.empty() ? 0 : suffix.width(batch, l, cols[k].suffix) / s + 4;
    inner[k] = value.width(batch, l, cols[k].value) / s + sw;
    widths[k] = std::max(lw, inner[k]);
  }
  // The two columns share 220 units from 403. A quarter of the free space goes to each outer side
  // and half between them: widths of 80 and 60 leave 80, split into 20, 40 and 20.
  const float free = 220 - widths[0] - widths[1];
  float x = 403 + free / 4;
  const float band = 547 + line_h(HudFont::GlassMed, 11);
  for (int k = 0; k < 2; ++k) {
    const float mid = x + widths[k] / 2;
    label.at_top(batch, l, cols[k].label, l.centred(mid, 0)[0], l.centred(0, 547)[1],
                 Align::Centre);
    // The value and its suffix are centred under the label as one group; inner already holds the
    // suffix and the 4 unit gap before it.
    const float vx = l.centred(mid - inner[k] / 2, 0)[0];
    const float adv = value.in_box(batch, l, cols[k].value, vx, l.centred(0, band)[1], 26);
    // The suffix is smaller than the value, so it is set on the value's baseline. Centring it in
    // the same box would leave the two at different heights.
    if (!cols[k].suffix.empty())
      suffix.on_base(batch, l, cols[k].suffix, vx + adv + 4 * s - 0.5f * s,
                     value.baseline_in_box(l, l.centred(0, band)[1], 26));
    x += widths[k] + free / 2;
  }
}

}  // namespace

float draw_tag(Batch& batch, const MenuLayout& l, std::string_view text, float x, float y) {
  const Text t{HudFont::Glass, 10, G_DIM, 1.5f};
  // The 16 units are the padding, 8 on each side, which is why the text starts at x plus 8. The
  // caller adds the returned width to its own position to place the next chip.
  const float w = t.advance(batch, l, text) - 2.4f + 16 * l.scale;
  Mesh& m = screen_text::scratch_mesh();
  const auto box = kelvview::ui::vector::rounded_rect(x, y, w, 18 * l.scale, 7 * l.scale);
  m.fill(box, with_alpha(rgb(0x040a16), 0.5f), l.pixel);
  m.stroke(box, true, l.hairline(), false, with_alpha(rgb(0xbee6ff), 0.25f), l.pixel);
  batch.mesh(m);
  t.in_box(batch, l, text, x + 8 * l.scale, y, 18);
  return w;
}

namespace {

// What the detail panel's parts share: where they draw, the recording, its
// statistics and what they tell of the player's race.
struct Detail {
  // The references and pointers are borrowed. draw_detail fills one Detail and passes it down
  // within a single call, so it must not be kept beyond that.
  const front::Game& game;
  Batch& batch;
  const MenuLayout& l;
  const front::DemoEntry& entry;
  const front::DemoRow& info;
  const kelv_data::qde::Qde& demo;
  // Null when the recording has no statistics.
  const kelv_sim::demo_stats::DemoStats* st;
  // Null also when the statistics name a player outside their own list of cars.
  const kelv_sim::demo_stats::DemoCar* player;
  // quit and finished exclude each other, and finished implies a player with a race time. field
  // implies statistics with at least two cars, so draw_field reads st without a test.
  bool quit, finished, field;
  // Below 8 when set, so it may index the recording's slots.
  std::optional<size_t> slot;
  // 0 when no lap was left unfinished.
  uint32_t quit_lap;
  float phase;  // 0..1: the marker's share of the best lap
};

// The file name as the title, the state chips and the line under them.
void draw_title(const Detail& d) {
  const front::Game& game = d.game;
  Batch& batch = d.batch;
  const MenuLayout& l = d.l;
  const float s = l.scale;
  auto X = [&](float x) { return l.centred(x, 0)[0]; };
  auto Y = [&](float y) { return l.centred(0, y)[1]; };
  const front::DemoEntry& entry = d.entry;
  const front::DemoRow& info = d.info;
  const kelv_data::qde::Qde& demo = d.demo;
  const bool quit = d.quit;
  const uint32_t quit_lap = d.quit_lap;
  const Text title{HudFont::Glass, 26, WHITE, 1};
  std::string name = upper(file_stem(entry.path));
  // The title is cut to 400 units with no dots added. As the text is UTF-8, the two steps below
  // remove the continuation bytes and then the lead byte, so no half character is left at the end.
  while (name.size() >= 2 && title.width(batch, l, name) > 400 * s) {
    do name.pop_back();
    while (!name.empty() && (uint8_t(name.back()) & 0xC0) == 0x80);
    if (!name.empty() && (uint8_t(name.back()) & 0xC0) == 0xC0) name.pop_back();
  }
  const float tw = title.in_box(batch, l, name, X(403), Y(239), 32);
  // cx is the left edge of the next chip; each one that takes room moves it on by its width and a
  // gap of 10.
  float cx = X(403) + tw + 10 * s;
  if (auto state = track_state_text(game, demo.track)) {
    // The state chip blinks with a period of 1.024, shown during the first half: a screen time of
    // 2.5 leaves 0.452, so it is visible. In the dark half cx still moves by the tag's width, so
    // the chips after it keep their place.
    float ph = std::fmod(game.screen_time, 1.024f);
    if (ph < 0) ph += 1.024f;
    if (ph < 0.512f)
      cx += draw_tag(batch, l, *state, cx, Y(246), G_ORANGE, 0.6f) + 10 * s;
    else
      cx += tag_width(batch, l, *state) + 10 * s;
  }
  if (info.shipped) cx += draw_tag(batch, l, "INSTALL", cx, Y(246)) + 10 * s;
  if (quit)
    draw_tag(batch, l, fmt::format("QUIT ON LAP {} OF {}", quit_lap, demo.laps), cx, Y(246));
  // A shipped recording does not show a date even if it has one; the bare word is for a recording
  // of the player's without a date.
  std::string recorded = info.shipped ? std::string("SHIPPED WITH THE GAME")
                         : info.date  ? fmt::format("RECORDED {}", *info.date)
                                      : std::string("RECORDED");
  Text{HudFont::GlassMed, 11, G_DIM, 1.5f}.at_top(
      batch, l,
      fmt::format("{} \xC2\xB7 {} {} \xC2\xB7 CATCH-UP {} \xC2\xB7 {}", upper(demo.track),
                  demo.laps, demo.laps == 1 ? "LAP" : "LAPS", (demo.catch_up & 1) ? "ON" : "OFF",
                  recorded),
      X(403), Y(275));
}

// The ghost race and replay race pills between their chevrons.
void draw_mode(const Detail& d) {
  const front::Game& game = d.game;
  Batch& batch = d.batch;
  const MenuLayout& l = d.l;
  const float s = l.scale;
  auto X = [&](float x) { return l.centred(x, 0)[0]; };
  auto Y = [&](float y) { return l.centred(0, y)[1]; };
  // A value other than 0 counts as the replay race, here as in the note under the pills and in the
  // right column.
  const size_t selected = game.recordings->demo_action != 0 ? 1 : 0;
  const Text lbl_on{HudFont::Glass, 15, WHITE, 1};
  const Text lbl_off{HudFont::Glass, 15, G_DIM, 1};
  const std::string_view labels[2] = {"GHOST RACE", "REPLAY RACE"};
  const char32_t icons[2] = {icon::GHOST, icon::EYE};
  float widths[2], total = 0;
  for (int k = 0; k < 2; ++k) {
    // Both labels are measured in the lit style. The unlit one differs in colour alone, so the
    // pills keep their size when the choice changes. The 49 units are 36 up to the text, with the
    // icon in them, and 13 after it.
    widths[k] = lbl_on.advance(batch, l, labels[k]) + 49 * s;
    total += widths[k];
  }
  // Two chevrons of 9 and three gaps of 8 make up the 42 units besides the pills. The whole is
  // measured first because the row ends at 1197 and is placed from the right.
  total += 18 * s + 24 * s;
  const float x0 = X(1197) - total;
  Mesh& m = screen_text::scratch_mesh();
  draw_chevron(m, l, Y(255), 11 * s, true, x0, selected == 0);
  float px0 = x0 + 17 * s;
  // The pills' left edges are kept because the icons and labels are drawn in a second loop, after
  // the mesh with the pills has gone to the batch.
  float pill_x[2];
  for (int k = 0; k < 2; ++k) {
    pill_x[k] = px0;
    const auto pill = kelvview::ui::vector::rounded_rect(px0, Y(241), widths[k], 28 * s, 8 * s);
    if (size_t(k) == selected) {
      m.shadow(pill, 12 * s, with_alpha(rgb(0x50aaff), 0.35f));
      m.fill(pill, with_alpha(G_S1, 0.14f), l.pixel);
      m.stroke(pill, true, l.hairline(), false, with_alpha(G_S1, 0.8f), l.pixel);
    } else {
      m.stroke(pill, true, l.hairline(), false, with_alpha(G_LINE, 0.18f), l.pixel);
    }
    px0 += widths[k] + 8 * s;
  }
  // After the loop px0 already stands one gap past the last pill, which is where the right chevron
  // belongs.
  draw_chevron(m, l, Y(255), 11 * s, false, px0 - 8 * s + 8 * s, selected == 1);
  batch.mesh(m);
  for (int k = 0; k < 2; ++k) {
    const bool on = size_t(k) == selected;
    draw_icon(batch, icons[k], pill_x[k] + 13 * s, Y(247), 16 * s, on ? G_S1 : G_DIM);
    (on ? lbl_on : lbl_off).in_box(batch, l, labels[k], pill_x[k] + 36 * s, Y(241), 28);
  }
  Text{HudFont::GlassMed, 11, G_TEXT, 1}.at_top(
      batch, l,
      game.recordings->demo_action == 0 ? "YOU RACE ALONE \xC2\xB7 THE RECORDED CARS RUN AS GHOSTS"
                                        : "RACE CAMERAS, HUD AND SOUND, AS RECORDED",
      X(1197), Y(279), Align::Right);
  Mesh& rule = screen_text::scratch_mesh();
  rule.dashed_line({X(401), Y(303)}, {X(1199), Y(303)}, 6 * s, 4 * s, l.hairline(),
                   with_alpha(G_LINE, 0.45f), l.pixel);
  batch.mesh(rule);
}

// Race time, best lap and top speed.
void draw_stats_row(const Detail& d) {
  Batch& batch = d.batch;
  const MenuLayout& l = d.l;
  const kelv_data::qde::Qde& demo = d.demo;
  const auto* st = d.st;
  const auto* player = d.player;
  const bool quit = d.quit;
  const bool finished = d.finished;
  const uint32_t quit_lap = d.quit_lap;
  // The length of the recording itself, turned from seconds into whole milliseconds. It stands in
  // when there is neither a finish nor a quit, and is marked "FILE" to tell it from a race time.
  const uint32_t duration_ms =
      sat_cast<uint32_t>(std::max(std::trunc(demo.duration_s() * 1000), 0.0f));
  // finished guarantees both the player and the race time, so the two dereferences hold.
  if (finished)
    draw_stat(batch, l, 262, "RACE TIME", race_time_text(*player->race_time), "");
  else if (quit)
    draw_stat(batch, l, 262, "STOPPED AT", fmt::format("LAP {}", quit_lap),
              fmt::format("OF {}", demo.laps));
  else
    draw_stat(batch, l, 262, "RACE TIME", race_time_text(duration_ms), "FILE");
  // best_lap is a pair: the lap's number first, shown as "L3" for the third, then its time in
  // milliseconds.
  if (st && st->best_lap)
    draw_stat(batch, l, 420, "BEST LAP", lap_time_text(st->best_lap->second),
              fmt::format("L{}", st->best_lap->first));
  else
    draw_stat(batch, l, 420, "BEST LAP", "--", "");
  // A top speed of 0 is taken as not known and shown as dashes.
  if (st && st->top_kmh != 0)
    draw_stat(batch, l, 548, "TOP SPEED", fmt::format("{}", st->top_kmh), "KM/H");
  else
    draw_stat(batch, l, 548, "TOP SPEED", "--", "");
}

// The finish place in a replay race, the own best lap in a ghost race.
void draw_right_column(const Detail& d) {
  const front::Game& game = d.game;
  Batch& batch = d.batch;
  const MenuLayout& l = d.l;
  const float s = l.scale;
  auto X = [&](float x) { return l.centred(x, 0)[0]; };
  auto Y = [&](float y) { return l.centred(0, y)[1]; };
  const front::DemoRow& info = d.info;
  const kelv_data::qde::Qde& demo = d.demo;
  const auto* st = d.st;
  const bool quit = d.quit;
  const bool field = d.field;
  const std::optional<size_t>& slot = d.slot;
  const float x = X(1033);
  const float top = 315;
  const float band = top + line_h(HudFont::GlassMed, 11) + 2;
  const Text heading{HudFont::GlassMed, 11, G_DIM, 1.5f};
  const Text big{HudFont::Glass, 26, WHITE, 0.5f};
  auto note = [&](std::string_view text, Colour c) {
    Text{HudFont::Glass, 12, c, 1}.at_top(batch, l, text, x, Y(band + 33));
  };
  if (game.recordings->demo_action != 0) {
    heading.at_top(batch, l, quit ? "ORDER AT THE QUIT" : "FINISH", x, Y(top));
    // field is false without statistics too, so "SOLO" also stands for a recording that has none,
    // and the branch below may read st.
    if (!field) {
      big.in_box(batch, l, "SOLO", x, Y(band), 30);
    } else {
      size_t place = 1;
      // order lists car indices from first to last. With an order of 2, 0, 1 and the player as car
      // 0, the match is at k of 1 and the place is P2. A player missing from the list leaves the
      // place at 1.
      for (size_t k = 0; k < st->order.size(); ++k)
        if (st->order[k] == st->player) place = k + 1;
      const std::string v = fmt::format("P{}", place);
      const float w = big.in_box(batch, l, v, x, Y(band), 30);
      Text{HudFont::GlassMed, 13, G_DIM, 1}.in_box(batch, l, fmt::format("/{}", st->cars.size()),
                                                   x + w + 4 * s, Y(band), 30);
    }
    if (slot)
      note(fmt::format("{} \xC2\xB7 {}", upper(demo.slots[*slot].driver),
                       upper(demo.slots[*slot].car)),
           G_DIM);
  } else {
    heading.at_top(batch, l, "YOUR BEST LAP", x, Y(top));
    if (info.has_record) {
      const uint32_t own = info.record_ms;
      big.in_box(batch, l, lap_time_text(own), x, Y(band), 30);
      if (st && st->best_lap) {
        const uint32_t ghost = st->best_lap->second;
        // The three cases keep the unsigned subtraction from wrapping, as the smaller time is
        // taken from the larger. With 62500 as the player's own lap and 61000 as the ghost's, the
        // note says that the ghost is 1.500 faster, in the loss colour.
        if (ghost == own)
          note("LEVEL WITH YOUR BEST", G_TEXT);
        else if (ghost < own)
          note(fmt::format("THE GHOST IS {} FASTER", lap_time_text(own - ghost)), LOSS);
        else
          note(fmt::format("YOU ARE {} FASTER", lap_time_text(ghost - own)), GAIN);
      }
    } else {
      draw_pill(batch, l, x + 18 * s, Y(band + 15), 18, WHITE);
      note("NO LAP OF YOURS HERE YET", G_DIM);
    }
  }
}

// The best lap's speed graph of a recording with one car.
void draw_speed_graph(const Detail& d) {
  Batch& batch = d.batch;
  const MenuLayout& l = d.l;
  const float s = l.scale;
  auto X = [&](float x) { return l.centred(x, 0)[0]; };
  auto Y = [&](float y) { return l.centred(0, y)[1]; };
  const auto* st = d.st;
  const float phase = d.phase;
  const Text heading{HudFont::GlassMed, 11, G_DIM, 1.5f};
  const Text caption{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1};
  // st must not be null here; draw_detail calls this only with statistics of a recording that is
  // no field.
  if (st->trace.empty()) {
    heading.at_top(batch, l, "NO LAP COMPLETED", X(645), Y(387));
  } else {
    heading.at_top(
        batch, l,
        fmt::format("SPEED \xC2\xB7 BEST LAP (L{})", st->best_lap ? st->best_lap->first : 0),
        X(645), Y(387));
    float lo = std::numeric_limits<float>::max(), hi = -lo;
    for (const auto& q : st->trace) lo = std::min(lo, q.speed), hi = std::max(hi, q.speed);
    caption.at_top(batch, l,
                   fmt::format("{} - {} KM/H", sat_cast<uint32_t>(std::max(std::round(lo), 0.0f)),
                               sat_cast<uint32_t>(std::max(std::round(hi), 0.0f))),
                   X(1197), Y(387), Align::Right);
    const size_t n = st->trace.size();
    std::vector<Point> line;
    for (size_t k = 0; k < n; ++k) {
      // The height within the range, 0 at the slowest sample and 1 at the fastest. The divisor is
      // at least 1, so a flat lap draws along the bottom. With 100 to 300, a speed of 200 gives
      // 0.5 and lies at 457 - 24, which is 433.
      const float tt = (st->trace[k].speed - lo) / std::max(hi - lo, 1.0f);
      // The samples are spread evenly from 645 to 1199. A single sample goes to the left edge,
      // which avoids a division by n - 1 when that is 0.
      line.push_back(
          l.centred(645 + (n > 1 ? float(k) * 554 / float(n - 1) : 0), 405 + 52 - tt * 48));
    }
    Mesh& m = screen_text::scratch_mesh();
    const Point base[2] = {l.centred(645, 460.5f), l.centred(1199, 460.5f)};
    m.stroke(base, false, l.hairline(), false, with_alpha(G_LINE, 0.18f), l.pixel);
    // The filled area is the line with a bottom corner added at each end; without them the fill
    // would close straight from the last sample to the first.
    std::vector<Point> area{l.centred(645, 461)};
    area.insert(area.end(), line.begin(), line.end());
    area.push_back(l.centred(1199, 461));
    m.fill(area, with_alpha(G_S1, 0.18f), l.pixel);
    m.stroke(line, false, std::max(1.5f * s, l.pixel), true, G_TEXT, l.pixel);
    // The same phase moves the marker on the map, so the cursor and the dot show the same moment
    // of the lap.
    const Point cur[2] = {l.centred(645 + phase * 554, 405), l.centred(645 + phase * 554, 461)};
    m.stroke(cur, false, l.hairline(), false, with_alpha(WHITE, 0.7f), l.pixel);
    batch.mesh(m);
  }
}

// The field in finish or running order.
void draw_field(const Detail& d) {
  const front::Game& game = d.game;
  Batch& batch = d.batch;
  const MenuLayout& l = d.l;
  const float s = l.scale;
  auto X = [&](float x) { return l.centred(x, 0)[0]; };
  auto Y = [&](float y) { return l.centred(0, y)[1]; };
  const front::DemoRow& info = d.info;
  const kelv_data::qde::Qde& demo = d.demo;
  const auto* st = d.st;
  const bool quit = d.quit;
  const uint32_t quit_lap = d.quit_lap;
  const Text heading{HudFont::GlassMed, 11, G_DIM, 1.5f};
  const Text caption{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1};
  heading.at_top(batch, l,
                 game.recordings->demo_action == 0
                     ? std::string("THE FIELD \xC2\xB7 EVERY CAR RUNS AS A GHOST")
                 : quit ? fmt::format("RUNNING ORDER \xC2\xB7 LAP {}", quit_lap)
                        : std::string("THE FINISH"),
                 X(645), Y(387));
  // The first car in the order, or car 0 if the order is empty. That index exists, since a field
  // has at least two cars.
  const auto& leader = st->cars[st->order.empty() ? 0 : st->order[0]];
  if (quit)
    caption.at_top(batch, l, "QUIT BEFORE THE FLAG", X(1197), Y(387), Align::Right);
  else if (leader.race_time)
    caption.at_top(batch, l, fmt::format("WINNER {}", race_time_text(*leader.race_time)), X(1197),
                   Y(387), Align::Right);
  const size_t shown = std::min<size_t>(st->order.size(), 8);
  // Rows in the left column, which gets the odd car: 8 cars make 4 and 4, 5 cars make 3 and 2. The
  // minimum of 1 keeps the division and the remainder below defined for a small list.
  const size_t r = std::max<size_t>(1, shown - shown / 2);
  for (size_t k = 0; k < shown; ++k) {
    const size_t idx = st->order[k];
    const auto& car = st->cars[idx];
    const float bx = 651 + 283 * float(k / r), top = 405 + 22 * float(k % r);
    // Nobody is marked as "YOU" in a recording that came with the game.
    const bool mine = idx == st->player && !info.shipped;
    if (mine) {
      Mesh& m = screen_text::scratch_mesh();
      const Point at = l.centred(bx - 6, top);
      const auto box = kelvview::ui::vector::rounded_rect(at[0], at[1], 271 * s, 21 * s, 6 * s);
      m.fill(box, with_alpha(G_S1, 0.1f), l.pixel);
      m.stroke(box, true, l.hairline(), false, with_alpha(G_S1, 0.5f), l.pixel);
      batch.mesh(m);
    }
    Text{HudFont::Glass, 13, G_DIM, 0.5f}.in_box(batch, l, fmt::format("{}", k + 1), X(bx + 8),
                                                 Y(top), 21, Align::Centre);
    // The slot comes from the statistics, so it is held to the last of the eight slots before it
    // indexes them.
    const auto& qslot = demo.slots[std::min<size_t>(car.slot, 7)];
    {
      Mesh& m = screen_text::scratch_mesh();
      const Point at = l.centred(bx + 24, top + 3.5f);
      const auto sw = kelvview::ui::vector::rounded_rect(at[0], at[1], 4 * s, 14 * s, 2 * s);
      // The mask keeps the low 24 bits, the three colour bytes that rgb takes.
      const Colour c = rgb(qslot.colours[0] & 0xffffff);
      m.shadow(sw, 6 * s, with_alpha(c, 0.7f));
      m.fill(sw, c, l.pixel);
      batch.mesh(m);
    }
    const float nw = Text{HudFont::Glass, 14, mine ? WHITE : G_TEXT, 0.5f}.in_box(
        batch, l, upper(qslot.driver), X(bx + 36), Y(top), 21);
    if (mine)
      Text{HudFont::Glass, 10, G_S1, 1.5f}.in_box(batch, l, "YOU", X(bx + 36) + nw + 4 * s, Y(top),
                                                  21);
    std::string time;
    // Without both times, or after a quit, the lap reached is shown instead. Otherwise the leader
    // gets the full time and the others the gap: 312345 behind 300000 gives "+12.345", and a time
    // below the leader's is held at 0 instead of wrapping.
    if (!car.race_time || !leader.race_time || quit)
      time = fmt::format("LAP {}", car.lap);
    else if (k == 0)
      time = race_time_text(*car.race_time);
    else
      time = "+" + lap_time_text(
                       *car.race_time > *leader.race_time ? *car.race_time - *leader.race_time : 0);
    Text{HudFont::GlassMed, 13, mine ? WHITE : G_DIM, 0}.in_box(batch, l, time, X(bx + 259), Y(top),
                                                                21, Align::Right);
  }
}

// The player's laps as a chart.
void draw_laps_row(const Detail& d) {
  Batch& batch = d.batch;
  const MenuLayout& l = d.l;
  auto X = [&](float x) { return l.centred(x, 0)[0]; };
  auto Y = [&](float y) { return l.centred(0, y)[1]; };
  const kelv_data::qde::Qde& demo = d.demo;
  const auto* st = d.st;
  const auto* player = d.player;
  const bool quit = d.quit;
  const bool finished = d.finished;
  const bool field = d.field;
  const std::optional<size_t>& slot = d.slot;
  const Text heading{HudFont::GlassMed, 11, G_DIM, 1.5f};
  const Text caption{HudFont::GlassMed, 11, with_alpha(G_DIM, 0.75f), 1};
  // The field's rows end at 492 at the latest and the speed graph at 461, so the laps start at 503
  // or 481. The chart takes what is left down to 585: 66 units under a field, 88 under a graph.
  const float row_top = field ? 503 : 481;
  heading.at_top(batch, l,
                 fmt::format("LAPS \xC2\xB7 {}", slot ? upper(demo.slots[*slot].driver) : ""),
                 X(645), Y(row_top));
  // Without a player the heading stands alone. A recording neither quit nor finished still gets
  // its chart, but no caption.
  if (st && player) {
    if (quit)
      caption.at_top(batch, l, fmt::format("{} OF {} DRIVEN", player->lap_times.size(), demo.laps),
                     X(1197), Y(row_top), Align::Right);
    else if (finished)
      caption.at_top(batch, l,
                     fmt::format("AVERAGE {}", lap_time_text(*player->race_time /
                                                             std::max<uint32_t>(demo.laps, 1))),
                     X(1197), Y(row_top), Align::Right);
    const Point at = l.centred(645, row_top + 16);
    // The planned number of laps is passed beside the driven ones, which may be fewer after a
    // quit.
    draw_lap_chart(batch, l, player->lap_times, demo.laps, at[0], at[1], 554, 585 - (row_top + 16));
  }
}

}  // namespace

void draw_detail(const front::Game& game, Batch& batch, const MenuLayout& l,
                 const front::DemoEntry& entry, const front::DemoRow& info) {
  const kelv_data::qde::Qde& demo = entry.qde;
  const auto* st = info.stats ? &*info.stats : nullptr;
  const auto* player = st && st->player < st->cars.size() ? &st->cars[st->player] : nullptr;
  const bool quit = st && st->current_lap.has_value();
  // Derived after quit, which wins: a recording with an unfinished lap does not count as finished
  // even if a race time is present.
  const bool finished = st && !quit && player && player->race_time;
  const bool field = st && st->cars.size() >= 2;
  std::optional<size_t> slot;
  // The slot from the statistics is preferred and the one in the recording is the fallback; if
  // neither is below 8, the driver's name and car are left out.
  if (player && player->slot < 8)
    slot = player->slot;
  else if (demo.player_slot < 8)
    slot = demo.player_slot;
  const uint32_t best = st && st->best_lap ? st->best_lap->second : 0;
  // The marker covers 4000 ms of the lap for each unit of screen time, so a best lap of 80000
  // repeats every 20 units and stands at 0.25 after 5. The remainder stays below best, and a best
  // of 0 must not reach the division.
  const float phase = st && st->best_lap && best > 0
                          ? std::fmod(game.screen_time * 4000, float(best)) / float(best)
                          : 0.0f;
  const uint32_t quit_lap = st && st->current_lap ? *st->current_lap : 0;
  const Detail d{.game = game,
                 .batch = batch,
                 .l = l,
                 .entry = entry,
                 .info = info,
                 .demo = demo,
                 .st = st,
                 .player = player,
                 .quit = quit,
                 .finished = finished,
                 .field = field,
                 .slot = slot,
                 .quit_lap = quit_lap,
                 .phase = phase};
  {
    Mesh& m = screen_text::scratch_mesh();
    // The panel goes first because the parts below are drawn on top of it.
    draw_panel_card(m, l, l.centred_rect({382, 228, 836, 372}));
    batch.mesh(m);
  }
  draw_title(d);
  draw_mode(d);
  draw_map(batch, l, game, entry, info, phase);
  draw_stats_row(d);
  draw_right_column(d);
  // One car gives the speed graph and several give the field; without statistics this space stays
  // empty. field already implies st, so the second test needs no check of its own.
  if (st && !field)
    draw_speed_graph(d);
  else if (field)
    draw_field(d);
  draw_laps_row(d);
}

}  // namespace kelvrun::menu_modern::replays
