// The attract demo: the main menu's idle timer, the demo's start, and the way
// back to the menu that gives the player's HUD choices back.

#include "kelv-sim/sheet.hpp"
#include "kelvrun/game/attract_demo.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"

namespace kelvrun::front {

void Game::update_idle(float dt) {
  if (screen != Screen::Main || attract_demo->attract) {
    // While the demo runs the timer is left alone. On other screens both values are reset, so the
    // menu is next entered with the full ATTRACT_IDLE_S wait.
    if (!attract_demo->attract) {
      attract_demo->idle_time = 0.0f;
      attract_demo->idle_limit = ATTRACT_IDLE_S;
    }
    return;
  }
  if (!attract_demo->attract_armed || menu->quit_confirm.open || prefs->display_revert.open() ||
      loading_race()) {
    // Only the elapsed time restarts; the limit set by back_to_menu stays in force.
    attract_demo->idle_time = 0.0f;
    return;
  }
  attract_demo->idle_time += dt;
  if (attract_demo->idle_time < attract_demo->idle_limit) return;
  start_attract(false, 0);
  request_screen(Screen::Loading, std::nullopt);
}

void Game::start_attract(bool fixed, size_t track) {
  std::vector<size_t> all;
  // Division 205 passes (205 % 100 is 5), while 210 and 405 do not.
  for (size_t i = 0; i < installed->tracks.size(); ++i)
    if (installed->tracks[i].division <= 399 && installed->tracks[i].division % 100 < 10)
      all.push_back(i);
  std::vector<size_t> candidates = all;
  if (road->race_track) std::erase(candidates, *road->race_track);
  // When the last raced track is the only eligible one, it is allowed again. With no eligible
  // track at all, the track from the settings is used.
  if (candidates.empty()) candidates = all;

  if (!fixed) {
    track = prefs->settings.track;
    if (!candidates.empty()) {
      const uint32_t r = next_random();
      track = candidates[r % candidates.size()];
    }
  }
  attract_demo->attract_track = track;

  // The snapshot must be taken before the lines below overwrite the settings and kind. A second
  // start without back_to_menu between them would store the demo's values over the player's.
  attract_demo->attract_snapshot = AttractSnapshot{HudChoices::of(prefs->settings), uint8_t(kind)};
  prefs->settings.hud_map = false;
  prefs->settings.info_detail = 0;
  prefs->settings.checkpoint_info = 0;
  prefs->settings.road_map = 0;
  kind = GameKind::QuickRace;
  attract_demo->attract = true;
}

void Game::back_to_menu(bool demo_ended) {
  if (attract_demo->attract_snapshot) {
    attract_demo->attract_snapshot->hud.put(prefs->settings);
    kind = GameKind(attract_demo->attract_snapshot->kind);
    // Cleared so that a later call does not put old choices over newer ones.
    attract_demo->attract_snapshot.reset();
  }
  attract_demo->attract = false;
  attract_demo->idle_time = 0.0f;
  attract_demo->idle_limit = demo_ended ? ATTRACT_REARM_S : ATTRACT_IDLE_S;
  // With a load under way, control goes to cancel_load, and the race and screen are not touched
  // here.
  if (road->loader) {
    cancel_load();
    return;
  }
  road->race.reset();
  change_screen(Screen::Main);
}

}  // namespace kelvrun::front
