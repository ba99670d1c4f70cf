#include "kelvrun/front/classic/draw_screen.hpp"

#include <algorithm>

#include "kelvrun/front/classic/classic_screens.hpp"
#include "kelvrun/front/classic/pause_pages.hpp"
#include "kelvrun/front/dial_hub.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/ghost_poses.hpp"
#include "kelvrun/game/movie.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hud/driver.hpp"
#include "kelvrun/menu_modern/analysis.hpp"
#include "kelvrun/menu_modern/car.hpp"
#include "kelvrun/menu_modern/credits.hpp"
#include "kelvrun/menu_modern/league/load/league_load.hpp"
#include "kelvrun/menu_modern/league/table.hpp"
#include "kelvrun/menu_modern/loading.hpp"
#include "kelvrun/menu_modern/options_screens.hpp"
#include "kelvrun/menu_modern/pause_layout.hpp"
#include "kelvrun/menu_modern/pause_menu.hpp"
#include "kelvrun/menu_modern/rankings.hpp"
#include "kelvrun/menu_modern/replays.hpp"
#include "kelvrun/menu_modern/track_select.hpp"
#include "kelvrun/screens/personal/personal_classic.hpp"
#include "kelvrun/screens/personal/personal_screen.hpp"
#include "kelvrun/screens/results/results.hpp"
#include "kelvrun/screens/sound/sound_classic.hpp"
#include "kelvrun/screens/sound/sound_options.hpp"
#include "kelvview/drive/session.hpp"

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
    case Screen::Statistics:
      return draw_classic_statistics;
    case Screen::Credits:
      return draw_classic_credits;
    case Screen::Multi:
      return draw_classic_multi;
    case Screen::Loading:
      return draw_classic_loading;
    case Screen::Results:
      return draw_classic_results;
    case Screen::Sound:
      return screens::sound::draw_classic_sound;
    case Screen::Controls:
      return draw_classic_controls;
    case Screen::League:
      return draw_classic_league;
    case Screen::Rankings:
      return draw_classic_rankings;
    case Screen::Replays:
      return draw_classic_recordings;
    case Screen::Personal:
      return screens::personal::draw_classic_personal;
    case Screen::LeagueTable:
      return draw_classic_league_table;
    case Screen::LeagueLoad:
      return draw_classic_league_load;
    case Screen::LeagueResults:
      return draw_classic_league_results;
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

// The classic car screen: its 3D preview first when the remaster look shows
// the hologram car, then the menu batch.
std::vector<ScreenLayer> classic_car_layers(Game& game, uint32_t width, uint32_t height) {
  std::vector<ScreenLayer> out;
  if (!game.ui) return out;
  auto preview = classic_car_preview(game, width, height);
  Batch batch = Batch::for_hud(*game.ui, classic_canvas(game), false);
  if (preview) {
    out.emplace_back(RaceViewLayer{std::move(*preview)});
    draw_classic_car_over(game, batch, std::array{width, height});
  } else {
    draw_classic_car(game, batch);
  }
  out.emplace_back(std::move(batch).into_layer());
  return out;
}

}  // namespace

kelvview::ui::Canvas classic_canvas(const Game& game) {
  return {640.0f, 400.0f, game.prefs->settings.menu_stretch};
}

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

std::vector<ScreenLayer> draw_screen(Game& game, uint32_t width, uint32_t height) {
  const Screen s = game.screen;
  if (is_race_screen(s)) return race_layers(game, width, height);
  // The analysis screen has the modern look alone, in both graphics modes.
  if (s == Screen::Analysis) return menu_modern::analysis::draw_screen(game, width, height);
  if (s == Screen::Intro || s == Screen::LeagueMovie) return {draw_movie_screen(game)};
  if (game.modern_menus() && !always_classic(s)) {
    // The modern screens' own functions.
    switch (s) {
      case Screen::Car:
        return menu_modern::car::draw_screen(game, width, height);
      case Screen::Loading:
        return menu_modern::loading::draw_screen(game, width, height);
      case Screen::Results:
        return screens::results::draw_screen(game, width, height);
      case Screen::LeagueResults:
        if (game.road->race) return screens::results::draw_screen(game, width, height);
        return classic_layers(game, draw_classic_league_results);
      case Screen::Rankings:
        return menu_modern::rankings::draw_screen(game, width, height);
      case Screen::LeagueLoad:
        return menu_modern::league_load::draw_screen(game, width, height);
      case Screen::LeagueTable:
        return menu_modern::league_table::draw_screen(game, width, height);
      case Screen::Personal:
        return screens::personal::draw_personal_screen(game, width, height);
      case Screen::Replays:
        return menu_modern::replays::draw(game, width, height);
      case Screen::Main:
      case Screen::Single:
      case Screen::Options:
      case Screen::League:
        return draw_dial_hub(game, width, height);
      case Screen::Track:
        return menu_modern::draw_track_select(game, width, height);
      case Screen::Graphics:
        return menu_modern::draw_graphics_options(game, width, height);
      case Screen::Controls:
        return menu_modern::draw_controls_options(game, width, height);
      case Screen::Sound:
        return screens::sound::draw_sound_options(game, width, height);
      case Screen::Credits:
        return menu_modern::draw_credits(game, width, height);
      default:
        return {};
    }
  }
  if (s == Screen::Car) return classic_car_layers(game, width, height);
  return classic_layers(game, classic_screen(s));
}

}  // namespace kelvrun::front
