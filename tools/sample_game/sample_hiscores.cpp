/*
 * Plays one race through the game's own update loop without waiting on real time, then saves the
 * results it left in memory. The first error ends the run, and files saved before it stay on disk.
 */
#include "sample_hiscores.hpp"

#include <fmt/format.h>

#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hiscore.hpp"

namespace kelv_sample {

kelv_data::Result<void> write_sample_hiscores(const std::filesystem::path& dir) {
  using kelvrun::Screen;
  using kelvrun::front::Game;
  Game g = Game::load(dir);
  g.prefs->settings.track = 0;
  g.prefs->settings.laps = 3;
  // No keys are held in the loop below, so the autopilot has to do the driving.
  g.road->autopilot = true;
  if (auto r = g.start_race(); !r)
    return std::unexpected(fmt::format("sample race: {}", r.error()));
  g.set_screen(Screen::Race);
  const kelvrun::front::HeldKeys none;
  // At most 36000 steps of 1/60 s, ten minutes of game time, so a race that never ends cannot hang
  // the tool.
  for (int i = 0; i < 60 * 60 * 10 && g.screen == Screen::Race; ++i) g.update(1.0f / 60, none);
  if (g.screen != Screen::Results || !g.road->race)
    return std::unexpected(std::string("sample race: no finish"));
  const auto& race = g.road->race->session.race;
  const std::string track = g.installed->tracks.at(g.road->race->track).name;
  const std::filesystem::path out = dir / "Player" / "HiScores";
  // The tables the finish entered the race into.
  for (const auto& result : g.road->hiscore_results) {
    kelvrun::hiscore::HiscoreTable t;
    t.entries = result.table;
    t.changed = true;
    const uint32_t laps = race.laps;
    // Track and laps come from the race itself, but the difficulty is whatever the loaded
    // preferences hold.
    if (auto r = t.save(out, kelvrun::hiscore::file_name(result.kind, track, laps,
                                                         g.prefs->settings.difficulty));
        !r)
      return r;
  }
  // The player's best lap and race.
  for (const auto& car : race.cars) {
    if (!car.human) continue;
    const auto& p = car.progress;
    kelvrun::hiscore::TrackRecords rec;
    if (p.best_lap) {
      kelvrun::hiscore::LapRecord lap{*p.best_lap, {}};
      rec.lap = lap;
    }
    // Without a finish time only the lap, if there is one, goes into the record.
    if (p.finished) rec.offer_race(p.splits, race.laps, *p.finished);
    if (auto r = rec.save(out, track, race.laps); !r) return r;
  }
  return {};
}

}  // namespace kelv_sample
