// The renderer's menu scenes: the garage (the garage track with every car,
// where the car screen and the personal page show their car previews), the
// menu drive (one computer-driven car lapping the backdrop track behind the
// modern menus), the garage prefetch job, and the graphics-mode switch that
// may start the drive.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"
#include "kelv-sim/cast_index.hpp"
#include "kelv-sim/world.hpp"
#include "kelvrun/controls/controls.hpp"
#include "kelvrun/game/backdrops.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/headless_choices.hpp"
#include "kelvrun/game/installed_game.hpp"
#include "kelvrun/game/menu_scene.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_play.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/jobs.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/fx/effects.hpp"
#include "kelvview/probes/grid.hpp"
#include "kelvview/scene/holo_road.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvrun::front {

namespace {

// The garage's track number.
constexpr uint32_t GARAGE_TRACK = 1;
// The preview spot stands this far below the garage's start point, m.
constexpr float GARAGE_DROP = 0.3f;
// The menu drive's speed limit (100 km/h), m/s.
constexpr float MENU_DRIVE_SPEED = 27.7778f;
// Fixed steps of 1/60 s run before the drive's first frame (12 s).
constexpr uint32_t MENU_DRIVE_WARMUP_STEPS = 720;
constexpr uint32_t MENU_DRIVE_LAPS = 999;
// Rate of the backdrop heading's easing, 1/s.
constexpr float MENU_HEADING_RATE = 2.5f;

// The followed car's horizontal forward direction in scene space (x, z), or
// none when it points straight up or down.
std::optional<std::array<float, 2>> scene_forward(const kelvview::drive::Session& s) {
  if (s.followed >= s.race.cars.size()) return std::nullopt;
  const auto f = s.race.car_view(s.followed).rot.axis[2];
  const float x = f.x, z = -f.z;
  const float inv = 1.0f / std::sqrt(x * x + z * z);
  if (!std::isfinite(inv) || !(inv > 0)) return std::nullopt;
  return std::array<float, 2>{x * inv, z * inv};
}

// The drive's followed car and its instances as the backdrop reads them.
void publish_drive(MenuScene& scene, const kelvview::drive::Session& s) {
  MenuDrive& d = scene.drive ? *scene.drive : scene.drive.emplace();
  if (s.followed < s.race.cars.size()) {
    const auto p = s.race.car_view(s.followed).pos;
    d.position = {p.x, p.y, -p.z};
  }
  std::vector<kelvview::render::Instance> meshes;
  kelvview::drive::car_meshes_for(meshes, s, 0, true);
  d.instances.clear();
  for (const auto& m : meshes) d.instances.emplace_back(uint64_t(m.model), m.matrix);
}

// The garage scene with its probe input (gathered here, off the main thread).
GarageResult build_garage(const std::filesystem::path& game_dir,
                          const std::vector<uint32_t>& cars) {
  auto built = kelvview::scene::Scene::load_with_cars(game_dir, GARAGE_TRACK, cars, {});
  if (!built) return std::unexpected(built.error());
  GarageBuilt g{std::make_shared<const kelvview::scene::Scene>(std::move(*built)), nullptr};
  if (auto world = kelv_sim::world::World::load(game_dir, GARAGE_TRACK))
    g.probes = std::make_shared<const kelvview::probes::ProbeInput>(
        kelvview::probes::ProbeInput::gather(*g.scene, *world));
  return g;
}

// The menu drive's scene on `track` for the car (index, number) and, with
// `new_run`, the drive itself: the race view warmed up and the hologram road.
MenuDriveResult build_menu_drive(const std::filesystem::path& game_dir, uint32_t track, size_t car,
                                 uint32_t number, bool new_run) {
  const std::vector<uint32_t> numbers{number};
  auto scene = kelvview::scene::Scene::load_track_only(game_dir, track, numbers);
  if (!scene) return std::unexpected(scene.error());
  MenuDriveBuilt built{car, nullptr, std::nullopt};
  if (new_run) {
    // The race builder takes the laps a player may choose; the drive's own
    // count, which it never reaches, replaces them.
    auto session = kelvview::drive::Session::load(
        game_dir, track, numbers, std::nullopt, std::nullopt, kelv_sim::race::Difficulty::Hard,
        kelv_sim::session::MAX_SHEET_LAPS, false, std::nullopt);
    if (!session) return std::unexpected(session.error());
    session->race.laps = MENU_DRIVE_LAPS;
    // A backdrop has no start: the race runs from GO, so the warm-up puts
    // the car into its lap.
    session->race.countdown = 0;
    session->fly_by = false;
    kelvview::drive::scene_marks(*session, *scene);
    for (auto& rc : session->race.cars) rc.ai.no_limit = MENU_DRIVE_SPEED;
    for (uint32_t i = 0; i < MENU_DRIVE_WARMUP_STEPS; ++i) session->tick(1.0f / 60.0f);
    auto road = kelvview::scene::build_holo_road(scene->world, session->race.world);
    built.run.emplace(MenuDriveRun{std::move(*session), car, std::move(road)});
  }
  built.scene = std::make_shared<const kelvview::scene::Scene>(std::move(*scene));
  return built;
}

}  // namespace

void Game::poll_garage(bool wait) {
  if (!backdrops->garage_job) return;
  std::optional<GarageResult> got;
  switch (backdrops->garage_job->poll(got, wait)) {
    case jobs::Poll::Empty:
      return;
    case jobs::Poll::Gone:
      backdrops->garage_job.reset();
      return;
    case jobs::Poll::Value:
      backdrops->garage_job.reset();
      if (*got) {
        backdrops->garage_scene = std::move((*got)->scene);
        backdrops->garage_probes = std::move((*got)->probes);
      } else {
        kelv_data::say::err("garage: {}", got->error());
      }
      return;
  }
}

void Game::prefetch_garage() {
  if (!headless->prefetch_on ||
      prefs->settings.view.graphics_mode != kelvview::render::GraphicsMode::Remaster)
    return;
  poll_garage(false);
  const bool before_car = screen == Screen::Single || screen == Screen::Track ||
                          screen == Screen::Options || screen == Screen::League ||
                          screen == Screen::Replays;
  if (!before_car || backdrops->garage_scene || backdrops->garage_job || backdrops->backdrop == 1)
    return;
  start_garage_job();
}

void Game::start_garage_job() {
  auto [tx, rx] = jobs::channel<GarageResult>();
  backdrops->garage_job.emplace(std::move(rx));
  jobs_in_use().start([tx = std::make_shared<jobs::Sender<GarageResult>>(std::move(tx)),
                       dir = installed->game_dir,
                       numbers = car_numbers()] { tx->send(build_garage(dir, numbers)); });
}

void Game::show_garage() {
  if (backdrops->backdrop == 1) return;
  poll_garage(true);
  if (!backdrops->garage_scene) {
    auto built = build_garage(installed->game_dir, car_numbers());
    if (!built) {
      kelv_data::say::err("garage: {}", built.error());
      return;
    }
    backdrops->garage_scene = std::move(built->scene);
    backdrops->garage_probes = std::move(built->probes);
  }
  const kelvview::scene::Scene& sc = *backdrops->garage_scene;
  backdrops->menu_scene.kind = MENU_SCENE_HOLOGRAM;
  backdrops->menu_scene.spot = {sc.start_pos[0], sc.start_pos[1] - GARAGE_DROP, sc.start_pos[2]};
  backdrops->menu_scene.heading = {sc.start_dir[0], sc.start_dir[2]};
  backdrops->menu_scene.wheels.clear();
  for (const auto& w : sc.wheel_hubs) backdrops->menu_scene.wheels.push_back({w.hubs, w.radius});
  backdrops->pending_scene =
      PendingScene{backdrops->garage_scene, std::nullopt, backdrops->garage_probes};
  backdrops->backdrop = 1;
}

void Game::garage_backdrop(bool wait) {
  if (backdrops->backdrop == 1) return;
  if (!wait) {
    poll_garage(false);
    if (!backdrops->garage_scene) {
      if (!backdrops->garage_job) start_garage_job();
      return;
    }
  }
  show_garage();
}

void Game::start_menu_drive() {
  const size_t car = prefs->settings.car;
  const auto track = std::ranges::find_if(installed->tracks, [](const TrackInfo& t) {
    return kelv_data::num::eq_ignore_ascii_case(t.name, MENU_DRIVE_TRACK);
  });
  auto [tx, rx] = jobs::channel<MenuDriveResult>();
  backdrops->drive_job.emplace(std::move(rx));
  if (track == installed->tracks.end()) {
    tx.send(std::unexpected(fmt::format("no {}", MENU_DRIVE_TRACK)));
    return;
  }
  if (car >= installed->cars.size()) {
    tx.send(std::unexpected(std::string("no car")));
    return;
  }
  const bool new_run = !backdrops->menu_drive || backdrops->menu_drive->car != car;
  jobs_in_use().start([tx = std::make_shared<jobs::Sender<MenuDriveResult>>(std::move(tx)),
                       dir = installed->game_dir, number = track->number, car,
                       car_number = installed->cars[car].number, new_run] {
    tx->send(build_menu_drive(dir, number, car, car_number, new_run));
  });
}

bool Game::poll_menu_drive(bool wait) {
  if (!backdrops->drive_job) return false;
  std::optional<MenuDriveResult> got;
  switch (backdrops->drive_job->poll(got, wait)) {
    case jobs::Poll::Empty:
      return false;
    case jobs::Poll::Gone:
      // The job ended without a drive (the registry shut down).
      backdrops->drive_job.reset();
      return true;
    case jobs::Poll::Value:
      backdrops->drive_job.reset();
      if (!*got) {
        kelv_data::say::err("menu drive: {}", got->error());
        std::fflush(stderr);
        backdrops->menu_drive.reset();
        backdrops->menu_scene.drive.reset();
        return true;
      }
      MenuDriveBuilt& b = **got;
      if (b.car != prefs->settings.car) return false;  // built for a car no longer selected
      if (b.run) {
        backdrops->menu_drive = std::move(b.run);
        backdrops->menu_scene.drive.reset();
        publish_drive(backdrops->menu_scene, backdrops->menu_drive->session);
        backdrops->menu_scene.drive->heading =
            scene_forward(backdrops->menu_drive->session).value_or(std::array<float, 2>{0, 1});
      }
      if (!backdrops->menu_drive || backdrops->menu_drive->car != b.car) return false;
      backdrops->menu_scene.kind = MENU_SCENE_DRIVE;
      backdrops->pending_scene = PendingScene{std::move(b.scene), std::nullopt, nullptr};
      backdrops->backdrop = 2;
      return false;
  }
  return false;
}

void Game::ensure_menu_drive(bool wait) {
  // A build for another car is taken (and dropped) before this car's starts.
  for (int tries = 0; tries < 2; ++tries) {
    const bool failed = poll_menu_drive(wait);
    if (backdrops->backdrop == 2 && backdrops->menu_drive &&
        backdrops->menu_drive->car == prefs->settings.car)
      return;
    // A build that failed shows the garage; the next call tries again.
    if (failed) {
      garage_backdrop(wait);
      return;
    }
    if (backdrops->drive_job) return;  // still building
    start_menu_drive();
  }
}

void Game::menu_drive_step(float dt) {
  if (!is_backdrop_screen(screen, modern_menus()) || !modern_menus() || backdrops->backdrop != 2 ||
      !backdrops->menu_drive)
    return;
  kelvview::drive::Session& s = backdrops->menu_drive->session;
  s.tick(std::min(dt, 0.05f));
  publish_drive(backdrops->menu_scene, s);
  if (const auto f = scene_forward(s)) {
    auto& h = backdrops->menu_scene.drive->heading;
    const float k = 1.0f - std::exp(-MENU_HEADING_RATE * dt);
    const float x = k * (*f)[0] + (1 - k) * h[0], z = k * (*f)[1] + (1 - k) * h[1];
    const float inv = 1.0f / std::sqrt(x * x + z * z);
    if (std::isfinite(inv) && inv > 0) h = {x * inv, z * inv};
  }
}

void Game::toggle_graphics_mode() {
  using kelvview::render::GraphicsMode;
  auto flip = [](GraphicsMode& m) {
    m = m == GraphicsMode::Classic ? GraphicsMode::Remaster : GraphicsMode::Classic;
  };
  flip(prefs->settings.view.graphics_mode);
  if (prefs->display_snapshot) flip(prefs->display_snapshot->graphics.graphics_mode);
  if (screen == Screen::Graphics || screen == Screen::PauseGfx || screen == Screen::PauseHud)
    cursor = 0;
  // Into the remaster look on a modern backdrop screen: the menu drive's
  // build starts now rather than at the next frame's preparation.
  if (modern_menus() && is_backdrop_screen(screen, true))
    ensure_menu_drive(headless->backdrop_wait);
  save_settings();
}

}  // namespace kelvrun::front
