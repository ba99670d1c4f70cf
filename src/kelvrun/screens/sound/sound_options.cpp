/*
 * Builds the modern Sound screen as two batches, a backdrop and a foreground holding the frame,
 * the tab bar and the body of the open tab. The sound page's sound_tab picks the body.
 * options_layers takes both batches together with the card rectangles and turns them into the
 * returned layers.
 */
#include "kelvrun/screens/sound/sound_options.hpp"

#include "kelvrun/game/game.hpp"
#include "kelvrun/menu_modern/frame.hpp"
#include "kelvrun/menu_modern/options_screens.hpp"
#include "kelvrun/menu_modern/pause_settings.hpp"
#include "kelvrun/screens/sound/sound_page.hpp"
#include "kelvrun/screens/sound/sound_songs.hpp"
#include "kelvview/ui/canvas.hpp"

namespace kelvrun::screens::sound {

using namespace menu_modern;

std::vector<GlassCard> sound_card_rects(const MenuLayout& l) {
  std::vector<GlassCard> cards = options_card_rects(l);
  // The tab bar's card goes after the scaffold's own cards; its corner radius scales with the
  // window.
  cards.push_back({l.centred_rect({62, 160, 1156, 52}), 12 * l.scale});
  return cards;
}

std::vector<front::ScreenLayer> draw_sound_options(const front::Game& game, uint32_t width,
                                                   uint32_t height) {
  // The batches below dereference game.ui, so without it there are no layers.
  if (!game.ui) return {};
  const auto canvas = kelvview::ui::Canvas::for_window(width, height);
  const MenuLayout l = MenuLayout::for_window(width, height);
  const std::vector<GlassCard> cards = sound_card_rects(l);
  const float t = game.screen_time;
  Batch bg = Batch::with_opacity(*game.ui, canvas, 1);
  draw_grid_backdrop(bg, l);
  Batch fg = Batch::with_opacity(*game.ui, canvas, 1);
  draw_frame(fg, l, t, "sound", "OPTIONS // SOUND", "88-137:63", "SOUNDSCREEN", "187-C-63");
  draw_tab_bar(game, fg, l, SOUND_TABS, game.sound_page->sound_tab);
  const float p = options_pulse(t);
  if (game.sound_page->sound_tab == 1)
    sound_songs::draw(game, fg, l, p);
  else
    pause_settings::draw_hints(game, fg, l, p);
  // Both batches are moved away here, so all drawing into them has to come before.
  return options_layers(game, width, height, std::move(bg), std::move(fg), cards);
}

}  // namespace kelvrun::screens::sound
