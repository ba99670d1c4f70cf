/*
 * Draws the hub menus as a round dial with a flat bottom, a needle and one label per menu item
 * round the rim. The current screen selects the texts and slots, the window size gives the layout,
 * and from these come the outlines that the dial mesh and the label placement share. Costly parts
 * are kept in a cache per thread and made again when their inputs change, while the needle and the
 * glow's pulse are worked out on each draw. The result is a stack of layers: the grid backdrop,
 * the holographic view, then the foreground with dial, labels and card.
 */
#include "kelvrun/front/dial_hub.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include <fmt/format.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/info_panels.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/geometry.hpp"
#include "kelvrun/glass/paints.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/cards.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::front {

namespace mm = menu_modern;
using kelvview::ui::Batch;
using kelvview::ui::TextStyle;
using kelvview::ui::vector::Colour;
using kelvview::ui_font::HudFont;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// Indexed by the stored difficulty setting, so the order is that of the saved values: Beginner is
// 3 although it is the easiest. The options screen caps the index at 3.
constexpr std::array<const char*, 4> HUB_DIFFICULTY_NAMES = {"Easy", "Medium", "Hard", "Beginner"};

float clamp01(float v) {
  return std::min(std::max(v, 0.0f), 1.0f);
}

void line(Mesh& m, Point a, Point b, float w, Colour c, float px) {
  const Point pts[2] = {a, b};
  m.stroke(pts, false, w, false, c, px);
}

// The card's two columns from six caption / value lines.
std::array<mm::CardColumn, 2> columns_of(const InfoPanel& lines) {
  std::array<mm::CardColumn, 2> out;
  for (size_t i = 0; i < 6; ++i)
    out[i / 3][i % 3] = {std::string(lines[i].caption), lines[i].value};
  return out;
}

}  // namespace

// Items and slots belong together by index, and the item count also sets the tick marks and is
// part of the cache key. An empty last text means the screen has no card. Screens not named here
// get the main menu.
HubScreen hub_screen(const Game& g) {
  switch (g.screen) {
    case Screen::Single:
      return {"single",
              "SINGLE PLAYER // MODE DIAL 2B",
              "SINGLESCREEN",
              {"QUICK RACE", "SINGLE RACE", "LEAGUE RACE", "TIME ATTACK", "KNOCKOUT", "GHOST MODE"},
              SINGLE_SLOTS,
              "RACE SETTINGS"};
    case Screen::Options:
      return {
          "options",
          "OPTIONS // SYSTEM DIAL 3C",
          "OPTIONS",
          {"PERSONAL", "GRAPHICS", "CONTROLS", "SOUND",
           fmt::format("DIFFICULTY: {}",
                       HUB_DIFFICULTY_NAMES[std::min<size_t>(g.prefs->settings.difficulty, 3)])},
          DIAL_SLOTS,
          ""};
    case Screen::League:
      return {"league",       "LEAGUE // SEASON DIAL 4D",
              "LEAGUESCREEN", {"CONTINUE", "VIEW STANDINGS", "LOAD", "NEW", "DELETE"},
              DIAL_SLOTS,     "LEAGUE"};
    default:
      return {"main",       "MAIN MENU // COMMAND DIAL 1A",
              "MAINSCREEN", {"ONE PLAYER", "MULTI PLAYER", "RANKINGS", "OPTIONS", "CREDITS"},
              DIAL_SLOTS,   ""};
  }
}

Point dial_centre(const MenuLayout& l) {
  return l.centred(GLASS_DIAL_C[0], GLASS_DIAL_C[1]);
}

// Gives the open arc of a circle whose bottom is cut off `flat` below the centre; y grows
// downwards. It runs from the left end of the cut over the top to the right end. With flat = r / 2
// the angle a is 30 degrees, so the arc goes from 150 to 390 degrees. The clamp keeps asin
// defined, and a flat of r or more gives the whole circle.
std::vector<Point> dial_outline(Point c, float r, float flat) {
  const float a = std::asin(std::clamp(flat / r, -1.0f, 1.0f));
  return kelvview::ui::vector::arc(c, r, PI - a, 2 * PI + a, 120);
}

DialOutlines dial_outlines(const MenuLayout& l) {
  const float s = l.scale, F = GLASS_DIAL_FACE, c = mm::CHORD * F;
  const Point C = dial_centre(l);
  DialOutlines o;
  o.face = dial_outline(C, F * s, c * s);
  // Radius and flat edge grow by the same amount, which keeps the gap equally wide round the curve
  // and along the bottom.
  o.gap = dial_outline(C, (F + GLASS_DIAL_GAP) * s, (c + GLASS_DIAL_GAP) * s);
  o.bezel = dial_outline(C, GLASS_DIAL_R * s, (c + GLASS_DIAL_GAP + GLASS_DIAL_BEZEL) * s);
  o.face_bottom = C[1] + c * s;
  return o;
}

// Builds the dial from back to front: shadows, face, grid, gloss, rim shade, gap, bezel, ticks.
// Later parts cover earlier ones, so the order matters. It depends only on the layout and the item
// count, which is what allows cached_dial to keep the result.
void build_dial_mesh(Mesh& m, const MenuLayout& l, size_t items) {
  const float s = l.scale, px = l.pixel, hw = l.hairline();
  const float F = GLASS_DIAL_FACE * s;
  const Point C = dial_centre(l);
  const DialOutlines o = dial_outlines(l);
  const float bottom = o.face_bottom, top = C[1] - F;
  m.shadow_offset(o.bezel, 0, 24 * s, 54 * s, {0, 0, 0, 0.65f});
  m.shadow(o.bezel, 70 * s, {0.313726f, 0.666667f, 1.0f, 0.28f});
  m.fill_with(
      o.face,
      [&](Point p) {
        // White that thins from alpha 0.1 at the top of the face to 0.03 at the flat edge.
        return Colour{1, 1, 1, 0.1f - 0.07f * clamp01((p[1] - top) / (bottom - top))};
      },
      px);
  // The face grid: lines every 44 s through the centre, cut by the circle
  // and the flat edge.
  const float step = 44 * s;
  // Counted in unscaled units, while the step carries the scale, so the number of grid lines is
  // the same in every window size.
  const int n = int(std::floor(GLASS_DIAL_FACE / 44));
  const Colour grid = mm::with_alpha(mm::G_LINE, 0.08f);
  for (int j = -n; j <= n; ++j) {
    const float off = float(j) * step;
    // Half the chord at this offset from the centre, by Pythagoras: with F = 200 and an offset of
    // 88 it is about 179.6. The max keeps rounding from putting a negative number under the root.
    const float h = std::sqrt(std::max(0.0f, F * F - off * off));
    line(m, {C[0] + off, C[1] - h}, {C[0] + off, std::min(C[1] + h, bottom)}, hw, grid, px);
    // Vertical lines are shortened to the flat edge, but a horizontal line beyond it would lie
    // wholly outside the face and is left out.
    if (C[1] + off <= bottom) line(m, {C[0] - h, C[1] + off}, {C[0] + h, C[1] + off}, hw, grid, px);
  }
  // Gloss over the upper left of the face.
  {
    // Position along a direction 50 degrees below the horizontal, scaled over the square round the
    // face: 0 at its upper left corner, 0.5 at the centre, 1 at the lower right corner.
    const auto u = [&](Point p) {
      return ((p[0] - C[0]) * 0.642788f + (p[1] - C[1]) * 0.766044f) / (2 * F * 1.4088321f) + 0.5f;
    };
    const auto lit = mm::clip_polygon(o.face, [&](Point p) { return u(p) - 0.34f; });
    if (lit.size() >= 3)
      m.fill_with(
          lit,
          [&](Point p) {
            // Falls from 0.16 at u = 0 to nothing at u = 0.34, exactly the clip line, so the cut
            // leaves no visible edge; halfway, at 0.17, it is 0.08.
            return Colour{1, 1, 1, 0.16f * std::max(0.0f, 1 - u(p) / 0.34f)};
          },
          px);
  }
  // The inner function holds `a` by value because it is used after the outer call has returned.
  const auto black = [](float a) { return [a](Point) { return Colour{0, 0, 0, a}; }; };
  const auto clear_black = black(0);
  const auto edge_black = black(0.45f);
  m.polygon_band(o.face, C, -24 * s, 0, clear_black, edge_black, 0);
  const auto dark = [](Point) { return mm::G_DARK; };
  m.polygon_band(o.face, C, 0, GLASS_DIAL_GAP * s, dark, dark, px);
  // The hue depends only on the angle round the dial's centre, so it is constant across the width
  // of the ring.
  const auto bezel = [&](Point p) { return mm::bezel_hue(std::atan2(p[1] - C[1], p[0] - C[0])); };
  m.polygon_band(o.gap, C, 0, GLASS_DIAL_BEZEL * s, bezel, bezel, px);
  m.stroke(o.gap, true, hw, false, {1, 1, 1, 0.12f}, px);
  for (const auto& [a, major] : dial_ticks(items)) {
    const Point d{std::cos(a), std::sin(a)};
    const auto at = [&](float r) { return Point{C[0] + d[0] * r, C[1] + d[1] * r}; };
    if (major) {
      // Long and short ticks end at the same 0.935 of the face radius and differ in where they
      // start, so their outer ends form one circle.
      const Point pts[2] = {at(0.8f * F), at(0.935f * F)};
      m.glow_stroke(pts, false, 2.5f * s, 4 * s, {0.435294f, 0.796078f, 1.0f, 0.4f});
      m.stroke(pts, false, 2.5f * s, false, {0.956863f, 0.984314f, 1.0f, 0.9f}, px);
    } else {
      line(m, at(0.865f * F), at(0.935f * F), std::max(px, 1.5f * s),
           mm::with_alpha(mm::G_TEXT, 0.55f), px);
    }
  }
}

// Gives angle and "belongs to an item" for each tick, with twelve steps from one item to the next.
// Five items make 48 steps, so 49 positions; the four half-way ones drop out, leaving 45 ticks,
// five of them long. Fewer than two items return nothing, which also avoids dividing by a count of
// zero.
std::vector<std::pair<float, bool>> dial_ticks(size_t items) {
  std::vector<std::pair<float, bool>> out;
  if (items < 2) return out;
  const size_t count = 12 * (items - 1);
  for (size_t i = 0; i <= count; ++i) {
    if (i % 12 != 0 && i % 6 == 0) continue;  // half way between two items
    out.emplace_back(TICK_FROM + float(i) * TICK_SWEEP / float(count), i % 12 == 0);
  }
  return out;
}

// Works in the needle's own axes: d points to the tip and n is d turned by a quarter. Lengths are
// fractions of the dial radius, and NEEDLE_HALF_WIDTH is given for a radius of 154, so the shape
// scales with the dial.
void build_needle_mesh(Mesh& m, const MenuLayout& l, float theta) {
  const float R = GLASS_DIAL_R * l.scale, w = R / 154 * NEEDLE_HALF_WIDTH, px = l.pixel;
  const Point C = dial_centre(l);
  const Point d{std::cos(theta), std::sin(theta)}, n{-d[1], d[0]};
  const auto along = [&](float f) { return Point{C[0] + f * R * d[0], C[1] + f * R * d[1]}; };
  const auto off = [&](Point p, float k) { return Point{p[0] + k * n[0], p[1] + k * n[1]}; };
  const Point T = along(NEEDLE_TIP), B = along(-NEEDLE_TAIL), M = along(NEEDLE_MID);
  {
    const Point axis[2] = {T, B};
    m.glow_outline(axis, 0.5f * w, NEEDLE_GLOW_RADIUS, NEEDLE_GLOW);
  }
  // The inverse of `along`: the signed share of the radius at which a point lies, negative towards
  // the tail.
  const auto pos = [&](Point p) { return ((p[0] - C[0]) * d[0] + (p[1] - C[1]) * d[1]) / R; };
  const auto facet = [&](Colour c) {
    return [&, c](Point p) {
      const float v = clamp01((pos(p) + NEEDLE_TAIL) / 1.03f);
      return mm::with_alpha(c, 0.9f + 0.1f * v);
    };
  };
  // The two facets share the line tip, middle, tail and reach w to either side of it; the ridge
  // stroked afterwards covers their seam.
  const Point lit[4] = {T, off(M, w), B, M};
  m.fill_with(lit, facet(NEEDLE_LIT), px);
  const Point shade[4] = {T, M, B, off(M, -w)};
  m.fill_with(shade, facet(NEEDLE_SHADE), px);
  const Point ridge[3] = {T, M, B};
  m.stroke(ridge, false, NEEDLE_EDGE_WIDTH, false, NEEDLE_EDGE, px);
  const Point A = along(0.1735f), E = along(0.765f);
  const float w1 = 0.8139394f * w, w2 = 0.0969697f * w;
  // A tapering strip on the lit side, between 32.5 and 67.5 percent of a width that shrinks from
  // w1 to w2 towards the tip.
  const Point gloss[4] = {off(A, 0.325f * w1), off(E, 0.325f * w2), off(E, 0.675f * w2),
                          off(A, 0.675f * w1)};
  m.fill_with(
      gloss,
      [&](Point p) {
        // Starts invisible at 0.1735 of the radius and reaches full strength three quarters along
        // the strip, at about 0.617.
        return Colour{1, 1, 1, 0.79f * clamp01((pos(p) - 0.1735f) / ((0.765f - 0.1735f) * 0.75f))};
      },
      px);
}

// label_distance measures to points and not to edges, and the bezel's arc has none along its flat
// bottom. The 31 points added there, at 1/32 to 31/32 of the way from the arc's last point to its
// first, keep labels off that edge too without repeating the corners.
std::vector<Point> label_outline(const MenuLayout& l) {
  std::vector<Point> pts = dial_outlines(l).bezel;
  const Point first = pts.front(), last = pts.back();
  for (int i = 1; i <= 31; ++i) {
    const float f = float(i) / 32;
    pts.push_back({last[0] + (first[0] - last[0]) * f, last[1] + (first[1] - last[1]) * f});
  }
  return pts;
}

// Halves the range 0 to 900 s 24 times to find how far from c, along the unit vector u, a box of
// half size hw x hh keeps `gap` from the outline. The last step is below 0.0001 s. It returns hi,
// the end that moves only to distances that passed the test; if none passes, that is still 900 s.
float label_distance(std::span<const Point> outline, Point c, Point u, float hw, float hh,
                     float gap, float s) {
  float lo = 0, hi = 900 * s;
  for (int step = 0; step < 24; ++step) {
    const float m = (lo + hi) / 2;
    const float x = c[0] + m * u[0], y = c[1] + m * u[1];
    // The root of the least square is the least root (the root is monotonic
    // and exactly rounded): one root per step instead of one per point.
    float least = std::numeric_limits<float>::infinity();
    for (const Point& p : outline) {
      // Distance from a point to the box, axis by axis, zero where the point lies within the box's
      // extent. With hw = 60 and hh = 20, a point 70 right and 15 up gives dx = 10 and dy = 0, so
      // 10 in all.
      const float dx = std::max(0.0f, std::abs(p[0] - x) - hw);
      const float dy = std::max(0.0f, std::abs(p[1] - y) - hh);
      least = std::min(least, dx * dx + dy * dy);
    }
    const float clear = std::min(std::numeric_limits<float>::max(), std::sqrt(least));
    (clear >= gap ? hi : lo) = m;
  }
  return hi;
}

// Turns a wanted centre x into a left edge at least 8 from both window sides. With W = 1000 and w
// = 200 the centre may run from 108 to 892, so x = 950 gives a left edge of 792. For a label too
// wide for the window the max keeps hi from falling below lo, which std::clamp requires, and the
// label starts at 8.
float label_left(float x, float w, float W) {
  const float lo = w / 2 + 8, hi = std::max(W - 8 - w / 2, lo);
  return std::clamp(x, lo, hi) - w / 2;
}

namespace {

// What follows from the window size, the item count and the labels' sizes
// alone, kept from the last hub drawn on this thread: the dial's mesh, the
// labels' distances from the centre and the selected label's glow grid (its
// vertices and their shade before the pulse). Each part is made again when
// anything it follows from differs.
struct HubCache {
  uint32_t width = 0, height = 0;
  size_t items = 0;
  bool has_dial = false;
  Mesh dial;
  std::vector<Point> outline;
  struct Label {
    float w = 0, h = 0;
    Point u{};
    float dist = 0;
  };
  std::vector<std::optional<Label>> labels;
  struct Glow {
    // The glow's geometry without the pulse, which changes from frame to frame and would defeat
    // the cache.
    std::array<float, 9> key{};
    Mesh mesh;
    std::vector<float> shade;
  };
  std::optional<Glow> glow;
};

HubCache& hub_cache(uint32_t width, uint32_t height, size_t items) {
  thread_local HubCache c;
  // There is one entry per thread, and a change of any key clears all its parts together. Options,
  // league and main menu have five items each, so moving between them keeps the dial; the single
  // player hub has six and makes it anew.
  if (c.width != width || c.height != height || c.items != items) {
    c = HubCache{};
    c.width = width, c.height = height, c.items = items;
  }
  return c;
}

// The layout must be the one for the window size given to hub_cache, as the cache cannot notice a
// different one.
const Mesh& cached_dial(HubCache& c, const MenuLayout& l) {
  if (!c.has_dial) {
    build_dial_mesh(c.dial, l, c.items);
    c.has_dial = true;
  }
  return c.dial;
}

float cached_label_distance(HubCache& c, const MenuLayout& l, size_t i, Point u, float w, float h) {
  if (c.outline.empty()) c.outline = label_outline(l);
  if (c.labels.size() <= i) c.labels.resize(i + 1);
  auto& at = c.labels[i];
  // Exact comparison is enough because unchanged inputs give the same floats again. A new text in
  // the same slot is noticed through its width, as when the difficulty name changes.
  if (!at || at->w != w || at->h != h || at->u != u) {
    const float s = l.scale;
    at = HubCache::Label{w, h, u,
                         label_distance(c.outline, dial_centre(l), u, w / 2, h / 2 + 4 * s,
                                        GLASS_DIAL_LABEL_GAP * s, s)};
  }
  return at->dist;
}

// The selected label's glow: an orange grid over [gx, gx + gw] x [gy, gy +
// gh] round the segment a..b at height y, faded by `pulse`.
const Mesh& selected_glow(HubCache& c, float s, float h, float a, float b, float y, float gx,
                          float gy, float gw, float gh, float pulse) {
  const std::array<float, 9> key{s, h, a, b, y, gx, gy, gw, gh};
  if (!c.glow || c.glow->key != key) {
    // Cells are about 3 units wide, rounded up to a whole count: a width of 124.8 gives 42. The
    // grid starts without colour, since the shades are worked out per vertex below.
    HubCache::Glow made{key, {}, {}};
    made.mesh.colour_grid(gx, gy, gw, gh, unsigned(std::ceil(gw / 3)), unsigned(std::ceil(gh / 3)),
                          [](Point) { return Colour{}; });
    made.shade.reserve(made.mesh.verts.size());
    for (const auto& v : made.mesh.verts) {
      const Point p = v.pos;
      // Nearest point on the segment. A label narrower than its height plus 8 s has a to the right
      // of b, hence the min and max.
      const float sx = std::clamp(p[0], std::min(a, b), std::max(a, b));
      const float r = std::hypot(p[0] - sx, p[1] - y);
      const float q = std::max(0.0f, r - 0.15f * h) / (24 * s);
      // Brings the glow to zero at 62.4 s, the margin the caller leaves round the segment, so it
      // fades out before the grid ends. At half that distance the factor is still 1 - 0.5^4 =
      // 0.9375.
      const float fall = 1 - std::min(std::pow(r / (62.4f * s), 4.0f), 1.0f);
      made.shade.push_back(fall * std::exp(-q * q));
    }
    c.glow = std::move(made);
  }
  auto& verts = c.glow->mesh.verts;
  // Only this multiplication runs on each draw; the powers and exponentials above are reused while
  // the key stays the same.
  for (size_t k = 0; k < verts.size(); ++k)
    verts[k].colour = mm::with_alpha(mm::G_ORANGE, c.glow->shade[k] * pulse);
  return c.glow->mesh;
}

}  // namespace

std::vector<ScreenLayer> draw_dial_hub(Game& game, uint32_t width, uint32_t height) {
  std::vector<ScreenLayer> out;
  if (!game.ui) return out;
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  const MenuLayout l = MenuLayout::for_window(width, height);
  const float s = l.scale, W = l.width, t = game.screen_time;
  const HubScreen hub = hub_screen(game);
  const Point C = dial_centre(l);
  const kelvview::ui::Rect logo = mm::logo_rect(l);
  const kelvview::ui::Rect card_rect = l.centred_rect({327, 615, 660, 82});
  // The holographic view receives these rectangles and the dial face, so the glass areas must be
  // known before it is drawn at the end.
  std::vector<mm::GlassCard> cards = {{logo, 12 * s}};
  if (!hub.card.empty()) cards.push_back({card_rect, 12 * s});

  Batch bg = Batch::with_opacity(*game.ui, canvas, 1);
  mm::draw_grid_backdrop(bg, l);
  out.emplace_back(std::move(bg).into_layer());

  Batch fg = Batch::with_opacity(*game.ui, canvas, 1);
  mm::draw_vignette(fg, s, W);
  mm::draw_status_strip(fg, l, t, hub.path, "LIVE", mm::StatusStripMode::None);
  mm::draw_title(fg, s, l.pixel, hub.word, "88-137:59", std::nullopt);
  mm::draw_logo_block(fg, l, logo, "187-C-35", hub.tag);
  HubCache& cache = hub_cache(width, height, hub.items.size());
  fg.mesh(cached_dial(cache, l));
  // The labels round the rim, each as close as it may stand.
  for (size_t i = 0; i < hub.items.size() && i < hub.slots.size(); ++i) {
    const bool selected = i == game.cursor;
    const Colour colour = selected ? mm::G_ORANGE : mm::with_alpha(mm::G_TEXT, 0.9f);
    const TextStyle st = mm::text_style(l, HudFont::Glass, 36, colour, 1.5f);
    const std::string& label = hub.items[i];
    const float w = fg.text_width(HudFont::Glass, label, st) - 0.6667f, h = st.size;
    const Point slot = hub.slots[i];
    const float len = std::sqrt(slot[0] * slot[0] + slot[1] * slot[1]);
    // Only the slot's direction counts, as in (3, 4) giving (0.6, 0.8); the distance comes from
    // the label's size. A slot must therefore not be (0, 0).
    const Point u{slot[0] / len, slot[1] / len};
    const float dist = cached_label_distance(cache, l, i, u, w, h);
    const Point P{C[0] + dist * u[0], C[1] + dist * u[1]};
    // The distance is settled first, then the label is pushed sideways into the window if needed;
    // its height stays.
    const float left = label_left(P[0], w, W);
    if (selected) {
      // Swings between 0.34 and 0.52 with a period of 1.1 in screen time, starting at the low end.
      const float pulse = 0.34f + 0.18f * (0.5f - 0.5f * std::cos(2 * PI * t / 1.1f));
      const float a = left + h / 2 + 4 * s, b = left + w - h / 2 - 4 * s;
      const float gx = a - 62.4f * s, gy = P[1] - 62.4f * s;
      // Spans the segment a..b plus 62.4 s at each end: with w = 200, h = 40 and s = 1 that is 152
      // + 124.8 = 276.8.
      const float gw = (w - h - 8 * s) + 124.8f * s, gh = 124.8f * s;
      // A width of zero or less must not reach the grid, whose cell count is unsigned.
      if (gw > 0)
        fg.mesh(selected_glow(cache, s, h, a, b, P[1], gx, gy, gw, gh, pulse));
      else
        fg.mesh(Mesh{});
    }
    fg.text(HudFont::Glass, label, left, P[1] - h / 2, st);
  }
  {
    Mesh m;
    // Made on each draw because the needle's angle changes independently of the cache's keys; it
    // goes in after the labels and so lies over them.
    build_needle_mesh(m, l, game.menu->needle);
    fg.mesh(m);
  }
  // While an overlay is open, the key hints and the card or credit line are left out; the dial and
  // its labels are still drawn.
  if (!mm::overlay_open(game)) {
    mm::draw_nav_hints(fg, s, W, game.prefs->controls.prompt, GLASS_DIAL_TIPS, false);
    if (!hub.card.empty()) {
      std::optional<InfoPanel> lines;
      // Only the single player and league hubs have a card text, so the other branch always means
      // the league.
      if (game.screen == Screen::Single)
        lines = single_race_lines(game);
      else
        lines = league_info_lines(game);
      std::array<mm::CardColumn, 2> cols{};
      // Without information lines the card is still drawn, with empty columns.
      if (lines) cols = columns_of(*lines);
      mm::draw_race_setting_card(fg, l, card_rect, hub.card, cols);
    } else {
      const TextStyle st =
          mm::text_style(l, HudFont::GlassMed, 15, mm::with_alpha(mm::G_DIM, 0.8f), 1.5f);
      const float w = fg.text_width(HudFont::GlassMed, HUB_CREDIT_LINE, st) - st.spacing;
      fg.text(HudFont::GlassMed, HUB_CREDIT_LINE, C[0] - w / 2,
              mm::text_anchor(s, HudFont::GlassMed, 15, l.centred(0, 650)[1], false, 0), st);
    }
  }
  mm::draw_version(fg, l);

  auto backdrop =
      mm::holo_view(game, width, height, std::nullopt, cards, mm::DialFace{C, GLASS_DIAL_FACE * s});
  // The foreground was built earlier but is appended last, so the dial and texts end up above the
  // holographic view.
  for (auto& layer : backdrop) out.push_back(std::move(layer));
  out.emplace_back(std::move(fg).into_layer());
  return out;
}

}  // namespace kelvrun::front
