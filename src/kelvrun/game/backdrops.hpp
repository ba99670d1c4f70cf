#pragma once
// The 3D scene the renderer shows behind the menus and the race: which one
// it holds, the one waiting for upload, the garage and the menu drive with
// their worker jobs.
//
// One of the parts the Game owns (Game::backdrops); main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "kelvrun/game/menu_scene.hpp"
#include "kelvrun/game/race_load.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/jobs.hpp"

namespace kelvrun::front {

// A scene on its way to the renderer, with its upload plan and light probe
// input.
struct PendingScene {
  std::shared_ptr<const kelvview::scene::Scene> scene;
  std::optional<kelvview::render::UploadPlan> plan;
  std::shared_ptr<const kelvview::probes::ProbeInput> probe_input{};
};

struct Backdrops {
  MenuScene menu_scene;  // the modern menus' 3D backdrop
  uint8_t backdrop = 0;  // the scene the renderer holds: 1 garage, 2 menu drive, 3 race
  std::optional<PendingScene> pending_scene;  // uploaded whole by prepare_render
  // The garage scene (every car on GARAGE_TRACK), kept for reuse once built.
  std::shared_ptr<const kelvview::scene::Scene> garage_scene;
  // Its light probe input, gathered with it (none when its collision world
  // does not load).
  std::shared_ptr<const kelvview::probes::ProbeInput> garage_probes;
  // The garage prefetch job's result: a scene becomes garage_scene, a message
  // goes to standard error as "garage: {}"; either way the job is dropped.
  // With `wait` a running job is waited for.
  std::optional<jobs::Receiver<GarageResult>> garage_job;
  // The menu drive (the modern menus' backdrop): kept while it runs for the
  // selected car, else built on a worker (scene, race view warmed up 12 s,
  // hologram road) and handed to the renderer once built; a failure prints
  // "menu drive: {}" and shows the garage (also built on a worker), and the
  // next call (the next frame) builds it again. Until
  // a build is done the screens show no new 3D backdrop; with `wait` the
  // builds are waited for.
  std::optional<MenuDriveRun> menu_drive;
  std::optional<jobs::Receiver<MenuDriveResult>> drive_job;
  // The CPU record of the scene the renderer holds (its frames read it).
  std::shared_ptr<const kelvview::scene::Scene> shown_scene;
};

}  // namespace kelvrun::front
