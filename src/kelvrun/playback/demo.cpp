/*
 * Builds the recorded cars of a demo once, then derives what to draw from them for any demo time.
 * Preparation fixes each car's row in the records, its slot bit and its scene slot. Sampling uses
 * the row and the bit to blend two neighbouring records into a pose and a rolled distance, and
 * both the meshes and the shadows are made from those samples. Sampling keeps no state between
 * calls, so times may be asked for in any order.
 */
#include "kelvrun/playback/demo.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-sim/demo.hpp"
#include "kelv-tune/tune.hpp"

namespace kelvrun::playback::demo {

namespace {

using kelv_data::qde::QdeRecord;

using kelv_sim::demo::Around;
using kelv_sim::demo::around;

// Scales with the car's size. Sampling and mesh building both take the offset from here, so the
// two agree.
float model_offset(const DemoCar& car) {
  return kelv_tune::tune::load_f32(kelv_sim::car::MODEL_OFFSET) * car.params.size;
}

}  // namespace

kelv_data::Result<DemoPlayback> parse(
    const std::filesystem::path& game_dir, kelv_data::qde::Qde qde, size_t grid_cars, Role role,
    uint32_t player_slot, const std::vector<std::pair<std::string, uint32_t>>& car_table,
    uint32_t default_car) {
  DemoPlayback out;
  const auto values = kelv_sim::demo::heading_distances(qde);
  const auto used = qde.car_slots();
  for (size_t row = 0; row < used.size(); ++row) {
    const uint32_t slot = used[row];
    // Skipping advances row but not out.cars.size(). With used slots 0, 2, 5, player slot 2 and
    // grid_cars 4, the cars get rows 0 and 2 but scene slots 4 and 5.
    if (role == Role::Demo && slot == player_slot) continue;
    const kelv_data::qde::QdeSlot& s = qde.slots[slot % qde.slots.size()];
    uint32_t number = default_car;
    // The first matching name wins; default_car stays when none matches.
    for (const auto& [name, n] : car_table)
      if (kelv_data::num::eq_ignore_ascii_case(name, s.car)) {
        number = n;
        break;
      }
    auto sheet = kelv_data::game::read_sheet(game_dir, fmt::format("Game/car{:02}.car", number));
    if (!sheet) return std::unexpected(std::move(sheet.error()));
    auto params = kelv_sim::car::CarParams::load(*sheet);
    if (!params) return std::unexpected(std::move(params.error()));
    DemoCar car;
    car.driver = s.driver;
    car.team = s.nick;
    car.car = s.car;
    car.params = std::move(*params);
    car.row = row;
    car.slot = slot;
    car.race_car = grid_cars + out.cars.size();
    if (row < values.size()) car.values = values[row];
    car.view = {true, 0.5f * kelv_sim::vec::length(car.params.corners[0] - car.params.corners[2])};
    out.numbers.push_back(number);
    out.cars.push_back(std::move(car));
  }
  // Moved only after the loop, because s refers into qde.slots.
  out.qde = std::move(qde);
  return out;
}

// Each sample points into demo.cars, so the demo must outlive the samples and its car list must
// not change meanwhile.
std::vector<Sample> sample_at(const DemoPlayback& demo, double t) {
  std::vector<Sample> out;
  const auto& recs = demo.qde.records;
  if (recs.empty()) return out;
  const Around a = around(recs, t);
  const QdeRecord& prev = recs[a.prev];
  const QdeRecord& next = recs[a.next];
  for (const DemoCar& car : demo.cars) {
    // Only the earlier record's mask decides, so a car whose bit clears in the later record is
    // still drawn until that record is reached.
    if ((prev.slot_mask >> (car.slot % 32) & 1u) == 0) continue;
    if (car.row >= prev.cars.size() || car.row >= next.cars.size()) continue;
    const auto state = kelv_data::qde::QdeCar::lerp(prev.cars[car.row], next.cars[car.row], a.w);
    // Stays 0 when the car has no distance for either record; otherwise 12 m and 14 m at weight
    // 0.25 give 12.5 m.
    float value = 0;
    if (a.prev < car.values.size() && a.next < car.values.size())
      value = car.values[a.prev] + (car.values[a.next] - car.values[a.prev]) * a.w;
    out.push_back({&car, kelv_sim::demo::car_view(state, t, value, model_offset(car)), value});
  }
  return out;
}

namespace {

kelv_sim::session::CarPose car_pose(const kelv_sim::ghost::GhostPose& p) {
  return {p.wheels, p.position, p.rotation, p.steer};
}

}  // namespace

std::vector<kelvview::render::Instance> car_instances(const DemoPlayback& demo,
                                                      const kelvview::drive::Session& session,
                                                      double t) {
  std::vector<kelvview::render::Instance> out;
  for (const Sample& s : sample_at(demo, t)) {
    // A radius of zero or less falls back to the default, which keeps the division below valid.
    // Distance over radius is the wheel's turn in radians: 7 m at 0.35 m gives 20.
    const float radius = s.car->wheel_radius > 0 ? s.car->wheel_radius : DEFAULT_WHEEL_RADIUS;
    const auto meshes = kelvview::drive::scene_car_meshes(
        session, s.car->race_car, car_pose(s.pose), model_offset(*s.car), s.value / radius);
    out.insert(out.end(), meshes.begin(), meshes.end());
  }
  return out;
}

void sample_shadows(const DemoPlayback& demo, const kelvview::drive::Session& session, double t,
                    std::vector<kelvview::mesh::Vertex>& out) {
  for (const Sample& s : sample_at(demo, t))
    if (s.car->view.shadow)
      kelvview::drive::blob_shadow(session, car_pose(s.pose), s.car->view.size,
                                   s.car->params.size * session.race.car_scale, out);
}

bool ended(const DemoPlayback& demo, double t) {
  const auto& recs = demo.qde.records;
  // The empty test must come first, since back() needs a record. The last record's own time does
  // not yet count as ended.
  return recs.empty() || double(recs.back().time_ms) < t;
}

}  // namespace kelvrun::playback::demo
