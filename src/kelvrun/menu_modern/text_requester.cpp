/*
 * Places the keyboard on a fixed design grid and paints the overlay from back to front: dimmed
 * screen, panel, caption, text field, keys, hint bar. key_rect is where each cap and its label get
 * their place, so a change to the grid moves both. Everything gathers in one batch, which is
 * turned into the returned layer at the end.
 */
#include "kelvrun/menu_modern/text_requester.hpp"

#include <cmath>
#include <numbers>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/requester.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/dialog.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/row_controls.hpp"
#include "kelvrun/menu_modern/screen_text.hpp"
#include "kelvrun/menu_modern/stamps.hpp"
#include "kelvview/ui/canvas.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern::requester {

namespace osk = front::requester;
using screen_text::Align;
using screen_text::Text;

namespace {

constexpr Colour WHITE{1, 1, 1, 1};
// Each pitch is the key size plus the gap, 42.2 + 6 = 48.2 and 30 + 6 = 36, so the three must
// change together.
constexpr float KEY_W = 42.2f, KEY_H = 30, KEY_GAP = 6, KEY_PITCH_X = 48.2f, KEY_PITCH_Y = 36;
constexpr char32_t DEL_ICON = 0xE0AE;

// The keys' fill: white at 0.12 at the top falling to 0.03 at the bottom.
struct KeyFillPaint {
  float top = 0, h = 1;
  Colour operator()(Point p) const {
    // A key without height takes the top colour instead of dividing by zero.
    const float t = h > 0 ? std::clamp((p[1] - top) / h, 0.0f, 1.0f) : 0.0f;
    return {1, 1, 1, 0.12f - 0.09f * t};
  }
};

// A key cap: fill and outline, lit with its glow (strength p) or plain.
void key_cap(Mesh& m, const MenuLayout& l, Rect r, bool lit, float p) {
  const float s = l.scale;
  const auto edge = kelvview::ui::vector::rounded_rect(r.x, r.y, r.w, r.h, 7 * s);
  // Added before the fill so the glow lies behind the cap; its alpha runs from 0.3 at p = 0 to 0.5
  // at p = 1.
  if (lit) m.shadow(edge, 14 * s, with_alpha(G_ORANGE, 0.2f * p + 0.3f));
  m.fill_with(edge, KeyFillPaint{r.y, r.h}, l.pixel);
  m.stroke(edge, true, l.hairline(), false, lit ? G_ORANGE : with_alpha(G_LINE, 0.3f), l.pixel);
}

}  // namespace

Rect key_rect(const MenuLayout& l, size_t key) {
  const float s = l.scale;
  float x = 0, y = 0, cols = 1;
  // Character keys follow from column and row: with ten columns, key 13 is column 3 of row 1, at x
  // = 402 + 3 * 48.2 = 546.6 and y = 312 + 36 = 348.
  if (key < osk::OSK_SPACE) {
    x = 402 + KEY_PITCH_X * float(key % osk::OSK_COLS);
    y = 312 + KEY_PITCH_Y * float(key / osk::OSK_COLS);
  } else {
    // The fifth row by hand, on the same grid: 312 + 4 * 36 = 456, DEL at column 3 (546.6) and OK
    // at column 6 (691.2).
    y = 456;
    if (key == osk::OSK_SPACE) {
      x = 402, cols = 3;
    } else if (key == osk::OSK_DEL) {
      x = 546.6f, cols = 3;
    } else {
      x = 691.2f, cols = 4;
    }
  }
  const Point o = l.centred(x, y);
  // A wide key also covers the gaps between its columns: 3 columns give 3 * 42.2 + 2 * 6 = 138.6
  // design px.
  return {o[0], o[1], (KEY_W * cols + KEY_GAP * (cols - 1)) * s, KEY_H * s};
}

kelvview::ui::UiLayer draw_overlay(const front::Game& g, uint32_t width, uint32_t height) {
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  const auto req = osk::Requester::current(g);
  if (!g.ui || !req) {
    kelvview::ui::UiLayer empty;
    empty.canvas = canvas;
    return empty;
  }
  const MenuLayout l = MenuLayout::for_window(width, height);
  const float s = l.scale, px = l.pixel;
  Batch b = Batch::with_opacity(*g.ui, canvas, 1);
  dim_screen(b);
  {
    Mesh m;
    draw_dialog_panel(m, l, l.centred_rect({380, 206, 520, 330}));
    b.mesh(m);
  }
  const Point cap = l.centred(402, 223);
  draw_icon(b, req->icon, cap[0], cap[1], 24 * s, WHITE);
  Text{HudFont::Glass, 25, WHITE, 0.5f}.in_box(b, l, upper(req->caption), l.centred(438, 0)[0],
                                               l.centred(0, 222)[1], 26);
  pause_settings::draw_row_control(g, b, l, pause_settings::TextControl{req->text, req->max, true},
                                   l.centred(402, 0)[0], l.centred(878, 0)[0], l.centred(0, 277)[1],
                                   false, 1);
  // A cosine pulse that starts at 0, peaks at 1 when screen_time is 0.55 and is back at 0 at 1.1.
  const float p = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * g.screen_time / 1.1f);
  // No focus lights the first key and a focus past the end lights the last, so one cap is lit in
  // every frame.
  const size_t cursor = std::min(g.menu->keyboard_focus.value_or(0), osk::OSK_KEYS - 1);
  // The plain caps of one size are built once and appended where each key
  // stands; the lit one pulses and is built every frame.
  struct CapSize {
    float w, h, scale, pixel;
    bool operator==(const CapSize&) const = default;
  };
  // The key holds size and scale but no position, so all one-column caps share a mesh. A layout
  // has three widths (1, 3 and 4 columns), fewer than the eight meshes kept.
  thread_local Stamps<CapSize> caps;
  for (size_t k = 0; k < osk::OSK_KEYS; ++k) {
    const Rect r = key_rect(l, k);
    const bool lit = k == cursor;
    if (lit) {
      Mesh& m = screen_text::scratch_mesh();
      key_cap(m, l, r, true, p);
      b.mesh(m);
    } else {
      caps.draw(b, {r.w, r.h, s, px}, {r.x, r.y}, [&] {
        Mesh cap;
        key_cap(cap, l, {0, 0, r.w, r.h}, false, 0);
        return cap;
      });
    }
    const Colour c = lit ? G_ORANGE : G_TEXT;
    if (k < osk::OSK_SPACE) {
      const Text t{HudFont::Glass, 16, c, 0.5f};
      // The key number is also the byte offset into OSK_CHARS, so its characters must be single
      // bytes in key order.
      t.in_box(b, l, osk::OSK_CHARS.substr(k, 1), r.x + r.w / 2, r.y, KEY_H, Align::Centre);
      continue;
    }
    const Text t{HudFont::Glass, 14, c, 1.5f};
    const std::string_view label = k == osk::OSK_SPACE ? "SPACE" : k == osk::OSK_DEL ? "DEL" : "OK";
    if (k == osk::OSK_DEL) {
      // Icon and label are centred as a pair: 16 for the icon, 6 between, then the label. At scale
      // 1 a label 30 wide makes 52, leaving 43.3 either side in a 138.6 wide key.
      const float pair = 22 * s + t.width(b, l, label);
      const float x0 = r.x + (r.w - pair) / 2;
      draw_icon(b, DEL_ICON, x0, r.y + 7 * s, 16 * s, c);
      t.in_box(b, l, label, x0 + 22 * s, r.y, KEY_H);
    } else {
      t.in_box(b, l, label, r.x + r.w / 2, r.y, KEY_H, Align::Centre);
    }
  }
  // Any family other than PlayStation shows the Xbox prompts.
  const PromptFamily family = g.prefs->controls.prompt == PromptFamily::PlayStation
                                  ? PromptFamily::PlayStation
                                  : PromptFamily::Xbox;
  const std::array<HintItem, 5> hints{{
      {{HintKey::Confirm}, "TYPE"},
      {{HintKey::R}, "DELETE"},
      {{HintKey::Space}, "SPACE"},
      {{HintKey::Back}, req->left},
      {{HintKey::Menu}, req->right},
  }};
  draw_hint_bar(b, l, family, hints, 640, 502, 0.8f, 20, {});
  return std::move(b).into_layer();
}

}  // namespace kelvrun::menu_modern::requester
