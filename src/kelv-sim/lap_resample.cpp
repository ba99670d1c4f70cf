// CompareLap::grid: a car's timed positions resampled on a distance grid of
// equal steps from the start line to the line one lap later, with smoothed
// speeds, the grid times fitted to the lap's official time and the standing
// start told from a flying one. Also the error texts of lap cutting.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kelv-data/num.hpp"
#include "kelv-sim/lap_compare.hpp"

namespace kelv_sim::lap_compare {

// The step of the distance grid every lap is resampled on.
// range: 1..20
// unit: m
// applies: reload
KELV_TUNABLE_F32(GRID_M, 5.0f);

// A sample's speed is the distance driven this long either side of it (at
// least two samples either side), then the median of five neighbours.
// range: 10..500
// unit: ms
// applies: reload
KELV_TUNABLE_F32(SPEED_WINDOW_MS, 100.0f);

// A lap whose car is slower than this when its lap clock starts began on the grid.
// range: 1..100
// unit: km/h
// applies: reload
KELV_TUNABLE_F32(STANDING_KMH, 30.0f);

namespace {

namespace tune = kelv_tune::tune;
using kelv_data::num::sat_cast;

// No real lap needs more grid points; a broken track length must not ask for
// unbounded memory.
constexpr uint64_t MAX_STEPS = 1u << 22;

std::string lap_ms_text(std::optional<uint32_t> ms) {
  if (!ms) return "none";
  return fmt::format("{}.{:03}", *ms / 1000, *ms % 1000);
}

bool usable(float v) {
  return std::isfinite(v) && std::fabs(v) < FAR_M;
}

}  // namespace

std::string describe_source_error(const SourceError& e) {
  using K = SourceError::Kind;
  switch (e.kind) {
    case K::UnknownKind:
      return "not a Kelvrun ghost (.ghl), race replay (.krr) or demo (.QDE)";
    case K::Damaged:
      return fmt::format("the file is damaged: {}", e.message);
    case K::NoCompleteLap:
      return "no complete lap";
    case K::OlderPhysics:
      return fmt::format(
          "recorded with older car physics: the recorded {} was {}, the replay gives {}",
          e.which == SourceError::Which::RaceTime ? "race time" : "best lap",
          lap_ms_text(e.recorded), lap_ms_text(e.replayed));
    case K::Cancelled:
      return "cancelled";
    case K::NotRebuilt:
      return fmt::format("the race could not be rebuilt: {}", e.message);
  }
  return {};
}

SourceResult<CompareLap> CompareLap::grid(const std::vector<LapSample>& in, double lap_time,
                                          float lap_length, const LapLabel& label) {
  if (!(std::isfinite(lap_time) && lap_time > 0))
    return std::unexpected(SourceError::damaged("a lap has no time"));

  std::vector<LapSample> s;
  s.reserve(in.size());
  for (const LapSample& p : in) {
    if (!std::isfinite(p.time) || !std::isfinite(p.distance) || !usable(p.x) || !usable(p.y) ||
        !usable(p.z))
      return std::unexpected(SourceError::damaged("a position is not a number"));
    if (s.empty() || p.time > s.back().time) s.push_back(p);
  }
  const size_t n = s.size();
  if (n < 4) return std::unexpected(SourceError::no_complete_lap());

  // Path length along the samples.
  std::vector<double> path(n, 0.0);
  for (size_t i = 1; i < n; ++i) {
    float dx = s[i].x - s[i - 1].x, dy = s[i].y - s[i - 1].y, dz = s[i].z - s[i - 1].z;
    path[i] = path[i - 1] + double(std::sqrt(dx * dx + dy * dy + dz * dz));
  }

  // Raw speeds over a time window of at least two samples either side.
  const double window = tune::load_f32(SPEED_WINDOW_MS);
  auto time_less = [](const LapSample& p, double t) { return p.time < t; };
  std::vector<float> raw(n);
  for (size_t i = 0; i < n; ++i) {
    size_t first_in =
        std::lower_bound(s.begin(), s.end(), s[i].time - window, time_less) - s.begin();
    size_t last_in = std::upper_bound(s.begin(), s.end(), s[i].time + window,
                                      [](double t, const LapSample& p) { return t < p.time; }) -
                     s.begin() - 1;
    size_t lo = std::min(i < 2 ? 0 : i - 2, first_in);
    size_t hi = std::max(std::min(n - 1, i + 2), last_in);
    double dt = (s[hi].time - s[lo].time) / 1000.0;
    raw[i] = dt > 0 ? static_cast<float>((path[hi] - path[lo]) / dt * 3.6) : 0.0f;
  }
  // Median of five.
  std::vector<float> speed(n);
  for (size_t i = 0; i < n; ++i) {
    float v[5];
    size_t k = 0;
    for (size_t j = i < 2 ? 0 : i - 2; j <= std::min(n - 1, i + 2); ++j) v[k++] = raw[j];
    std::sort(v, v + k);
    speed[i] = v[k / 2];
  }

  // Reach: the running maximum of the distances.
  std::vector<float> reach(n);
  reach[0] = s[0].distance;
  for (size_t i = 1; i < n; ++i)
    reach[i] = s[i].distance > reach[i - 1] ? s[i].distance : reach[i - 1];
  if (reach[0] > END_SHORT_M || reach[n - 1] < lap_length - END_SHORT_M)
    return std::unexpected(SourceError::no_complete_lap());
  size_t first = std::count(reach.begin(), reach.end(), reach[0]);
  size_t last = std::find(reach.begin(), reach.end(), reach[n - 1]) - reach.begin();
  if (last == 0 || first == n) return std::unexpected(SourceError::no_complete_lap());

  float grid_m = std::max(tune::load_f32(GRID_M), 0.5f);
  uint64_t steps = sat_cast<uint64_t>(std::round(lap_length / grid_m));
  steps = std::clamp<uint64_t>(steps, 1, MAX_STEPS);
  const float step = lap_length / float(steps);

  CompareLap lap;
  lap.times.reserve(steps + 1);
  lap.speeds.reserve(steps + 1);
  lap.positions.reserve(steps + 1);
  std::vector<double> times;
  times.reserve(steps + 1);
  for (uint64_t l = 0; l <= steps; ++l) {
    float j = l == steps ? lap_length : float(l) * step;
    size_t m = std::lower_bound(reach.begin(), reach.end(), j) - reach.begin();
    size_t a, b;
    if (m == 0) {
      a = 0;
      b = first;
    } else if (m < n) {
      a = m - 1;
      b = m;
    } else {
      a = last - 1;
      b = last;
    }
    float w = (j - reach[a]) / std::max(reach[b] - reach[a], 1e-6f);
    times.push_back(s[a].time + double(w) * (s[b].time - s[a].time));
    float wc = std::clamp(w, 0.0f, 1.0f);
    lap.speeds.push_back(speed[a] + wc * (speed[b] - speed[a]));
    lap.positions.emplace_back(s[a].x + wc * (s[b].x - s[a].x), s[a].z + wc * (s[b].z - s[a].z));
  }

  // Standing start: the speed when the lap clock started.
  size_t c = std::count_if(s.begin(), s.end(), [](const LapSample& p) { return p.time < 0; });
  c = std::clamp<size_t>(c, 1, n - 1);
  float u = static_cast<float>((0.0 - s[c - 1].time) / (s[c].time - s[c - 1].time));
  u = std::clamp(u, 0.0f, 1.0f);
  float start_kmh = speed[c - 1] + u * (speed[c] - speed[c - 1]);
  bool standing = start_kmh < tune::load_f32(STANDING_KMH);

  // Fit the grid times to the official lap time.
  double q = times.front(), e = times.back();
  double r = standing && q > 0 ? q : 0.0;
  if (!(e - q > 0 && lap_time - r > 0 && std::fabs((lap_time - r) / (e - q) - 1.0) <= STRETCH_MAX))
    return std::unexpected(SourceError::damaged("the positions do not fit the lap time"));
  double scale = (lap_time - r) / (e - q);
  for (double t : times) lap.times.push_back(static_cast<float>((t - q) * scale + r));

  lap.driver = label.driver;
  lap.team = label.team;
  lap.car = label.car;
  lap.car_number = label.car_number;
  lap.lap_number = label.lap_number;
  lap.index = label.index;
  lap.lap_time = static_cast<float>(lap_time);
  lap.step = step;
  lap.is_player = label.is_player;
  lap.standing = standing;
  lap.kind = label.kind;
  return lap;
}

std::pair<float, float> CompareLap::position_at(float t) const {
  size_t n = std::min(times.size(), positions.size());
  if (n == 0) return {0.0f, 0.0f};
  if (n == 1) return positions[0];
  size_t c = std::upper_bound(times.begin(), times.begin() + n, t) - times.begin();
  size_t i = c == 0 ? 1 : std::min(c, n - 1);
  float u = (t - times[i - 1]) / std::max(times[i] - times[i - 1], 1e-6f);
  u = std::clamp(u, 0.0f, 1.0f);
  const auto& [x0, z0] = positions[i - 1];
  const auto& [x1, z1] = positions[i];
  return {x0 + u * (x1 - x0), z0 + u * (z1 - z0)};
}

}  // namespace kelv_sim::lap_compare
