// A car's hull against the track: the contact passes that sweep the probe
// points through the collision world, the per-substep contact rebuild, and
// the folding of one frame's world-step events.

#include <algorithm>
#include <cmath>

#include "kelv-sim/car.hpp"

namespace kelv_sim::car {

namespace tune = kelv_tune::tune;

void Car::offer_hit(const CarHit& h) {
  const float impulse = hit ? hit->impulse : 0.0f;
  if (h.impulse > impulse) {
    hit2 = hit;
    hit = h;
    return;
  }
  const float scrape = hit2 ? hit2->scrape : 0.0f;
  if (h.scrape > scrape) hit2 = h;
}

void Car::refresh_probe_points() {
  // The same points as build_probe_points, written into the existing storage
  // so that a substep allocates nothing once a car has held seven points.
  probe_points.clear();
  for (const Vec3& c : params.corners) probe_points.push_back({c.x, params.center_mass.y, c.z});
  if (std::count(wheel_down.begin(), wheel_down.end(), true) < 3) {
    const float s = params.size;
    probe_points.push_back({0, 1.3f * s, s});
    probe_points.push_back({s, 1.3f * s, -s});
    probe_points.push_back({-s, 1.3f * s, -s});
  }
  point_contacts.assign(probe_points.size(), std::nullopt);
}

bool Car::collide_world(const world::World& world, float h, world::CastLog* log) {
  const float scale = params.size * params.feel;
  const body::SweepShape shape{.points = probe_points,
                               .centre = params.center_mass,
                               .mass = params.weight,
                               .inertia = Vec3{tune::load_f32(INERTIA_X), tune::load_f32(INERTIA_Y),
                                               tune::load_f32(INERTIA_Z)} *
                                          params.size * params.feel,
                               .size = scale,
                               .is_car = true};
  Pose pose{.position = pos, .rotation = rot, .scale = {1, 1, 1}};

  if (log) log->clear();
  auto cast = [caster = world.caster(), log](Vec3 a, Vec3 b) {
    std::optional<world::WorldHit> hit = caster(a, b);
    if (log) log->add(a, b, hit);
    return hit;
  };
  // Each crossing point records how far it went through the surface along
  // the normal; a point moving away from the surface records depth 0.
  auto record = [this](uint64_t i, const world::WorldHit& hit, Vec3 d) {
    if (i >= point_contacts.size()) return;
    const Vec3 n = hit.plane.n;
    const float depth = -vec::dot(n, d) * (1.0f - hit.t);
    point_contacts[i] = PointContact{.normal = n, .depth = std::max(depth, 0.0f)};
  };
  const std::optional<body::SweepHit> s =
      body::sweep(shape, vel, ang_vel, pose, start_pose, h, cast, record);
  pos = pose.position;
  rot = pose.rotation;
  if (!s) return false;

  touch = s->material;
  offer_hit(CarHit{.material = s->material,
                   .corner = s->corner,
                   .impulse = std::fabs(s->impulse),
                   .scrape = s->scrape});
  touched_world = true;
  // A steep face, not a ceiling.
  const float ny = s->plane.n.y;
  if (ny >= -0.5f && ny < tune::load_f32(WHEEL_MIN_NY)) on_wall = true;
  if (s->normal_speed < 0) impact_speed = std::max(impact_speed, -s->normal_speed);
  return true;
}

void Car::finish_contacts() {
  contacts.clear();
  contacts.reserve(std::max<size_t>(7, point_contacts.size()));  // once per car
  for (const std::optional<PointContact>& c : point_contacts)
    if (c) contacts.push_back(*c);

  const Vec3 forward = vec::normalize(rot.axis[2]);
  const Vec3 right = vec::normalize(vec::cross(rot.axis[1], forward));
  const Vec3 up = vec::cross(forward, right);
  rot.axis = {right, up, forward};

  touch_prev = touch;
  upside_down = start_pose.rotation.axis[1].y < -0.5f && touch.has_value();
}

void Car::merge_events(const CarEvents& e) {
  if (e.impact_speed > impact_speed) impact_speed = e.impact_speed;
  if (e.bump && (!bump || e.bump->strength > bump->strength)) bump = e.bump;
  if (e.hit) offer_hit(*e.hit);
  if (e.hit2) offer_hit(*e.hit2);
  if (!touch) touch = e.touch;
  touched_world = touched_world || e.touched_world;
  on_wall = on_wall || e.on_wall;
}

}  // namespace kelv_sim::car
