// The garage: the backdrop track with every car of the game, the scene the
// car screen and the personal page show their car previews in.

#include <fmt/format.h>

#include <cstdio>

#include "kelv-sim/world.hpp"
#include "kelvrun/front/game.hpp"
#include "kelvview/probes/grid.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvrun::front {

namespace {

// The garage's track number.
constexpr uint32_t GARAGE_TRACK = 1;
// The preview spot stands this far below the garage's start point, m.
constexpr float GARAGE_DROP = 0.3f;

}  // namespace

void Game::show_garage() {
  if (backdrop == 1) return;
  if (!garage_scene) {
    std::vector<uint32_t> numbers;
    numbers.reserve(cars.size());
    for (const CarInfo& c : cars) numbers.push_back(c.number);
    auto built = kelvview::scene::Scene::load_with_cars(game_dir, GARAGE_TRACK, numbers, {});
    if (!built) {
      std::fprintf(stderr, "garage: %s\n", built.error().c_str());
      return;
    }
    garage_scene = std::make_shared<const kelvview::scene::Scene>(std::move(*built));
    // The probe input of a scene behind the menus is gathered here, on the
    // main thread, as the scene goes to the renderer.
    if (auto world = kelv_sim::world::World::load(game_dir, GARAGE_TRACK))
      garage_probes = std::make_shared<const kelvview::probes::ProbeInput>(
          kelvview::probes::ProbeInput::gather(*garage_scene, *world));
  }
  const kelvview::scene::Scene& sc = *garage_scene;
  menu_scene.kind = MENU_SCENE_HOLOGRAM;
  menu_scene.spot = {sc.start_pos[0], sc.start_pos[1] - GARAGE_DROP, sc.start_pos[2]};
  menu_scene.heading = {sc.start_dir[0], sc.start_dir[2]};
  menu_scene.wheels.clear();
  for (const auto& w : sc.wheel_hubs) menu_scene.wheels.push_back({w.hubs, w.radius});
  pending_scene = PendingScene{garage_scene, std::nullopt, garage_probes};
  backdrop = 1;
}

}  // namespace kelvrun::front
