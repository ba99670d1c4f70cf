/*
 * Turns a demo's recorded car positions into lap and race statistics. Positions are projected onto
 * the closed track outline, unwrapped into a running distance, and interpolated between records to
 * find when each multiple of the lap length was passed. DemoStats::compute does this for each used
 * slot, ranks the cars, then samples the player's best lap and top speed. Distances and speeds
 * share the index of demo.records, and the interpolation relies on record times that do not
 * decrease.
 */
#include "kelv-sim/demo_stats.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "kelv-data/num.hpp"

namespace kelv_sim::demo_stats {

namespace {

using kelv_data::num::sat_cast;
using kelv_data::qde::Qde;
using kelv_data::qde::QdeRecord;

// A key ordering floats by the IEEE total order (-NaN < -inf < ... < inf < NaN).
int32_t total_key(float v) {
  // Flipping the low 31 bits of a negative float reverses its order, so larger magnitudes sort
  // lower; -0 becomes -1, just below +0.
  int32_t b = std::bit_cast<int32_t>(v);
  return b < 0 ? int32_t(b ^ 0x7FFFFFFF) : b;
}

uint32_t round_ms(double v) {
  return sat_cast<uint32_t>(std::round(v));
}

struct Projection {
  float t = 0, offset = 0;
};

// Nearest point to (x, z) on the segment from outline point s to the next, with the last point
// joined back to the first. Height is ignored, and the 1e-6 floor keeps coincident points from
// dividing by zero.
Projection project(const race::TrackAnalysis& track, size_t s, float x, float z) {
  size_t c = track.outline.size();
  const vec::Vec3& a = track.outline[s];
  const vec::Vec3& b = track.outline[(s + 1) % c];
  float abx = b.x - a.x, abz = b.z - a.z;
  float t = ((x - a.x) * abx + (z - a.z) * abz) / std::max(abx * abx + abz * abz, 1e-6f);
  t = std::clamp(t, 0.0f, 1.0f);
  float dx = a.x + t * abx - x, dz = a.z + t * abz - z;
  return {t, std::sqrt(dx * dx + dz * dz)};
}

// The car's position at every record, stopping at a record that lacks it.
std::vector<vec::Vec3> car_positions(const Qde& demo, size_t car) {
  std::vector<vec::Vec3> out;
  out.reserve(demo.records.size());
  for (const QdeRecord& r : demo.records) {
    if (car >= r.cars.size()) break;
    out.push_back(vec::from_array(r.cars[car].position));
  }
  return out;
}

// Index c of the record pair (c - 1, c) around time t and the weight between them.
std::pair<size_t, float> bracket(std::span<const QdeRecord> records, double t) {
  size_t count = records.size();
  size_t c = std::upper_bound(records.begin(), records.end(), t,
                              [](double v, const QdeRecord& r) { return v < double(r.time_ms); }) -
             records.begin();
  // Needs at least two records. A time outside the recording gets the first or last pair with
  // weight 0 or 1, so the end values are held, not extrapolated.
  c = std::clamp<size_t>(c, 1, count - 1);
  double t0 = records[c - 1].time_ms, t1 = records[c].time_ms;
  double span = t1 == t0 ? 1.0 : t1 - t0;
  float w = static_cast<float>(std::clamp((t - t0) / span, 0.0, 1.0));
  return {c, w};
}

}  // namespace

TrackPosition locate(const race::TrackAnalysis& track, float x, float z,
                     std::optional<size_t> previous) {
  const size_t c = track.outline.size();
  if (c == 0) return {};
  // Each segment counts as an equal share of the lap: with 100 segments on 1000 m, halfway along
  // segment 12 is 125 m.
  const float per = track.length / float(c);
  TrackPosition best;
  bool found = false;
  auto offer = [&](size_t s) {
    Projection p = project(track, s, x, z);
    if (!found || total_key(p.offset) < total_key(best.offset)) {
      best = {(p.t + float(s)) * per, p.offset, s};
      found = true;
    }
  };
  if (previous) {
    size_t h = *previous % c;
    // The added multiple of c exceeds REACH, so the unsigned index cannot drop below zero: c = 10
    // and h = 2 start at (2 + 20 - 15) % 10 = 7. Short outlines try some segments twice, which is
    // harmless because only a strictly smaller offset replaces the best.
    for (size_t j = 0; j <= 2 * REACH; ++j) offer((h + c * (REACH / c + 1) - REACH + j) % c);
    if (best.offset <= LOST) return best;
    found = false;
  }
  for (size_t s = 0; s < c; ++s) offer(s);
  return best;
}

std::vector<float> lap_distances(const race::TrackAnalysis& track,
                                 std::span<const vec::Vec3> positions) {
  std::vector<float> out;
  out.reserve(positions.size());
  const float L = track.length;
  float k = 0;
  std::optional<size_t> seg;
  float prev = 0;
  for (const vec::Vec3& p : positions) {
    TrackPosition tp = locate(track, p.x, p.z, seg);
    if (!seg) {
      // A first position in the back half of the lap is taken as behind the start line: 990 m on a
      // 1000 m lap becomes -10.
      k = tp.distance > L / 2 ? -1.0f : 0.0f;
    } else if (tp.distance - prev < -L / 2) {
      // A drop of over half a lap between records means the line was crossed forwards; the
      // opposite jump takes the lap off again. This holds only while a car moves less than half a
      // lap per record.
      k += 1;
    } else if (tp.distance - prev > L / 2) {
      k -= 1;
    }
    seg = tp.segment;
    prev = tp.distance;
    out.push_back(k * L + tp.distance);
  }
  return out;
}

std::optional<double> time_at_distance(std::span<const QdeRecord> records, std::span<const float> d,
                                       float target) {
  size_t n = std::min(records.size(), d.size());
  for (size_t i = 1; i < n; ++i) {
    // The first passage wins if the car rolls back and crosses again. From 990 m at 7000 ms to
    // 1010 m at 7100 ms, a target of 1000 m gives 7050.
    if (d[i - 1] < target && target <= d[i]) {
      double t0 = records[i - 1].time_ms, t1 = records[i].time_ms;
      return t0 + (t1 - t0) * double(target - d[i - 1]) / double(std::max(d[i] - d[i - 1], 1e-6f));
    }
  }
  return std::nullopt;
}

CarLaps car_laps(const Qde& demo, size_t car, const race::TrackAnalysis& track) {
  CarLaps out;
  std::vector<vec::Vec3> pos = car_positions(demo, car);
  out.distances = lap_distances(track, pos);
  std::span<const QdeRecord> records(demo.records.data(), out.distances.size());
  const float L = track.length;
  const uint32_t n = demo.laps;
  // Every crossing lies between two records, so the loop ends after at most
  // one more lap than there are records.
  for (uint32_t j = 1; j <= n; ++j) {
    auto t = time_at_distance(records, out.distances, float(j) * L);
    if (!t) break;
    out.crossings.push_back(*t);
  }
  if (!out.distances.empty() && n > 0) {
    const float goal = float(n) * L;
    const float last = out.distances.back();
    if (goal > last && out.crossings.size() == n - 1 && goal - last <= EDGE) {
      // A recording that stops just short of the finish: extrapolate at the
      // car's last pace.
      size_t m = out.distances.size();
      double v = 0;
      if (m >= 2) {
        double dt = double(records[m - 1].time_ms) - double(records[m - 2].time_ms);
        dt = dt < 0 ? 0 : (dt == 0 ? 1 : dt);
        v = double(out.distances[m - 1] - out.distances[m - 2]) / dt;
      }
      // Pace is in metres per millisecond, floored at 0.001 so a stopped car still gets a time; 5
      // m short at 0.05 adds 100 ms.
      out.crossings.push_back(double(records[m - 1].time_ms) +
                              double(goal - last) / std::max(v, 0.001));
    }
  }
  return out;
}

std::vector<float> speed_fold(const Qde& demo, size_t car) {
  std::vector<vec::Vec3> pos = car_positions(demo, car);
  const size_t count = pos.size();
  std::vector<float> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // The window shrinks at both ends of the recording, so the first speed spans records 0 to 7.
    size_t lo = i < WINDOW ? 0 : i - WINDOW;
    size_t hi = std::min(count - 1, i + WINDOW);
    vec::Vec3 d = pos[hi] - pos[lo];
    double dt = double(demo.records[hi].time_ms) - double(demo.records[lo].time_ms);
    if (dt == 0) dt = 1;
    out.push_back(static_cast<float>(double(vec::length(d)) / (dt / 1000.0) * 3.6));
  }
  return out;
}

std::vector<float> speed_trace(const Qde& demo, size_t car, size_t n) {
  std::vector<float> speeds = speed_fold(demo, car);
  // bracket needs two records and the time step divides by n - 1, so smaller inputs give an empty
  // trace.
  if (speeds.size() <= 1 || n <= 1) return {};
  std::span<const QdeRecord> records(demo.records.data(), speeds.size());
  double t0 = records.front().time_ms, t_last = records.back().time_ms;
  std::vector<float> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    double t = t0 + double(i) * (t_last - t0) / double(n - 1);
    auto [c, w] = bracket(records, t);
    out.push_back(speeds[c - 1] + w * (speeds[c] - speeds[c - 1]));
  }
  return out;
}

std::optional<DemoStats> DemoStats::compute(const Qde& demo, const race::TrackAnalysis& track) {
  std::vector<uint32_t> slots = demo.car_slots();
  if (demo.records.size() < 2 || slots.empty() || demo.laps == 0 || track.outline.size() < 8)
    return std::nullopt;
  // Past this check every record holds a car for each used slot, which keeps the direct indexing
  // by position among the slots in range.
  for (const QdeRecord& r : demo.records)
    if (r.cars.size() < slots.size()) return std::nullopt;

  DemoStats out;
  const float L = track.length;
  auto it = std::find(slots.begin(), slots.end(), demo.player_slot);
  out.player = it == slots.end() ? 0 : size_t(it - slots.begin());

  std::vector<double> player_crossings;
  for (size_t k = 0; k < slots.size(); ++k) {
    CarLaps laps = car_laps(demo, k, track);
    DemoCar car;
    car.slot = slots[k];
    // The first lap runs from the green light: crossings at 66000 and 125000 give 60000 and 59000.
    for (size_t j = 0; j < laps.crossings.size(); ++j)
      car.lap_times.push_back(
          round_ms(laps.crossings[j] - (j == 0 ? GO_MS : laps.crossings[j - 1])));
    if (laps.crossings.size() == demo.laps) car.race_time = round_ms(laps.crossings.back() - GO_MS);
    car.progress = laps.distances.empty() ? 0.0f : laps.distances.back() / L;
    // Negative progress, behind the start line, still counts as lap 1; 1.4 gives lap 2, and 3.0 in
    // a 3-lap race is capped at 3. The UINT32_MAX test stops the increment wrapping to 0.
    uint32_t whole = sat_cast<uint32_t>(std::max(std::floor(car.progress), 0.0f));
    car.lap = std::min(whole == UINT32_MAX ? whole : whole + 1, demo.laps);
    if (k == out.player) player_crossings = std::move(laps.crossings);
    out.cars.push_back(std::move(car));
  }

  out.order.resize(out.cars.size());
  for (size_t i = 0; i < out.order.size(); ++i) out.order[i] = i;
  // Finishers come first by time, then the rest by distance covered; the stable sort leaves ties
  // in slot order.
  std::stable_sort(out.order.begin(), out.order.end(), [&](size_t a, size_t b) {
    const DemoCar& x = out.cars[a];
    const DemoCar& y = out.cars[b];
    if (x.race_time && y.race_time) return *x.race_time < *y.race_time;
    if (x.race_time || y.race_time) return bool(x.race_time);
    return total_key(x.progress) > total_key(y.progress);
  });

  const DemoCar& player = out.cars[out.player];
  for (size_t j = 0; j < player.lap_times.size(); ++j)
    if (!out.best_lap || player.lap_times[j] < out.best_lap->second)
      out.best_lap = std::pair{uint32_t(j + 1), player.lap_times[j]};

  std::vector<float> speeds = speed_fold(demo, out.player);
  if (out.best_lap) {
    auto [b, T] = *out.best_lap;
    double e = b >= 1 && b - 1 < player_crossings.size() ? player_crossings[b - 1] : GO_MS;
    out.trace.reserve(TRACE_POINTS);
    for (size_t p = 0; p < TRACE_POINTS; ++p) {
      // Samples stop one step short of the lap's end: a 60000 ms lap is sampled every 400 ms, up
      // to 59600.
      double t = (e - double(T)) + double(p) * double(T) / double(TRACE_POINTS);
      auto [c, w] = bracket(demo.records, t);
      const auto& p0 = demo.records[c - 1].cars[out.player].position;
      const auto& p1 = demo.records[c].cars[out.player].position;
      out.trace.push_back({p0[0] + w * (p1[0] - p0[0]), p0[1] + w * (p1[1] - p0[1]),
                           p0[2] + w * (p1[2] - p0[2]),
                           speeds[c - 1] + w * (speeds[c] - speeds[c - 1])});
    }
  }

  float top = 0;
  for (size_t i = 0; i < speeds.size(); ++i) {
    double t = demo.records[i].time_ms;
    // Speeds before the green light or after the player's finish do not count towards the top
    // speed.
    if (t < GO_MS || (player.race_time && t > GO_MS + double(*player.race_time))) continue;
    top = std::fmax(top, speeds[i]);
  }
  out.top_kmh = sat_cast<uint32_t>(std::round(top));
  if (!player.race_time) out.current_lap = player.lap;
  return out;
}

}  // namespace kelv_sim::demo_stats
