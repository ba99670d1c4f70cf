// The headless run's race operations: saving the race's demo, ghost lap and
// replay to given paths, keeping the demo for the save requester, and the
// benchmark race that re-runs a replay.

#include "kelvrun/front/headless.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "kelv-audio/audio.hpp"
#include "kelv-data/say.hpp"
#include "kelv-sim/sheet.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_state.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvrun/hiscore.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/probes/grid.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvrun::front {

namespace {

// The first car with the human flag.
const kelv_sim::session::RaceCar* human_of(const kelv_sim::session::Race& r) {
  // The result points into the race's own car list, so it is valid only while that list is
  // unchanged; it is null when no car is human.
  for (const auto& rc : r.cars)
    if (rc.human) return &rc;
  return nullptr;
}

// A copy of a demo recording as it stands: its header and records so far.
kelv_data::qde::Qde recording_so_far(const kelv_sim::demo::QdeRecorder& recorder) {
  // finish() is called on an rvalue and uses up the recorder it is given. Working on a copy leaves
  // the race's recorder able to go on recording.
  kelv_sim::demo::QdeRecorder copy = recorder;
  return std::move(copy).finish();
}

}  // namespace

std::expected<bool, std::string> save_demo_to(Game& g, const std::filesystem::path& path) {
  if (!g.road->race) return std::unexpected(std::string("no race"));
  if (!g.road->race->qde_recorder) {
    // The flag counts only once the recorder is gone. While a recorder exists, each call writes
    // the demo again with the records gathered by then.
    if (g.road->race->demo_written) return false;
    return std::unexpected(std::string("not recording"));
  }
  const kelv_data::qde::Qde demo = recording_so_far(*g.road->race->qde_recorder);
  kelv_data::say::out("demo: {} records, {:.1f} s", demo.records.size(), demo.duration_s());
  std::fflush(stdout);
  if (auto saved = demo.save(path); !saved) return std::unexpected(saved.error());
  return true;
}

std::expected<void, std::string> save_ghost_lap_to(Game& g, const std::filesystem::path& path) {
  if (!g.road->race) return std::unexpected(std::string("no race"));
  if (!g.road->race->ghost) return std::unexpected(std::string("no lap completed"));
  const kelv_sim::ghost::Ghost& ghost = *g.road->race->ghost;
  kelv_data::say::out("ghost lap {} ms, {} poses", ghost.lap_ms, ghost.samples.size());
  std::fflush(stdout);
  // The selected car is an index into the installed cars, while the file stores a car number. An
  // index past the table falls back to the number the ghost already carries.
  const uint32_t car = g.prefs->settings.car < g.installed->cars.size()
                           ? g.installed->cars[g.prefs->settings.car].number
                           : ghost.car;
  const std::string track = g.road->race->track < g.installed->tracks.size()
                                ? g.installed->tracks[g.road->race->track].name
                                : "";
  if (auto saved = ghost.save(path, car, track); !saved) return std::unexpected(saved.error());
  return {};
}

std::expected<bool, std::string> save_replay_to(Game& g, const std::filesystem::path& path) {
  if (!g.road->race) return std::unexpected(std::string("no race"));
  // The race gives up its recording here, whatever the save returns. Moving from an optional
  // leaves it engaged, so the reset below is what makes a later call see that there is none.
  std::optional<kelv_sim::replay::Replay> replay = std::move(g.road->race->replay_recorder);
  g.road->race->replay_recorder.reset();
  if (!replay) {
    if (g.road->race->replay_written) return false;
    return std::unexpected(std::string("not recording"));
  }
  // The times are filled in at save time from the human car's progress. Without a human car the
  // replay keeps the values it already had.
  if (const auto* me = human_of(g.road->race->session.race)) {
    replay->race_time = me->progress.finished;
    replay->best_lap = me->progress.best_lap;
  }
  if (auto saved = replay->save(path); !saved) return std::unexpected(saved.error());
  return true;
}

void Game::keep_recorded_demo(std::optional<std::string> name) {
  if (!road->race || !road->race->qde_recorder) return;
  // Without a name the demo is kept and the keyboard focus stays as it was; only a typed name goes
  // on to set the focus.
  const bool typed = name.has_value();
  road->recorded_demo =
      RecordedDemo{recording_so_far(*road->race->qde_recorder), std::move(name), 0};
  if (!typed) return;
  const bool pad_keys =
      prefs->settings.view.graphics_mode == kelvview::render::GraphicsMode::Remaster &&
      prefs->settings.view.modern_menu && pad_last;
  // Focus starts on the first key only when the pad was used last in the remaster look with the
  // modern menu; otherwise no key is focused.
  menu->keyboard_focus = pad_keys ? std::optional<size_t>(0) : std::nullopt;
}

std::expected<void, std::string> bench_scene(Game& g, kelv_sim::replay::Replay replay) {
  // The replay names its track by number, but the Game works with indexes into the installed
  // table. With tracks numbered 4, 7 and 9, a replay of track 7 gives index 1. The loop stops at
  // the first match.
  std::optional<size_t> track;
  for (size_t i = 0; i < g.installed->tracks.size() && !track; ++i)
    if (g.installed->tracks[i].number == replay.track) track = i;
  if (!track) return std::unexpected(std::string("the recording's track is not installed"));
  // The race the replay describes; its validation refuses frames naming cars
  // past the grid.
  auto session = kelvview::drive::Session::from_replay(g.installed->game_dir, replay);
  // Each step that can fail comes before the first write to g, so an error return leaves the Game
  // as it was.
  if (!session) return std::unexpected(session.error());
  std::vector<uint32_t> numbers;
  numbers.reserve(session->race.cars.size());
  // The scene must hold the cars of the rebuilt race, so their numbers are taken from the session,
  // in grid order, before the scene is loaded.
  for (const auto& rc : session->race.cars) numbers.push_back(rc.number);
  auto scene =
      kelvview::scene::Scene::load_with_cars(g.installed->game_dir, replay.track, numbers, {});
  if (!scene) return std::unexpected(scene.error());
  kelvview::drive::scene_marks(*session, *scene);
  // Gathered now because it reads both the scene and the session's world, and both are moved away
  // further down.
  auto probes = std::make_shared<const kelvview::probes::ProbeInput>(
      kelvview::probes::ProbeInput::gather(*scene, session->race.world));
  g.backdrops->pending_scene =
      PendingScene{std::make_shared<const kelvview::scene::Scene>(std::move(*scene)), std::nullopt,
                   std::move(probes)};
  g.backdrops->backdrop = 3;
  g.kind = GameKind::QuickRace;

  RaceInPlay play;
  play.session = std::move(*session);
  // Overwrites the session's track with the index into the installed table, the same value that
  // play.track and race_track receive.
  play.session.track = *track;
  const std::string_view cam = g.prefs->settings.camera_start < CAM_STARTS.size()
                                   ? CAM_STARTS[g.prefs->settings.camera_start]
                                   : "Chase";
  play.session.cam_mode = start_camera(cam, !play.session.race.tv_keys.empty());
  play.track = *track;
  // Labels follow the order of the cars: a human car shows the replay's driver, the others their
  // profile's name.
  for (const auto& rc : play.session.race.cars)
    play.labels.push_back(rc.human ? replay.driver : rc.profile.name);
  play.records =
      hiscore::load_track_records(std::nullopt, g.installed->tracks[*track].name, replay.laps);
  // The replay is moved in last, since the labels and the records above still read its driver and
  // lap count. The 0 starts the rerun at its beginning.
  play.rerun = RaceInPlay::Rerun{std::move(replay), 0};
  g.road->race = std::move(play);
  g.road->race_track = *track;
  // Playback and the steering and pedal states left from an earlier race are cleared so that they
  // do not carry over into this one.
  g.road->playback.reset();
  g.road->steer_state = 0.0f;
  g.road->pedal_state = 0.0f;
  // A key held when the run starts gives no press.
  g.prefs->controls.held_tasks.fill(true);
  return {};
}

std::expected<kelv_sim::ghost::Ghost, std::string> ghost_of_file(
    const std::filesystem::path& game_dir, const std::filesystem::path& path) {
  // Only the exact lower-case extension selects the ghost reader.
  if (path.extension() == ".ghl") {
    auto ghost = kelv_sim::ghost::Ghost::load(path);
    if (!ghost) return std::unexpected(ghost.error());
    return std::move(*ghost);
  }
  auto replay = kelv_sim::replay::Replay::load(path);
  if (!replay) return std::unexpected(replay.error());
  auto lap = replay->resimulate(game_dir);
  if (!lap) return std::unexpected(lap.error());
  // A ghost without a lap time would beat every lap the player drives.
  if (lap->second == 0) return std::unexpected(std::string("the recording completes no lap"));
  kelv_sim::ghost::Ghost ghost;
  ghost.samples = std::move(lap->first);
  ghost.lap_ms = lap->second;
  ghost.label = replay->name;
  // The player is optional and indexes the replay's car list; if it is absent or out of range, the
  // ghost keeps its default car.
  if (replay->player && *replay->player < replay->cars.size())
    ghost.car = replay->cars[*replay->player];
  return ghost;
}

}  // namespace kelvrun::front
