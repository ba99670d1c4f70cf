/*
 * Draws the shared rectangular widgets of the menu by collecting shapes in a Mesh, handing that to
 * the Batch and then adding the text, so labels land over their boxes. Sizes are design pixels
 * times the layout scale s on a canvas 480 units high, with 240 as its middle. The locked overlay
 * ends in draw_chip, and the value selector has to measure its text before selector_arrows can
 * place the triangles. Nothing is kept between calls; blinking and pulsing come from values passed
 * in.
 */
#include "kelvrun/menu_modern/cards.hpp"

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"
#include "kelv-data/text.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/compass.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/widgets.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

using kelvview::ui::vector::rounded_rect;

namespace {

constexpr Colour CHIP_FILL = DARK_TILE;  // (10, 22, 38)

// The wash's colour at one grid vertex.
struct DimWashPaint {
  // Canvas width, layout scale, centre height of the ellipse, then the alpha at its centre and the
  // alpha beyond its edge.
  float w = 1, s = 1, cy = 240, a = 0, b = 0;
  Colour operator()(Point p) const {
    const float dx = (p[0] - w / 2) / (900 * s), dy = (p[1] - cy) / (560 * s);
    // Clamping at 1 holds the outer alpha b everywhere beyond the ellipse, whose half axes are 900
    // s and 560 s.
    const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
    const float wa = a * (1 - d), wb = b * d;
    const float alpha = a + (b - a) * d;
    constexpr Colour IN{4.0f / 255, 10.0f / 255, 22.0f / 255, 1},
        OUT{3.0f / 255, 7.0f / 255, 14.0f / 255, 1};
    Colour tint{0, 0, 0, alpha};
    // Each colour is weighted by its share of the alpha and divided by wa + wb, which equals
    // alpha; the test avoids dividing by zero where the wash is clear.
    if (alpha > 0)
      for (int i = 0; i < 3; ++i) tint[i] = (IN[i] * wa + OUT[i] * wb) / alpha;
    // The warm tint is strongest at the left edge, 0.14, and gone at 24 % of the width; at 0.12 w
    // it is 0.07.
    const float wash = 0.14f * std::max(0.0f, 1 - p[0] / (0.24f * w));
    constexpr Colour WARM{1.0f, 0.470588f, 0.156863f, 1};
    // Lays the warm tint over the dark one. With alpha 0.5 and wash 0.14 the result is 0.5 * 0.86
    // + 0.14 = 0.57.
    const float A = alpha * (1 - wash) + wash;
    Colour out{0, 0, 0, A};
    if (A > 0)
      for (int i = 0; i < 3; ++i) out[i] = (tint[i] * alpha * (1 - wash) + WARM[i] * wash) / A;
    return out;
  }
};

}  // namespace

uint32_t clock_ms(float seconds) {
  return kelv_data::num::sat_cast<uint32_t>(double(seconds) * 1000.0);
}

bool locked_chip_shown(float t) {
  // At t = 0.3 the count is 300, bit 9 is clear and the chip shows; at 0.6 it is 600 = 512 + 88
  // and the chip is hidden; at 1.1 it is 1100 = 1024 + 76 and it shows again.
  return (clock_ms(t) & (1u << 9)) == 0;
}

void draw_dim_wash(Batch& batch, float s, float W, float inner, float outer, float centre_y) {
  Mesh m;
  // centre_y is measured from 360, the design's middle, so 288 at s = 0.5 becomes 240 - 36 = 204.
  // The paint is sampled at the vertices of a 32 by 18 grid, so finer detail in it would be lost.
  m.colour_grid(0, 0, W, 480, 32, 18, DimWashPaint{W, s, 240 + (centre_y - 360) * s, inner, outer});
  batch.mesh(m);
}

void draw_locked_overlay(const front::Game& game, Batch& batch, const MenuLayout& l, float feather,
                         float dim_alpha, std::string_view label) {
  const float s = l.scale;
  const Point c = compass_centre(l);
  Mesh m;
  fill_circle(m, c, 170 * s, {0, 0, 0, dim_alpha}, feather);
  batch.mesh(m);
  // The dark disc is already in the batch, so the dimming stays while the chip blinks.
  if (!locked_chip_shown(game.anim_time)) return;
  const float w = tag_width(batch, l, label);
  draw_chip(batch, s, l.pixel, label, c[0] - w / 2, 240 + 8 * s);
}

std::pair<std::array<Point, 3>, std::array<Point, 3>> selector_arrows(const MenuLayout& l,
                                                                      float w) {
  const float s = l.scale, W = l.width;
  // The text is centred 18 s left of the middle and each arrow's base rests 124 s from that
  // centre. A wide text pushes both out to keep a 12 s gap: at s = 1 and w = 300, o = 150 + 12 -
  // 124 = 38, so the left base is at W/2 - 180 and the text starts at W/2 - 168.
  const float o = std::max(0.0f, w / 2 + 12 * s - 124 * s);
  return {{{{W / 2 - 142 * s - o, 240 + 144 * s},
            {W / 2 - 161 * s - o, 240 + 156 * s},
            {W / 2 - 142 * s - o, 240 + 168 * s}}},
          {{{W / 2 + 106 * s + o, 240 + 144 * s},
            {W / 2 + 125 * s + o, 240 + 156 * s},
            {W / 2 + 106 * s + o, 240 + 168 * s}}}};
}

void draw_value_selector(Batch& batch, const MenuLayout& l, std::string_view text, bool focused,
                         float pulse, bool left_disabled, bool right_disabled) {
  const float s = l.scale, px = l.pixel;
  const Colour ink{0.956863f, 0.984314f, 1.0f, 1};
  const TextStyle st = text_style(l, HudFont::Glass, 50, ink, 2);
  const float w = batch.text_width(HudFont::Glass, text, st) - 0.64f;
  const float x = l.width / 2 - 18 * s - w / 2;
  const float y = text_anchor(s, HudFont::Glass, 50, 240 + 127 * s, true, 56);
  Mesh m;
  // The glow's rectangle is inset by 4 s on each side, so a text narrower than 8 s gets none
  // instead of a negative width.
  if (w - 8 * s > 0 && st.size - 8 * s > 0)
    m.soft_fill(rounded_rect(x + 4 * s, y + 4 * s, w - 8 * s, st.size - 8 * s, 10 * s), 26 * s,
                {0.470588f, 0.784314f, 1.0f, 0.22f});
  const Colour glow = focused ? Colour{1.0f, 0.603922f, 0.235294f, 0.55f + 0.3f * pulse}
                              : Colour{0.435294f, 0.796078f, 1.0f, 0.6f};
  const Colour outline = focused ? G_ORANGE : Colour{0.847059f, 0.94902f, 1.0f, 1};
  const auto [left, right] = selector_arrows(l, w);
  const std::pair<const std::array<Point, 3>&, bool> arrows[2] = {{left, left_disabled},
                                                                  {right, right_disabled}};
  for (const auto& [tri, disabled] : arrows) {
    // A disabled arrow keeps its shape at a fifth of the opacity and loses its glow.
    const float k = disabled ? 0.2f : 1.0f;
    if (!disabled) m.glow_stroke(tri, true, 2.2f * s, 6 * s, glow);
    m.fill(tri, {1, 1, 1, 0.14f * k}, px);
    m.stroke(tri, true, std::max(2.2f * s, px), false, with_alpha(outline, k), px);
  }
  batch.mesh(m);
  // The red and cyan copies go in before the main text, which covers them except for thin fringes
  // to the left and right.
  TextStyle red = st, cyan = st;
  red.color = {1.0f, 0.27451f, 0.27451f, 0.55f};
  cyan.color = {0.27451f, 0.784314f, 1.0f, 0.55f};
  batch.text(HudFont::Glass, text, x - 1.5f * s, y, red);
  batch.text(HudFont::Glass, text, x + 1.5f * s, y, cyan);
  batch.text(HudFont::Glass, text, x, y, st);
}

void draw_race_setting_card(Batch& batch, const MenuLayout& l, Rect r, std::string_view title,
                            const std::array<CardColumn, 2>& columns) {
  const float s = l.scale, px = l.pixel;
  Mesh m;
  glass::draw_card(m, l.glass(), r, 12 * s, 0.12f, 0.04f, 0.36f, {14, 34, 0.5f}, 0.36f, false, 0);
  const auto bar = rounded_rect(r.x, r.y + 14 * s, 3 * s, 52 * s, 2 * s);
  m.glow_stroke(bar, true, s, 10 * s, with_alpha(G_ORANGE, 0.7f));
  m.fill(bar, G_ORANGE, px);
  const TextStyle title_style = text_style(l, HudFont::Glass, 10, G_ORANGE, 1.5f);
  const float tw = batch.text_width(HudFont::Glass, title, title_style) - 2.4f;
  // The title chip has a fixed place in the centred design and does not follow r; moving the card
  // alone leaves the chip behind.
  const Point chip = l.centred(343, 607);
  const auto chip_path = rounded_rect(chip[0], chip[1], tw + 14 * s, 14 * s, 7 * s);
  m.fill(chip_path, CHIP_FILL, px);
  m.stroke(chip_path, true, l.hairline(), false, with_alpha(G_LINE, 0.3f), px);
  batch.mesh(m);
  batch.text(HudFont::Glass, title, chip[0] + 7 * s,
             text_anchor(s, HudFont::Glass, 10, chip[1], true, 14), title_style);
  static constexpr float COLUMN_X[2] = {22, 352}, MIN_LABEL[2] = {62, 92};
  for (size_t c = 0; c < 2; ++c) {
    const TextStyle label_style = text_style(l, HudFont::GlassMed, 15, G_DIM, 0.5f);
    const TextStyle value_style = text_style(l, HudFont::GlassMed, 15, {1, 1, 1, 1}, 0.5f);
    // Values in a column share one left edge, set by its widest label as drawn, in upper case. At
    // s = 1 in the first column a label 50 wide gives 57.5, so the minimum 62 holds; one 70 wide
    // gives about 77.5.
    float label_w = MIN_LABEL[c] * s;
    for (const auto& [label, value] : columns[c])
      label_w = std::max(
          label_w, batch.text_width(HudFont::GlassMed, kelv_data::text::upper(label), label_style) -
                       0.533333f + 8 * s);
    const float x = r.x + COLUMN_X[c] * s;
    for (size_t k = 0; k < 3; ++k) {
      const auto& [label, value] = columns[c][k];
      const float y =
          text_anchor(s, HudFont::GlassMed, 15, r.y + 10 * s + 20 * s * float(k), true, 20);
      batch.text(HudFont::GlassMed, kelv_data::text::upper(label), x, y, label_style);
      batch.text(HudFont::GlassMed, kelv_data::text::upper(value), x + label_w, y, value_style);
    }
  }
}

void draw_chip(Batch& batch, float s, float pixel, std::string_view label, float x, float y) {
  // Scale and pixel are the two layout fields filled in here; the others, such as the width, keep
  // their defaults.
  MenuLayout l;
  l.scale = s;
  l.pixel = pixel;
  draw_tag_box(batch, l, label, {x, y, tag_width(batch, l, label), 18 * s}, CHIP_FILL,
               with_alpha(G_ORANGE, 0.6f), G_ORANGE);
}

void draw_step_arrows(Mesh& m, float s, float px, float x, float y, bool points_left, bool lit,
                      float alpha, bool disabled) {
  // The two triangles mirror each other about x + 4.5 s, so left and right arrows fill the same 9
  // s wide slot.
  const std::array<Point, 3> tri =
      points_left ? std::array<Point, 3>{{{x + 8 * s, y - 4.5f * s},
                                          {x + 1.5f * s, y},
                                          {x + 8 * s, y + 4.5f * s}}}
                  : std::array<Point, 3>{
                        {{x + 1 * s, y - 4.5f * s}, {x + 7.5f * s, y}, {x + 1 * s, y + 4.5f * s}}};
  const float k = disabled ? 0.2f : 1.0f;
  if (lit && !disabled) m.shadow(tri, 4 * s, with_alpha(G_ORANGE, 0.8f * alpha));
  m.fill(tri, {1, 1, 1, 0.14f * alpha * k}, px);
  const Colour outline = lit ? G_ORANGE : Colour{0.847059f, 0.94902f, 1.0f, 1};
  m.stroke(tri, true, std::max(1.6f * s, px), false, with_alpha(outline, alpha * k), px);
}

}  // namespace kelvrun::menu_modern
