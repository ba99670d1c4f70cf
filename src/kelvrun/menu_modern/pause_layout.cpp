/*
 * Works out where the pause screen's glass cards lie in window pixels. Cards are laid out in
 * canvas units, then scaled by r and shifted by the margins into centre and half-size form.
 */
#include "kelvrun/menu_modern/pause_layout.hpp"

#include <algorithm>
#include <vector>

#include "kelvrun/glass/layout.hpp"
#include "kelvview/ui/canvas.hpp"

namespace kelvrun::menu_modern {

PauseGlass pause_layout(const front::Game& game, uint32_t window_w, uint32_t window_h) {
  const auto canvas = kelvview::ui::Canvas::for_window(window_w, window_h);
  const float W = float(window_w), H = float(window_h);
  // A canvas 640 wide gives 0.75 x 0.6667 = 0.5; from 853.333 upward the scale stays at 0.6667.
  const float s = std::min(canvas.w / 853.333f, 1.0f) * 0.6666667f;
  const float r = std::min(W / canvas.w, H / canvas.h);
  // An unstretched canvas sits centred in the window, so half of the leftover space is added on
  // each side.
  const float ox = canvas.stretch ? 0 : (W - r * canvas.w) / 2;
  const float oy = canvas.stretch ? 0 : (H - r * canvas.h) / 2;
  MenuLayout l;
  l.scale = s;
  l.width = canvas.w;

  std::vector<Rect> rects = {{canvas.w - 259 * s, 28 * s, 234 * s, 119 * s},
                             l.centred_rect({62, 160, 1156, 52})};
  static constexpr Rect PAUSE[] = {{62, 228, 270, 64},  {62, 304, 270, 64},   {62, 536, 270, 64},
                                   {62, 388, 270, 132}, {352, 228, 520, 372}, {946, 534, 200, 66}};
  static constexpr Rect PAGES[] = {{62, 228, 700, 372}, {782, 228, 436, 372}};
  if (game.screen == Screen::Pause)
    for (const Rect& d : PAUSE) rects.push_back(l.centred_rect(d));
  else
    for (const Rect& d : PAGES) rects.push_back(l.centred_rect(d));

  PauseGlass out;
  for (const Rect& q : rects) {
    // The array holds PAUSE_CARDS entries, and any further rectangle is dropped.
    if (out.count == PAUSE_CARDS) break;
    out.cards[out.count++] = {(q.x + q.w / 2) * r + ox, (q.y + q.h / 2) * r + oy, q.w / 2 * r,
                              q.h / 2 * r};
  }
  out.radius = 12 * s * r;
  out.length = 12 * H / 720;
  return out;
}

}  // namespace kelvrun::menu_modern
