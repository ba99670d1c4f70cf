/*
 * Builds the artwork that modern screens share around their own content, on a canvas 480 units
 * high where design px become canvas units through the layout's scale. The status strip, title and
 * logo block each gather their shapes in one Mesh, append it to the Batch and then add their
 * texts, so letters land over the shapes. The grid backdrop and the vignette depend on the layout
 * alone, so their meshes are kept per thread and reused; the other pieces are rebuilt on each
 * call. Call order is paint order, which is why draw_frame starts with the vignette.
 */
#include "kelvrun/menu_modern/frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "kelvrun/glass/paints.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/stamps.hpp"
#include "kelvview/ui/font/ui_font.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

using kelvview::ui::vector::arc;
using kelvview::ui::vector::rounded_rect;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

void line(Mesh& m, Point a, Point b, float width, Colour c, float px) {
  const Point pts[2] = {a, b};
  m.stroke(pts, false, width, false, c, px);
}

}  // namespace

// The arc runs from 0 to 2 PI with both ends included, so its last point repeats the first.
// Dropping it avoids a zero-length edge in the outline.
std::vector<Point> circle_points(Point c, float r) {
  auto pts = arc(c, r, 0, 2 * PI, 96);
  pts.pop_back();
  return pts;
}

void fill_circle(Mesh& mesh, Point c, float r, Colour colour, float feather) {
  mesh.fill(circle_points(c, r), colour, feather);
}

float draw_text_at(Batch& batch, const MenuLayout& l, HudFont font, float em, std::string_view text,
                   float x, float top, Colour colour, float spacing_px, bool centred, float box_h) {
  const float y = text_anchor(l.scale, font, em, top, centred, box_h);
  return batch.text(font, text, x, y, text_style(l, font, em, colour, spacing_px));
}

// f is a triangle wave, 0 at the start of each 1.6 s period and 1 in its middle, and f * f * (3 -
// 2 * f) eases both turns. At t = 0.4 s, q = 0.25 and f = 0.5, so the alpha is 1 - 0.75 * 0.5 =
// 0.625.
float status_dot_alpha(float t) {
  const float q = t / 1.6f;
  const float f = 1 - std::abs(2 * (q - std::floor(q)) - 1);
  return 1 - 0.75f * f * f * (3 - 2 * f);
}

// Measures the word at the full 74 and shrinks by the ratio of widths, which relies on width
// growing in proportion to em. A word measuring 820 design px gets 74 * 410 / 820 = 37; short
// words stay at 74. A zero width, as from an empty word, skips the division.
float title_em(const Batch& batch, const MenuLayout& l, std::string_view word) {
  const float w = batch.text_width(HudFont::Title, word, text_style(l, HudFont::Title, 74, G_TEXT));
  return w > 0 ? 74 * std::min(1.0f, 410 * l.scale / w) : 74.0f;
}

// Measured from the right edge, so the gap there stays 259 - 234 = 25 design px at any canvas
// width.
Rect logo_rect(const MenuLayout& l) {
  const float s = l.scale;
  return {l.width - 259 * s, 14 * s, 234 * s, 119 * s};
}

std::vector<Point> rounded_rect_corners(float x, float y, float w, float h,
                                        const std::array<float, 4>& r) {
  std::vector<Point> out;
  // Four corners of 7 points each, since 6 arc steps have 7 ends.
  out.reserve(28);
  const auto corner = [&](Point c, float radius, float from) {
    const auto pts = arc(c, radius, from, from + PI / 2, 6);
    out.insert(out.end(), pts.begin(), pts.end());
  };
  // The radii are stored from the top-left corner but the walk starts at the top-right, hence
  // index 1 first and 0 last. Each arc begins where the previous side ends, so the straight sides
  // need no points of their own.
  corner({x + w - r[1], y + r[1]}, r[1], -PI / 2);
  corner({x + w - r[2], y + h - r[2]}, r[2], 0);
  corner({x + r[3], y + h - r[3]}, r[3], PI / 2);
  corner({x + r[0], y + r[0]}, r[0], PI);
  return out;
}

Mesh grid_backdrop_mesh(const MenuLayout& l) {
  const float s = l.scale, W = l.width, H = 480, hw = l.hairline();
  Mesh m;
  const Colour top{0.02f, 0.03f, 0.05f, 1}, bottom{0.015f, 0.04f, 0.08f, 1};
  m.gradient_rect(0, 0, W, H, {top, top, bottom, bottom});
  const Colour blue{0.03f, 0.2f, 0.55f, 0.4f}, teal{0.05f, 0.14f, 0.25f, 0.3f};
  m.circle_gradient({W / 2 - 18 * s - 150, 390}, 330, blue, with_alpha(blue, 0), 96);
  m.circle_gradient({W / 2 - 18 * s + 60, 210}, 380, teal, with_alpha(teal, 0), 96);
  // Both grids start at the canvas origin and 160 is five times 32, so every fifth line is stroked
  // twice and looks stronger. The scale must be positive, or x and y would never advance.
  for (const auto& [step_px, alpha] : {std::pair{32.0f, 0.05f}, std::pair{160.0f, 0.09f}}) {
    const float step = step_px * s;
    const Colour c = with_alpha(G_S1, alpha);
    for (float x = 0; x < W; x += step) line(m, {x, 0}, {x, H}, hw, c, l.pixel);
    for (float y = 0; y < H; y += step) line(m, {0, y}, {W, y}, hw, c, l.pixel);
  }
  for (int i = 0; i < 9; ++i) {
    for (int j = 0; j < 12; ++j) {
      const float dx = 13.0f + 26.0f * float(j), dy = 13.0f + 26.0f * float(i);
      const float d = std::sqrt(dx * dx + dy * dy);
      // Opacity falls from 1 at the corner to 0.6 at 120 design px, then to 0 at 230; both
      // branches give 0.6 at 120, so no ring shows. At d = 175 it is 0.6 * (1 - 55 / 110) = 0.3.
      // Dots that reach 0 are skipped to save vertices.
      const float a = d < 120 ? 1 - 0.4f * d / 120 : std::max(0.0f, 0.6f * (1 - (d - 120) / 110));
      if (a <= 0) continue;
      fill_circle(m, {dx * s, dy * s}, 7 * s, {0.541176f, 0.580392f, 0.65098f, 0.4f * a}, l.pixel);
    }
  }
  return m;
}

namespace {

// Meshes that depend on the layout alone and that every modern screen draws
// every frame, built on first use: the last four layouts are kept (a window
// resize, the tests' sizes).
struct LayoutKey {
  // Compared exactly, so any change of a field counts as another layout. A value that a mesh
  // builder reads must be in the key, or a stale mesh would be drawn.
  float width, scale, pixel;
  bool operator==(const LayoutKey&) const = default;
};
using LayoutMeshes = Stamps<LayoutKey, 4>;

Mesh vignette_mesh(float s, float W) {
  Mesh m;
  {
    // Design positions count from a 1280 x 720 frame whose centre (640, 360) is pinned to the
    // canvas centre (W / 2, 240). With s = 2/3, design y 188 lands at 240 - 172 * 2/3 = 125.3.
    const float x = W / 2 - 640 * s, y = 240 + (188 - 360) * s, w = 1195 * s, h = 528 * s;
    const float sq2 = std::numbers::sqrt2_v<float>;
    // The centre sits at 45% of the height, leaving 55% below it. The factor sqrt 2 makes an
    // ellipse with these radii pass exactly through the two bottom corners.
    BackdropVignettePaint paint{x + w / 2, w / 2 * sq2, y + 0.45f * h, 0.55f * h * sq2};
    m.colour_grid(x, y, w, h, 40, 20, paint);
  }
  m.colour_grid(0, 0, W, 480, 16, 1, LeftGlowPaint{W});
  {
    const float x = -80 * s, y = -110 * s, w = 560 * s, h = 360 * s;
    m.colour_grid(x, y, w, h, 28, 18, CornerGlowPaint{x, w, y, h});
  }
  struct Dot {
    float x, y, size;
    uint32_t hex;
    float alpha;
  };
  static constexpr Dot DOTS[4] = {{60, 70, 100, 0xff963c, 0.2f},
                                  {1130, 270, 130, 0x50aaff, 0.16f},
                                  {20, 560, 80, 0x50aaff, 0.16f},
                                  {1100, 580, 70, 0xff963c, 0.16f}};
  for (const Dot& d : DOTS) {
    // The table holds each dot's top-left corner and diameter, so half the size is added to get
    // the centre: the first dot, at (60, 70) and 100 wide, is centred on design point (110, 120).
    const Point c{W / 2 + (d.x + d.size / 2 - 640) * s, 240 + (d.y + d.size / 2 - 360) * s};
    const Colour col = with_alpha(rgb(d.hex), d.alpha);
    m.circle_gradient(c, d.size / 2 * s, col, with_alpha(col, 0), 48);
  }
  return m;
}

}  // namespace

void draw_grid_backdrop(Batch& batch, const MenuLayout& l) {
  thread_local LayoutMeshes kept;
  batch.mesh(kept.get({l.width, l.scale, l.pixel}, [&] { return grid_backdrop_mesh(l); }));
}

void draw_vignette(Batch& batch, float s, float W) {
  thread_local LayoutMeshes kept;
  // The pixel field is 0 because vignette_mesh does not use it. This cache must stay apart from
  // the backdrop's, as the key does not say which mesh it stands for.
  batch.mesh(kept.get({W, s, 0}, [&] { return vignette_mesh(s, W); }));
}

void draw_status_strip(Batch& batch, const MenuLayout& l, float t, std::string_view path,
                       std::string_view word, StatusStripMode mode) {
  const float s = l.scale, W = l.width, hw = l.hairline(), px = l.pixel;
  Mesh m;
  // 1. Accent rules.
  {
    const float y = 240 - 73 * s;
    const Colour c = with_alpha(G_LINE, 0.45f);
    const auto rule = [&](float x0, float x1) {
      m.dashed_line({x0, y}, {x1, y}, 6 * s, 4 * s, hw, c, px);
    };
    switch (mode) {
      case StatusStripMode::TrackSelect:
        rule(0, W / 2 - 200 * s);
        rule(W / 2 + 164 * s, W / 2 + 234 * s);
        rule(W / 2 + 520 * s, W);
        break;
      case StatusStripMode::Pause:
        rule(0, 46 * s);
        break;
      case StatusStripMode::CarSelect:
        rule(0, 112 * s);
        rule(W - 30 * s, W);
        break;
      case StatusStripMode::None:
        break;
    }
  }
  // 2-3. Rulers along the top and the left edge.
  const Colour major = with_alpha(G_S3, 0.85f), minor = with_alpha(G_LINE, 0.5f);
  // A tick every 8 design px, a long one every 40; the last, i = 55, falls on W / 2 + 300 s.
  for (int i = 0; 8 * i <= 440; ++i) {
    const float x = W / 2 - 140 * s + 8 * s * float(i);
    const bool big = i % 5 == 0;
    line(m, {x, 0}, {x, (big ? 15 : 8) * s}, hw, big ? major : minor, px);
  }
  for (int i = 0; 8 * i <= 360; ++i) {
    const float y = 240 - 160 * s + 8 * s * float(i);
    const bool big = i % 5 == 0;
    line(m, {0, y}, {(big ? 15 : 8) * s, y}, hw, big ? major : minor, px);
  }
  // 4. Corner brackets: arms along the edges, meeting squarely at the corner.
  {
    const float bw = std::max(2 * s, px), in = 8 * s, half = bw / 2;
    const Colour c = with_alpha(G_LINE, 0.6f);
    struct Corner {
      Point p;
      float sx, sy, arm;
    };
    // sx and sy point from the corner into the canvas. Each arm also starts half a stroke width
    // outside the corner point, so the two arms fill the corner square instead of leaving a notch.
    const Corner corners[4] = {{{in, in}, 1, 1, 16 * s},
                               {{W - in, in}, -1, 1, 10 * s},
                               {{W - in, 480 - in}, -1, -1, 16 * s},
                               {{in, 480 - in}, 1, -1, 16 * s}};
    for (const Corner& k : corners) {
      line(m, {k.p[0] - k.sx * half, k.p[1]}, {k.p[0] + k.sx * k.arm, k.p[1]}, bw, c, px);
      line(m, {k.p[0], k.p[1] - k.sy * half}, {k.p[0], k.p[1] + k.sy * k.arm}, bw, c, px);
    }
  }
  // 5-6. The word's place and the pulsing dot before it.
  const TextStyle word_style = text_style(l, HudFont::Glass, 10, G_ORANGE, 2);
  // The word is set back from W / 2 + 300 s by its width, so a longer word grows to the left, and
  // the dot, placed from word_x, moves with it.
  const float word_x =
      W / 2 + 300 * s - (batch.text_width(HudFont::Glass, word, word_style) - 3.2f);
  const float word_y = text_anchor(s, HudFont::Glass, 10, 20 * s, false, 0);
  fill_circle(m, {word_x - 7.5f * s, word_y + word_style.size / 2}, 3.2f * s,
              with_alpha(G_ORANGE, status_dot_alpha(t)), px);
  // 7. The mesh, then the word and the path.
  batch.mesh(m);
  batch.text(HudFont::Glass, word, word_x, word_y, word_style);
  draw_text_at(batch, l, HudFont::GlassMed, 10, path, W / 2 - 140 * s, 20 * s, G_DIM, 2);
}

void draw_title(Batch& batch, float s, float pixel, std::string_view word, std::string_view code_a,
                std::optional<TitleFit> fit) {
  // Only scale and pixel are filled in, so nothing called with this layout may rely on its width.
  MenuLayout l;
  l.scale = s;
  l.pixel = pixel;
  const float em = fit ? fit->em : title_em(batch, l, word);
  const float top = fit ? fit->top : 22.0f;
  TextStyle st = text_style(l, HudFont::Title, em, {1, 1, 1, 1});
  st.slant = 14;
  const float yc = text_anchor(s, HudFont::Title, em, top * s, true, em);
  const float w = batch.text_width(HudFont::Title, word, st);
  Mesh m;
  // The glow starts 14 design px into the word, at 76 s, and ends at the word's measured right
  // end: a word 300 s wide gives 76 s to 362 s. Very short or empty words would give a negative
  // size and get no glow.
  const float gw = w - 14 * s, gh = st.size - 16 * s;
  if (gw > 0 && gh > 0)
    m.soft_fill(rounded_rect(76 * s, yc + 10 * s, gw, gh, 16 * s), 28 * s,
                {1.0f, 0.470588f, 0.117647f, 0.2f});
  const float h = l.hairline();
  m.colour_grid(62 * s, 120 * s - h / 2, 380 * s, h, 24, 1, TitleRulePaint{62 * s, 380 * s});
  batch.mesh(m);
  TextStyle shadow = st;
  shadow.color = {0, 0, 0, 0.6f};
  // The shadow goes first, 1 design px right and 6 down, so the gradient title covers most of it.
  batch.text(HudFont::Title, word, 63 * s, yc + 6 * s, shadow);
  batch.title_text(HudFont::Title, word, 62 * s, yc, st, G_TITLE);
  draw_text_at(batch, l, HudFont::Glass, 21, code_a, 127 * s, 94 * s, ORANGE_TEXT, 1.5f);
}

void draw_logo_block(Batch& batch, const MenuLayout& l, Rect r, std::string_view code_b,
                     std::string_view tag) {
  const float s = l.scale;
  Mesh m;
  glass::draw_card(m, l.glass(), r, 12 * s, 0.1f, 0.03f, 0.3f, {10, 30, 0.45f}, 0.3f, false, 0);
  m.fill(rounded_rect_corners(r.x + 4 * s, r.y + 4 * s, 120 * s, 52 * s,
                              {8 * s, 8 * s, 16 * s, 8 * s}),
         {1, 1, 1, 0.07f}, l.pixel);
  // The stroke is 50 design px wide and only 76 long, so its dashes of 2 with gaps of 2 read as 19
  // upright bars, from 6 to 56 below the block's top.
  m.dashed_line({r.x + r.w - 88 * s, r.y + 31 * s}, {r.x + r.w - 12 * s, r.y + 31 * s}, 2 * s,
                2 * s, 50 * s, G_PLATE, l.pixel);
  fill_circle(m, {r.x + r.w - 17 * s, r.y + r.h - 16 * s}, 7 * s,
              {0.87451f, 0.898039f, 0.92549f, 1}, l.pixel);
  batch.mesh(m);
  draw_text_at(batch, l, HudFont::Glass, 30, "SCREEN", r.x + 12 * s, r.y + 6 * s, G_PLATE, 1, true,
               30);
  draw_text_at(batch, l, HudFont::GlassMed, 8, code_b, r.x + 12 * s, r.y + 36 * s, G_PLATE, 0.5f);
  {
    const TextStyle st = text_style(l, HudFont::Glass, 10, G_PLATE, 1);
    const float w = batch.text_width(HudFont::Glass, "KELVRUN.", st) - 1.6f;
    draw_text_at(batch, l, HudFont::Glass, 10, "KELVRUN.", r.x + r.w - 12 * s - w, r.y + 60 * s,
                 G_PLATE, 1);
  }
  {
    const TextStyle st = text_style(l, HudFont::Glass, 14, G_PLATE, 2);
    const float w = batch.text_width(HudFont::Glass, LOGO_SUBTITLE, st) - 2.28571f;
    draw_text_at(batch, l, HudFont::Glass, 14, LOGO_SUBTITLE, r.x + (r.w - w) / 2, r.y + 70 * s,
                 G_PLATE, 2);
  }
  TextStyle st = text_style(l, HudFont::Orbitron, 15, {0.603922f, 0.643137f, 0.698039f, 1});
  st.slant = 14;
  batch.text(HudFont::Orbitron, tag, r.x + 14 * s,
             text_anchor(s, HudFont::Orbitron, 15, r.y + 90 * s, false, 0), st);
}

void draw_version(Batch& batch, const MenuLayout& l) {
  const float s = l.scale;
  const TextStyle st = text_style(l, HudFont::Glass, 22, {0.290196f, 0.333333f, 0.4f, 1}, 1);
  // Solves for the start that puts both texts' ends together. If the tag measures 60 and the
  // version 45, the version starts 15 units right of W - 77 s. Both widths use the same style, so
  // trailing letter spacing cancels out.
  const float x = l.width - 77 * s + batch.text_width(HudFont::Glass, BUILD_TAG, st) -
                  batch.text_width(HudFont::Glass, VERSION_TEXT, st);
  batch.text(HudFont::Glass, VERSION_TEXT, x,
             text_anchor(s, HudFont::Glass, 22, 480 - 37 * s, false, 0), st);
}

void draw_frame(Batch& batch, const MenuLayout& l, float t, std::string_view word,
                std::string_view path, std::string_view code_a, std::string_view tag,
                std::string_view code_b, std::optional<TitleFit> fit) {
  draw_vignette(batch, l.scale, l.width);
  // Here `word` is the title's text; the strip gets the fixed "LIVE" instead. t affects only the
  // strip's dot.
  draw_status_strip(batch, l, t, path, "LIVE", StatusStripMode::None);
  draw_title(batch, l.scale, l.pixel, word, code_a, fit);
  draw_logo_block(batch, l, logo_rect(l), code_b, tag);
  draw_version(batch, l);
}

// Goes from 0 at t = 0 through 0.5 at 0.275 s to 1 at 0.55 s, then back.
float cursor_pulse(float t) {
  return 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * t / 1.1f);
}

}  // namespace kelvrun::menu_modern
