/*
 * Draws the playback overlay: the transport card with its buttons, chips, clock, speed diagram and
 * seek bar, and the folded bar, end choice, badge and pointer around it. draw_overlay turns the
 * layout and the playback state into one Card of shared positions and opacities, then calls the
 * draw functions from back to front. They read the Card and the Playback without changing them,
 * and Card::x gives them a common time axis, so lap lines, bands and play head agree between the
 * diagram, the bar and the folded view. Most of them gather shapes in a mesh and submit it before
 * their text, which keeps the text on top.
 */
#include "kelvrun/hud/overlay.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <fmt/format.h>

#include "kelvrun/glass/text.hpp"
#include "kelvrun/hud/hud.hpp"
#include "kelvrun/hud/hud_transport.hpp"
#include "kelvview/ui/text.hpp"
#include "kelvview/ui/utf8.hpp"

namespace kelvrun::hud {

using playback::GO_MS;
using playback::Playback;
using playback::RATES;
using enum playback::Target;

namespace {

using hud_transport::Colour;
using hud_transport::GraphFrame;
using hud_transport::hex;
using hud_transport::Mesh;
using hud_transport::Point;
using hud_transport::TransportIcon;
using kelvview::ui::Batch;
using kelvview::ui::TextStyle;
using kelvview::ui::font::HudFont;
namespace uv = kelvview::ui::vector;
namespace ht = hud_transport;

constexpr uint32_t WHITE = 0xffffff, BLACK = 0x000000, BAR_GLOW = 0x4aa8ff, TICK = 0xe6f6ff,
                   HINT_LABEL = 0xa9d3e6, TIP_LABEL = 0x8fb5c9, PILL_FILL = 0x0a1626,
                   BADGE_GLOW = 0x78c8ff, BACKDROP = 0x030810, LIT_ICON = 0x1a0d00;
constexpr char32_t RESTART = 0xE148, BACK = 0xE122, CHEVRON_DOWN = 0xE06D, CHEVRON_UP = 0xE070,
                   CAMERA = 0xE064, GAUGE = 0xE1BF;

// A text style of a font at em design px times k, letter spacing as stored.
TextStyle style(HudFont font, float em, float k, Colour c, float spacing = 0) {
  TextStyle st;
  st.color = c;
  st.size = kelvview::ui::font::font(font).cap_height * em * k / 16;
  st.spacing = spacing;
  return st;
}

// A vertical gradient of c over [top, top + height].
auto vertical(Colour c, float a_top, float a_bottom, float top, float height) {
  // The values are captured by copy, so the gradient stays valid after this function returns. The
  // alpha of c is ignored in favour of the interpolated one, and the lower bound on the height
  // avoids dividing by zero.
  return [=](Point p) {
    const float t = std::clamp((p[1] - top) / std::max(height, 1e-6f), 0.0f, 1.0f);
    return Colour{c[0], c[1], c[2], a_top + (a_bottom - a_top) * t};
  };
}

std::vector<Point> rect(float x, float y, float w, float h) {
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

void line(Mesh& m, Point a, Point b, float width, Colour c, float p) {
  const Point v[] = {a, b};
  m.stroke(v, false, width, false, c, p);
}

// Text with a black copy dy lower at 0.45 of its alpha under it.
void shadowed(Batch& batch, HudFont font, std::string_view text, float x, float y, TextStyle st,
              float dy) {
  // The shadow's alpha follows the text's, so both fade together: text at 0.5 gets a shadow at
  // 0.225.
  TextStyle sh = st;
  sh.color = hex(BLACK, 0.45f * st.color[3]);
  batch.text(font, text, x, y + dy, sh);
  batch.text(font, text, x, y, st);
}

// The counterpart of shadowed for times, drawn through draw_tabular. Widths for such text have to
// come from tabular_width, not from text_width.
void shadowed_tabular(Batch& batch, HudFont font, std::string_view text, float x, float y,
                      TextStyle st, float dy) {
  TextStyle sh = st;
  sh.color = hex(BLACK, 0.45f * st.color[3]);
  hud::draw_tabular(batch, font, text, x, y + dy, sh);
  hud::draw_tabular(batch, font, text, x, y, st);
}

// 45-degree lines rising to the right, `gap` apart, over the box
// [x0, x1] x [top, top + h], clipped to it.
void hatch(Mesh& m, float x0, float x1, float top, float h, float gap, float width, Colour c,
           float p) {
  // A gap of zero would make the step zero and the loop endless. Written as negations, the tests
  // also turn away NaN.
  if (!(x1 > x0) || !(h > 0) || !(gap > 0)) return;
  // The gap is measured across the lines; along the horizontal, 45-degree lines lie sqrt(2) times
  // further apart, so a gap of 6 steps by about 8.49.
  const float step = gap * std::numbers::sqrt2_v<float>;
  for (float start = x0 - h; start < x1; start += step) {
    // The line from (start, top + h) to (start + h, top).
    const float a = std::max(start, x0), b = std::min(start + h, x1);
    // Lines that only touch a side of the box have no length left after clipping. For the others,
    // y moves by as much as x was cut, which keeps the slope.
    if (!(b > a)) continue;
    line(m, {a, top + h - (a - start)}, {b, top + h - (b - start)}, width, c, p);
  }
}

// The trace's speed at a fraction of the recording (0..1), 0 without one.
float speed_at(std::span<const float> trace, double frac) {
  const size_t n = trace.size();
  if (n == 0) return 0;
  // Interpolates between neighbouring samples: with 5 samples and frac 0.6, g is 2.4, so the
  // result lies 0.4 of the way from sample 2 to sample 3. At frac 1 the neighbour is the last
  // sample itself.
  const double g = double(n - 1) * std::clamp(frac, 0.0, 1.0);
  const size_t i = std::min(size_t(std::floor(g)), n - 1);
  return trace[i] + (trace[std::min(i + 1, n - 1)] - trace[i]) * float(g - double(i));
}

// The geometry of one frame, filled by draw_overlay. yc, hc and xc are the card's top, height and
// left edge, xl is where the time axis starts, and yb is the middle of the button row. d is how
// far the diagram is unfolded and a is the card's opacity, both 0 to 1.
struct Card {
  float s, u, W, p, w1, d, a;
  float yc, hc, xc, xl, yb;
  double end;  // max(length, 1)
  float xh;    // the play head
  bool busy;
  // Maps a time to the 706 u wide axis, holding times outside the recording at its ends. With end
  // = 60000, t = 15000 lands 176.5 u right of xl.
  float x(double t) const { return xl + 706 * u * float(std::clamp(t / end, 0.0, 1.0)); }
};

// The end of lap i: the next lap's start, else the finish, else the end.
double lap_end(const Playback& pb, size_t i) {
  // For marks at 5000 and 65000 with a finish at 130000, lap 0 ends at 65000 and lap 1 at 130000.
  if (i + 1 < pb.lap_marks.size()) return pb.lap_marks[i + 1];
  return pb.finish.value_or(pb.length);
}

// Lap lines at every lap start and the finish: (x, is the finish).
std::vector<std::pair<float, bool>> lap_lines(const Card& c, const Playback& pb) {
  std::vector<std::pair<float, bool>> out;
  for (double m : pb.lap_marks) out.push_back({c.x(m), false});
  // The finish comes last, so where it meets a lap line it is drawn over it.
  if (pb.finish) out.push_back({c.x(*pb.finish), true});
  return out;
}

// The trace split at the head, with its area and lines, in the frame.
void draw_trace(Mesh& m, const Card& c, const Playback& pb, double clock, const GraphFrame& f,
                float opacity, bool glow) {
  // Needs at least two samples, because the x positions divide by n - 1; both callers check this
  // first.
  const size_t n = pb.trace.size();
  std::vector<Point> pts;
  pts.reserve(n);
  // Speed 0 sits two line widths above the frame's bottom, and vmax a further 0.74 of the height
  // up. In a frame 100 high with scale 1 and vmax 400, a speed of 200 lies 61 below the top.
  for (size_t i = 0; i < n; ++i)
    pts.push_back({c.xl + 706 * c.u * float(i) / float(n - 1),
                   f.top + f.height - 2 * f.scale - 0.74f * f.height * pb.trace[i] / f.vmax});
  const float w = c.xh - c.xl;
  // Both parts are cut from the same points at the same clock, so they meet at the play head. The
  // part ahead is painted first and fainter, and the played part goes over it.
  const auto ahead = ht::trace_part(pts, c.xl, w, f, pb.trace, clock, pb.length, false);
  const auto played = ht::trace_part(pts, c.xl, w, f, pb.trace, clock, pb.length, true);
  ht::fill_under(m, f, opacity, c.p, ahead, 0.26f, 0.03f);
  if (ahead.size() >= 2)
    m.stroke(ahead, false, std::max(1.2f * c.u, c.p), true, hex(ht::G_LINE, 0.5f * opacity), c.p);
  ht::fill_under(m, f, opacity, c.p, played, 0.62f, 0.08f);
  if (played.size() >= 2) {
    if (glow)
      m.stroke(played, false, std::max(4.5f * c.u, c.p), true, hex(ht::GLOW_BLUE, 0.22f * opacity),
               c.p);
    m.stroke(played, false, std::max(1.8f * c.u, c.p), true, hex(TICK, opacity), c.p);
  }
}

// 1. The card, its buttons, chips and clock.
void draw_card(Batch& batch, const Card& c, const Playback& pb, double clock,
               std::string_view camera, float pulse) {
  const float u = c.u, a = c.a, p = c.p, w1 = c.w1;
  Mesh m;
  const auto body = uv::rounded_rect(c.xc, c.yc, 740 * u, c.hc, 12 * u);
  m.shadow_offset(body, 0, 10 * u, 26 * u, hex(BLACK, 0.45f * a));
  m.fill(body, hex(ht::NAVY, 0.42f * a), p);
  m.fill_with(body, vertical(hex(WHITE), 0.11f * a, 0.03f * a, c.yc, c.hc), p);
  m.stroke(body, true, w1, true, hex(ht::G_LINE, 0.36f * a), p);
  line(m, {c.xc + 12 * u, c.yc + 1.5f * u}, {c.xc + 728 * u, c.yc + 1.5f * u}, w1,
       hex(WHITE, 0.35f * a), p);

  // The button index i also picks from BTN and ICONS, so the three tables have to keep one order,
  // with play at index 2.
  constexpr int64_t IDS[] = {TargetPrevLap, TargetRewind, TargetPlay, TargetForward, TargetNextLap};
  // While the end choice is open the play button looks paused, whatever playing says.
  const bool paused = !pb.playing || pb.end_choice;
  float x = c.xl;
  for (size_t i = 0; i < 5; ++i) {
    // Half the side as the radius makes the play button a circle; the others are rounded squares.
    const float b = ht::BTN[i] * u, by = c.yb - b / 2, r = i == 2 ? b / 2 : 10 * u;
    const auto shape = uv::rounded_rect(x, by, b, b, r);
    // Rewind and forward light up by the sign of scrub, so at most one of them is lit.
    const bool lit = (i == 1 && pb.scrub < 0) || (i == 3 && pb.scrub > 0);
    const bool hovered = pb.hover == IDS[i];
    m.shadow_offset(shape, 0, 2 * u, 6 * u, hex(BLACK, 0.4f * a));
    if (lit) {
      m.shadow(shape, 16 * u, hex(ht::G_ORANGE, 0.6f * a));
      m.fill_with(
          shape,
          [&](Point q) {
            // From top to bottom, green falls from 190 to 154 and blue from 122 to 60, which
            // deepens the orange.
            const float t = std::clamp((q[1] - by) / b, 0.0f, 1.0f);
            return Colour{1, (190 - 36 * t) / 255, (122 - 62 * t) / 255, a};
          },
          p);
    } else {
      m.fill(shape, hex(ht::NAVY, 0.35f * a), p);
      m.fill_with(shape, vertical(hex(WHITE), 0.16f * a, 0.04f * a, by, b), p);
    }
    if (i == 2 && paused) {
      // pulse is a cosine from -1 to 1, so the glow's strength swings between 0.3 and 0.5 before
      // the card's opacity is applied.
      m.shadow(shape, 14 * u, hex(ht::G_ORANGE, a * (0.3f + 0.2f * (0.5f - 0.5f * pulse))));
      m.stroke(shape, true, w1, true, hex(ht::G_ORANGE, a), p);
    } else if (hovered || lit) {
      m.stroke(shape, true, w1, true, hex(ht::G_ORANGE, a), p);
    } else {
      m.stroke(shape, true, w1, true, hex(ht::G_LINE, (i == 2 ? 0.6f : 0.36f) * a), p);
    }
    // The highlight runs along the straight part of the top edge. A circle has none, so the play
    // button gets no line.
    if (2 * r < b)
      line(m, {x + r, by + 1.5f * u}, {x + b - r, by + 1.5f * u}, w1, hex(WHITE, 0.35f * a), p);
    constexpr TransportIcon ICONS[] = {TransportIcon::PrevLap, TransportIcon::Rewind,
                                       TransportIcon::Play, TransportIcon::Forward,
                                       TransportIcon::NextLap};
    TransportIcon icon = ICONS[i];
    if (i == 2 && pb.playing && !pb.end_choice) icon = TransportIcon::Pause;
    const uint32_t colour = lit       ? LIT_ICON
                            : hovered ? ht::G_ORANGE
                            : i == 2  ? (paused ? ht::G_ORANGE : WHITE)
                                      : ht::G_TEXT;
    // With the end choice open the play icon is left out, since the restart glyph takes its place
    // once the mesh is submitted.
    if (!(i == 2 && pb.end_choice))
      ht::draw_icon(m, p, icon, {x + b / 2, c.yb}, (i == 2 ? 22 : 17) * u, hex(colour, a));
    x += b + ht::BTN_GAP * u;
  }
  batch.mesh(m);
  if (pb.end_choice)
    ht::draw_glyph(batch, u, RESTART, c.xl + 89 * u, c.yb - 11 * u, 22, hex(ht::G_ORANGE, a));

  // Chips, right to left.
  float right = c.xl + 706 * u;
  const float top = c.yc + 15 * u;
  // draw_chip takes the right edge and returns the width it used, so taking off that width and 8 u
  // gives the next chip's right edge. The order of these calls is the order on screen, from right
  // to left.
  right -=
      ht::draw_chip(batch, u, p, right, top, pb.telemetry ? CHEVRON_DOWN : CHEVRON_UP, 16,
                    "TELEMETRY", false, pb.hover == TargetTelemetry || pb.telemetry, 10, 12, a) +
      8 * u;
  right -= ht::draw_chip(batch, u, p, right, top, CAMERA, 18, camera, false,
                         pb.hover == TargetCamera, 11, 11, a) +
           8 * u;
  // An index past the table falls back to the last rate instead of reading beyond it.
  const double rate = RATES[std::min<size_t>(pb.speed, std::size(RATES) - 1)];
  const float speed_left =
      right - ht::draw_chip(batch, u, p, right, top, GAUGE, 16, rate_text(rate), true,
                            pb.hover == TargetSpeed || std::abs(rate - 1.0) > 0.001, 11, 11, a);

  // The clock and the total.
  const float cx = c.xl + 222 * u;
  const TextStyle big = style(HudFont::Clock, 22, u, hex(WHITE, a));
  const float cy = menu_modern::text_anchor(u, HudFont::Clock, 22, c.yc + 13 * u, true, 30);
  const std::string now = time_text(std::max(clock, 0.0));
  shadowed_tabular(batch, HudFont::Clock, now, cx, cy, big, u);
  const TextStyle small = style(HudFont::Clock, 15, u, hex(ht::G_TEXT, a));
  const std::string total = "/ " + time_text(pb.length);
  const float tx = cx + hud::tabular_width(batch, HudFont::Clock, now, big) + 8 * u;
  // The total is left out when it would come within 10 u of the speed chip, for example beside a
  // long camera name. The running clock is drawn regardless.
  if (tx + hud::tabular_width(batch, HudFont::Clock, total, small) < speed_left - 10 * u)
    shadowed_tabular(batch, HudFont::Clock, total, tx, cy + big.size + 0.55f * 7 * u - small.size,
                     small, u);
}

// 2. The speed diagram.
void draw_diagram(Batch& batch, const Card& c, const Playback& pb, double clock) {
  // Everything here fades with both the card and the unfolding: at a = 0.8 and d = 0.5 the full
  // strength is 0.4.
  const float u = c.u, p = c.p, w1 = c.w1, da = c.a * c.d;
  const float yg = c.yc + 51 * u, gh = ht::GRAPH_H * u;
  float vmax = ht::VMAX;
  // The scale starts at VMAX and only grows, so slower recordings share one scale and a faster one
  // still fits the frame.
  for (float v : pb.trace) vmax = std::max(vmax, v);
  Mesh m;
  // best_lap is an index into lap_marks; one outside the list draws no band.
  if (pb.best_lap && *pb.best_lap < pb.lap_marks.size()) {
    const float x0 = c.x(pb.lap_marks[*pb.best_lap]), x1 = c.x(lap_end(pb, *pb.best_lap));
    m.fill_with(rect(x0, yg, x1 - x0, gh),
                vertical(hex(ht::G_ORANGE), 0.2f * da, 0.05f * da, yg, gh), p);
    line(m, {x0, yg}, {x1, yg}, w1, hex(ht::G_ORANGE, 0.7f * da), p);
  }
  // Marks the stretch before GO_MS, the time from which the clock counts.
  hatch(m, c.xl, c.x(GO_MS), yg, gh, 6 * u, 1.5f * u, hex(ht::G_LINE, 0.09f * da), p);
  for (const auto& [x, finish] : lap_lines(c, pb))
    m.fill(rect(x - w1 / 2, yg, w1, gh),
           finish ? hex(WHITE, 0.7f * da) : hex(ht::G_LINE, 0.5f * da), p);
  const GraphFrame f{yg, gh, w1, vmax};
  const bool traced = pb.trace.size() >= 2;
  if (traced) draw_trace(m, c, pb, clock, f, da, true);
  m.fill(rect(c.xh - w1, yg, 2 * w1, 82 * u), hex(c.busy ? ht::G_ORANGE : ht::DISC_WHITE, da), p);
  // Repeats the height formula of draw_trace, with w1 as the frame's scale. The two have to change
  // together, or the disc and the top mark leave the line.
  const auto trace_y = [&](double t) {
    return yg + gh - 2 * w1 - 0.74f * gh * speed_at(pb.trace, t / c.end) / vmax;
  };
  if (traced) ht::draw_disc(m, u, p, {c.xh, trace_y(clock)}, 4, da, c.busy);

  // Lap labels with the best lap's pill, and the top mark.
  constexpr float SP = 2.24f, BEST_SP = 1.777778f, TOP_SP = 1.92f;
  struct Label {
    std::string text;
    float x, y;
    TextStyle st;
  };
  // Labels are gathered while the mesh is still being built and drawn after it, so the pill and
  // the lap lines end up beneath the text.
  std::vector<Label> labels;
  const TextStyle best_st = style(HudFont::Glass, 9, u, hex(ht::G_ORANGE, da), BEST_SP);
  const float best_w = batch.text_width(HudFont::Glass, "BEST", best_st);
  const float label_y =
      menu_modern::text_anchor(u, HudFont::Glass, 10, yg + ht::LABEL_Y * u, false, 0);
  for (size_t i = 0; i < pb.lap_marks.size(); ++i) {
    const double start = pb.lap_marks[i], stop = lap_end(pb, i);
    // An empty best_lap compares unequal to any index, so no lap is marked then.
    const bool best = pb.best_lap == i;
    const TextStyle st =
        style(HudFont::Glass, 10, u, hex(best ? ht::G_ORANGE : ht::G_TEXT, da), SP);
    // Leaves 6 u free at either end of the lap.
    const float room = c.x(stop) - c.x(start) - 12 * u;
    const std::string full = fmt::format("LAP {} \u00b7 {}", i + 1, lap_text(stop - start));
    // Tried from longest to shortest, taking the first that fits: the lap with its time, then "LAP
    // 3", then "3". If even the number is too wide, the lap stays unlabelled.
    const std::string tries[] = {full, fmt::format("LAP {}", i + 1), fmt::format("{}", i + 1)};
    for (size_t k = 0; k < 3; ++k) {
      const float w = batch.text_width(HudFont::Glass, tries[k], st) - SP;
      const bool pill = best && k == 0;
      // The full label of the best lap also needs space for the pill: a 6 u gap plus the pill's
      // best_w + 10 u. Without it the lap falls back to a shorter orange label and no pill.
      if (w > room - (pill ? best_w + 16 * u : 0)) continue;
      const float lx = c.x(start) + 6 * u;
      labels.push_back({tries[k], lx, label_y, st});
      if (pill) {
        const float px = lx + w + 6 * u, py = yg + ht::LABEL_Y * u - 3 * u;
        const auto shape = uv::rounded_rect(px, py, best_w + 10 * u, 14 * u, 5 * u);
        m.fill(shape, hex(PILL_FILL, 0.9f * da), p);
        m.stroke(shape, true, w1, true, hex(ht::G_ORANGE, 0.6f * da), p);
        labels.push_back({"BEST", px + 5 * u,
                          menu_modern::text_anchor(u, HudFont::Glass, 9, py, true, 14), best_st});
      }
      break;
    }
  }
  if (traced && pb.top_mark) {
    const float xt = c.x(pb.top_mark->time), yt = trace_y(pb.top_mark->time);
    // The triangle points down, its tip 3 u above the trace.
    const Point tri[] = {
        {xt - 3.5f * u, yt - 10 * u}, {xt + 3.5f * u, yt - 10 * u}, {xt, yt - 3 * u}};
    m.fill(tri, hex(WHITE, da), p);
    const TextStyle st = style(HudFont::Glass, 10, u, hex(WHITE, da), TOP_SP);
    const std::string text = fmt::format("TOP {}", pb.top_mark->kmh);
    const float w = batch.text_width(HudFont::Glass, text, st) - TOP_SP;
    // y grows downwards, so max keeps the label at least 15 u below the diagram's top when the
    // peak is high.
    const float top = std::max(yt - 19 * u, yg + 15 * u);
    labels.push_back(
        {text, xt - w / 2, menu_modern::text_anchor(u, HudFont::Glass, 10, top, false, 0), st});
  }
  batch.mesh(m);
  for (const Label& l : labels) {
    // BEST lies on its own dark pill and goes without a shadow. Lap and top labels begin
    // differently, so the comparison cannot catch one of them.
    if (l.text == "BEST")
      batch.text(HudFont::Glass, l.text, l.x, l.y, l.st);
    else
      shadowed(batch, HudFont::Glass, l.text, l.x, l.y, l.st, u);
  }
}

// 3. The seek bar.
void draw_bar(Batch& batch, const Card& c, const Playback& pb) {
  // The track, the best-lap band, the lap marks and the disc are all centred on yr + 10 u; moving
  // one means moving the rest.
  const float u = c.u, a = c.a, p = c.p, yr = 480 - 67 * u;
  Mesh m;
  m.fill(uv::rounded_rect(c.xl, yr + 7 * u, 706 * u, 6 * u, 3 * u), hex(ht::G_LINE, 0.2f * a), p);
  hatch(m, c.xl, c.x(GO_MS), yr + 7 * u, 6 * u, 6 * u, 1.5f * u, hex(ht::G_LINE, 0.12f * a), p);
  if (pb.best_lap && *pb.best_lap < pb.lap_marks.size()) {
    const float x0 = c.x(pb.lap_marks[*pb.best_lap]), x1 = c.x(lap_end(pb, *pb.best_lap));
    // The band is inset by 2 u on both sides, so a lap of 4 u or less would give a zero or
    // negative width and gets none.
    if (x1 - x0 - 4 * u > 0) {
      const auto band = uv::rounded_rect(x0 + 2 * u, yr + 5 * u, x1 - x0 - 4 * u, 10 * u, 3 * u);
      m.fill(band, hex(ht::G_ORANGE, 0.12f * a), p);
      m.stroke(band, true, c.w1, true, hex(ht::G_ORANGE, 0.7f * a), p);
    }
  }
  // At the very start there is no played stretch worth drawing, and the test avoids a shape of
  // zero width.
  if (c.xh > c.xl + 0.5f) {
    const auto played = uv::rounded_rect(c.xl, yr + 7 * u, c.xh - c.xl, 6 * u, 3 * u);
    m.shadow(played, 8 * u, hex(BAR_GLOW, 0.5f * a));
    m.fill(played, hex(ht::G_S1, a), p);
  }
  // Drawn after the played stretch, so marks already passed stay visible on it.
  for (const auto& [x, finish] : lap_lines(c, pb))
    m.fill(uv::rounded_rect(x - u, yr + 3 * u, 2 * u, 14 * u, u),
           finish ? hex(WHITE, a) : hex(TICK, 0.75f * a), p);
  ht::draw_disc(m, u, p, {c.xh, yr + 10 * u}, 7, a, c.busy);
  batch.mesh(m);
}

// 4. The hint row.
void draw_hints(Batch& batch, const Card& c, std::span<const TransportHint> hints) {
  const float u = c.u, a = c.a;
  constexpr float SP = 1.142857f;
  const TextStyle label = style(HudFont::Glass, 14, u, hex(HINT_LABEL, a), SP);
  const float glyph_size = 16 * u;
  auto glyph_style = [&](Colour tint) {
    TextStyle st;
    st.color = {tint[0], tint[1], tint[2], tint[3] * a};
    st.size = glyph_size;
    return st;
  };
  std::vector<float> widths;
  float total = 0;
  // The first pass only measures, because the row's centre depends on the total. The drawing pass
  // below repeats the same advances, and a change to one has to be made in the other.
  for (const TransportHint& h : hints) {
    float w = 0;
    for (const auto& g : h.glyphs) {
      char buf[4];
      w += batch.text_width(HudFont::Glyphs, kelvview::ui::encode_utf8(g.code, buf),
                            glyph_style(g.tint)) +
           2 * u;
    }
    if (!h.glyphs.empty()) w += 4 * u;  // 6 u between the glyphs and the label
    w += batch.text_width(HudFont::Glass, h.label, label) - SP;
    widths.push_back(w);
    total += w;
  }
  // Three hints have two gaps, 44 u in all. The check keeps the unsigned size() - 1 from wrapping
  // on an empty list.
  if (!hints.empty()) total += float(hints.size() - 1) * 22 * u;
  float x = c.W / 2 - total / 2;
  const float mid = 480 - 17 * u;  // the row's middle, its band 24 u above the bottom edge
  const float label_y = mid - label.size / 2;
  for (size_t i = 0; i < hints.size(); ++i) {
    float gx = x;
    for (const auto& g : hints[i].glyphs) {
      char buf[4];
      const auto text = kelvview::ui::encode_utf8(g.code, buf);
      const TextStyle st = glyph_style(g.tint);
      batch.text(HudFont::Glyphs, text, gx, mid - glyph_size / 2, st);
      gx += batch.text_width(HudFont::Glyphs, text, st) + 2 * u;
    }
    if (!hints[i].glyphs.empty()) gx += 4 * u;
    shadowed(batch, HudFont::Glass, hints[i].label, gx, label_y, label, u);
    x += widths[i] + 22 * u;
  }
}

// 5. The time under the pointer.
void draw_tooltip(Batch& batch, const Card& c, const Playback& pb) {
  const float u = c.u, a = c.a, p = c.p;
  const double t = std::clamp(pb.preview_time, 0.0, pb.length);
  std::string label;
  // The countdown is tested first and the time after the finish next, so a lap and speed are shown
  // only for the stretch between them.
  if (t < GO_MS) {
    label = "COUNTDOWN";
  } else if (pb.finish && t > *pb.finish) {
    label = "FINISHED";
  } else {
    // upper_bound counts the marks at or before t, which is the lap number from 1; it relies on
    // the marks being in ascending order. With marks at 5000 and 65000, t = 70000 gives lap 2. A
    // time before the first mark would give 0 and is raised to 1.
    const size_t lap =
        std::max<size_t>(size_t(std::upper_bound(pb.lap_marks.begin(), pb.lap_marks.end(), t) -
                                pb.lap_marks.begin()),
                         1);
    const double r = std::round(double(speed_at(pb.trace, pb.length > 0 ? t / pb.length : 0.0)));
    label = fmt::format("LAP {} \u00b7 {} KM/H", lap, int64_t(std::max(r, 0.0)));
  }
  constexpr float SP = 1.745455f;
  const TextStyle time_st = style(HudFont::Clock, 15, u, hex(WHITE, a));
  const TextStyle label_st = style(HudFont::Glass, 11, u, hex(TIP_LABEL, a), SP);
  const std::string time = time_text(t);
  const float tw = hud::tabular_width(batch, HudFont::Clock, time, time_st);
  const float lw = batch.text_width(HudFont::Glass, label, label_st) - SP;
  const float w = std::max(tw, lw) + 22 * u, h = 44 * u;
  // Centred over the time but kept 4 u inside the canvas. The inner max holds the upper bound at
  // or above the lower one, as std::clamp requires, even if the tooltip is wider than the canvas.
  const float x = std::clamp(c.x(t) - w / 2, 4 * u, std::max(c.W - 4 * u - w, 4 * u));
  const float top = c.yc - 56 * u;
  Mesh m;
  const auto shape = uv::rounded_rect(x, top, w, h, 9 * u);
  m.shadow_offset(shape, 0, 8 * u, 18 * u, hex(BLACK, 0.45f * a));
  m.fill(shape, hex(ht::NAVY, 0.6f * a), p);
  m.fill_with(shape, vertical(hex(WHITE), 0.18f * a, 0.05f * a, top, h), p);
  m.stroke(shape, true, c.w1, true, hex(ht::G_LINE, 0.45f * a), p);
  batch.mesh(m);
  hud::draw_tabular(batch, HudFont::Clock, time, x + (w - tw) / 2, top + 6 * u, time_st);
  batch.text(HudFont::Glass, label, x + (w - lw) / 2,
             menu_modern::text_anchor(u, HudFont::Glass, 11, top + 24 * u, false, 0), label_st);
}

// 6. The folded bar and the mini diagram while the card is faded.
void draw_folded(Batch& batch, const Card& c, const Playback& pb, double clock) {
  // k is what the card's opacity leaves over, so this view fades in as the card fades out.
  const float u = c.u, p = c.p, k = 1 - c.a, d = c.d, ym = 480 - 36 * u;
  Mesh m;
  // The backdrop's bottom stays at ym + 12 u while its top rises with d, from a height of 24 u
  // folded to 80 u unfolded.
  m.soft_fill(
      uv::rounded_rect(c.xl - 20 * u, ym - (56 * d + 12) * u, 746 * u, (56 * d + 24) * u, 30 * u),
      24 * u, hex(BACKDROP, 0.5f * k));
  // k is shared between the thin bar and the mini diagram by the unfolding: with a = 0.2 and d =
  // 0.25, the bar gets 0.6 and the diagram 0.2.
  const float mb = (1 - d) * k;
  if (mb > 0.01f) {
    m.fill(uv::rounded_rect(c.xl, ym - 4.5f * u, 706 * u, 3 * u, 1.5f * u),
           hex(ht::G_LINE, 0.4f * mb), p);
    if (c.xh > c.xl + 0.5f) {
      const auto played = uv::rounded_rect(c.xl, ym - 4.5f * u, c.xh - c.xl, 3 * u, 1.5f * u);
      m.shadow(played, 8 * u, hex(BAR_GLOW, 0.5f * mb));
      m.fill(played, hex(ht::G_S1, mb), p);
    }
    for (const auto& [x, finish] : lap_lines(c, pb))
      m.fill(uv::rounded_rect(x - u, ym - 9 * u, 2 * u, 12 * u, u), hex(TICK, 0.85f * mb), p);
    ht::draw_disc(m, u, p, {c.xh, ym - 3 * u}, 4, mb, c.busy);
  }
  const float e = d * k;
  struct Text {
    std::string text;
    float x, y;
    TextStyle st;
  };
  std::vector<Text> texts;
  if (e > 0.01f && pb.trace.size() >= 2) {
    const float mh = 34 * u, mt = ym - 10 * u - mh;
    // The same scale rule as in draw_diagram, so the mini trace keeps the proportions of the large
    // one.
    float vmax = ht::VMAX;
    for (float v : pb.trace) vmax = std::max(vmax, v);
    draw_trace(m, c, pb, clock, GraphFrame{mt, mh, c.w1, vmax}, e, false);
    for (const auto& [x, finish] : lap_lines(c, pb))
      m.fill(rect(x - c.w1 / 2, mt, c.w1, mh), hex(ht::G_LINE, 0.4f * e), p);
    m.fill(rect(c.xh - u, mt - 2 * u, 2 * u, mh + 4 * u), hex(ht::DISC_WHITE, e), p);
    const TextStyle now_st = style(HudFont::Clock, 13, u, hex(WHITE, e));
    const TextStyle end_st = style(HudFont::Clock, 13, u, hex(TIP_LABEL, e));
    const std::string end = time_text(pb.length);
    const float y = mt - 6 * u - now_st.size;
    texts.push_back({time_text(std::max(clock, 0.0)), c.xl, y, now_st});
    // Starts its own width left of the axis end, so the text finishes flush with the diagram.
    texts.push_back(
        {end, c.xl + 706 * u - hud::tabular_width(batch, HudFont::Clock, end, end_st), y, end_st});
  }
  batch.mesh(m);
  for (const Text& t : texts) hud::draw_tabular(batch, HudFont::Clock, t.text, t.x, t.y, t.st);
}

// 7. The end choice's pills (full opacity, at the HUD scale s).
void draw_pills(Batch& batch, const Card& c, const Playback& pb) {
  const float s = c.s, p = c.p;
  constexpr float SP = 1.882353f;
  const TextStyle base = style(HudFont::Glass, 17, s, hex(ht::G_TEXT), SP);
  // The 73 s are the 51 s before the text, which hold the icon, and 22 s after it. Both widths are
  // needed before the first pill is placed, because the pair is centred as one.
  const float w0 = batch.text_width(HudFont::Glass, PILL_LABELS[0], base) + 73 * s - SP;
  const float w1 = batch.text_width(HudFont::Glass, PILL_LABELS[1], base) + 73 * s - SP;
  const float y = 240 - 164 * s, h = ht::PILL_H * s;
  const float xs[] = {c.W / 2 - (w0 + ht::PILL_GAP * s + w1) / 2, 0};
  const float ws[] = {w0, w1};
  for (size_t i = 0; i < 2; ++i) {
    const float x = i == 0 ? xs[0] : xs[0] + w0 + ht::PILL_GAP * s;
    const bool chosen = pb.choice == i;
    Mesh m;
    const auto shape = uv::rounded_rect(x, y, ws[i], h, 20 * s);
    m.shadow_offset(shape, 0, 10 * s, 26 * s, hex(BLACK, 0.45f));
    if (chosen) m.shadow(shape, 14 * s, hex(ht::G_ORANGE, 0.4f));
    m.fill(shape, hex(ht::NAVY, 0.5f), p);
    m.fill_with(shape, vertical(hex(WHITE), 0.16f, 0.05f, y, h), p);
    m.stroke(shape, true, std::max(s, p), true, chosen ? hex(ht::G_ORANGE) : hex(ht::G_LINE, 0.4f),
             p);
    batch.mesh(m);
    const Colour colour = hex(chosen ? ht::G_ORANGE : ht::G_TEXT);
    ht::draw_glyph(batch, s, i == 0 ? RESTART : BACK, x + 22 * s, y + (h - 20 * s) / 2, 20, colour);
    // Only the colour differs from base, so the widths measured above still hold.
    TextStyle st = base;
    st.color = colour;
    batch.text(HudFont::Glass, PILL_LABELS[i], x + 51 * s,
               menu_modern::text_anchor(s, HudFont::Glass, 17, y, true, 40), st);
  }
}

// 8. The centre badge while a hold runs or the viewer is paused.
void draw_badge(Batch& batch, const Card& c, const Playback& pb) {
  const float s = c.s, p = c.p;
  TransportIcon icon;
  std::string text;
  float size, offset;
  // A running scrub wins over the paused state, and a drag while paused shows no badge. Both
  // branches that continue set all four variables, since icon, size and offset have no starting
  // values.
  if (pb.scrub != 0) {
    icon = pb.scrub < 0 ? TransportIcon::Rewind : TransportIcon::Forward;
    text = "\u00d74";
    size = 64;
    offset = 300;
  } else if (!pb.playing && !pb.drag) {
    icon = TransportIcon::Pause;
    text = "PAUSED";
    size = 52;
    offset = 318;
  } else {
    return;
  }
  // offset is the badge's top on a scale where 360 falls on canvas y 240. For PAUSED that is 26 +
  // 318 - 360 = -16, so the icon's centre lies 16 s above it.
  const Point centre{c.W / 2, 240 + (size / 2 + offset - 360) * s};
  const float side = 1.6f * size * s;
  Mesh m;
  m.soft_fill(
      uv::rounded_rect(centre[0] - side / 2, centre[1] - side / 2, side, side, 0.6f * size * s),
      22 * s, hex(BADGE_GLOW, 0.18f));
  ht::draw_icon(m, p, icon, centre, size * s, hex(ht::DISC_WHITE));
  batch.mesh(m);
  constexpr float SP = 2.909091f;
  const TextStyle st = style(HudFont::Glass, 22, s, hex(ht::DISC_WHITE), SP);
  const float w = batch.text_width(HudFont::Glass, text, st) - SP;
  shadowed(batch, HudFont::Glass, text, c.W / 2 - w / 2,
           menu_modern::text_anchor(s, HudFont::Glass, 22, 240 + (offset + size + 4 - 360) * s,
                                    false, 0),
           st, 2 * s);
}

// 9. The viewer's pointer arrow.
void draw_pointer(Batch& batch, const Card& c, const Playback& pb) {
  // The arrow fades with the card. Its first point is (0, 0), so the tip is exactly at the
  // pointer's position.
  const float s = c.s, o = std::min(1.0f, pb.card_alpha);
  constexpr std::array<Point, 7> SHAPE = {
      {{0, 0}, {0, 17}, {4.2f, 13.2f}, {7.2f, 19.6f}, {9.8f, 18.4f}, {6.9f, 12.2f}, {12, 12.2f}}};
  std::vector<Point> pts;
  for (const Point& q : SHAPE)
    pts.push_back({pb.last_pointer.x + q[0] * s, pb.last_pointer.y + q[1] * s});
  Mesh m;
  m.shadow_offset(pts, 0, 1.5f * s, 3 * s, hex(BLACK, 0.5f * o));
  m.fill(pts, hex(ht::DISC_WHITE, o), c.p);
  m.stroke(pts, true, std::max(1.2f * s, c.p), true, hex(ht::G_DARK, 0.9f * o), c.p);
  batch.mesh(m);
}

}  // namespace

std::string time_text(double ms) {
  const double secs = (ms - GO_MS) / 1000.0;
  // Rounds to tenths before splitting off the minutes, so 59.97 s becomes 600 tenths and reads
  // 1:00.0, not 0:60.0.
  const double tenths = std::round(std::abs(secs) * 10.0);
  const auto minutes = int64_t(tenths / 600.0);
  const double rest = (tenths - double(minutes) * 600.0) / 10.0;
  // The sign is judged on the unrounded seconds: three seconds before GO_MS read -0:03.0, while
  // -0.04 s reads 0:00.0 without a minus.
  return fmt::format("{}{}:{:04.1f}", secs < -0.05 ? "-" : "", minutes, rest);
}

std::string lap_text(double ms) {
  const double secs = std::max(ms, 0.0) / 1000.0;
  // Rounded to whole thousandths first, for the same carry as in time_text: 83456 ms reads
  // 1:23.456 and 59999.6 ms reads 1:00.000. Negative durations read as zero.
  const double thousandths = std::round(secs * 1000.0);
  const auto minutes = int64_t(thousandths / 60000.0);
  return fmt::format("{}:{:06.3f}", minutes, (thousandths - double(minutes) * 60000.0) / 1000.0);
}

void draw_overlay(Batch& batch, const CardLayout& layout, const Playback& pb, double clock,
                  std::string_view camera, std::span<const TransportHint> hints, float t) {
  Card c{};
  c.s = layout.s;
  c.u = layout.u();
  c.W = layout.w;
  c.p = layout.p;
  // Lines are one u wide but never thinner than p.
  c.w1 = std::max(c.u, c.p);
  c.d = std::clamp(pb.unfold, 0.0f, 1.0f);
  c.a = std::clamp(pb.card_alpha, 0.0f, 1.0f);
  c.hc = (ht::CARD_H + ht::UP_H * c.d) * c.u;
  // The top moves up by as much as the height grows, so the card's bottom stays at 480 - 34 u
  // while the diagram unfolds.
  c.yc = 480 - (ht::CARD_H + ht::UP_H * c.d + 34) * c.u;
  c.xc = c.W / 2 - 350 * c.u;
  c.xl = c.W / 2 - 333 * c.u;
  c.yb = c.yc + 28 * c.u;
  // Keeps the division in Card::x defined for an empty recording. x() reads xl, u and end, so they
  // have to be set before the play head is placed.
  c.end = std::max(pb.length, 1.0);
  c.xh = c.x(clock);
  c.busy = pb.scrub != 0 || pb.drag;
  const float pulse = std::cos(t * 2 * std::numbers::pi_v<float> / 1.1f);

  // Parts that are all but invisible are skipped. During a fade both this block and draw_folded
  // run, the folded view on top.
  if (c.a > 0.01f) {
    draw_card(batch, c, pb, clock, camera, pulse);
    if (c.d > 0.02f) draw_diagram(batch, c, pb, clock);
    draw_bar(batch, c, pb);
    if (!hints.empty()) draw_hints(batch, c, hints);
    if (pb.preview) draw_tooltip(batch, c, pb);
  }
  if (1 - c.a > 0.01f) draw_folded(batch, c, pb, clock);
  // The pills and the badge share the middle of the screen, so just one of them is drawn. Neither
  // depends on the card's opacity.
  if (pb.end_choice)
    draw_pills(batch, c, pb);
  else
    draw_badge(batch, c, pb);
  // Last, so that the pointer lies over everything else.
  if (pb.last_pointer.present && pb.card_alpha > 0.01f) draw_pointer(batch, c, pb);
}

}  // namespace kelvrun::hud
