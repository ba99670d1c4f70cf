// Comparing two resampled laps: the gap at every grid point, mini-sectors
// around the track's turns with their times, winners and speed classes, and
// each lap's top and least speed and its shares of full throttle, heavy
// braking and cornering.

#include "kelv-sim/lap_compare.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "kelv-data/num.hpp"

namespace kelv_sim::lap_compare {

// A mini-sector's corner speed looks at the grid points this far either side
// of its apexes.
// range: 5..200
// unit: m
// applies: reload
KELV_TUNABLE_F32(APEX_M, 60.0f);

// Turns whose apexes are closer than this share a mini-sector.
// range: 0..300
// unit: m
// applies: reload
KELV_TUNABLE_F32(GROUP_M, 90.0f);

// The most turns one mini-sector holds.
// range: 1..6
// unit: turns
// applies: reload
KELV_TUNABLE_USIZE(GROUP_MAX, 3);

// A mini-sector won by less than this is nobody's.
// range: 0..100
// unit: ms
// applies: reload
KELV_TUNABLE_F32(TIE_MS, 5.0f);

// A mini-sector whose corner speed is under this is a low-speed one.
// range: 50..400
// unit: km/h
// applies: reload
KELV_TUNABLE_F32(CLASS_LOW_KMH, 180.0f);

// Under this (and not low) a mini-sector is medium speed, else high speed.
// range: 50..500
// unit: km/h
// applies: reload
KELV_TUNABLE_F32(CLASS_MEDIUM_KMH, 260.0f);

// Slowing faster than this is heavy braking.
// range: 0.5..30
// unit: m/s²
// applies: reload
KELV_TUNABLE_F32(BRAKE_MS2, 4.5f);

// The car's own path bending tighter than this radius is cornering (when not braking).
// range: 20..1000
// unit: m
// applies: reload
KELV_TUNABLE_F32(CORNER_R_M, 220.0f);

// The path's radius comes from the heading change between the chords this
// long before and after a grid point.
// range: 2..50
// unit: m
// applies: reload
KELV_TUNABLE_F32(CURVE_M, 10.0f);

namespace {

namespace tune = kelv_tune::tune;
using kelv_data::num::sat_cast;

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;
constexpr float INF = std::numeric_limits<float>::infinity();
// Grid indexes derived from distances are kept within this so that the
// apex windows' arithmetic cannot overflow.
constexpr int64_t INDEX_LIMIT = int64_t{1} << 40;

int64_t round_index(float v) {
  return std::clamp(sat_cast<int64_t>(std::round(v)), -INDEX_LIMIT, INDEX_LIMIT);
}

// T(d): the lap's time at a distance, interpolated on its grid.
float time_at(const CompareLap& lap, float d) {
  size_t m = lap.times.size();
  if (m == 0) return 0.0f;
  float g = d / std::max(lap.step, 1e-6f);
  g = std::max(0.0f, std::min(g, float(m - 1)));
  size_t i = m < 2 ? 0 : std::min(sat_cast<size_t>(std::floor(g)), m - 2);
  if (i + 1 < m) return lap.times[i] + (g - float(i)) * (lap.times[i + 1] - lap.times[i]);
  return lap.times[i];
}

// The faster lap's speed at a grid point; a speed that is not a number gives
// way to the other.
float faster(const CompareLap& a, const CompareLap& b, size_t i) {
  return std::fmax(a.speeds[i], b.speeds[i]);
}

}  // namespace

float sector_time(const CompareLap& lap, float start, float end, bool first) {
  return time_at(lap, end) - (first ? 0.0f : time_at(lap, start));
}

std::vector<MiniSector> split_sectors(const race::TrackAnalysis& track) {
  const uint64_t group_max = std::max<uint64_t>(tune::load_usize(GROUP_MAX), 1);
  const float group_m = tune::load_f32(GROUP_M);
  std::vector<std::vector<size_t>> groups;  // 0-based turn indexes
  for (size_t t = 0; t < track.turns.size(); ++t) {
    if (!groups.empty() && groups.back().size() < group_max &&
        track.turns[t].distance - track.turns[groups.back().back()].distance < group_m)
      groups.back().push_back(t);
    else
      groups.push_back({t});
  }
  if (groups.empty()) return {MiniSector{{}, 0.0f, track.length}};
  std::vector<MiniSector> out;
  out.reserve(groups.size());
  auto apex = [&](size_t t) { return track.turns[t].distance; };
  for (size_t g = 0; g < groups.size(); ++g) {
    MiniSector s;
    for (size_t t : groups[g]) s.turns.push_back(t + 1);
    s.start = g == 0 ? 0.0f : (apex(groups[g - 1].back()) + apex(groups[g].front())) * 0.5f;
    s.end = g + 1 == groups.size() ? track.length
                                   : (apex(groups[g].back()) + apex(groups[g + 1].front())) * 0.5f;
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<SectorResult> mini_sector_winners(std::vector<MiniSector> sectors, const CompareLap& a,
                                              const CompareLap& b, const race::TrackAnalysis& track,
                                              int64_t w, size_t n) {
  std::vector<SectorResult> out;
  if (n < 2) return out;
  n = std::min({n, a.speeds.size(), b.speeds.size()});
  if (n < 2) return out;
  w = std::clamp<int64_t>(w, -INDEX_LIMIT, INDEX_LIMIT);
  const int64_t period = int64_t(n - 1);
  const float tie = tune::load_f32(TIE_MS);
  const float low = tune::load_f32(CLASS_LOW_KMH);
  const float medium = tune::load_f32(CLASS_MEDIUM_KMH);
  out.reserve(sectors.size());
  for (size_t k = 0; k < sectors.size(); ++k) {
    MiniSector& s = sectors[k];
    SectorResult r;
    r.time_a = sector_time(a, s.start, s.end, k == 0);
    r.time_b = sector_time(b, s.start, s.end, k == 0);
    r.delta = r.time_b - r.time_a;
    float corner = INF;
    if (!s.turns.empty()) {
      for (size_t t : s.turns) {
        if (t == 0 || t > track.turns.size()) continue;
        int64_t c = round_index(track.turns[t - 1].distance / std::max(a.step, 0.001f));
        for (int64_t j = c - w; j <= c + w; ++j) {
          int64_t i = ((j % period) + period) % period;
          corner = std::fmin(corner, faster(a, b, size_t(i)));
        }
      }
    } else {
      for (size_t i = 0; i + 1 < n; ++i) corner = std::fmin(corner, faster(a, b, i));
    }
    r.corner_kmh = corner;
    r.winner = std::fabs(r.delta) < tie ? 2 : (r.delta > 0 ? 0 : 1);
    r.speed_class = corner < low ? 0 : (corner < medium ? 1 : 2);
    r.turns = std::move(s.turns);
    r.start = s.start;
    r.end = s.end;
    out.push_back(std::move(r));
  }
  return out;
}

LapShares shares(const CompareLap& lap) {
  LapShares out;
  out.lap_time = lap.lap_time;
  const size_t m = std::min({lap.times.size(), lap.speeds.size(), lap.positions.size()});
  if (m < 2) return out;
  const auto& v = lap.speeds;

  float top = 0.0f;
  for (size_t i = 0; i < m; ++i) top = std::fmax(top, v[i]);
  out.top_kmh = top;

  // A standing lap's run-up lasts until the speed first drops clearly below
  // its running peak.
  size_t peak = 0;
  for (size_t i = 1; i < m; ++i) {
    if (v[i] > v[peak])
      peak = i;
    else if (v[i] < v[peak] - RUN_UP_DROP_KMH)
      break;
  }
  float least = INF;
  for (size_t i = lap.standing ? peak : 0; i < m; ++i) least = std::fmin(least, v[i]);
  out.low_kmh = least;

  const float step = std::max(lap.step, 0.001f);
  uint64_t g = sat_cast<uint64_t>(std::round(tune::load_f32(CURVE_M) / step));
  g = g == 0 ? 1 : std::min<uint64_t>(g, std::max<uint64_t>((m - 1) / 4, 1));
  const float chord = lap.step * float(g);
  const float brake = tune::load_f32(BRAKE_MS2);
  const float corner_r = tune::load_f32(CORNER_R_M);

  // Full throttle, heavy braking, cornering (ms).
  std::array<double, 3> account{lap.standing ? std::max(double(lap.times[0]), 0.0) : 0.0, 0, 0};
  const size_t period = m - 1;
  const auto& p = lap.positions;
  for (size_t i = 0; i + 1 < m; ++i) {
    float dt = lap.times[i + 1] - lap.times[i];
    if (dt <= 0) continue;
    float accel = ((v[i + 1] - v[i]) / 3.6f) / (dt / 1000.0f);
    size_t kind;
    if (accel < -brake) {
      kind = 1;
    } else {
      const auto& ahead = p[(i + g) % period];
      const auto& here = p[i];
      const auto& behind = p[(i + period - g % period) % period];
      float h1 = std::atan2(ahead.second - here.second, ahead.first - here.first);
      float h0 = std::atan2(here.second - behind.second, here.first - behind.first);
      float turn = std::fmod(h1 - h0 + PI, TWO_PI);
      if (turn < 0) turn += TWO_PI;
      turn = std::fabs(turn - PI);
      float radius = turn > 1e-6f ? chord / turn : INF;
      kind = radius < corner_r ? 2 : 0;
    }
    account[kind] += double(dt);
  }

  double total = 0;
  for (double& a : account) {
    if (!std::isfinite(a) || a < 0) a = 0;
    total += a;
  }
  if (total <= 0) return out;
  std::array<uint8_t, 3> share{};
  std::array<double, 3> frac{};
  int sum = 0;
  for (size_t k = 0; k < 3; ++k) {
    double pct = account[k] / total * 100.0;
    double whole = std::floor(pct);
    share[k] = static_cast<uint8_t>(std::min(std::clamp(whole, 0.0, 255.0), 100.0));
    frac[k] = pct - whole;
    sum += share[k];
  }
  int rest = sum > 100 ? 0 : 100 - sum;
  std::array<size_t, 3> order{0, 1, 2};
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t x, size_t y) { return frac[x] > frac[y]; });
  for (size_t k = 0; k < 3 && rest > 0; ++k, --rest) ++share[order[k]];
  out.throttle = share[0];
  out.braking = share[1];
  out.cornering = share[2];
  return out;
}

LapComparison compare_laps(const CompareLap& a, const CompareLap& b,
                           const race::TrackAnalysis& track) {
  LapComparison out;
  const size_t n = std::min({a.times.size(), a.speeds.size(), b.times.size(), b.speeds.size()});
  out.deltas.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    out.deltas.push_back(b.times[i] - a.times[i]);
    out.max_delta = std::fmax(out.max_delta, std::fabs(out.deltas.back()));
  }
  out.shares_a = shares(a);
  out.shares_b = shares(b);
  out.lap_delta = b.lap_time - a.lap_time;
  out.step = a.step;
  if (n >= 2) {
    int64_t w = round_index(tune::load_f32(APEX_M) / std::max(a.step, 0.001f));
    out.sectors = mini_sector_winners(split_sectors(track), a, b, track, w, n);
  }
  return out;
}

}  // namespace kelv_sim::lap_compare
