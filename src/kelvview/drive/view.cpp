// The race view record of a frame and the gatherers it is made of: car and
// wheel instances, per-car records, blob shadows, the finish emblem, effect
// quads; the scene's mark lists; the Frame of a record.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "kelv-sim/cheats.hpp"
#include "kelv-sim/startcam.hpp"
#include "kelvview/drive/session.hpp"
#include "kelvview/scene/scene.hpp"

namespace kelvview::drive {

// How far a car's headlight reaches.
// range: 2..120
// unit: m
// area: Camera & drive/Effects
KELV_TUNABLE_F32(HEAD_LAMP_RANGE, 32.0f);

// A headlight's light against its lamp colour.
// range: 0..8
// area: Camera & drive/Effects
KELV_TUNABLE_F32(HEAD_LAMP_GAIN, 1.2f);

// How far a car's tail light reaches.
// range: 0.5..20
// unit: m
// area: Camera & drive/Effects
KELV_TUNABLE_F32(TAIL_LAMP_RANGE, 4.0f);

// A tail light's light against its lamp colour.
// range: 0..8
// area: Camera & drive/Effects
KELV_TUNABLE_F32(TAIL_LAMP_GAIN, 0.35f);

// How much brighter a tail light shines at full brake.
// range: 0..10
// area: Camera & drive/Effects
KELV_TUNABLE_F32(BRAKE_LAMP_GAIN, 2.0f);

namespace tune = kelv_tune::tune;
using kelv_sim::vec::cross;
using kelv_sim::vec::length;
using kelv_sim::vec::Vec3;

namespace {

// Car i as it presses the grass: its drawn pose, the hull's half extents
// and its velocity, in scene space.
render::GrassCar grass_car(const Race& race, size_t i) {
  // The pose is the drawn one, while the hull corners and velocity come from the simulated car, so
  // the two may differ slightly within a frame.
  const auto pose = race.car_view(i);
  const auto& car = race.cars[i].car;
  render::GrassCar g;
  g.position = fx::scene(pose.pos);
  // The corners are measured from the car's origin, so the largest |x| and |z| give the half
  // extents; height plays no part.
  for (const Vec3& c : car.params.corners) {
    g.half_length = std::max(g.half_length, std::abs(c.z));
    g.half_width = std::max(g.half_width, std::abs(c.x));
  }
  // The car's nose is its local +z. Flattened to the ground and scaled to unit length, a nose of
  // (3, y, 4) becomes (0.6, -0.8), the second value negated because scene space runs z the other
  // way.
  const Vec3 f = pose.rot.to_world({0, 0, 1});
  const float fl = std::hypot(f.x, f.z);
  // A car standing on its nose or tail has no horizontal heading, so forward then keeps its
  // default instead of being divided by almost zero.
  if (fl > 1e-6f) g.forward = {f.x / fl, -f.z / fl};
  // The velocity is kept in the car's own frame and has to be turned into the world before its z
  // is negated.
  const Vec3 v = car.rot.to_world(car.vel);
  g.velocity = {v.x, -v.z};
  return g;
}

constexpr Vec3 UP{0, 1, 0};
// The front wheels' turn at full steering, radians.
constexpr float WHEEL_STEER = 0.45f;

// A model-to-scene transform: columns and translation in scene space.
struct Affine {
  std::array<Vec3, 3> col{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  Vec3 t;

  // Leaves the translation out; to map a point, add t to the result as wheel_affine does for the
  // hub.
  Vec3 apply_dir(Vec3 v) const { return col[0] * v.x + col[1] * v.y + col[2] * v.z; }
  std::array<float, 16> matrix() const {
    // Column by column, with the translation in elements 12 to 14.
    return {col[0].x, col[0].y, col[0].z, 0, col[1].x, col[1].y, col[1].z, 0,
            col[2].x, col[2].y, col[2].z, 0, t.x,      t.y,      t.z,      1};
  }
};

Vec3 flip(Vec3 v) {
  return {v.x, v.y, -v.z};
}

// The scene transform of a simulation frame at p with axes rot: a scene
// model point m maps to S (p + R S m), S negating z.
Affine scene_affine(Vec3 p, const kelv_sim::vec::Mat3& rot) {
  // The third column is negated a second time because S acts on both sides of R. The two
  // reflections cancel, so the result is still a rotation: an identity rot gives identity columns.
  // A car's forward, local +z in the simulation, is therefore -z in its scene model.
  return {{flip(rot.axis[0]), flip(rot.axis[1]), flip(rot.axis[2]) * -1.0f}, flip(p)};
}

// A wheel's transform inside its body: at the hub, turned by steer about y,
// then spun about x.
Affine wheel_affine(const Affine& body, Vec3 hub, float steer, float spin) {
  const float cs = std::cos(steer), ss = std::sin(steer);
  const float cx = std::cos(spin), sx = std::sin(spin);
  // Ry(steer) Rx(spin), columns.
  const std::array<Vec3, 3> local{Vec3{cs, 0, -ss}, Vec3{ss * sx, cx, cs * sx},
                                  Vec3{ss * cx, -sx, cs * cx}};
  Affine a;
  // Turning each local column by the body gives the product body * local, so the wheel tilts with
  // the car.
  for (int k = 0; k < 3; ++k) a.col[k] = body.apply_dir(local[k]);
  // The hub goes through the body alone, so steering and spin turn the wheel about its own centre
  // without moving it.
  a.t = body.t + body.apply_dir(hub);
  return a;
}

Vec3 ground_right(Vec3 f) {
  // For f = (0, 0, 1) this gives (1, 0, 0). The result has unit length when f is a horizontal unit
  // vector, which the callers rely on for their widths and axes.
  return cross(UP, f);
}

}  // namespace

uint8_t Session::body_level() const {
  // Tested first, so graphics mode overrides a name cheat.
  if (graphics_mode) return 0;
  if (race.name_cheat == kelv_sim::cheats::NameCheat::Lontavrik)
    return uint8_t(kelv_sim::cheats::TOPDOWN_LEVEL);
  if (race.name_cheat == kelv_sim::cheats::NameCheat::Tobrazel)
    return uint8_t(kelv_sim::cheats::TOBRAZEL_LEVEL);
  return 0;
}

namespace {

void push_car(std::vector<Instance>& out, const Session& s, size_t i, const CarPose& pose,
              uint32_t model_base, bool followed) {
  const auto& car = s.race.cars[i].car;
  // The model offset runs along the car's own up axis, so it follows the car when it rolls or lies
  // on its roof. Lamps, positions and records use the same sum, which keeps them on the drawn
  // body; change them together.
  const Affine body = scene_affine(pose.pos + pose.rot.axis[1] * car.model_offset(), pose.rot);
  const std::array<float, 3> tint = i < s.tints.size() ? s.tints[i] : std::array<float, 3>{1, 1, 1};
  const uint8_t level = s.body_level();
  // Each car owns a block of CAR_MESHES consecutive models: the body at the base, then its four
  // wheels at base + 1 to base + 4.
  const uint32_t base = model_base + uint32_t(i * scene::CAR_MESHES);
  out.push_back({base, body.matrix(), tint, level, followed});
  // Without hub positions there is nowhere to put the wheels, so the body is drawn alone.
  if (i >= s.marks.hubs.size()) return;
  for (size_t w = 0; w < 4; ++w) {
    const auto& h = s.marks.hubs[i][w];
    // Wheels 0 and 1 are the front pair and the others stay straight. A steer of 1 gives a turn of
    // -0.45 radians.
    const float steer = w < 2 ? -pose.steer * WHEEL_STEER : 0.0f;
    // The angles lie flat, four to a car, so wheel 3 of car 2 is entry 11. A list that is too
    // short leaves the wheel unspun.
    const float spin = i * 4 + w < s.wheel_angle.size() ? s.wheel_angle[i * 4 + w] : 0.0f;
    const Affine a = wheel_affine(body, {h[0], h[1], h[2]}, steer, spin);
    out.push_back({base + 1 + uint32_t(w), a.matrix(), tint, level, followed});
  }
}

bool has_meshes(const Session& s, size_t i) {
  return i < s.marks.has_meshes.size() && s.marks.has_meshes[i];
}

// The followed car's finishing place, 1 the winner; none before it finishes.
std::optional<size_t> finish_place(const Race& race, size_t i) {
  const auto& mine = race.cars[i].progress.finished;
  if (!mine) return std::nullopt;
  size_t place = 1;
  for (size_t j = 0; j < race.cars.size(); ++j) {
    const auto& f = race.cars[j].progress.finished;
    // Equal results are settled by the lower car index, so no two finished cars share a place.
    // With results 61.2, 60.0 and 61.2, cars 0, 1 and 2 come second, first and third.
    if (j != i && f && (*f < *mine || (*f == *mine && j < i))) ++place;
  }
  return place;
}

}  // namespace

void Session::car_meshes(std::vector<Instance>& out, bool mark_followed) const {
  for (size_t i = 0; i < race.cars.size(); ++i)
    if (has_meshes(*this, i))
      push_car(out, *this, i, race.car_view(i), 0, mark_followed && i == followed);
}

void Session::followed_car_meshes(std::vector<Instance>& out) const {
  if (followed < race.cars.size() && has_meshes(*this, followed))
    push_car(out, *this, followed, race.car_view(followed), 0, true);
}

void Session::flip_points(std::vector<std::array<float, 3>>& out) const {
  for (size_t i = 0; i < race.cars.size(); ++i)
    if (race.cars[i].car.upside_down) out.push_back(fx::scene(race.car_view(i).pos));
}

void Session::car_flags(std::vector<uint32_t>& out) const {
  // Pushes an entry for every car, with or without meshes, so the position in the appended run is
  // the car index.
  for (size_t i = 0; i < race.cars.size(); ++i) {
    const auto& rc = race.cars[i];
    uint32_t f = 0;
    if (i == followed) f |= FLAG_FOLLOWED;
    if (rc.human) f |= FLAG_HUMAN;
    if (rc.car.upside_down) f |= FLAG_FLIPPED;
    if (rc.progress.finished) f |= FLAG_FINISHED;
    out.push_back(f);
  }
}

void Session::car_positions(std::vector<std::array<float, 3>>& out) const {
  for (size_t i = 0; i < race.cars.size(); ++i) {
    const CarPose p = race.car_view(i);
    out.push_back(fx::scene(p.pos + p.rot.axis[1] * race.cars[i].car.model_offset()));
  }
}

void Session::car_list(std::vector<size_t>& out) const {
  for (size_t i = 0; i < race.cars.size(); ++i)
    if (has_meshes(*this, i)) out.push_back(i);
}

std::vector<LampMark> lamp_marks(std::span<const kelvview::scene::Halo> halos) {
  std::vector<LampMark> out;
  out.reserve(halos.size());
  for (const kelvview::scene::Halo& h : halos) {
    LampMark m;
    for (size_t i = 0; i < 3; ++i) {
      // A halo spans two points; the light sits midway between them.
      m.position[i] = (h.p0[i] + h.p1[i]) / 2;
      m.colour[i] = h.colour[i];
    }
    const auto& c = h.colour;
    // A lamp counts as a tail light when red clearly dominates: (1.0, 0.5, 0.1) passes, while
    // (1.0, 0.9, 0.7) is a headlight. The floor of 0.2 keeps nearly dark lamps out.
    m.tail = c[0] > 0.2f && c[1] < 0.6f * c[0] && c[2] < 0.6f * c[0];
    // The model faces -z, so a lamp at zero or below is on the front half. This is decided apart
    // from the colour, so a red lamp at the front is a tail light that shines forward.
    m.forward = m.position[2] <= 0;
    out.push_back(m);
  }
  return out;
}

void Session::car_lamps(std::vector<render::CarLamp>& out) const {
  // The tunables are read once a call, so all lamps gathered together use the same values.
  const float head_range = tune::load_f32(HEAD_LAMP_RANGE);
  const float head_gain = tune::load_f32(HEAD_LAMP_GAIN);
  const float tail_range = tune::load_f32(TAIL_LAMP_RANGE);
  const float tail_gain = tune::load_f32(TAIL_LAMP_GAIN);
  const float brake_gain = tune::load_f32(BRAKE_LAMP_GAIN);
  for (size_t i = 0; i < race.cars.size() && i < marks.lamp_lights.size(); ++i) {
    if (!has_meshes(*this, i) || marks.lamp_lights[i].empty()) continue;
    const auto& rc = race.cars[i];
    const CarPose pose = race.car_view(i);
    const Affine body = scene_affine(pose.pos + pose.rot.axis[1] * rc.car.model_offset(), pose.rot);
    // The body's third column points to the rear in scene space, hence the sign.
    const Vec3 ahead = body.col[2] * -1.0f, up = body.col[1];
    const float brake = std::clamp(rc.last_brake, 0.0f, 1.0f);
    for (const LampMark& m : marks.lamp_lights[i]) {
      render::CarLamp l;
      const Vec3 p = body.t + body.apply_dir({m.position[0], m.position[1], m.position[2]});
      const Vec3 axis = m.forward ? ahead : ahead * -1.0f;
      // With the default gains a tail light goes from 0.35 without braking to 0.35 * (1 + 2) =
      // 1.05 at full brake. Headlights ignore the brake.
      const float gain = m.tail ? tail_gain * (1 + brake_gain * brake) : head_gain;
      l.position = {p.x, p.y, p.z};
      l.range = m.tail ? tail_range : head_range;
      for (size_t k = 0; k < 3; ++k) l.colour[k] = m.colour[k] * gain;
      l.kind = m.tail ? 1 : 0;
      l.axis = {axis.x, axis.y, axis.z};
      l.up = {up.x, up.y, up.z};
      out.push_back(l);
    }
  }
}

void Session::car_records(std::vector<render::CarRecord>& out) const {
  for (size_t i = 0; i < race.cars.size(); ++i) {
    if (!has_meshes(*this, i)) continue;
    const auto& rc = race.cars[i];
    const CarPose cp = race.car_view(i);
    // Cars without meshes are skipped, so a record's place in the list may differ from its car
    // index; the index is stored for that reason.
    out.push_back({fx::scene(cp.pos + cp.rot.axis[1] * rc.car.model_offset()), uint32_t(i),
                   rc.last_brake, rc.car.upside_down});
  }
}

std::pair<Vec3, Vec3> Session::eye_axes(const Pose& p) {
  Vec3 d = p.look - p.eye;
  const float dl = length(d);
  // An eye that coincides with its look point has no direction, so +z stands in.
  d = dl > 1e-6f ? d / dl : Vec3{0, 0, 1};
  Vec3 right = cross(UP, d);
  const float rl = length(right);
  // Looking straight up or down makes the cross product vanish; the x axis then serves as right,
  // which keeps both returned axes at unit length.
  right = rl > 1e-4f ? right / rl : Vec3{1, 0, 0};
  return {right, cross(d, right)};
}

void Session::particle_quads(const Pose& p, std::vector<Vertex>& smoke,
                             std::vector<Vertex>& sparks) const {
  const auto [right, up] = eye_axes(p);
  // The axes turn the quads towards the eye. Grass clumps share the smoke list; sparks have their
  // own.
  effects.quads(right, up, {marks.smoke, marks.grass, marks.sparks}, smoke, sparks);
}

std::vector<Vertex> Session::skid_mark_quads() const {
  std::vector<Vertex> out;
  skids.quads(out);
  return out;
}

void blob_shadow(const Session& session, const CarPose& pose, float size, float car_scale,
                 std::vector<Vertex>& out) {
  // The ray starts above the car's origin, so a car slightly sunk into the ground still finds it.
  // With no ground within 10 below, there is no shadow.
  const auto hit = session.race.world.raycast(pose.pos + Vec3{0, 1, 0}, pose.pos - Vec3{0, 10, 0});
  if (!hit) return;
  const Vec3 f = ground_forward(pose.rot);
  const Vec3 r = ground_right(f);
  // These are half extents: a size of 2 at scale 1 makes a shadow 4 long and 2.2 wide.
  const float l = size * car_scale, w = 0.55f * size * car_scale;
  // Lifted a little off the ground to avoid depth fighting.
  const Vec3 p = hit->point + Vec3{0, 0.03f, 0};
  // The corners must go round the outline, since push_quad splits them into two triangles along
  // the diagonal from the first to the third.
  fx::push_quad(out, {p - f * l - r * w, p - f * l + r * w, p + f * l + r * w, p + f * l - r * w},
                {0, 0, 0, tune::load_f32(SHADOW_ALPHA)});
}

void Session::blob_shadows(std::span<const bool> without, std::vector<Vertex>& out) const {
  for (size_t i = 0; i < race.cars.size(); ++i) {
    // A span shorter than the car list excludes none of the cars beyond its end, so an empty one
    // keeps them all.
    if ((i < without.size() && without[i]) || !has_meshes(*this, i)) continue;
    // Needs a shadow_size entry for each car that gets this far.
    blob_shadow(*this, race.car_view(i), shadow_size[i], race.cars[i].car.params.size, out);
  }
}

RaceView Session::view(const Pose& p, bool skid_marks, bool detailed) const {
  RaceView v;
  view_into(v, p, skid_marks, detailed);
  return v;
}

void Session::view_into(RaceView& out, const Pose& p, bool skid_marks, bool detailed) const {
  // Comes first because the ceiling below scrolls with this record's eye.
  out.camera = record_of(p);
  // The record may be reused from frame to frame: clearing drops the old contents but keeps the
  // storage, and it happens before the early return so that a race without cars leaves no stale
  // quads.
  for (auto* l : {&out.shadows, &out.skids, &out.smoke, &out.sparks, &out.light_walls, &out.trails})
    l->clear();
  out.cars.clear();
  out.props.clear();
  out.car_records.clear();
  out.grass_cars.clear();
  out.flip_points.clear();
  out.car_lamps.clear();
  // The countdown, then the race clock: one clock that only a restored
  // snapshot turns back.
  out.sim_time =
      double(kelv_sim::startcam::COUNTDOWN - std::max(race.countdown, 0.0f)) + race.clock_ms / 1000;
  out.detailed_skids = detailed;
  const ViewWarp warp = view_warp(*this);
  out.name_look = warp.look;
  out.wobble_phase = warp.phase;
  // Must come before cheat_light, which overwrites the ceiling's colours during a flash; in the
  // other order the flash colours would be lost.
  out.ceiling = ceiling_sky(*this, out.camera.eye);
  cheat_light(*this, out);
  // Without cars the record still has its camera, clock, warp, ceiling and light, and its lists
  // stay empty.
  if (race.cars.empty()) return;

  car_meshes(out.cars, true);
  car_records(out.car_records);
  car_lamps(out.car_lamps);
  flip_points(out.flip_points);
  blob_shadows({}, out.shadows);
  if (skid_marks) skids.quads(out.skids);

  particle_quads(p, out.smoke, out.sparks);
  Vec3 d = p.look - p.eye;
  const float dl = length(d);
  d = dl > 1e-6f ? d / dl : Vec3{0, 0, 1};
  walls.quads(out.light_walls);
  trails.quads(out.trails);

  // The pressing cars nearest the eye, nearest first, without sorting a list.
  constexpr size_t PRESSING = 8;
  // Below any distance, so the first round admits every car.
  float prev_d = -1;
  size_t prev_i = 0;
  for (size_t k = 0; k < PRESSING; ++k) {
    std::optional<size_t> best;
    float best_d = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < race.cars.size(); ++i) {
      const float di = length(race.cars[i].car.pos - p.eye);
      // Admits just the cars that follow the last pick in order of distance, then index. Distances
      // 5, 3, 5 give cars 1, 0, 2; without the index test, the second car at distance 5 would be
      // lost.
      const bool after = di > prev_d || (di == prev_d && i > prev_i);
      if (after && (di < best_d || !best)) best = i, best_d = di;
    }
    // Fewer cars than PRESSING end the search early.
    if (!best) break;
    out.grass_cars.push_back(grass_car(race, *best));
    prev_d = best_d;
    prev_i = *best;
  }

  // The finish emblem of the followed car's place, standing before the goal camera.
  if (cam_mode == CamMode::Goal) {
    const auto place = finish_place(race, followed);
    // There are emblems for three places, and one is drawn only if scene_marks found a prop for
    // it.
    if (place && *place <= 3 && marks.emblems[*place - 1]) {
      // Points from the look point back to the eye with the height dropped, so the emblem stands
      // upright and faces the camera even when the camera looks down.
      Vec3 f{p.eye.x - p.look.x, 0, p.eye.z - p.look.z};
      const float fl = length(f);
      f = fl > 1e-4f ? f / fl : Vec3{0, 0, -1};
      // Uses the full view direction, height included, so the emblem's origin lies on the line of
      // sight.
      const Vec3 at = p.eye + d * tune::load_f32(EMBLEM_AHEAD);
      kelv_sim::vec::Mat3 rot;
      rot.axis = {ground_right(f), UP, f};
      out.props.push_back({*marks.emblems[*place - 1], scene_affine(at, rot).matrix()});
    }
  }
}

void scene_marks(Session& session, const scene::Scene& scene) {
  SceneMarks m;
  const auto& fx = scene.effect_textures;
  m.smoke = fx.smoke;
  m.grass = fx.grass;
  m.sparks = fx.sparks;
  m.tyre_layer = scene.tyre_layer;
  // Every car of the scene: the race's cars, then any the scene holds
  // beside them (recorded cars drawn but not raced).
  const size_t n = std::max(session.race.cars.size(), scene.car_meshes.size() / scene::CAR_MESHES);
  // Each per-car list gets exactly one entry a round, so they all share the car index.
  for (size_t c = 0; c < n; ++c) {
    const size_t body = c * scene::CAR_MESHES;
    // A car counts as having meshes when its whole block fits in the scene and its body mesh is
    // not empty; the wheels are not tested.
    m.has_meshes.push_back(body + scene::CAR_MESHES <= scene.car_meshes.size() &&
                           !scene.car_meshes[body].empty());
    std::array<std::array<float, 3>, 4> hubs{};
    float radius = 0.35f;
    if (c < scene.wheel_hubs.size()) {
      hubs = scene.wheel_hubs[c].hubs;
      radius = scene.wheel_hubs[c].radius;
    }
    m.hubs.push_back(hubs);
    m.wheel_radius.push_back(radius);
    m.wheel_half_widths.push_back(c < scene.wheel_widths.size()
                                      ? scene.wheel_widths[c]
                                      : std::array<float, 4>{0.15f, 0.15f, 0.15f, 0.15f});
    const std::span<const scene::Halo> lamps = scene.body_lamps(c, false);
    m.lamps.push_back(lamps.size());
    m.lamp_lights.push_back(lamp_marks(lamps));
  }
  // The podium emblems are the last three props, named after the places.
  const auto& names = scene.prop_names;
  if (names.size() >= 3 && names[names.size() - 3] == "first" &&
      names[names.size() - 2] == "second" && names.back() == "third") {
    const size_t first = names.size() - 3;
    for (size_t p = 0; p < 3; ++p)
      if (first + p < scene.props.size() && !scene.props[first + p].empty())
        m.emblems[p] = uint32_t(first + p);
  }
  // Built aside and moved in whole, so nothing from an earlier scene's marks survives.
  session.marks = std::move(m);
}

// Copies the view record field by field into a renderer frame, so a field added to RaceView has to
// be added here too before it reaches the renderer. The followed car's instances are copied a
// second time into their own list and also stay in cars.
render::Frame camera_shake(const RaceView& view) {
  render::Frame f;
  f.camera.eye = view.camera.eye;
  f.camera.yaw = view.camera.yaw;
  f.camera.pitch = view.camera.pitch;
  f.camera.zoom = view.camera.zoom;
  f.camera.far_scale = view.camera.far_scale;
  f.cars = view.cars;
  for (const Instance& i : view.cars)
    if (i.followed) f.followed_car.push_back(i);
  f.props = view.props;
  f.car_records = view.car_records;
  f.shadows = view.shadows;
  f.skids = view.skids;
  f.detailed_skids = view.detailed_skids;
  f.smoke = view.smoke;
  f.sparks = view.sparks;
  f.light_walls = view.light_walls;
  f.trails = view.trails;
  f.grass_cars = view.grass_cars;
  f.sim_time = view.sim_time;
  f.flip_points = view.flip_points;
  f.name_look = view.name_look;
  f.wobble_phase = view.wobble_phase;
  f.ceiling = view.ceiling;
  f.car_lamps = view.car_lamps;
  f.gain = view.gain;
  f.fog_colour = view.fog_colour;
  return f;
}

std::optional<render::CeilingSky> ceiling_sky(const Session& session,
                                              const std::array<float, 3>& eye) {
  using namespace kelv_sim::cheats;
  const auto cheat = session.race.name_cheat;
  if (cheat != NameCheat::Hell && cheat != NameCheat::Underwater) return std::nullopt;
  const bool hell = cheat == NameCheat::Hell;
  const auto& [top, bottom] = hell ? HELL_SKY : UNDERWATER_SKY;
  const float scroll = hell ? HELL_SCROLL : UNDERWATER_SCROLL;
  render::CeilingSky sky;
  for (size_t i = 0; i < 3; ++i) {
    // Brings byte colours to 0..1, so 51 becomes 0.2.
    sky.top[i] = float(top[i]) / 255;
    sky.bottom[i] = float(bottom[i]) / 255;
  }
  // The scroll depends on where the eye is and not on time, so the sky stands still while the
  // camera does.
  sky.scroll = {eye[0] * scroll, eye[2] * scroll};
  return sky;
}

namespace {

// Seconds since the countdown began: negative before GO, the race clock after.
double view_clock(const Race& race) {
  // A countdown of 3 with the clock at 0 gives -3. This is the record's sim_time less COUNTDOWN.
  return race.clock_ms / 1000.0 - std::max(double(race.countdown), 0.0);
}

}  // namespace

bool lightning(const Session& session) {
  using namespace kelv_sim::cheats;
  if (session.race.name_cheat != NameCheat::Hell) return false;
  // The tick can be negative during the countdown, so it goes through a signed integer first;
  // converting a negative double straight to unsigned is undefined. The answer depends on the
  // race's clock and cheat alone, so asking again within a tick gives the same flash.
  const auto tick = uint64_t(int64_t(std::floor(view_clock(session.race) * HELL_FLASH_HZ)));
  // A 64-bit mix of the tick, its low 15 bits the roll.
  uint64_t x = tick + 0x9e3779b97f4a7c15ull;
  // The shifts and multiplications spread every bit of the tick, so neighbouring ticks give
  // unrelated rolls.
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  x ^= x >> 31;
  const auto roll = uint32_t(x & 0x7fff);
  // Both bounds are exclusive, and the roll lies in 0..32767.
  return roll > FLASH_LO && roll < FLASH_HI;
}

void cheat_light(const Session& session, RaceView& view) {
  using namespace kelv_sim::cheats;
  // The light is reset before any cheat is looked at, so a reused record does not keep the last
  // flash or fog.
  view.gain = {1, 1, 1};
  view.fog_colour.reset();
  const auto cheat = session.race.name_cheat;
  if (cheat == NameCheat::Underwater) {
    view.fog_colour = {UNDERWATER_FOG[0] / 255, UNDERWATER_FOG[1] / 255, UNDERWATER_FOG[2] / 255};
  } else if (cheat == NameCheat::Hell && lightning(session)) {
    // The scene holds the Hell brightness; the flash lifts it to its own.
    for (size_t i = 0; i < 3; ++i) view.gain[i] = HELL_FLASH_BRIGHTNESS / HELL_BRIGHTNESS[i];
    // The ceiling has to be in the record already; a view without one gets the gain alone.
    if (view.ceiling)
      for (size_t i = 0; i < 3; ++i) {
        view.ceiling->top[i] = float(HELL_SKY_FLASH.first[i]) / 255;
        view.ceiling->bottom[i] = float(HELL_SKY_FLASH.second[i]) / 255;
      }
  }
}

ViewWarp view_warp(const Session& session) {
  const auto& race = session.race;
  ViewWarp w;
  if (race.name_cheat == kelv_sim::cheats::NameCheat::Underwater)
    w.look = render::NAME_LOOK_UNDERWATER;
  else if (session.eggs.state == 1)
    w.look = render::NAME_LOOK_CLUB;
  else
    return w;
  const double t = view_clock(race);
  constexpr double TWO_PI = 2 * std::numbers::pi;
  // The phase moves in 30 steps a second and holds still between them: t = 0.5 is step 15.
  const double ticks = std::floor(t * 30);
  // Wrapped while still a double, so a long race loses no precision when the phase is narrowed to
  // float.
  double phase = std::fmod(ticks * double(kelv_sim::cheats::WOBBLE_STEP), TWO_PI);
  // fmod keeps the sign of its first argument, so the negative times of the countdown are moved up
  // into 0..2π.
  if (phase < 0) phase += TWO_PI;
  w.phase = float(phase);
  return w;
}

std::vector<Instance> car_preview_meshes(const Session& session, size_t car, const CarPose& pose) {
  std::vector<Instance> out;
  // The body goes where the caller's pose says, but tint and wheel spin still come from the
  // session. An unknown car or one without meshes gives an empty list.
  if (car < session.race.cars.size() && has_meshes(session, car))
    push_car(out, session, car, pose, 0, car == session.followed);
  return out;
}

std::vector<Instance> scene_car_meshes(const Session& session, size_t slot, const CarPose& pose,
                                       float offset, float spin) {
  std::vector<Instance> out;
  // The slot may belong to a car the scene holds but the race does not, so race.cars is not
  // consulted: the caller passes offset and spin, the tint is white and the car is not marked as
  // followed.
  if (!has_meshes(session, slot) || slot >= session.marks.hubs.size()) return out;
  const Affine body = scene_affine(pose.pos + pose.rot.axis[1] * offset, pose.rot);
  const uint8_t level = session.body_level();
  const auto base = uint32_t(slot * scene::CAR_MESHES);
  out.push_back({base, body.matrix(), {1, 1, 1}, level, false});
  for (size_t w = 0; w < 4; ++w) {
    const auto& h = session.marks.hubs[slot][w];
    // The same steering rule as in push_car; keep the two in step, or such cars would steer
    // differently from raced ones.
    const float steer = w < 2 ? -pose.steer * WHEEL_STEER : 0.0f;
    const Affine a = wheel_affine(body, {h[0], h[1], h[2]}, steer, spin);
    out.push_back({base + 1 + uint32_t(w), a.matrix(), {1, 1, 1}, level, false});
  }
  return out;
}

void car_meshes_for(std::vector<Instance>& out, const Session& session, uint32_t model_base,
                    bool mark_followed) {
  // Does what Session::car_meshes does, with the model indices shifted by model_base for car
  // meshes that do not start at index 0.
  for (size_t i = 0; i < session.race.cars.size(); ++i)
    if (has_meshes(session, i))
      push_car(out, session, i, session.race.car_view(i), model_base,
               mark_followed && i == session.followed);
}

}  // namespace kelvview::drive
