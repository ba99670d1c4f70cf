// Running a recorded race again: the race a replay describes, its frames fed
// in order, the player's first lap as ghost samples, and the computer
// drivers' profiles by name.

#include <algorithm>

#include "kelv-data/num.hpp"
#include "kelv-sim/ghost.hpp"
#include "kelv-sim/replay.hpp"
#include "kelv-sim/session.hpp"

namespace kelv_sim::replay {

using kelv_data::Result;
using session::Race;

std::optional<std::vector<race::DriverProfile>> Replay::players(
    const std::filesystem::path& game_dir) const {
  if (profiles.empty()) return std::nullopt;
  std::vector<race::DriverProfile> installed = race::list_profiles(game_dir);
  std::vector<race::DriverProfile> out;
  out.reserve(profiles.size());
  for (const std::string& name : profiles) {
    auto it = std::find_if(installed.begin(), installed.end(), [&](const race::DriverProfile& p) {
      return kelv_data::num::eq_ignore_ascii_case(p.name, name);
    });
    out.push_back(it != installed.end() ? *it : race::DriverProfile::empty());
  }
  return out;
}

Result<Race> Replay::start_race(const std::filesystem::path& game_dir) const {
  session::RaceSetup setup;
  setup.game_dir = game_dir;
  setup.track = track;
  setup.cars = cars;
  setup.human = player;
  setup.laps = laps;
  setup.difficulty.difficulty = difficulty;
  if (division) setup.difficulty.division = *division;
  setup.profiles = players(game_dir);
  auto race = Race::create(setup);
  if (!race) return race;
  if (knockout) race->set_rules(true);
  if (!catch_up) race->levels.catch_up = 0;
  if (player && *player < race->cars.size()) race->cars[*player].car.manual = manual_gears;
  race->set_fixed_rate(tick_hz && *tick_hz > 0, tick_hz.value_or(0));
  return race;
}

void Replay::apply_frame(Race& race, const ReplayFrame& frame) {
  if (frame.respawn && *frame.respawn < race.cars.size()) race.respawn_car(*frame.respawn);
  if (frame.skip_flyby) race.countdown = std::min(race.countdown, 6.0f);
  // Without an input car the input drives the race's human car, exactly as
  // in the recorded race; with one, the replay mode hands it to that car.
  race.sim_step(frame.dt, frame.input, frame.input_car.has_value(), frame.input_car.value_or(0));
}

Result<std::pair<std::vector<ghost::GhostPose>, uint32_t>> Replay::resimulate(
    const std::filesystem::path& game_dir) const {
  if (!player) return std::unexpected("the recording has no player");
  // Files come from outside: nothing is run that names cars outside the race.
  if (auto ok = validate(); !ok) return std::unexpected(ok.error());
  auto race = start_race(game_dir);
  if (!race) return std::unexpected(race.error());
  if (*player >= race->cars.size()) return std::unexpected("the player's slot is not in the race");
  std::vector<ghost::GhostPose> samples;
  samples.reserve(frames.size());
  float distance = 0;
  const session::RaceCar& me = race->cars[*player];
  for (const ReplayFrame& f : frames) {
    apply_frame(*race, f);
    distance += me.car.vel.z * f.dt;
    if (race->steps == 0) continue;
    samples.push_back(ghost::pose_of(me.car, race->clock_ms, distance));
    if (me.progress.lap >= 2 || me.progress.finished) break;
  }
  return std::pair{std::move(samples), me.progress.last_lap.value_or(0)};
}

}  // namespace kelv_sim::replay
