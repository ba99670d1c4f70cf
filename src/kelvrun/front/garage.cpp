// The renderer's menu scenes: the garage (the garage track with every car,
// where the car screen and the personal page show their car previews), the
// menu drive (one computer-driven car lapping the backdrop track behind the
// modern menus), the garage prefetch job, and the graphics-mode switch that
// may start the drive.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "kelv-data/num.hpp"
#include "kelv-sim/world.hpp"
#include "kelvrun/front/game.hpp"
#include "kelvview/drive/session.hpp"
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

void build_garage(jobs::Sender<GarageResult> tx, std::filesystem::path game_dir,
                  std::vector<uint32_t> cars) {
  auto built = kelvview::scene::Scene::load_with_cars(game_dir, GARAGE_TRACK, cars, {});
  if (!built) {
    tx.send(std::unexpected(built.error()));
    return;
  }
  tx.send(std::make_shared<const kelvview::scene::Scene>(std::move(*built)));
}

}  // namespace

void Game::poll_garage(bool wait) {
  while (garage_job) {
    std::optional<GarageResult> got;
    switch (garage_job->poll(got)) {
      case jobs::Poll::Empty:
        if (!wait) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      case jobs::Poll::Gone:
        garage_job.reset();
        return;
      case jobs::Poll::Value:
        garage_job.reset();
        if (*got) {
          garage_scene = std::move(**got);
          garage_probes.reset();
        } else {
          fmt::print(stderr, "garage: {}\n", got->error());
        }
        return;
    }
  }
}

void Game::prefetch_garage() {
  if (!prefetch_on || settings.view.graphics_mode != kelvview::render::GraphicsMode::Remaster)
    return;
  poll_garage(false);
  const bool before_car = screen == Screen::Single || screen == Screen::Track ||
                          screen == Screen::Options || screen == Screen::League ||
                          screen == Screen::Replays;
  if (!before_car || garage_scene || garage_job || backdrop == 1) return;
  auto [tx, rx] = jobs::channel<GarageResult>();
  garage_job.emplace(std::move(rx));
  jobs_in_use().start([tx = std::make_shared<jobs::Sender<GarageResult>>(std::move(tx)),
                       dir = game_dir, numbers = car_numbers()]() mutable {
    build_garage(std::move(*tx), std::move(dir), std::move(numbers));
  });
}

void Game::show_garage() {
  if (backdrop == 1) return;
  poll_garage(true);
  if (!garage_scene) {
    auto built = kelvview::scene::Scene::load_with_cars(game_dir, GARAGE_TRACK, car_numbers(), {});
    if (!built) {
      std::fprintf(stderr, "garage: %s\n", built.error().c_str());
      return;
    }
    garage_scene = std::make_shared<const kelvview::scene::Scene>(std::move(*built));
    garage_probes.reset();
  }
  // The probe input of a scene behind the menus is gathered here, on the
  // main thread, as the scene goes to the renderer.
  if (!garage_probes)
    if (auto world = kelv_sim::world::World::load(game_dir, GARAGE_TRACK))
      garage_probes = std::make_shared<const kelvview::probes::ProbeInput>(
          kelvview::probes::ProbeInput::gather(*garage_scene, *world));
  const kelvview::scene::Scene& sc = *garage_scene;
  menu_scene.kind = MENU_SCENE_HOLOGRAM;
  menu_scene.spot = {sc.start_pos[0], sc.start_pos[1] - GARAGE_DROP, sc.start_pos[2]};
  menu_scene.heading = {sc.start_dir[0], sc.start_dir[2]};
  menu_scene.wheels.clear();
  for (const auto& w : sc.wheel_hubs) menu_scene.wheels.push_back({w.hubs, w.radius});
  pending_scene = PendingScene{garage_scene, std::nullopt, garage_probes};
  backdrop = 1;
}

std::expected<void, std::string> Game::build_menu_drive() {
  const auto track = std::ranges::find_if(tracks, [](const TrackInfo& t) {
    return kelv_data::num::eq_ignore_ascii_case(t.name, MENU_DRIVE_TRACK);
  });
  if (track == tracks.end()) return std::unexpected(fmt::format("no {}", MENU_DRIVE_TRACK));
  if (settings.car >= cars.size()) return std::unexpected(std::string("no car"));
  const size_t car = settings.car;
  const std::vector<uint32_t> numbers{cars[car].number};
  auto scene = kelvview::scene::Scene::load_track_only(game_dir, track->number, numbers);
  if (!scene) return std::unexpected(scene.error());
  if (!menu_drive || menu_drive->car != car) {
    // The race builder takes the laps a player may choose; the drive's own
    // count, which it never reaches, replaces them.
    auto session = kelvview::drive::Session::load(
        game_dir, track->number, numbers, std::nullopt, std::nullopt,
        kelv_sim::race::Difficulty::Hard, kelv_sim::session::MAX_SHEET_LAPS, false, std::nullopt);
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
    menu_drive.emplace(MenuDriveRun{std::move(*session), car, std::move(road)});
    menu_scene.drive.reset();
    publish_drive(menu_scene, menu_drive->session);
    menu_scene.drive->heading =
        scene_forward(menu_drive->session).value_or(std::array<float, 2>{0, 1});
  }
  menu_scene.kind = MENU_SCENE_DRIVE;
  pending_scene = PendingScene{std::make_shared<const kelvview::scene::Scene>(std::move(*scene)),
                               std::nullopt, nullptr};
  backdrop = 2;
  return {};
}

void Game::ensure_menu_drive() {
  if (backdrop == 2 && menu_drive && menu_drive->car == settings.car) return;
  // A drive that could not be built for this car is not tried again every
  // frame: the garage stays until another car is selected.
  if (menu_drive_failed && *menu_drive_failed == settings.car) {
    show_garage();
    return;
  }
  if (auto built = build_menu_drive(); !built) {
    fmt::print(stderr, "menu drive: {}\n", built.error());
    std::fflush(stderr);
    menu_drive.reset();
    menu_scene.drive.reset();
    menu_drive_failed = settings.car;
    show_garage();
    return;
  }
  menu_drive_failed.reset();
}

void Game::menu_drive_step(float dt) {
  if (!is_backdrop_screen(screen, modern_menus()) || !modern_menus() || backdrop != 2 ||
      !menu_drive)
    return;
  kelvview::drive::Session& s = menu_drive->session;
  s.tick(std::min(dt, 0.05f));
  publish_drive(menu_scene, s);
  if (const auto f = scene_forward(s)) {
    auto& h = menu_scene.drive->heading;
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
  flip(settings.view.graphics_mode);
  if (display_snapshot) flip(display_snapshot->graphics.graphics_mode);
  if (screen == Screen::Graphics || screen == Screen::PauseGfx || screen == Screen::PauseHud)
    cursor = 0;
  if (MENU_BACKDROP_DRAWN && settings.view.graphics_mode == GraphicsMode::Remaster &&
      settings.view.modern_menu && is_backdrop_screen(screen, true))
    ensure_menu_drive();
  save_settings();
}

}  // namespace kelvrun::front
