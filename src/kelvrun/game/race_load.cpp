// The race loader: builds a race from its set-up and reports its stages.

#include "kelvrun/game/race_load.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kelvrun::front {

using kelvview::loading::LoadProgress;
using kelvview::loading::Stage;

// Fills the simulation's own set-up from the front-end one. Only the low two bits of the
// difficulty are kept, so 6 becomes 2; load_race masks it the same way, and the two must agree.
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

namespace {

// The scene's paint requests of a set-up's grid paints.
std::vector<kelvview::scene::CarLookOverride> scene_looks(const std::vector<CarPaint>& paints) {
  std::vector<kelvview::scene::CarLookOverride> out;
  out.reserve(paints.size());
  for (const CarPaint& p : paints) {
    kelvview::scene::CarLookOverride o;
    o.slot = p.car;
    for (size_t k = 0; k < 3; ++k) {
      o.paint.finish[k] = uint8_t(p.finish[k]);
      o.paint.colour[k] = {p.colours[k].r, p.colours[k].g, p.colours[k].b};
    }
    out.push_back(o);
  }
  return out;
}

}  // namespace

// The set-up is taken by value because the recording is moved out of it. The session comes first,
// since its cars decide the paints and where a ghost's cars join the scene. The first step to fail
// ends the build with its own message.
LoadResult load_race(RaceSetup setup, const std::shared_ptr<LoadProgress>& progress) {
  // Each report doubles as a cancellation point: set_stage's error must be returned at once, or a
  // cancelled load would carry on.
  auto stage = [&](Stage s, float f) -> std::expected<void, std::string> {
    return progress->set_stage(s, f);
  };
  if (auto r = stage(Stage::TrackData, 0.0f); !r) return std::unexpected(r.error());
  auto session = kelvview::drive::Session::load(
      setup.game_dir, setup.track_number, setup.cars, setup.player, setup.league_division,
      kelv_sim::race::Difficulty(setup.difficulty & 3), setup.laps, setup.catch_up, setup.drivers);
  if (!session) return std::unexpected(session.error());

  // Paints: the computer drivers' own car colours when asked, then the set-up's.
  std::vector<CarPaint> paints;
  // Human cars and drivers without own colours add no entry here. The set-up's paints are appended
  // afterwards, so a car in both has its profile entry first.
  if (setup.profile_paints)
    for (size_t i = 0; i < session->race.cars.size(); ++i) {
      const auto& car = session->race.cars[i];
      if (car.human || !car.profile.car_colours) continue;
      CarPaint p;
      p.car = i;
      for (size_t k = 0; k < 3; ++k) {
        const auto& c = (*car.profile.car_colours)[k];
        p.colours[k] = {c[0], c[1], c[2]};
      }
      paints.push_back(p);
    }
  paints.insert(paints.end(), setup.paints.begin(), setup.paints.end());

  // A recording raced against: its cars join the scene after the grid's,
  // each in its recorded colours.
  std::vector<uint32_t> scene_cars = setup.cars;
  std::optional<playback::demo::DemoPlayback> ghost_demo;
  if (setup.recording && setup.recording->role == RecordingPlay::Role::Ghost) {
    RecordingPlay& rec = *setup.recording;
    // Moves the recording out of the set-up. The Demo branch near the end moves it too, but a
    // recording has one role, so only one of them runs.
    auto parsed = playback::demo::parse(setup.game_dir, std::move(rec.qde),
                                        session->race.cars.size(), playback::demo::Role::Ghost,
                                        rec.player_slot, rec.car_table, rec.player_car);
    if (!parsed) return std::unexpected(parsed.error());
    scene_cars.insert(scene_cars.end(), parsed->numbers.begin(), parsed->numbers.end());
    for (const playback::demo::DemoCar& car : parsed->cars) {
      const auto& colours = parsed->qde.slots[car.slot % parsed->qde.slots.size()].colours;
      // A slot whose three colours are all 0 counts as unpainted and gets no paint entry.
      if (std::ranges::none_of(colours, [](uint32_t c) { return c != 0; })) continue;
      CarPaint p;
      p.car = car.race_car;
      // Colours are packed with red in bits 16 to 23: 0x204060 gives 32, 64, 96.
      for (size_t k = 0; k < 3; ++k)
        p.colours[k] = {uint8_t(colours[k] >> 16), uint8_t(colours[k] >> 8), uint8_t(colours[k])};
      paints.push_back(p);
    }
    ghost_demo = std::move(*parsed);
  }

  if (auto r = stage(Stage::TrackData, 1.0f); !r) return std::unexpected(r.error());
  kelvview::scene::SceneOptions options;
  if (setup.tint)
    options.brightness = kelvview::scene::Vec3{setup.tint->r, setup.tint->g, setup.tint->b};
  options.tron = setup.tron;
  auto scene = kelvview::scene::Scene::load_with_progress(
      setup.game_dir, setup.track_number, scene_cars, scene_looks(paints), options, progress);
  if (!scene) return std::unexpected(scene.error());
  // The hubs exist only once the scene is loaded. A car without a hub entry, or with a radius of
  // 0, keeps the wheel radius it was parsed with.
  if (ghost_demo)
    for (playback::demo::DemoCar& car : ghost_demo->cars)
      if (car.race_car < scene->wheel_hubs.size() && scene->wheel_hubs[car.race_car].radius > 0)
        car.wheel_radius = scene->wheel_hubs[car.race_car].radius;
  kelvview::drive::scene_marks(*session, *scene);
  if (auto r = stage(Stage::Remaster, 0.9f); !r) return std::unexpected(r.error());
  auto probe_input = std::make_shared<const kelvview::probes::ProbeInput>(
      kelvview::probes::ProbeInput::gather(*scene, session->race.world));
  // Every sample the race can play, decoded here so the race never reads a
  // file; the audio installs them when the race screen first shows.
  auto sounds = kelvview::race_audio::load_env_sounds(
      setup.game_dir, setup.track_number, session->race.world.materials, setup.player_car,
      setup.simulated_engine, *progress);
  if (!sounds) return std::unexpected(sounds.error());
  if (auto r = stage(Stage::Grid, 0.0f); !r) return std::unexpected(r.error());
  // Planned while the scene is still held here; the next statement moves both session and scene
  // away, so nothing after it may read them.
  auto plan = kelvview::render::race_upload_plan(*scene);
  LoadedRace out{
      std::move(*session),    std::make_shared<const kelvview::scene::Scene>(std::move(*scene)),
      std::move(plan),        std::nullopt,
      std::move(probe_input), std::move(*sounds)};
  if (setup.recording && setup.recording->role == RecordingPlay::Role::Demo)
    out.demo = std::move(setup.recording->qde);
  out.ghost_demo = std::move(ghost_demo);
  return out;
}

// `stop` may be null, `progress` may not. A flag already set makes the first stage report fail, so
// the load returns before reading the track. Failures are sent like successes, so the receiver
// gets one result either way.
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
    // A stage ends where the next begins: starts at 0, 12 and 15 ms with `now` at 40 give 12, 3
    // and 25 ms. An empty log gives an empty text.
    const auto end = i + 1 < log.size() ? log[i + 1].began : now;
    if (i > 0) out += ", ";
    out += fmt::format("{} {:.0f} ms", kelvview::loading::stage_name(log[i].stage),
                       ms_between(log[i].began, end));
  }
  return out;
}

}  // namespace kelvrun::front
