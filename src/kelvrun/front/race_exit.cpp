// The pause menu's two ways out of a race: starting it again in place, and
// leaving it for the menus.

#include "kelv-audio/audio.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/stats_state.hpp"

namespace kelvrun::front {

void Game::restart_race() {
  // Statistics are recorded before the race is put back on the grid and stats_run is emptied,
  // since both wipe the run.
  record_stats(false);
  if (road->race) {
    RaceInPlay& play = *road->race;
    auto& r = play.session.race;
    r.place_on_grid();
    if (play.qde_recorder) play.qde_recorder->clear();
    if (play.replay_recorder) play.replay_recorder->frames.clear();
    // The recorders restart empty only where one already exists, so a restart never turns
    // recording on.
    if (play.ghost_recorder) play.ghost_recorder.emplace();
    play.pending_respawn.reset();
    play.cut_mark = false;
    play.finish_timer.reset();
    play.message.reset();
    play.ghost_laps = 0;
    play.records_laps = 0;
    play.race_offered = false;
    play.session.reset_effects();
    play.session.reset_camera();
    play.session.timeline.reset();
    play.session.fly_by = true;
    switch_viewed_car(play);
    publish_hud_state();
  }
  statistics->stats_run = {};
  screen = Screen::Race;
}

void Game::exit_race() {
  save_replay();
  record_stats(false);
  // The destination has to be worked out before road->race is reset, because play_kind lives in
  // the race. Saving the replay and recording statistics come before the reset for the same
  // reason.
  const bool to_replays = road->race && (road->race->play_kind == 1 || road->race_from_replays);
  road->race.reset();
  change_screen(to_replays ? Screen::Replays : Screen::Main);
}

}  // namespace kelvrun::front
