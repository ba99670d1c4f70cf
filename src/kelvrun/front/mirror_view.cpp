// The rear-view mirror's view request: the race seen backwards from the
// driver's seat, with the same moving content the main race view gathers
// (the ghost cars, blob shadows, skid marks, light trails and the cars'
// lamps as lights too), drawn in the mirror box with its frame.

#include "kelv-sim/sheet.hpp"
#include "kelv-tune/tune.hpp"
#include "kelvrun/game/game.hpp"
#include "kelvrun/game/ghost_poses.hpp"
#include "kelvrun/game/mirror.hpp"
#include "kelvrun/game/prefs.hpp"
#include "kelvrun/game/race_road.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/render/frame.hpp"

namespace kelvrun::front {

void Game::rear_view_mirror(kelvview::render::Frame& out, const kelvview::drive::Session& session,
                            const kelvview::ui::Canvas& canvas, uint32_t window_w,
                            uint32_t window_h) const {
  namespace drive = kelvview::drive;
  const auto [eye, target] = session.in_car_look_back();
  const LookAngles a = look_angles(eye, target);

  out.camera.eye = eye;
  out.camera.yaw = a.yaw;
  out.camera.pitch = a.pitch;
  out.camera.zoom = MIRROR_VIEW.zoom;
  out.camera.far_scale = MIRROR_VIEW.far_scale;
  out.mirrored = MIRROR_VIEW.mirrored;

  session.car_meshes(out.cars, true);
  session.followed_car_meshes(out.followed_car);
  const auto* demo = road->race && &road->race->session == &session && road->race->ghost_demo
                         ? &*road->race->ghost_demo
                         : nullptr;
  ghost_poses(session, demo, cheats.on(cheats::Cheat::Tulvan), out.cars, out.cars_second,
              out.see_through);
  session.flip_points(out.flip_points);
  session.car_records(out.car_records);
  // The particles face the mirror's eye.
  const drive::Pose look_back{{eye[0], eye[1], -eye[2]}, {target[0], target[1], -target[2]}};
  session.particle_quads(look_back, out.smoke, out.sparks);
  session.light_wall_quads(out.light_walls);
  session.trails.quads(out.trails);
  session.blob_shadows({}, out.shadows);
  demo_shadows(session, demo, out.shadows);
  if (prefs->settings.skid_marks) session.skids.quads(out.skids);
  out.detailed_skids = prefs->settings.view.detailed_skids;
  session.car_lamps(out.car_lamps);
  // The cheats' sky, lightning and fog, as the main view has them.
  drive::RaceView light;
  light.ceiling = drive::ceiling_sky(session, eye);
  drive::cheat_light(session, light);
  out.ceiling = light.ceiling;
  out.gain = light.gain;
  out.fog_colour = light.fog_colour;

  const MirrorGeometry g = mirror_geometry(canvas, window_w, window_h);
  out.viewport = kelvview::render::Viewport{g.viewport.x, g.viewport.y, g.viewport.w, g.viewport.h};
  if (ui) {
    auto layer = kelvview::ui::Batch::create(*ui, canvas);
    for (const Rect& r : g.frame) layer.rect(r.x, r.y, r.w, r.h, MIRROR_FRAME_COLOUR);
    out.overlay = std::move(layer);
  }
}

}  // namespace kelvrun::front
