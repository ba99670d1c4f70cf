// The attract demo: the main menu's idle timer, the demo's start, and the way
// back to the menu that gives the player's HUD choices back.

#include "kelvrun/game/game.hpp"

namespace kelvrun::front {

void Game::update_idle(float dt) {
  if (screen != Screen::Main || attract) {
    if (!attract) {
      idle_time = 0.0f;
      idle_limit = ATTRACT_IDLE_S;
    }
    return;
  }
  if (!attract_armed || quit_confirm.open || display_revert.open() || loading_race()) {
    idle_time = 0.0f;
    return;
  }
  idle_time += dt;
  if (idle_time < idle_limit) return;
  start_attract(false, 0);
  request_screen(Screen::Loading, std::nullopt);
}

void Game::start_attract(bool fixed, size_t track) {
  std::vector<size_t> all;
  for (size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].division <= 399 && tracks[i].division % 100 < 10) all.push_back(i);
  std::vector<size_t> candidates = all;
  if (race_track) std::erase(candidates, *race_track);
  if (candidates.empty()) candidates = all;

  if (!fixed) {
    track = settings.track;
    if (!candidates.empty()) {
      const uint32_t r = next_random();
      track = candidates[r % candidates.size()];
    }
  }
  attract_track = track;

  attract_snapshot = AttractSnapshot{HudChoices::of(settings), uint8_t(kind)};
  settings.hud_map = false;
  settings.info_detail = 0;
  settings.checkpoint_info = 0;
  settings.road_map = 0;
  kind = GameKind::QuickRace;
  attract = true;
}

void Game::back_to_menu(bool demo_ended) {
  if (attract_snapshot) {
    attract_snapshot->hud.put(settings);
    kind = GameKind(attract_snapshot->kind);
    attract_snapshot.reset();
  }
  attract = false;
  idle_time = 0.0f;
  idle_limit = demo_ended ? ATTRACT_REARM_S : ATTRACT_IDLE_S;
  if (loader) {
    cancel_load();
    return;
  }
  race.reset();
  change_screen(Screen::Main);
}

}  // namespace kelvrun::front
