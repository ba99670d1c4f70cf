#pragma once
// The ghost cars the race views draw: the ghost lap raced against, at the
// frame's time, and the player's own car drawn see-through under the
// see-through cheat. The main race view, the screens drawn over the race and
// the rear-view mirror all take them from here. Main thread only.

#include <optional>
#include <vector>

#include "kelv-sim/ghost.hpp"
#include "kelvrun/playback/demo.hpp"
#include "kelvview/drive/session.hpp"

namespace kelvrun::front {

// The ghost lap's pose at the frame's time: the race clock less the
// simulation's lead over the frame, from the start of the human car's
// current lap, held at the ghost's first sample until the lap reaches it.
// None without a ghost or a human car, once that car has finished, and past
// the ghost's last sample (the ghost is gone at the end of its lap).
std::optional<kelv_sim::ghost::GhostPose> ghost_lap_pose(const kelvview::drive::Session& session);

// Adds the ghost cars to a view's car lists (instances of the session's car
// meshes, model base 0): the ghost lap's car (the human car's meshes at the
// ghost's pose) starts `see_through`, the cars of a recording raced against
// (`demo`, may be null) follow it where the recording has them at the
// frame's demo time. With `see_through_player` (the see-through cheat) the
// human car's body and wheels leave `cars` for `see_through`, and its body
// also goes to `cars_second`.
void ghost_poses(const kelvview::drive::Session& session, const playback::demo::DemoPlayback* demo,
                 bool see_through_player, std::vector<kelvview::render::Instance>& cars,
                 std::vector<kelvview::render::Instance>& cars_second,
                 std::vector<kelvview::render::Instance>& see_through);

// The blob shadows of a recording's cars raced against at the frame's demo
// time, added to a view's shadow list (nothing without `demo`).
void demo_shadows(const kelvview::drive::Session& session, const playback::demo::DemoPlayback* demo,
                  std::vector<kelvview::mesh::Vertex>& shadows);

}  // namespace kelvrun::front
