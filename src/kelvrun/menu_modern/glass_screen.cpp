/*
 * Assembles a glass-card screen as layers from back to front: the grid backdrop, the layers
 * holo_view returns for the cards, and the caller's foreground. One MenuLayout, made from the
 * window size, is passed to both callbacks, so cards and foreground drawing line up.
 */
#include "kelvrun/menu_modern/glass_screen.hpp"

#include <optional>

#include "kelvrun/game/game.hpp"
#include "kelvrun/menu_modern/backdrop.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvview/ui/canvas.hpp"

namespace kelvrun::menu_modern {

namespace {
// The grid backdrop's vertices (some 2.5 x 10^4), taken in one allocation.
constexpr size_t RESERVE_BACKDROP = 28000;
}  // namespace

std::vector<front::ScreenLayer> glass_screen(const front::Game& game, uint32_t width,
                                             uint32_t height, const GlassCardsOf& cards,
                                             const DrawForeground& draw) {
  std::vector<front::ScreenLayer> out;
  // Without game.ui no batch can be made, so the result is empty and neither callback runs.
  if (!game.ui) return out;
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  const MenuLayout l = MenuLayout::for_canvas(canvas.w, canvas.h, float(width), float(height));
  Batch bg = Batch::with_opacity(*game.ui, canvas, 1);
  bg.vertices.reserve(RESERVE_BACKDROP);
  draw_grid_backdrop(bg, l);
  out.emplace_back(std::move(bg).into_layer());
  std::vector<GlassCard> glass;
  // Card corners are 12 design px, scaled here because GlassCard gets canvas units like its
  // rectangle.
  for (const Rect& r : cards(l)) glass.push_back({r, 12 * l.scale});
  for (auto& layer : holo_view(game, width, height, std::nullopt, glass, std::nullopt))
    out.push_back(std::move(layer));
  Batch fg = Batch::with_opacity(*game.ui, canvas, 1);
  draw(fg, l);
  out.emplace_back(std::move(fg).into_layer());
  return out;
}

}  // namespace kelvrun::menu_modern
