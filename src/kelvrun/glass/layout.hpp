#pragma once
// MenuLayout: the per-frame metrics of a modern screen, which maps the
// design px of the 1280 x 720 mockup onto the screen's canvas (480 units
// high), and the colour constants of the modern menus.
//
// Every modern screen builds one MenuLayout per frame from its window size
// and passes it by reference to the frame and to every widget. Design
// lengths are multiplied by `scale`; a position is anchored top-left,
// centred, right or bottom; a hairline is max(scale, pixel); every fill and
// stroke takes `pixel` as its antialiasing feather.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kelvrun/glass/hud_glass.hpp"
#include "kelvview/ui/batch.hpp"

namespace kelvrun::menu_modern {

using kelvview::ui::Batch;
using kelvview::ui::GradientStop;
using kelvview::ui::Rect;
using kelvview::ui::TextStyle;
using kelvview::ui::font::HudFont;
using kelvview::ui::vector::Colour;
using kelvview::ui::vector::Mesh;
using kelvview::ui::vector::Point;

struct MenuLayout {
  float scale = 2.0f / 3.0f;  // canvas units per design px
  float width = 853.3333f;    // the canvas width W
  float pixel = 1;            // one window pixel in canvas units

  // The layout of a window of w x h pixels on Canvas::for_window.
  static MenuLayout for_window(uint32_t w, uint32_t h);
  // From a canvas and the window it is shown in: scale min(W / 853.333, 1)
  // x 2/3, pixel 1 / min(window w / canvas w, window h / canvas h), the
  // width ratio alone when the height ratio is not a number.
  static MenuLayout for_canvas(float canvas_w, float canvas_h, float window_w, float window_h);

  // max(scale, pixel): one design px, never under one window pixel (scale
  // alone when pixel is not a number).
  float hairline() const;
  // Anchorings of a design position.
  float left(float x) const { return x * scale; }
  float top(float y) const { return y * scale; }
  float right(float x) const { return width - (1280 - x) * scale; }
  float bottom(float y) const { return 480 - (720 - y) * scale; }
  Point centred(float x, float y) const {
    return {width / 2 + (x - 640) * scale, 240 + (y - 360) * scale};
  }
  // A design rectangle placed centred, its size scaled.
  Rect centred_rect(Rect design) const;
  // The same metrics as the glass primitives take them.
  glass::GlassScale glass() const { return {scale, width, pixel}; }
};

// The names other screens give the same record.
using MenuScale = MenuLayout;
using MenuMetrics = MenuLayout;

// 0xRRGGBB as an opaque colour.
constexpr Colour rgb(uint32_t hex) {
  return {float((hex >> 16) & 0xff) / 255, float((hex >> 8) & 0xff) / 255, float(hex & 0xff) / 255,
          1};
}
constexpr Colour with_alpha(Colour c, float a) {
  return {c[0], c[1], c[2], a};
}

inline constexpr Colour G_TEXT = rgb(0xbfe3f3);
inline constexpr Colour G_DIM = rgb(0x8fb5c9);
inline constexpr Colour G_ORANGE = rgb(0xff9a3c);
inline constexpr Colour G_LINE = rgb(0xbee6ff);  // rims, rulers, ticks
inline constexpr Colour G_S1 = rgb(0x8fd0ff);    // the three sectors of a track
inline constexpr Colour G_S2 = rgb(0xff9a3c);
inline constexpr Colour G_S3 = rgb(0xe6f6ff);
inline constexpr Colour G_PLATE = rgb(0xaab4c2);
inline constexpr Colour G_DARK = rgb(0x04070d);
inline constexpr Colour G_NAVY = rgb(0x060e1c);  // the glass navy
inline constexpr Colour NONE = rgb(0xbfe3f3);    // a missing value, at 0.35
inline constexpr Colour GAIN = rgb(0x7cf0a8);    // league zones
inline constexpr Colour LOSS = rgb(0xff8a7a);
inline constexpr Colour ORANGE_TEXT = rgb(0xffb26a);
inline constexpr Colour DARK_TILE = rgb(0x0a1626);
inline constexpr Colour SMOKED = with_alpha(rgb(0x040a16), 0.5f);
/// The opacity of the menus' body texts.
inline constexpr float MENU_TEXT_ALPHA = 0.75f;
// The title's gradient from the cap line (0) to the baseline (1).
inline constexpr std::array<GradientStop, 5> G_TITLE = {{
    {0.0f, rgb(0x806d58)},
    {0.30f, rgb(0x805027)},
    {0.60f, rgb(0xc4601a)},
    {0.80f, rgb(0x804d25)},
    {1.0f, rgb(0x8a3a0c)},
}};
// The metal bezel's conic gradient: (position, colour) stops.
struct BezelStop {
  float t;
  Colour colour;
};
inline constexpr std::array<BezelStop, 7> G_BEZEL = {{
    {0.0f, rgb(0x9db6c8)},
    {0.18f, rgb(0x1c2836)},
    {0.33f, rgb(0xd8ecf8)},
    {0.48f, rgb(0x26384b)},
    {0.66f, rgb(0x86a0b4)},
    {0.84f, rgb(0x1c2836)},
    {1.0f, rgb(0x9db6c8)},
}};

// The TextStyle of a modern-screen text: em in design px (size = cap height
// x em x scale / 16), letter spacing in design px (stored x 16 / em).
TextStyle text_style(const MenuLayout& layout, HudFont font, float em, Colour colour,
                     float spacing_px = 0);

// Design rectangles placed centred, sizes scaled.
std::vector<Rect> design_rects(std::span<const Rect> rects, const MenuLayout& layout);

}  // namespace kelvrun::menu_modern
