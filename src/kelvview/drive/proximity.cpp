/*
 * Chooses which nearby opponents outside the picture get a proximity arrow and fades each arrow in
 * or out. Each frame the cars' outlines are laid on the ground plane, the gaps to the followed car
 * are measured, and the closest cars that are neither in front nor on screen are picked. The fades
 * are kept in the session, one per car index, so an arrow that loses its place dims gradually.
 */
#include "kelvview/drive/proximity.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <vector>

namespace kelvview::drive {

namespace proximity {

namespace {

using P2 = std::array<float, 2>;

// Positive or negative by the side of the line a-b on which p lies, 0 on the line itself.
float cross(P2 a, P2 b, P2 p) {
  return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

// The corners must run round a convex outline, in either direction: p is outside only when it sees
// edges from both sides. A point on an edge counts as inside.
bool inside(const Footprint& q, P2 p) {
  bool pos = false, neg = false;
  for (size_t i = 0; i < 4; ++i) {
    const float c = cross(q[i], q[(i + 1) % 4], p);
    if (c > 0) pos = true;
    if (c < 0) neg = true;
  }
  return !(pos && neg);
}

float to_segment(P2 p, P2 u, P2 v) {
  const P2 d{v[0] - u[0], v[1] - u[1]};
  // The floor avoids dividing by zero when both ends coincide; t is then 0 and the result is the
  // distance to u.
  const float len2 = std::max(d[0] * d[0] + d[1] * d[1], 1e-9f);
  const float t = std::clamp(((p[0] - u[0]) * d[0] + (p[1] - u[1]) * d[1]) / len2, 0.0f, 1.0f);
  return std::hypot(p[0] - (u[0] + t * d[0]), p[1] - (u[1] + t * d[1]));
}

float corners_to_edges(const Footprint& a, const Footprint& b) {
  float best = INFINITY;
  for (const auto& p : a)
    for (size_t i = 0; i < 4; ++i) best = std::min(best, to_segment(p, b[i], b[(i + 1) % 4]));
  return best;
}

}  // namespace

float proximity_marks(const Footprint& a, const Footprint& b) {
  for (const auto& p : a)
    if (inside(b, p)) return 0;
  for (const auto& p : b)
    if (inside(a, p)) return 0;
  // The nearest point pair of two separate convex outlines includes a corner of one of them, so
  // both directions are measured.
  return std::min(corners_to_edges(a, b), corners_to_edges(b, a));
}

Footprint footprint(const Race& race, size_t i) {
  const auto pose = race.car_view(i);
  const auto& corners = race.cars[i].car.params.corners;
  Footprint f;
  for (size_t k = 0; k < 4; ++k) {
    const auto w = pose.pos + pose.rot.to_world(corners[k]);
    f[k] = {w.x, w.z};
  }
  return f;
}

// A full change takes FADE seconds, and the clamp lands exactly on the target instead of swinging
// round it.
float fade_step(float fade, float target, float dt) {
  const float step = dt / FADE;
  return target > fade ? std::min(fade + step, target) : std::max(fade - step, target);
}

}  // namespace proximity

namespace proximity {

std::vector<size_t> pick_arrows(const Footprint& mine, std::array<float, 2> f,
                                std::span<const Opponent> others) {
  const auto centre = [](const Footprint& q) {
    return std::array<float, 2>{(q[0][0] + q[1][0] + q[2][0] + q[3][0]) / 4,
                                (q[0][1] + q[1][1] + q[2][1] + q[3][1]) / 4};
  };
  const auto e = centre(mine);
  struct Candidate {
    size_t car;
    float gap;
  };
  std::vector<Candidate> cands;
  for (const auto& o : others) {
    const float g = proximity_marks(mine, o.footprint);
    if (!(g < RANGE)) continue;
    const auto c = centre(o.footprint);
    std::array<float, 2> d{c[0] - e[0], c[1] - e[1]};
    const float dl = std::hypot(d[0], d[1]);
    // With both centres on one spot there is no direction, so the car is taken to be straight
    // behind.
    d = dl > 0 ? std::array<float, 2>{d[0] / dl, d[1] / dl} : std::array<float, 2>{-f[0], -f[1]};
    if (!(f[0] * d[0] + f[1] * d[1] < FRONT_COS) || o.on_screen) continue;
    cands.push_back({o.car, g});
  }
  // A total order on the gaps, stable for equal ones.
  std::ranges::stable_sort(cands, [](const Candidate& a, const Candidate& b) {
    return std::strong_order(a.gap, b.gap) < 0;
  });
  std::vector<size_t> picked;
  for (size_t j = 0; j < cands.size() && j < MAX_ARROWS; ++j) picked.push_back(cands[j].car);
  return picked;
}

}  // namespace proximity

void Proximity::update(Session& session, float dt, float aspect) {
  using namespace proximity;
  const Race& race = session.race;
  auto& fade = session.proximity.fade;
  const size_t n = race.cars.size();
  // Done before the early return, so the list matches the cars even with none followed.
  fade.resize(n, 0.0f);
  if (session.followed >= n) return;
  const size_t me = session.followed;
  const auto fwd3 = race.car_view(me).rot.axis[2];
  const float fl = std::hypot(fwd3.x, fwd3.z);
  const std::array<float, 2> f =
      fl > 0 ? std::array<float, 2>{fwd3.x / fl, fwd3.z / fl} : std::array<float, 2>{0, 1};
  const auto& cam = session.camera;
  const float cy = std::cos(cam.yaw), sy = std::sin(cam.yaw);
  const float cp = std::cos(cam.pitch), sp = std::sin(cam.pitch);
  // The width seen per metre of depth. At 16:9 it is 1.33, so a car 10 m deep is on screen up to
  // 13.3 m to either side; at 4:3 or narrower it is 1.
  const float k = aspect / std::min(aspect, 4.0f / 3.0f);
  std::vector<Opponent> others;
  for (size_t i = 0; i < n; ++i) {
    if (i == me || race.cars[i].progress.knocked_out) continue;
    const auto pos = race.car_view(i).pos;
    // The camera record has z negated, so the car's z is negated before subtracting.
    const float dx = pos.x - cam.eye[0], dy = pos.y - cam.eye[1], dz = -pos.z - cam.eye[2];
    const float depth = sy * cp * dx + sp * dy - cy * cp * dz;
    const float lateral = cy * dx + sy * dz;
    others.push_back({i, footprint(race, i), depth > EYE_NEAR && depth * k > std::abs(lateral)});
  }
  std::vector<bool> chosen(n, false);
  for (size_t i : pick_arrows(footprint(race, me), f, others)) chosen[i] = true;
  // Runs over every car, so those no longer chosen fade towards 0.
  for (size_t i = 0; i < n; ++i) fade[i] = fade_step(fade[i], chosen[i] ? 1.0f : 0.0f, dt);
}

}  // namespace kelvview::drive
