// The rules of a race on top of the physics: race order, knockout, catch-up,
// respawns, and the queries of the views (gaps, final times, the lap chart).

#include <algorithm>
#include <cmath>
#include <compare>
#include <numbers>

#include "kelv-data/col.hpp"
#include "kelv-sim/session.hpp"

namespace kelv_sim::session {

namespace tune = kelv_tune::tune;

namespace {

// Faces flatter than this (normal y) are floors for the respawn's ground search.
float wheel_min_ny() {
  return tune::load_f32(car::WHEEL_MIN_NY);
}

// Scales (x, z) to unit length, so (3, 4) gives (0.6, 0.8). A zero vector makes inv infinite and a
// NaN stays NaN; neither is a normal number, so both fall back to +z.
std::array<float, 2> heading_of(float x, float z) {
  const float inv = 1.0f / std::sqrt(x * x + z * z);
  if (!std::isnormal(inv) || inv < 0) return {0, 1};
  return {x * inv, z * inv};
}

}  // namespace

// Laps weigh 2k, with k the number of track keys, and the key count is capped at k, so a lap
// outweighs the keys of the lap before. With k = 10, lap 2 with 4 keys gives 44 plus the fraction
// f, and lap 3 with 1 key gives 61 plus f.
double Race::order_key(size_t i) const {
  const race::Progress& p = cars[i].progress;
  const double k = double(p.visited.size());
  if (p.visited_count > 0) {
    const double f = p.hint ? double(*p.hint % race::SAMPLES_PER_KEY) / 16.0 : 0.0;
    return std::min(k, double(p.visited_count)) + 2.0 * k * double(p.lap) + f;
  }
  // No key visited yet: for a distance within one track length this lies between -1 and 0 above
  // the lap's base, so the car ranks behind one that has visited a key. At 90% of the length it is
  // -0.1.
  return double(p.distance) / double(p.length) + 2.0 * k * double(p.lap) - 1.0;
}

// Sorts in three tiers: finished cars by time, running cars by order_key, then knocked-out cars.
// Cars that compare equal keep grid order.
void Race::order_into(std::vector<size_t>& out) const {
  // True when car a comes before car b.
  auto before = [this](size_t a, size_t b) {
    const race::Progress& pa = cars[a].progress;
    const race::Progress& pb = cars[b].progress;
    if (pa.finished || pb.finished) {
      if (!pb.finished) return true;
      if (!pa.finished) return false;
      return *pa.finished < *pb.finished;
    }
    if (pa.knocked_out || pb.knocked_out) {
      if (!pa.knocked_out) return true;
      if (!pb.knocked_out) return false;
      // The later knockout ranks higher: a car out at 90000 ms is placed before one out at 60000
      // ms.
      return *pa.knocked_out > *pb.knocked_out;
    }
    // strong_order is total over doubles, NaN included, so the sort never sees contradictory
    // answers.
    return std::strong_order(order_key(a), order_key(b)) > 0;
  };
  // A stable insertion sort: a handful of cars, and no allocation.
  out.clear();
  for (size_t i = 0; i < cars.size(); ++i) {
    size_t at = out.size();
    while (at > 0 && before(i, out[at - 1])) --at;
    out.insert(out.begin() + ptrdiff_t(at), i);
  }
}

std::vector<size_t> Race::order() const {
  std::vector<size_t> out;
  out.reserve(cars.size());
  order_into(out);
  return out;
}

void Race::set_rules(bool on) {
  knockout = on;
  // Six cars give 5 laps. The inner max keeps the unsigned subtraction from wrapping when there
  // are no cars. Switching knockout off leaves laps unchanged.
  if (on) laps = std::max<uint32_t>(uint32_t(std::max<size_t>(cars.size(), 1) - 1), 1);
  place_on_grid();
}

void Race::knock_out_step() {
  const uint32_t now = clock_u32();
  bool any_finished = false;
  size_t running = 0, out = 0;
  for (const RaceCar& rc : cars) {
    if (rc.progress.finished) any_finished = true;
    if (rc.progress.knocked_out)
      ++out;
    else if (!rc.progress.finished)
      ++running;
  }
  // The first finisher ends a knockout race: the cars still running go out together, with the same
  // time.
  if (any_finished) {
    for (RaceCar& rc : cars)
      if (!rc.progress.finished && !rc.progress.knocked_out) rc.progress.knocked_out = now;
    return;
  }
  // With six cars and 5 laps this lets knockouts through while out is 0 to 3, so four cars drop
  // out and two are left for the last lap.
  if (running <= 1 || !(out + 1 < laps)) return;
  // The running cars that have completed fewer laps than out + 1.
  RaceCar* behind = nullptr;
  size_t count = 0;
  for (RaceCar& rc : cars) {
    if (rc.progress.finished || rc.progress.knocked_out) continue;
    const uint64_t completed = uint64_t(rc.progress.lap) - 1;
    if (completed < out + 1) {
      behind = &rc;
      ++count;
    }
  }
  // A car goes out only once it is the sole one short of out + 1 laps. With none out yet, the
  // sixth of six cars goes when the other five have completed lap 1.
  if (count == 1) behind->progress.knocked_out = now;
}

// Scales the gears and drive force of the non-human cars by their place in the field relative to
// the human car; without a human the reference is 0.
void Race::apply_catch_up() {
  const float strength = levels.catch_up * 0.01f;
  const size_t n_points = ai_line.points.size();
  const size_t n = cars.size();
  for (size_t i = 0; i < n; ++i)
    scratch.distances[i] = race::catch_up_distance(cars[i].progress, cars[i].ai.point, n_points);
  order_into(scratch.order);
  if (n == 0) return;
  const float lead = scratch.distances[scratch.order.front()];
  const float last = scratch.distances[scratch.order.back()];
  const float spread = lead - last;
  // Also keeps place() from dividing by a zero spread.
  const bool flat = n < 2 || !(spread > 0);
  const float s = flat ? 0.0f : std::min(spread, 50.0f) / 50.0f;
  auto place = [&](size_t i) {
    // Runs from -s at the leader to +s at the last car, and s shrinks for spreads under 50. With a
    // spread of 100, a leading human and catch_up 20, the last car gets 1 + 0.2 * (1 - -1) = 1.4.
    return flat ? 0.0f : (lead - scratch.distances[i]) * 2.0f * s / spread - s;
  };
  float r_h = 0;
  for (size_t i = 0; i < n; ++i)
    if (cars[i].human) {
      r_h = place(i);
      break;
    }
  for (size_t i = 0; i < n; ++i) {
    RaceCar& rc = cars[i];
    if (rc.human) continue;
    const float f = 1.0f + strength * tune::clamp_f32(place(i) - r_h, -2.0f, 2.0f);
    std::vector<float>& gears = rc.car.params.gears;
    const size_t m = std::min(gears.size(), rc.base_gears.size());
    // Scaling starts from the gears as built, so calling this every tick does not compound the
    // factor.
    for (size_t g = 0; g < m; ++g) gears[g] = rc.base_gears[g] * f;
    rc.car.params.acc_force = rc.base_acc_force * f;
  }
}

void Race::respawn_car(size_t i) {
  const size_t n = ai_line.points.size();
  if (n == 0) return;
  RaceCar& rc = cars[i];
  const Vec3 pos = rc.car.pos;

  size_t m = 0;
  float best = 0;
  for (size_t p = 0; p < n; ++p) {
    const float dx = ai_line.points[p].x - pos.x;
    const float dz = ai_line.points[p].z - pos.z;
    const float d2 = dx * dx + dz * dz;
    if (p == 0 || std::strong_order(d2, best) < 0) {
      m = p;
      best = d2;
    }
  }
  // Five points past the nearest one, wrapping at the end of the line: with 100 points, nearest 97
  // gives 2.
  const auto& t = ai_line.points[(m + 5) % n];

  // The height at the car's old progress serves only to look up the centreline near the target; y1
  // is then the height there.
  const float y0 = track.point_at(rc.progress.distance).point.y;
  const race::NearestSample near0 = track.nearest_sample({t.x, y0, t.z}, rc.progress.hint);
  const float y1 = track.point_at(near0.distance).point.y;

  // The floor nearest the expected road height, passing walls and looking
  // below every hit in turn (a road under a bridge).
  const float expected = y1 - tune::load_f32(LINE_ABOVE_ROAD);
  const float bottom = y1 - 25.0f;
  const float min_ny = wheel_min_ny();
  float top = y1 + 5.0f;
  std::optional<float> ground;
  for (int cast = 0; cast < 32 && top > bottom; ++cast) {
    const auto hit = world.raycast({t.x, top, t.z}, {t.x, bottom, t.z});
    if (!hit) break;
    const float hy = hit->point.y;
    if (!(hit->plane.n.y < min_ny))
      if (!ground || std::fabs(hy - expected) < std::fabs(*ground - expected)) ground = hy;
    // Below the hit, and below the grid's skin too: a cast that starts
    // within SKIN behind a face still crosses it, so a start only 0.01 below
    // would find the same face again and never reach a road under a bridge.
    top = std::min(hy, top) - 0.01f - kelv_data::col::SKIN;
  }
  // No floor in the window: take the first face of a much longer cast, whatever its slope, or else
  // the centreline height, so the car is placed in any case.
  if (!ground) {
    const auto hit = world.raycast({t.x, y1 + 50.0f, t.z}, {t.x, y1 - 150.0f, t.z});
    ground = hit ? hit->point.y : y1;
  }

  const std::array<float, 2> h = heading_of(t.dir_x, t.dir_z);
  pose_car(rc, {t.x, *ground, t.z}, h[0], h[1]);
  put_at_rest(rc);
  // world_step respawns on these timers, so leaving them set would respawn the car again on the
  // next tick.
  rc.wheels_timer = rc.flip_timer = 0;
  rc.stuck.reset();
  // Must follow pose_car, as the driver's line point is looked up from the car's new position.
  ai::nearest_line_point(rc.ai, rc.car);
  rc.ai.throttle_ramp = 0.5f;

  const race::NearestSample at = track.nearest_sample({t.x, *ground, t.z}, rc.progress.hint);
  const float old_distance = rc.progress.distance;
  rc.progress.hint = at.sample;
  rc.progress.distance = at.distance;
  rc.progress.visit_keys(track, at.sample / race::SAMPLES_PER_KEY,
                         race::KeyStep{float(clock_u32()), 0.0f, old_distance, at.distance});
  // Without this, car_view would blend from the old place and draw the car sliding across the
  // jump.
  if (i < prev_poses.size()) prev_poses[i] = CarPose::of(rc.car);
}

// Searches 200 m down and takes the first hit, whatever its slope. A heading of 90 faces +x.
// Unlike respawn_car, it leaves progress alone.
bool Race::place_car_at(size_t i, float x, float z, float heading_deg, float from_y) {
  const auto hit = world.raycast({x, from_y, z}, {x, from_y - 200.0f, z});
  if (!hit) return false;
  RaceCar& rc = cars[i];
  const float a = heading_deg * std::numbers::pi_v<float> / 180.0f;
  const std::array<float, 2> h = heading_of(std::sin(a), std::cos(a));
  pose_car(rc, {x, hit->point.y, z}, h[0], h[1]);
  put_at_rest(rc);
  rc.wheels_timer = rc.flip_timer = 0;
  rc.stuck.reset();
  ai::nearest_line_point(rc.ai, rc.car);
  if (i < prev_poses.size()) prev_poses[i] = CarPose::of(rc.car);
  return true;
}

// True for a race without cars.
bool Race::all_done() const {
  return std::all_of(cars.begin(), cars.end(), [](const RaceCar& rc) {
    return rc.progress.finished || rc.progress.knocked_out;
  });
}

race::Gap Race::gap_between(size_t i, size_t j) const {
  return track.gap(cars[i].progress, cars[j].progress, clock_u32());
}

std::vector<std::optional<uint32_t>> Race::final_times() const {
  const std::vector<size_t> ord = order();
  std::vector<session::FinishRecord> records;
  std::optional<uint32_t> base;
  bool human_finished = false;
  for (size_t i : ord) {
    const race::Progress& p = cars[i].progress;
    records.push_back({p.finished, p.best_lap, p.lap, p.knocked_out.has_value()});
    // Finishers come first in ord, by rising time, so base ends as the latest finish time.
    if (p.finished) base = *p.finished;
  }
  for (const RaceCar& rc : cars)
    if (rc.human) {
      human_finished = rc.progress.finished.has_value();
      break;
    }
  const uint32_t clock = clock_u32();
  // The seed depends on the clock alone, so asking again at the same millisecond gives the same
  // seed. The unsigned product wraps by definition.
  const uint32_t seed = clock * 2654435761u + 1u;
  const uint32_t leader_lap = records.empty() ? 0 : records.front().lap;
  return session::estimate_finish_times(records, base.value_or(clock), seed, human_finished,
                                        leader_lap);
}

sheet::LapChart Race::lap_chart() const {
  std::vector<race::Progress> progress;
  progress.reserve(cars.size());
  for (const RaceCar& rc : cars) progress.push_back(rc.progress);
  const std::vector<size_t> ord = order();
  // progress is in car index order; ord supplies the race order separately.
  return sheet::lap_chart(track, laps, progress, ord);
}

}  // namespace kelv_sim::session
