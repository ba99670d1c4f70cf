// The race and pause screens' composition: the race view, the mirror, the
// head-up display and the pause pages of either look over the frozen race.

#include <algorithm>

#include "kelvrun/front/classic/draw_screen.hpp"
#include "kelvrun/front/classic/pause_pages.hpp"
#include "kelvrun/front/screen_draw.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/ghost_poses.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hud/driver.hpp"
#include "kelvrun/menu_modern/pause_layout.hpp"
#include "kelvrun/menu_modern/pause_menu.hpp"
#include "kelvview/drive/session.hpp"

namespace kelvrun::front {

using kelvview::ui::Batch;

std::vector<ScreenLayer> race_layers(Game& game, uint32_t width, uint32_t height) {
  std::vector<ScreenLayer> out;
  if (!game.road->race) return out;
  const kelvview::drive::Session& session = game.road->race->session;
  // The race view, full window, at the back.
  RaceViewLayer view;
  view.frame = kelvview::drive::camera_shake(
      session.view(session.race_view_pose(), game.prefs->settings.skid_marks,
                   game.prefs->settings.view.detailed_skids));
  const auto* demo = game.road->race->ghost_demo ? &*game.road->race->ghost_demo : nullptr;
  ghost_poses(session, demo, game.cheats.on(cheats::Cheat::Tulvan), view.frame.cars,
              view.frame.cars_second, view.frame.see_through);
  demo_shadows(session, demo, view.frame.shadows);
  // The modern pause screen's glass cards frost the race picture behind them.
  const bool modern_pause = game.screen != Screen::Race && game.modern_menus();
  if (modern_pause) {
    const menu_modern::PauseGlass glass = menu_modern::pause_layout(game, width, height);
    view.frame.frost.cards.assign(glass.cards.begin(), glass.cards.begin() + glass.count);
    view.frame.frost.radius = glass.radius;
  }
  out.emplace_back(std::move(view));
  const kelvview::ui::Canvas hud_canvas = kelvview::ui::Canvas::for_window(width, height);
  // The rear-view mirror, unless the player looks back, the start fly-by runs
  // or the modern pause menu covers the race.
  if (game.prefs->settings.camera_mirror && !session.rear_view && !session.in_start_fly_by() &&
      !modern_pause) {
    RaceViewLayer mirror;
    game.rear_view_mirror(mirror.frame, session, hud_canvas, width, height);
    out.emplace_back(std::move(mirror));
  }
  // The head-up display over the race: on the race screen, and paused under
  // the classic pause pages (the modern pause menu shows none).
  const bool paused = game.screen != Screen::Race;
  if (game.ui && (!paused || !game.modern_menus())) {
    const bool glass =
        game.prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster &&
        game.prefs->settings.view.modern_hud;
    Batch hud_batch = Batch::for_hud(*game.ui, hud_canvas, glass);
    const float fit = std::min(float(width) / hud_canvas.w, float(height) / hud_canvas.h);
    hud::draw(game, session, hud_batch, paused, fit > 0 ? 1 / fit : 1.0f);
    out.emplace_back(std::move(hud_batch).into_layer());
  }
  // The classic pause pages over the frozen race and its HUD.
  if (game.ui && paused && !game.modern_menus()) {
    switch (game.screen) {
      case Screen::PauseGfx:
        out.emplace_back(draw_black_backdrop(game, hud_canvas));
        out.emplace_back(draw_gfx_options_page(game, classic_canvas(game)));
        break;
      case Screen::PauseHud:
        out.emplace_back(draw_hud_settings_page(game, hud_canvas, session));
        break;
      default:
        out.emplace_back(draw_continue_race(game, hud_canvas));
        break;
    }
  }
  // The modern pause menu and its settings tabs over the frozen race.
  if (game.ui && paused && game.modern_menus()) {
    Batch batch = Batch::with_opacity(*game.ui, hud_canvas, 1);
    menu_modern::draw_pause(game, batch, menu_modern::MenuLayout::for_window(width, height),
                            session);
    out.emplace_back(std::move(batch).into_layer());
  }
  return out;
}

}  // namespace kelvrun::front
