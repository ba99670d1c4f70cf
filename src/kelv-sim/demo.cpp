/*
 * Turns the state of race cars into timed demo records and turns such records back into car state,
 * drawing poses and distances. The recorder samples a race at a minimum spacing, and its list of
 * records grows in time order. Playback first searches that list for the two records around a
 * time, then blends them and derives a velocity from the same pair. That search needs ascending
 * times and a list that is not empty, so its callers here test for empty first. Position, spark
 * strength and flags are encoded on recording and decoded on playback, so a change to one side
 * needs the matching change to the other.
 */
#include "kelv-sim/demo.hpp"

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"
#include "kelv-sim/session.hpp"

namespace kelv_sim::demo {

namespace {

using kelv_data::qde::Qde;
using kelv_data::qde::QdeCar;
namespace qde = kelv_data::qde;
using vec::Mat3;
using vec::Vec3;

Mat3 rotation_of(const QdeCar& r) {
  std::array<kelv_data::Vec3, 3> cols = qde::angles_to_matrix(r);
  Mat3 m;
  for (int i = 0; i < 3; ++i) m.axis[i] = vec::from_array(cols[i]);
  return m;
}

// Bit 0 of the contacted object's flag word (the first object when the index
// lies outside the list).
bool object_flag(const std::vector<world::Material>& objects, uint64_t index) {
  if (objects.empty()) return false;
  // An index at or past the end falls back to object 0, which is why the empty list has to be
  // ruled out first.
  const world::Material& m = index < objects.size() ? objects[index] : objects[0];
  return (m.sparkanimid & 1) != 0;
}

}  // namespace

// The slots are read from demo_, not from the header, which has already been moved from by then.
// This relies on demo_ being declared before slots_.
QdeRecorder::QdeRecorder(Qde header) : demo_(std::move(header)), slots_(demo_.car_slots()) {
  demo_.records.clear();
}

QdeCar QdeRecorder::record_car(const car::Car& c, float brake,
                               const std::vector<world::Material>& objects) {
  QdeCar r;
  r.wheel_ext = c.wheel_ext;
  for (int i = 0; i < 2; ++i) {
    if (const auto& e = c.rear_effects[i]) {
      r.effect_strength[i] = e->strength;
      r.effect_anim[i] = static_cast<uint8_t>(e->anim & 7);
    }
    const auto& hit = i == 0 ? c.hit : c.hit2;
    if (hit) {
      // Scales the scrape into 0 to 1: a scrape of 20 gives 0.6, and anything from about 33.4 up
      // gives 1. apply_to_car divides by the same 0.03.
      r.spark_strength[i] = std::fmax(std::fmin(0.03f * hit->scrape, 1.0f), 0.0f);
      r.corner[i] = static_cast<uint8_t>(hit->corner & 3);
      r.spark[i] = object_flag(objects, hit->material);
    }
  }
  r.wheel_spin = c.wheel_spin;
  r.steer = c.steer_smooth;
  r.rpm = c.rpm;
  r.slide = c.slide;
  r.angles = qde::matrix_to_angles(
      {vec::to_array(c.rot.axis[0]), vec::to_array(c.rot.axis[1]), vec::to_array(c.rot.axis[2])});
  // The stored point lies model_offset() along the car's up axis from its physics position;
  // apply_to_car subtracts the same amount.
  r.position = vec::to_array(c.pos + c.rot.axis[1] * c.model_offset());
  // Limited before the narrowing, since a gear of 256 would otherwise wrap to 0.
  r.gear = static_cast<uint8_t>(std::min<uint64_t>(c.gear, 7));
  uint16_t f = 0;
  if (brake > 0.15f) f |= qde::FLAG_BRAKE;
  if (c.sliding) f |= qde::FLAG_SLIDING;
  if (c.wheelspin) f |= qde::FLAG_WHEELSPIN;
  if (c.locked) f |= qde::FLAG_LOCKED;
  for (int w = 0; w < 4; ++w)
    if (c.wheel_down[w]) f |= static_cast<uint16_t>(qde::FLAG_GROUND_FL << w);
  if (c.over_rev) f |= qde::FLAG_OVER_REV;
  if (c.pedal > 0) f |= qde::FLAG_THROTTLE;
  r.flags = f;
  return r;
}

void QdeRecorder::record(double t, std::span<const CarBrake> cars,
                         const std::vector<world::Material>& objects) {
  // A refused call leaves next_ms_ alone, so the next call is judged against the same time. Only
  // the number of cars is checked; matching them to slots rests on the caller's order.
  if (t < next_ms_ || cars.size() != slots_.size()) return;
  // The interval counts from this record, so a late one never brings the next nearer.
  next_ms_ = t + RECORD_MS;
  qde::QdeRecord rec;
  // One bit per used slot: slots 0 and 3 give 9. A slot must be below 32 for the shift to be
  // defined.
  for (uint32_t s : slots_) rec.slot_mask |= 1u << s;
  rec.cars.reserve(cars.size());
  for (const CarBrake& c : cars) rec.cars.push_back(record_car(*c.car, c.brake, objects));
  // Never stamped 0: the demo format reserves it.
  rec.time_ms = kelv_data::num::sat_cast<uint32_t>(std::fmin(std::fmax(t, 1.0), 4294967295.0));
  demo_.records.push_back(std::move(rec));
}

void QdeRecorder::record(double t, const session::Race& race) {
  std::vector<CarBrake> cars;
  cars.reserve(race.cars.size());
  for (const session::RaceCar& rc : race.cars) cars.push_back({&rc.car, rc.last_brake});
  record(t, cars, race.world.materials);
}

void QdeRecorder::clear() {
  demo_.records.clear();
  // A restart takes the demo clock back, and with the old time kept, records would be refused
  // until the clock caught up again.
  next_ms_ = 0;
}

Qde QdeRecorder::finish() && {
  return std::move(demo_);
}

double clock_ms(const session::Race& race) {
  // With 2.5 s of countdown left this gives 6000 - 2500 = 3500 ms.
  double base =
      race.countdown > 0 ? GO_MS - 1000.0 * double(race.countdown) : GO_MS + race.clock_ms;
  // Only a negative acc counts as running ahead: -0.01 s takes 10 ms off, while a positive one
  // changes nothing.
  if (race.fixed_tick) base -= 1000.0 * double(std::max(0.0f, -race.acc));
  return base;
}

Around around(const std::vector<qde::QdeRecord>& recs, double t) {
  // Finds the first record later than t. With records at 100, 160 and 220 ms, t = 190 gives i = 2,
  // so prev is 1, next is 2 and w is 0.5; t = 160 gives prev 1 with w 0.
  const size_t i = size_t(
      std::upper_bound(recs.begin(), recs.end(), t,
                       [](double v, const qde::QdeRecord& r) { return v < double(r.time_ms); }) -
      recs.begin());
  Around a;
  if (i >= recs.size()) {
    a.prev = a.next = recs.size() - 1;
  } else if (i > 0) {
    a.prev = i - 1;
    a.next = i;
    const double span = double(recs[i].time_ms) - double(recs[i - 1].time_ms);
    a.w =
        float(std::clamp((t - double(recs[i - 1].time_ms)) / (span == 0.0 ? 1.0 : span), 0.0, 1.0));
  }
  return a;
}

namespace {

// Both records are checked because their car lists may differ in length.
bool holds(const std::vector<qde::QdeRecord>& recs, const Around& a, size_t k) {
  return k < recs[a.prev].cars.size() && k < recs[a.next].cars.size();
}

// Car k blended between the records around (held by both).
QdeCar blend(const std::vector<qde::QdeRecord>& recs, const Around& a, size_t k) {
  return QdeCar::lerp(recs[a.prev].cars[k], recs[a.next].cars[k], a.w);
}

// Car k's move between the records around over their time apart (held by
// both). A pace that carries the car JUMP_M or more in one race tick is a
// jump (the car put back on the road, the race restarted), not driving: zero.
Vec3 velocity(const std::vector<qde::QdeRecord>& recs, const Around& a, size_t k) {
  const double span = double(recs[a.next].time_ms) - double(recs[a.prev].time_ms);
  if (a.prev == a.next || !(span > 0.1)) return {};  // 0.1 ms: no time step
  const Vec3 moved = vec::from_array(recs[a.next].cars[k].position) -
                     vec::from_array(recs[a.prev].cars[k].position);
  // The span is in ms, so 1.5 m over 60 ms becomes 25 m/s.
  const Vec3 v = moved * float(1000.0 / span);
  // Written as a negated "less than" so that a NaN speed also ends as zero.
  if (!(vec::length(v) / session::PHYSICS_HZ < JUMP_M)) return {};
  return v;
}

}  // namespace

std::optional<QdeCar> step(const qde::Qde& demo, size_t k, double t) {
  const auto& recs = demo.records;
  if (recs.empty()) return std::nullopt;
  const Around a = around(recs, t);
  if (!holds(recs, a, k)) return std::nullopt;
  return blend(recs, a, k);
}

Vec3 motion(const qde::Qde& demo, size_t k, double t) {
  const auto& recs = demo.records;
  if (recs.empty()) return {};
  const Around a = around(recs, t);
  if (!holds(recs, a, k)) return {};
  return velocity(recs, a, k);
}

void apply_to_car(session::RaceCar& rc, const QdeCar& r, Vec3 velocity, const world::World& world) {
  const std::vector<world::Material>& objects = world.materials;
  car::Car& c = rc.car;
  rc.recorded = true;
  const Mat3 rot = rotation_of(r);
  c.pos = vec::from_array(r.position) - rot.axis[1] * c.model_offset();
  c.rot = rot;
  // The car keeps its velocity in its own axes, so the world velocity is turned by the new
  // rotation; the z part later serves as the reported speed.
  c.vel = rot.to_local(velocity);
  c.ang_vel = {};
  // Equal to the current velocity, so the difference between the two shows no change of speed.
  c.prev_vel = c.vel;
  c.prev_ang_vel = {};
  c.wheel_ext = r.wheel_ext;
  c.steer_smooth = r.steer;
  c.gear = r.gear;
  c.wheel_spin = r.wheel_spin;
  c.rpm = r.rpm;
  c.slide = r.slide;
  c.sliding = r.flags & qde::FLAG_SLIDING;
  c.wheelspin = r.flags & qde::FLAG_WHEELSPIN;
  c.locked = r.flags & qde::FLAG_LOCKED;
  for (int w = 0; w < 4; ++w) c.wheel_down[w] = r.flags & (qde::FLAG_GROUND_FL << w);
  c.over_rev = r.flags & qde::FLAG_OVER_REV;
  c.pedal = (r.flags & qde::FLAG_THROTTLE) ? 1.0f : 0.0f;
  rc.last_brake = (r.flags & qde::FLAG_BRAKE) ? 1.0f : 0.0f;
  for (int i = 0; i < 2; ++i) {
    // A strength of 0 stands for no effect, so one left from an earlier record is cleared.
    if (r.effect_strength[i] > 0)
      c.rear_effects[i] = car::WheelEffect{r.effect_anim[i], r.effect_strength[i]};
    else
      c.rear_effects[i].reset();
  }
  // The ground under each wheel the record has down, found along the
  // suspension's travel as the physics finds it.
  const Vec3 travel = rot.axis[1] * c.params.spring_length;
  uint64_t down = 0;
  for (size_t w = 0; w < 4; ++w) {
    // Cleared before the tests below, so a lifted wheel or a ray that hits nothing keeps no ground
    // from an earlier placement.
    c.wheel_ground[w].reset();
    c.wheel_contacts[w].reset();
    if (!c.wheel_down[w]) continue;
    // Counted from the record's flag before the ray is cast, so the reported count does not depend
    // on the ray finding ground.
    ++down;
    const Vec3 hub = c.pos + rot.to_world(c.params.wheels[w]);
    if (const auto hit = world.raycast(hub + travel, hub - travel)) {
      c.wheel_ground[w] = hit->material;
      c.wheel_contacts[w] = car::WheelContact{.point = hit->point, .normal_y = hit->plane.n.y};
    }
  }
  // The record keeps only a flag of the struck object: the first object
  // carrying that flag stands for it (the list's length when none does).
  uint64_t object = objects.size();
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i].sparkanimid == 1) {
      object = i;
      break;
    }
  auto contact = [&](int i) -> std::optional<car::CarHit> {
    // Only a contact whose object had the flag set comes back; others were recorded without a
    // spark and end up empty.
    if (!r.spark[i]) return std::nullopt;
    car::CarHit h;
    h.material = object;
    h.corner = r.corner[i];
    h.scrape = r.spark_strength[i] / 0.03f;
    return h;
  };
  c.hit = contact(0);
  c.hit2 = contact(1);
  // What a physics step would have reported of this state.
  rc.substep_out = car::SubstepReport{.gear = c.gear,
                                      .wheels_down = down,
                                      .speed_kmh = std::abs(c.vel.z) * 3.6f,
                                      .rpm = c.rpm,
                                      .drive_force = 0,
                                      .sliding = c.sliding,
                                      .wheelspin = c.wheelspin};
}

void place_race(session::Race& race, const Qde& demo, double t) {
  const auto& recs = demo.records;
  if (recs.empty()) return;
  const Around a = around(recs, t);  // one search for every car
  for (size_t k = 0; k < race.cars.size(); ++k)
    if (holds(recs, a, k))
      apply_to_car(race.cars[k], blend(recs, a, k), velocity(recs, a, k), race.world);
}

ghost::GhostPose car_view(const QdeCar& r, double time, float last, float offset) {
  Mat3 rot = rotation_of(r);
  ghost::GhostPose p;
  p.wheels = r.wheel_ext;
  p.time = time;
  p.position = vec::from_array(r.position) - rot.axis[1] * offset;
  p.rotation = rot;
  p.steer = r.steer;
  p.distance = last;
  return p;
}

std::vector<std::vector<float>> heading_distances(const Qde& demo) {
  size_t cars = demo.car_count;
  if (demo.records.empty())
    cars = std::min<size_t>(cars, qde::SLOT_COUNT);
  else
    cars = std::min(cars, std::max_element(demo.records.begin(), demo.records.end(),
                                           [](const auto& a, const auto& b) {
                                             // The longest car list sets the number of rows, so a
                                             // car absent from the first record still gets one.
                                             return a.cars.size() < b.cars.size();
                                           })
                              ->cars.size());
  std::vector<std::vector<float>> out(cars);
  for (size_t k = 0; k < cars; ++k) {
    out[k].reserve(demo.records.size());
    float d = 0;
    std::optional<Vec3> prev;
    for (const qde::QdeRecord& rec : demo.records) {
      if (k < rec.cars.size()) {
        Vec3 p = vec::from_array(rec.cars[k].position);
        // Projects the move onto the heading at the later record: reversing subtracts and a purely
        // sideways slide adds nothing.
        if (prev) d += vec::dot(p - *prev, rotation_of(rec.cars[k]).axis[2]);
        // Kept while the car is absent, so its first record after a gap adds the whole move across
        // the gap.
        prev = p;
      }
      // Added even when the car is absent, repeating the last distance, so that entry i of a row
      // belongs to record i.
      out[k].push_back(d);
    }
  }
  return out;
}

}  // namespace kelv_sim::demo
