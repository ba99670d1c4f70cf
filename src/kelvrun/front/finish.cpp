// What a finished race leaves behind: the driving statistics of the run (and,
// as they join, the hiscores, the replay and the league result).

#include <algorithm>
#include <cmath>

#include "kelv-audio/audio.hpp"
#include "kelv-sim/body.hpp"
#include "kelv-sim/demo.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/controls/rumble.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/game/stats_state.hpp"
#include "kelvrun/stats.hpp"

namespace kelvrun::front {

namespace {

// The index of the first car marked human, in the numbering that r.order() also uses; none when no
// car is human, and both callers then return without touching the run.
std::optional<size_t> human_car(const kelv_sim::session::Race& r) {
  for (size_t i = 0; i < r.cars.size(); ++i)
    if (r.cars[i].human) return i;
  return std::nullopt;
}

}  // namespace

void Game::finish_hook() {
  update_hiscores();
  // A time attack run still reaches the statistics, but with count false and place 0.
  record_stats(kind != GameKind::TimeAttack);
  if (kind == GameKind::LeagueRace) apply_league_race();
}

// Feeds one step of dt to the run that record_stats later takes; road->race must be set. Steps
// during the countdown, or after the player has finished or been knocked out, add nothing.
void Game::sample_stats(float dt) {
  const RaceInPlay& play = *road->race;
  const auto& r = play.session.race;
  const auto me = human_car(r);
  if (play.play_kind != 0 || play.rerun || !me || r.countdown > 0.0f) return;
  const auto& rc = r.cars[*me];
  if (rc.progress.finished || rc.progress.knocked_out) return;
  stats::StatsFrame f;
  // Flips at the player's own entry: with order 3, 0, 2 and the player at 0, car 3 goes to ahead
  // and car 2 to behind.
  bool before = true;
  for (size_t i : r.order()) {
    if (i == *me) {
      before = false;
      continue;
    }
    const auto& o = r.cars[i];
    if (o.progress.finished || o.progress.knocked_out) continue;
    (before ? f.ahead : f.behind).push_back(uint32_t(i));
  }
  const auto& v = rc.car.vel;
  f.speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  f.speed_kmh = rc.substep_out.speed_kmh;
  f.drifting = rc.substep_out.sliding;
  // One wheel on the ground is enough to not count as airborne.
  f.airborne = rc.substep_out.wheels_down == 0;
  stats::update(statistics->stats_run, dt, f);
}

void Game::record_stats(bool counted) {
  if (!road->race || road->race->play_kind != 0) return;
  const auto& r = road->race->session.race;
  const auto me = human_car(r);
  if (!me || statistics->stats_run.time <= 0.0) return;
  stats::StatsRun run = std::move(statistics->stats_run);
  // A moved-from run has no dependable contents, so the next race's samples need this fresh one.
  statistics->stats_run = {};
  run.best_lap = r.cars[*me].progress.best_lap;
  size_t place = 0;
  bool count = false;
  if (counted) {
    const auto order = r.order();
    const auto it = std::find(order.begin(), order.end(), *me);
    count = it != order.end();
    // Zero-based: second in the order gives 1. If the player is not in it, this is the order's
    // size and count is false.
    place = size_t(it - order.begin());
  }
  const std::string track =
      road->race->track < installed->tracks.size() ? installed->tracks[road->race->track].name : "";
  const uint32_t car = prefs->settings.car < installed->cars.size()
                           ? installed->cars[prefs->settings.car].number
                           : 0;
  statistics->stats.add_run(run, track, car, count, place);
  save_stats();
}

}  // namespace kelvrun::front
