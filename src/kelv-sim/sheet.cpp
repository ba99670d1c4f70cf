#include "kelv-sim/sheet.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv_sim::sheet {

namespace {

constexpr uint32_t U32_MAX = std::numeric_limits<uint32_t>::max();

// A split slot of the progress record, when it lies in the table and is filled.
std::optional<uint32_t> split(const Progress& p, size_t slot) {
  return slot < p.splits.size() ? p.splits[slot] : std::nullopt;
}

// A race time in ms from an interpolated one: nearest whole ms (halves away
// from zero), clamped to the u32 range; NaN gives 0.
uint32_t to_ms(float t) {
  const float r = std::round(t);
  if (!(r > 0.0f)) return 0;
  if (r >= 4294967296.0f) return U32_MAX;
  return uint32_t(r);
}

uint32_t clamp_u32(uint32_t v, uint32_t lo, uint32_t hi) {
  return std::min(std::max(v, lo), hi);
}

// The distance of the first checkpoint with this number.
std::optional<float> checkpoint(const Track& track, uint32_t number) {
  for (const race::Checkpoint& c : track.checkpoints)
    if (c.number == number) return c.distance;
  return std::nullopt;
}

// The end times of a row's completed laps: lap 1 starts at 0 and each lap at
// the end of the one before, so the end of lap j is the sum of the first j
// lap times (each no larger than the u32 end time it came from).
std::vector<uint32_t> end_times(const LapRow& row) {
  std::vector<uint32_t> ends;
  uint32_t t = 0;
  for (uint32_t lap : row.lap_times) ends.push_back(t += lap);
  return ends;
}

}  // namespace

std::optional<Sectors> lap_sectors(const Track& track, const Progress& progress, uint32_t lap,
                                   uint32_t start, uint32_t end) {
  const std::optional<float> c1 = checkpoint(track, 1);
  const std::optional<float> c2 = checkpoint(track, 2);
  const bool real = c1 && c2 && *c2 > *c1;
  const float length = std::max(track.length, 1.0f);
  const float d1 = real ? *c1 : length / 3.0f;
  const float d2 = real ? *c2 : 2.0f * length / 3.0f;
  const size_t row = size_t(lap) * 4;

  auto time_at = [&](size_t slot, float d) -> std::optional<uint32_t> {
    if (real)
      if (const std::optional<uint32_t> t = split(progress, row + slot)) return t;
    const std::optional<float> t = progress.time_at(track, lap, d);
    if (!t) return std::nullopt;
    return to_ms(*t);
  };
  const std::optional<uint32_t> t1 = time_at(2, d1);
  if (!t1) return std::nullopt;
  const uint32_t s1 = clamp_u32(*t1, start, end);
  const std::optional<uint32_t> t2 = time_at(3, d2);
  if (!t2) return std::nullopt;
  const uint32_t s2 = clamp_u32(*t2, s1, end);
  return Sectors{s1 - start, s2 - s1, end - s2};
}

LapRow lap_row(const Progress& progress, const Track& track, uint32_t laps) {
  LapRow row;
  uint32_t start = 0;
  for (uint32_t v = 1; v <= laps; ++v) {
    const std::optional<uint32_t> end = split(progress, (size_t(v) + 1) * 4);
    if (!end || *end < start) break;
    row.lap_times.push_back(*end - start);
    row.sectors.push_back(lap_sectors(track, progress, v, start, *end));
    start = *end;
  }
  if (!row.lap_times.empty())
    row.best_lap = *std::min_element(row.lap_times.begin(), row.lap_times.end());
  row.finished = progress.finished;
  row.out_lap = progress.knockout_lap();
  return row;
}

LapChart lap_chart(const Track& track, uint32_t laps, std::span<const Progress> cars,
                   std::span<const size_t> order) {
  LapChart chart;
  chart.order.assign(order.begin(), order.end());
  chart.laps = laps;
  for (const Progress& p : cars) chart.rows.push_back(lap_row(p, track, laps));

  std::vector<std::vector<uint32_t>> ends;
  for (const LapRow& row : chart.rows) ends.push_back(end_times(row));

  const size_t n = chart.rows.size();
  for (size_t i = 0; i < n; ++i) {
    LapRow& row = chart.rows[i];
    row.start = uint8_t(std::min<size_t>(i + 1, 255));
    row.positions.push_back(row.start);
    for (size_t j = 0; j < ends[i].size(); ++j) {
      const uint32_t t = ends[i][j];
      size_t ahead = 0;
      for (size_t k = 0; k < n; ++k) {
        if (k == i || j >= ends[k].size()) continue;
        if (ends[k][j] < t || (ends[k][j] == t && k < i)) ++ahead;
      }
      row.positions.push_back(uint8_t(std::min<size_t>(ahead + 1, 255)));
    }
    row.laps_led = uint8_t(std::count(row.positions.begin() + 1, row.positions.end(), 1));
  }

  // The fastest lap: the shortest best lap, the earlier end breaking a tie.
  std::optional<size_t> best_row;
  uint32_t best_time = 0, best_end = 0;
  for (size_t i = 0; i < n; ++i) {
    const LapRow& row = chart.rows[i];
    if (!row.best_lap) continue;
    const size_t lap = size_t(std::find(row.lap_times.begin(), row.lap_times.end(), *row.best_lap) -
                              row.lap_times.begin());
    const uint32_t end = ends[i][lap];
    if (!best_row || *row.best_lap < best_time || (*row.best_lap == best_time && end < best_end)) {
      best_row = i;
      best_time = *row.best_lap;
      best_end = end;
    }
  }
  if (best_row) chart.rows[*best_row].fastest = true;
  return chart;
}

}  // namespace kelv_sim::sheet
