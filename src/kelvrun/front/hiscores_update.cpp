// Entering a finished race into the track's hiscore tables.

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "kelv-data/say.hpp"
#include "kelv-sim/ghost.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvview/ui/previews.hpp"

namespace kelvrun::front {

void Game::update_hiscores() {
  // Cleared before the early returns, so a knockout game, a missing race or a race without a human
  // leaves no results from the race before.
  road->hiscore_results.clear();
  if (kind == GameKind::Knockout || !road->race) return;
  const auto& r = road->race->session.race;
  const auto human = std::find_if(r.cars.begin(), r.cars.end(),
                                  [](const kelv_sim::session::RaceCar& c) { return c.human; });
  if (human == r.cars.end()) return;
  const std::optional<uint32_t> best_lap = human->progress.best_lap;
  const std::optional<uint32_t> race_ms = human->progress.finished;
  const uint32_t laps = r.laps;

  // A finished quick race with a lap time enters three tables, and any other finished kind two. A
  // race left unfinished after a timed lap enters only the best lap table.
  std::vector<hiscore::Kind> kinds;
  if (race_ms) {
    if (kind == GameKind::QuickRace) kinds.push_back(hiscore::Kind::SingleRace);
    kinds.push_back(hiscore::Kind::BestRace);
  }
  if (best_lap) kinds.push_back(hiscore::Kind::BestLap);

  // A time that is missing becomes 0 here, but it is never ranked: the list above leaves out the
  // tables that would compare it.
  const hiscore::HiscoreEntry entry{.name = prefs->settings.player_name,
                                    .car = prefs->settings.car < installed->cars.size()
                                               ? installed->cars[prefs->settings.car].name
                                               : std::string(),
                                    .extra = 0,
                                    .points = 0,
                                    .best_lap_ms = best_lap.value_or(0),
                                    .time_ms = race_ms.value_or(0)};
  const std::string track =
      road->race->track < installed->tracks.size() ? installed->tracks[road->race->track].name : "";
  const auto dir = hiscore::hiscores_dir(prefs->keep_data);
  for (const hiscore::Kind k : kinds) {
    const bool lap = k == hiscore::Kind::BestLap;
    const std::string name = hiscore::file_name(k, track, laps, prefs->settings.difficulty);
    // A race of 5 laps passes 5 for the race tables and 1 for the lap table, both when loading and
    // when building the default table.
    const uint32_t factor = lap ? 1 : laps;
    const hiscore::HiscoreTable before = hiscore::load(installed->game_dir, dir, name, factor);
    // The old table is kept beside the changed copy because the place is found in it and the
    // result takes both.
    hiscore::HiscoreTable after = before;
    const uint32_t place =
        hiscore::time_place(before.entries, lap ? entry.best_lap_ms : entry.time_ms, lap);
    after.insert(place, entry);
    // Without a hiscore directory nothing is written, and a failed save is only reported; in both
    // cases the result is still added below.
    if (dir) {
      if (auto saved = after.save(*dir, name); !saved) {
        kelv_data::say::err("hiscores: {}", saved.error());
        std::fflush(stderr);
      }
    }
    road->hiscore_results.push_back(hiscore::result(
        k, lap, place, before, after, hiscore::default_table(installed->game_dir, factor)));
  }
  auto rank = [](hiscore::Kind k) {
    return k == hiscore::Kind::BestLap ? 0 : k == hiscore::Kind::BestRace ? 1 : 2;
  };
  // The tables were filled as single race, best race, best lap; the ranks 2, 1 and 0 turn that
  // round, so the best lap comes first.
  std::stable_sort(road->hiscore_results.begin(), road->hiscore_results.end(),
                   [&](const auto& a, const auto& b) { return rank(a.kind) < rank(b.kind); });
}

}  // namespace kelvrun::front
