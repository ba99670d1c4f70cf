// The race loader: builds a race from its set-up and reports its stages.

#include "kelvrun/front/race_load.hpp"

#include <fmt/format.h>

namespace kelvrun::front {

using kelvview::loading::LoadProgress;
using kelvview::loading::Stage;

kelv_sim::session::RaceSetup sim_setup(const RaceSetup& setup) {
  kelv_sim::session::RaceSetup s;
  s.game_dir = setup.game_dir;
  s.track = setup.track_number;
  s.cars = setup.cars;
  s.human = setup.player;
  s.laps = setup.laps;
  s.difficulty.difficulty = kelv_sim::race::Difficulty(setup.difficulty & 3);
  s.difficulty.division = setup.league_division;
  s.profiles = setup.drivers;
  return s;
}

LoadResult load_race(RaceSetup setup, const std::shared_ptr<LoadProgress>& progress) {
  auto stage = [&](Stage s, float f) -> std::expected<void, std::string> {
    return progress->set_stage(s, f);
  };
  if (auto r = stage(Stage::TrackData, 0.0f); !r) return std::unexpected(r.error());
  auto race = kelv_sim::session::Race::create(sim_setup(setup));
  if (!race) return std::unexpected(race.error());
  // The track scene, its remaster look and the race sounds are built here by
  // their own loaders once they join the race; their stages pass at once.
  for (Stage s : {Stage::World, Stage::Cars, Stage::Scene, Stage::Remaster, Stage::Audio})
    if (auto r = stage(s, 1.0f); !r) return std::unexpected(r.error());
  if (auto r = stage(Stage::Grid, 0.0f); !r) return std::unexpected(r.error());
  return LoadedRace{kelvview::drive::Session::wrap(std::move(*race), setup.player)};
}

void load_race_job(jobs::Sender<LoadResult> tx, RaceSetup setup,
                   std::shared_ptr<LoadProgress> progress,
                   std::shared_ptr<std::atomic<bool>> stop) {
  if (stop && stop->load()) progress->cancel();
  LoadResult result = load_race(std::move(setup), progress);
  if (stop && stop->load()) progress->cancel();
  tx.send(std::move(result));
}

std::string stage_report(const LoadProgress& progress, LoadClock::time_point now) {
  const auto log = progress.log();
  std::string out;
  for (size_t i = 0; i < log.size(); ++i) {
    const auto end = i + 1 < log.size() ? log[i + 1].began : now;
    if (i > 0) out += ", ";
    out += fmt::format("{} {:.0f} ms", kelvview::loading::stage_name(log[i].stage),
                       ms_between(log[i].began, end));
  }
  return out;
}

}  // namespace kelvrun::front
