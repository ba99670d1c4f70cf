#include "kelvrun/front/classic/draw_screen.hpp"

#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/front/game.hpp"
#include "kelvrun/menu_modern/loading.hpp"
#include "kelvrun/menu_modern/rankings.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;

namespace {

using ClassicDraw = void (*)(Game&, Batch&);

// The classic drawing of a screen, or nothing while it has none.
ClassicDraw classic_screen(Screen s) {
  switch (s) {
    case Screen::Main:
      return draw_classic_main;
    case Screen::Single:
      return draw_classic_single;
    case Screen::Options:
      return draw_classic_options;
    case Screen::Track:
      return draw_classic_track;
    case Screen::Car:
      return draw_classic_car;
    case Screen::Graphics:
      return draw_classic_graphics;
    case Screen::Credits:
      return draw_classic_credits;
    case Screen::Multi:
      return draw_classic_multi;
    case Screen::Loading:
      return draw_classic_loading;
    case Screen::Results:
      return draw_classic_results;
    case Screen::Sound:
      return draw_classic_sound;
    case Screen::Controls:
      return draw_classic_controls;
    default:
      return nullptr;
  }
}

// Screens drawn the same way in both looks, or only in one of them.
bool always_classic(Screen s) {
  return s == Screen::Statistics || s == Screen::Multi;
}

std::vector<ScreenLayer> classic_layers(Game& game, ClassicDraw draw) {
  std::vector<ScreenLayer> out;
  if (!game.ui || !draw) return out;
  Batch batch = Batch::for_hud(*game.ui, classic_canvas(game), false);
  draw(game, batch);
  out.emplace_back(std::move(batch).into_layer());
  return out;
}

}  // namespace

kelvview::ui::Canvas classic_canvas(const Game& game) {
  return {640.0f, 400.0f, game.settings.menu_stretch};
}

std::vector<ScreenLayer> draw_screen(Game& game, uint32_t width, uint32_t height) {
  const Screen s = game.screen;
  // The race arm: without a running race view there is nothing to show.
  if (is_race_screen(s)) return {};
  if (s == Screen::Analysis || s == Screen::Intro || s == Screen::LeagueMovie) return {};
  if (game.modern_menus() && !always_classic(s)) {
    // The modern screens' own functions.
    switch (s) {
      case Screen::Loading:
        return menu_modern::loading::draw_screen(game, width, height);
      case Screen::Rankings:
        return menu_modern::rankings::draw_screen(game, width, height);
      default:
        return {};
    }
  }
  return classic_layers(game, classic_screen(s));
}

}  // namespace kelvrun::front
