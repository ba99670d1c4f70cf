/*
 * Builds the modern options screens as a stack of layers from two batches, one behind the 3D view
 * and one in front of it. The scaffold fills the back batch with the grid, then the front one with
 * the frame, the screen's own body and the hint bar, and hands both over to be stacked. The
 * graphics screen is that scaffold with the page strip as its body.
 */
#include "kelvrun/menu_modern/options_screens.hpp"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/glass/text.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/hints.hpp"
#include "kelvrun/menu_modern/pause_settings.hpp"
#include "kelvview/ui/canvas.hpp"
#include "kelvview/ui/vector/path.hpp"

namespace kelvrun::menu_modern {

// A raised cosine, so it starts and ends each cycle smoothly: 0 at t = 0, 1 at 0.55 s and 0 again
// at 1.1 s.
float options_pulse(float t) {
  return 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * t / 1.1f);
}

std::vector<front::ScreenLayer> options_layers(const front::Game& game, uint32_t width,
                                               uint32_t height, Batch bg, Batch fg,
                                               const std::vector<GlassCard>& cards) {
  // Both batches are moved into their layers, so nothing more can be drawn on them after this
  // call.
  std::vector<front::ScreenLayer> out;
  out.emplace_back(std::move(bg).into_layer());
  for (auto& layer : holo_view(game, width, height, std::nullopt, cards, std::nullopt))
    out.push_back(std::move(layer));
  out.emplace_back(std::move(fg).into_layer());
  return out;
}

std::vector<GlassCard> options_card_rects(const MenuLayout& l) {
  const float r = 12 * l.scale;
  return {{logo_rect(l), r},
          {l.centred_rect({62, 228, 700, 372}), r},
          {l.centred_rect({782, 228, 436, 372}), r}};
}

void draw_page_strip(const front::Game& game, Batch& b, const MenuLayout& l, size_t page) {
  const float s = l.scale, px = l.pixel;
  static constexpr std::array<std::string_view, 2> PAGES = {"DISPLAY", "DETAIL"};
  // Taken off each measured label width, so the underline and the space to the next label start
  // from the shortened width.
  constexpr float TRAIL = 0.888889f;
  std::array<float, 2> xs{}, ws{};
  float x = l.centred(104, 0)[0];
  for (size_t i = 0; i < PAGES.size(); ++i) {
    const TextStyle st =
        text_style(l, HudFont::Glass, 18, i == page ? Colour{1, 1, 1, 1} : G_DIM, 1);
    xs[i] = x;
    ws[i] = b.text_width(HudFont::Glass, PAGES[i], st) - TRAIL;
    x += ws[i] + 28 * s;
  }
  // A page past the last label gets no underline, and no label is highlighted.
  if (page < PAGES.size()) {
    Mesh m;
    const auto under =
        kelvview::ui::vector::rounded_rect(xs[page], l.centred(0, 206)[1], ws[page], 2 * s, 1 * s);
    m.shadow(under, 8 * s, with_alpha(G_ORANGE, 0.5f));
    m.fill(under, G_ORANGE, px);
    b.mesh(m);
  }
  const float top = l.centred(0, 178)[1];
  for (size_t i = 0; i < PAGES.size(); ++i)
    draw_text_at(b, l, HudFont::Glass, 18, PAGES[i], xs[i], top,
                 i == page ? Colour{1, 1, 1, 1} : G_DIM, 1, true, 28);
  const float cy = l.centred(0, 192)[1];
  draw_key_chip(game.prefs->controls.prompt, b, s, px, {l.centred(75, 0)[0], cy}, "Q",
                HintKey::PrevTab);
  // Placed from the measured end of the last label, so it must come after the loop that fills xs
  // and ws.
  draw_key_chip(game.prefs->controls.prompt, b, s, px, {xs[1] + ws[1] + 29 * s, cy}, "E",
                HintKey::NextTab);
}

std::vector<front::ScreenLayer> draw_options_screen(const front::Game& game, uint32_t width,
                                                    uint32_t height, const OptionsFrame& frame,
                                                    const OptionsBody& body) {
  // The batches below dereference game.ui, so without it the screen has no layers at all.
  if (!game.ui) return {};
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  const MenuLayout l = MenuLayout::for_window(width, height);
  const std::vector<GlassCard> cards = options_card_rects(l);
  const float t = game.screen_time;
  Batch bg = Batch::with_opacity(*game.ui, canvas, 1);
  draw_grid_backdrop(bg, l);
  Batch fg = Batch::with_opacity(*game.ui, canvas, 1);
  draw_frame(fg, l, t, frame.title, frame.path, frame.code, frame.stamp, frame.serial);
  // Calling an empty std::function throws, so a screen without a body skips this step.
  if (body) body(fg, l);
  pause_settings::draw_hints(game, fg, l, options_pulse(t));
  return options_layers(game, width, height, std::move(bg), std::move(fg), cards);
}

std::vector<front::ScreenLayer> draw_graphics_options(const front::Game& game, uint32_t width,
                                                      uint32_t height) {
  // Without a display snapshot the first page shows; a stored page above 1 is held at 1, the last
  // label's index.
  const size_t page =
      game.prefs->display_snapshot ? std::min<size_t>(game.prefs->display_snapshot->page, 1) : 0;
  return draw_options_screen(
      game, width, height,
      {"graphics", "OPTIONS // GRAPHICS", "88-137:62", "GRAPHICSCREEN", "187-C-62"},
      [&](Batch& fg, const MenuLayout& l) { draw_page_strip(game, fg, l, page); });
}

}  // namespace kelvrun::menu_modern
