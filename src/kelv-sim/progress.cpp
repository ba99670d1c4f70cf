#include "kelv-sim/progress.hpp"

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"
#include "kelv-sim/fclamp.hpp"
#include "kelv-sim/track_near.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::race {

// The wrong-way warning shows once the wrong-way timer is above this.
// range: 0..10000
// unit: ms
KELV_TUNABLE_F32(WRONG_WAY_ON_MS, 2000.0f);

// The wrong-way timer is capped at this, so the warning goes out soon after turning round.
// range: 0..10000
// unit: ms
KELV_TUNABLE_F32(WRONG_WAY_CAP_MS, 2500.0f);

namespace {

namespace tune = kelv_tune::tune;

// The race time of a lap-row slot, when the slot lies inside the table and is filled.
std::optional<float> key_time(const Progress& p, size_t slot) {
  return slot < p.key_times.size() ? p.key_times[slot] : std::nullopt;
}

// Key and fraction of the way to the next key of a car that has visited a key
// and has a hint. A car round the lap but not yet over the start plane
// counts as at the end of the last key.
std::pair<size_t, float> key_and_fraction(const Track& track, const Progress& p) {
  size_t k = *p.hint / SAMPLES_PER_KEY;
  if (p.visited_count >= track.key_count && k == 0) return {track.key_count - 1, 1.0f};
  float dk = track.key_distance(k);
  float next = track.key_distance(k + 1);
  return {k, tune::clamp_f32((p.distance - dk) / std::max(next - dk, 0.001f), 0, 1)};
}

}  // namespace

Progress::Progress(const Track& track, uint32_t lap_count, Vec3 grid) {
  NearestSample ns = track.nearest_sample(grid, std::nullopt);
  hint = ns.sample;
  last_key = ns.sample / SAMPLES_PER_KEY;
  distance = ns.distance;
  length = std::max(track.length, 1e-6f);
  start_side = dot(grid - track.start, track.start_dir);
  lap = 1;
  laps = lap_count;
  visited.assign(track.key_count, false);
  splits.assign((size_t(laps) + 2) * 4, std::nullopt);
  key_times.assign(track.key_count * (size_t(laps) + 2), std::nullopt);
}

float Progress::wrap_delta(float delta) const {
  if (delta > length / 2)
    delta -= length;
  else if (delta < -length / 2)
    delta += length;
  return delta;
}

void Progress::update(const Track& track, Vec3 position, uint32_t now_ms, float tick_ms) {
  if (finished || knocked_out) return;
  // Track::nearest_sample, inline: most ticks it answers from the covers alone.
  NearestSample ns = nearest::search(track, position, hint);
  hint = ns.sample;
  const float prev = distance;
  const float d = ns.distance;

  // Wrong way: the timer runs up while the car goes backwards along the line.
  float delta = wrap_delta(d - prev);
  wrong_way_ms += delta < 0 ? tick_ms : -tick_ms;
  // A cap that is not a number or below 0 holds the timer at 0.
  // fclamp::clamp has tune::clamp_f32's bits, inline.
  // A positive cap is its own fmax with 0 (and spares the library call).
  const float cap = tune::load_f32(WRONG_WAY_CAP_MS);
  wrong_way_ms = fclamp::clamp(wrong_way_ms, 0, cap > 0 ? cap : std::fmax(cap, 0));
  wrong_way = wrong_way_ms > tune::load_f32(WRONG_WAY_ON_MS);

  // Most ticks stay in the visited key of the last one, where visit_keys
  // changes nothing (and the race time as a float is read nowhere).
  const size_t key = ns.sample / SAMPLES_PER_KEY;
  if (key != last_key || key >= visited.size() || !visited[key])
    visit_keys(track, key, {float(now_ms), tick_ms, prev, d});

  // Crossed first: most ticks cross no checkpoint at all.
  for (const Checkpoint& c : track.checkpoints) {
    if (!(prev < c.distance && c.distance <= d)) continue;
    if (c.number != 1 && c.number != 2) continue;
    size_t slot = size_t(lap) * 4 + 1 + c.number;
    if (slot < splits.size() && !splits[slot]) {
      splits[slot] = now_ms;
      last_checkpoint = std::pair{c.number, now_ms};
    }
  }
  distance = d;

  // The start plane crossed forwards with every key of the lap visited.
  float s = dot(position - track.start, track.start_dir);
  if (start_side < 0 && s >= 0 && visited_count >= track.key_count) {
    uint32_t lap_time = now_ms - lap_start;
    last_lap = lap_time;
    if (!best_lap || lap_time < *best_lap) best_lap = lap_time;
    lap += 1;
    size_t row = size_t(lap);
    if (row * 4 < splits.size() && !splits[row * 4]) splits[row * 4] = now_ms;
    size_t slot = row * track.key_count;
    if (slot < key_times.size() && !key_times[slot]) {
      float span = s - start_side;
      const float now = float(now_ms);
      key_times[slot] = span > 1e-6f ? now - tick_ms * s / span : now;
    }
    std::fill(visited.begin(), visited.end(), false);
    if (!visited.empty()) visited[0] = true;
    visited_count = 1;
    last_key = 0;
    lap_start = now_ms;
    if (lap > laps) {
      lap = laps;
      finished = now_ms;
    }
  }
  start_side = s;
}

void Progress::visit_keys(const Track& track, size_t key, const KeyStep& step) {
  const size_t n = std::min(track.key_count, visited.size());
  if (key >= n || last_key >= n) return;
  auto visit = [&](size_t k) {
    if (visited[k]) return;
    visited[k] = true;
    visited_count += 1;
    record_key_time(track, k, step);
  };
  if (key == 0) visit(0);
  if (!visited[last_key]) {
    last_key = key;
    return;
  }
  // key, last_key < n: the sums below are under 2 n, so one subtraction wraps them.
  size_t steps = key + n - last_key;
  if (steps >= n) steps -= n;
  if (steps >= 1 && steps <= MAX_KEY_SKIP) {
    for (size_t i = 1; i <= steps; ++i) visit(last_key + i < n ? last_key + i : last_key + i - n);
    last_key = key;
  } else if (steps == n - 1) {
    visited[last_key] = false;
    if (visited_count > 0) visited_count -= 1;
    last_key = key;
  }
}

void Progress::record_key_time(const Track& track, size_t key, const KeyStep& step) {
  size_t slot = size_t(lap) * track.key_count + key;
  if (slot >= key_times.size() || key_times[slot]) return;
  float moved = wrap_delta(step.distance - step.previous);
  float fraction = 1;
  if (moved > 0.001f) {
    float reach = wrap_delta(track.key_distance(key) - step.previous);
    fraction = tune::clamp_f32(reach / moved, 0, 1);
  }
  key_times[slot] = step.now - (1 - fraction) * step.dt;
}

float Progress::race_distance(const Track& track) const {
  if (finished) return float(laps) * length;
  if (visited_count == 0 || !hint) return distance - length;
  size_t k = *hint / SAMPLES_PER_KEY;
  if (visited_count >= track.key_count && k == 0) return float(lap) * length;
  float base = track.key_distance(k);
  float next = track.key_distance(k + 1);
  float fraction = tune::clamp_f32((distance - base) / std::max(next - base, 0.001f), 0, 1);
  return float(lap - 1) * length + base + fraction * (next - base);
}

std::optional<float> Progress::time_at(const Track& track, uint32_t lap_number, float d) const {
  const size_t n = track.key_count;
  if (n == 0) return std::nullopt;
  size_t k = n;
  while (k > 0 && !(track.key_distance(k - 1) <= d)) --k;
  if (k == 0) return std::nullopt;
  k -= 1;
  const size_t row = size_t(lap_number) * n;
  std::optional<float> t0 = key_time(*this, row + k);
  std::optional<float> t1 = key_time(*this, row + k + 1);  // for the last key: next row's key 0
  if (!t0 || !t1) return std::nullopt;
  float dk = track.key_distance(k);
  float next = track.key_distance(k + 1);
  return *t0 + tune::clamp_f32((d - dk) / std::max(next - dk, 0.001f), 0, 1) * (*t1 - *t0);
}

Gap Track::gap(const Progress& a, const Progress& b, uint32_t now_ms) const {
  if (a.knocked_out || b.knocked_out) return Gap::unavailable();
  if (a.finished && b.finished)
    return Gap::time(*b.finished > *a.finished ? *b.finished - *a.finished : 0);
  if (!a.finished && b.finished) return Gap::unavailable();
  if (b.visited_count == 0 || !b.hint || key_count == 0) return Gap::unavailable();
  auto [k, f] = key_and_fraction(*this, b);

  float ahead_by = a.race_distance(*this) - b.race_distance(*this);
  if (ahead_by >= length) return Gap::laps(kelv_data::num::sat_cast<uint32_t>(ahead_by / length));

  const size_t n = key_count;
  const size_t row = size_t(b.lap) * n;
  std::optional<float> t = key_time(a, row + k);
  if (!t) return Gap::unavailable();
  float ta = *t;
  const float now = float(now_ms);
  if (std::optional<float> t_next = key_time(a, row + k + 1)) {
    ta += f * (*t_next - ta);
  } else {
    // A is still inside the same key interval as B.
    if (a.visited_count == 0 || !a.hint) return Gap::unavailable();
    auto [ka, fa] = key_and_fraction(*this, a);
    if (ka != k || a.lap != b.lap) return Gap::unavailable();
    if (fa > 0.001f) ta += std::min(f / fa, 1.0f) * (now - ta);
  }
  return Gap::time(kelv_data::num::sat_cast<uint32_t>(std::round(std::fmax(now - ta, 0))));
}

}  // namespace kelv_sim::race
