/*
 * Places ghost cars in the frame's instance lists and works out the ghost lap's pose. The first
 * human car anchors the work: its lap start sets the ghost's time and its meshes give the ghost
 * its shape. Recorded cars depend only on the demo clock, so they appear even without a human car.
 */
#include "kelvrun/game/ghost_poses.hpp"

#include <algorithm>

#include "kelv-sim/demo.hpp"

#include "kelvview/scene/scene.hpp"

namespace kelvrun::front {

namespace {

using kelvview::render::Instance;

std::optional<size_t> human_car(const kelvview::drive::Session& s) {
  const auto& cars = s.race.cars;
  const auto it = std::ranges::find_if(cars, [](const auto& c) { return c.human; });
  if (it == cars.end()) return std::nullopt;
  return size_t(it - cars.begin());
}

}  // namespace

std::optional<kelv_sim::ghost::GhostPose> ghost_lap_pose(const kelvview::drive::Session& s) {
  const auto human = human_car(s);
  if (!s.ghost || !human) return std::nullopt;
  const auto& car = s.race.cars[*human];
  if (car.progress.finished) return std::nullopt;
  const double t =
      s.race.clock_ms - 1000.0 * double(s.race.interp_alpha()) - double(car.progress.lap_start);
  // Early in a lap t can fall below the ghost's start: clock_ms 60100, interp_alpha() 0.25 and
  // lap_start 60000 give -150, which a start_time() of 0 raises to 0.
  return s.ghost->pose_at(std::max(t, s.ghost->start_time()));
}

void ghost_poses(const kelvview::drive::Session& s, const playback::demo::DemoPlayback* demo,
                 bool see_through_player, std::vector<Instance>& cars,
                 std::vector<Instance>& cars_second, std::vector<Instance>& see_through) {
  // The recording's cars, at the demo time of the frame.
  if (demo) {
    const auto recorded = playback::demo::car_instances(*demo, s, kelv_sim::demo::clock_ms(s.race));
    see_through.insert(see_through.begin(), recorded.begin(), recorded.end());
  }
  const auto human = human_car(s);
  if (!human) return;
  // The ghost lap's car: the human car's meshes where the ghost is, never
  // marked as the followed car.
  if (const auto g = ghost_lap_pose(s)) {
    const kelv_sim::session::CarPose pose{g->wheels, g->position, g->rotation, g->steer};
    auto ghost = kelvview::drive::car_preview_meshes(s, *human, pose);
    for (Instance& i : ghost) i.followed = false;
    // Inserting at the front puts the ghost lap before the recorded cars; the player's own meshes
    // go last.
    see_through.insert(see_through.begin(), ghost.begin(), ghost.end());
  }
  if (!see_through_player) return;
  // The player's own car, see-through: its body and wheels move over.
  const auto mine = [&](const Instance& i) {
    // Each car owns CAR_MESHES consecutive model numbers: if that were 5, models 10 to 14 would be
    // car 2, and only model 10 would also reach cars_second.
    return i.model / kelvview::scene::CAR_MESHES == *human;
  };
  for (const Instance& i : cars) {
    if (!mine(i)) continue;
    see_through.push_back(i);
    if (i.model % kelvview::scene::CAR_MESHES == 0) cars_second.push_back(i);
  }
  // Erased only after the loop, which still reads these instances from cars.
  std::erase_if(cars, mine);
}

// A null demo leaves shadows untouched; the ghost lap adds none here.
void demo_shadows(const kelvview::drive::Session& s, const playback::demo::DemoPlayback* demo,
                  std::vector<kelvview::mesh::Vertex>& shadows) {
  if (demo) playback::demo::sample_shadows(*demo, s, kelv_sim::demo::clock_ms(s.race), shadows);
}

}  // namespace kelvrun::front
