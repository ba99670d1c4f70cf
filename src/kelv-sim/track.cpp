#include "kelv-sim/track.hpp"

#include <fmt/format.h>
#include <xmmintrin.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>

#include "kelv-data/files.hpp"
#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/tbl.hpp"
#include "kelv-data/text.hpp"
#include "kelv-sim/fclamp.hpp"
#include "kelv-sim/track_near.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::race {

namespace {

using kelv_data::Result;
using kelv_tune::tune::clamp_f32;
using nearest::NEAR_COUNT;

// The nearest-sample window around a hint: 4 keys behind, MAX_KEY_SKIP keys ahead.
constexpr int64_t WINDOW_BEHIND = 64;
constexpr int64_t WINDOW_AHEAD = 255;

// Uniform Catmull-Rom between p1 and p2 at t, in the order
// 0.5 (2 p1 + (p2 - p0) t + (2 p0 - 5 p1 + 4 p2 - p3) t^2 + (3 p1 - p0 - 3 p2 + p3) t^3).
float catmull_rom(float p0, float p1, float p2, float p3, float t) {
  float t2 = t * t;
  float t3 = t2 * t;
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

float value_or(const std::vector<float>& v, size_t i, float missing) {
  return i < v.size() ? v[i] : missing;
}

// 1 / x is a finite positive number.
bool usable_length(float x) {
  float inv = 1.0f / x;
  return std::isfinite(inv) && inv > 0;
}

bool finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The bounds of each run of `run` samples; empty when a sample is not finite.
std::vector<SampleBounds> bounds_of(const std::vector<Vec3>& samples, size_t run) {
  std::vector<SampleBounds> out;
  out.reserve((samples.size() + run - 1) / run);
  for (size_t i = 0; i < samples.size(); ++i) {
    const Vec3 s = samples[i];
    if (!finite(s)) return {};
    if (i % run == 0) {
      out.push_back({{s.x, s.y, s.z, 0}, {s.x, s.y, s.z, 0}});
      continue;
    }
    SampleBounds& b = out.back();
    b.lo = {std::min(b.lo[0], s.x), std::min(b.lo[1], s.y), std::min(b.lo[2], s.z), 0};
    b.hi = {std::max(b.hi[0], s.x), std::max(b.hi[1], s.y), std::max(b.hi[2], s.z), 0};
  }
  return out;
}

// The samples run by run in lanes; empty when there are no bounds.
std::vector<SampleRun> runs_of(const std::vector<Vec3>& samples, bool bounded) {
  std::vector<SampleRun> out;
  if (!bounded) return out;
  out.resize((samples.size() + SAMPLE_RUN - 1) / SAMPLE_RUN);
  for (size_t i = 0; i < samples.size(); ++i) {
    SampleRun& r = out[i / SAMPLE_RUN];
    r.x[i % SAMPLE_RUN] = samples[i].x;
    r.y[i % SAMPLE_RUN] = samples[i].y;
    r.z[i % SAMPLE_RUN] = samples[i].z;
  }
  return out;
}

// The run bounds block by block in lanes.
std::vector<BlockRuns> block_runs_of(const std::vector<SampleBounds>& runs) {
  constexpr size_t PER_BLOCK = SAMPLE_BLOCK / SAMPLE_RUN;
  std::vector<BlockRuns> out((runs.size() + PER_BLOCK - 1) / PER_BLOCK);
  for (size_t r = 0; r < runs.size(); ++r) {
    BlockRuns& b = out[r / PER_BLOCK];
    const size_t k = r % PER_BLOCK;
    b.lo_x[k] = runs[r].lo[0];
    b.lo_y[k] = runs[r].lo[1];
    b.lo_z[k] = runs[r].lo[2];
    b.hi_x[k] = runs[r].hi[0];
    b.hi_y[k] = runs[r].hi[1];
    b.hi_z[k] = runs[r].hi[2];
  }
  return out;
}

// The pieces of a window cover, as first and last offsets from the hint
// (inclusive): short ones near the hint, where the line runs past a car,
// longer ones further out.
constexpr std::array<std::array<int64_t, 2>, 8> COVER_PIECES{{{-WINDOW_BEHIND, -32},
                                                              {-31, -16},
                                                              {-15, -int64_t(NEAR_BEHIND) - 1},
                                                              {int64_t(NEAR_AHEAD) + 1, 14},
                                                              {15, 24},
                                                              {25, 50},
                                                              {51, 120},
                                                              {121, WINDOW_AHEAD}}};

// The window cover of every sample; none when the window is longer than the
// loop (or there are no bounds).
std::vector<WindowCover> covers_of(const std::vector<Vec3>& samples, bool bounded) {
  std::vector<WindowCover> out;
  const size_t n = samples.size();
  if (!bounded || n < size_t(WINDOW_BEHIND + WINDOW_AHEAD + 1)) return out;
  out.resize(n);
  for (size_t h = 0; h < n; ++h)
    for (size_t k = 0; k < COVER_PIECES.size(); ++k) {
      std::array<float, 3> lo{}, hi{};
      for (int64_t o = COVER_PIECES[k][0]; o <= COVER_PIECES[k][1]; ++o) {
        const Vec3 s = samples[size_t((int64_t(h + n) + o) % int64_t(n))];
        const std::array<float, 3> v{s.x, s.y, s.z};
        for (size_t a = 0; a < 3; ++a) {
          lo[a] = o == COVER_PIECES[k][0] ? v[a] : std::min(lo[a], v[a]);
          hi[a] = o == COVER_PIECES[k][0] ? v[a] : std::max(hi[a], v[a]);
        }
      }
      WindowCover& c = out[h];
      c.lo_x[k] = lo[0];
      c.lo_y[k] = lo[1];
      c.lo_z[k] = lo[2];
      c.hi_x[k] = hi[0];
      c.hi_y[k] = hi[1];
      c.hi_z[k] = hi[2];
    }
  return out;
}

// The samples' rows of lanes for the covers; empty without them.
std::vector<float> near_lanes_of(const std::vector<Vec3>& samples, bool covered) {
  std::vector<float> out;
  if (!covered) return out;
  const size_t n = samples.size(), stride = n + NEAR_COUNT - 1;
  out.resize(3 * stride);
  for (size_t i = 0; i < stride; ++i) {
    const Vec3 s = samples[i < n ? i : i - n];
    out[i] = s.x;
    out[stride + i] = s.y;
    out[2 * stride + i] = s.z;
  }
  return out;
}

// Sample i's segment, as the nearest-sample answer reads it.
SampleSegment segment_of(const std::vector<Vec3>& samples, size_t i) {
  const Vec3 s = samples[i + 1 < samples.size() ? i + 1 : 0] - samples[i];
  return {s, std::max(length_sq(s), 1e-6f), vec::length(s)};
}

std::vector<SampleSegment> segments_of(const std::vector<Vec3>& samples) {
  std::vector<SampleSegment> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) out[i] = segment_of(samples, i);
  return out;
}

}  // namespace

Result<Track> Track::load(const std::filesystem::path& game_dir,
                          const kelv_data::Sheet& track_sheet) {
  const kelv_data::SheetLine* line = track_sheet.get("SplineName");
  if (!line || line->values.empty())
    return std::unexpected(std::string("track file: no SplineName"));
  const std::string& file = line->values[0];
  auto bytes = kelv_data::game::read_file(game_dir, file);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // A file that does not read names itself, as a sheet's does.
  const auto named = [&](const std::string& message) {
    return std::unexpected(fmt::format("{}: {}", kelv_data::text::printable(file), message));
  };
  auto unpacked = kelv_data::tbl::unpack(*bytes);
  if (!unpacked) return named(unpacked.error());
  auto motion = kelv_data::lightwave::Motion::parse(unpacked->data);
  if (!motion) return named(motion.error());
  auto track = build_samples(*motion);
  if (!track) return named(track.error());
  return track;
}

Result<Track> Track::build_samples(const kelv_data::lightwave::Motion& motion) {
  // A key without a full position cannot give a centreline point.
  std::vector<const kelv_data::lightwave::MotionKey*> keys;
  for (size_t k = 0; k < motion.keys.size(); ++k) {
    if (motion.keys[k].values.size() < 3)
      return std::unexpected(fmt::format("centreline key {} has fewer than 3 values", k));
    keys.push_back(&motion.keys[k]);
  }
  auto pos = [&](size_t k) {
    const auto& v = keys[k]->values;
    return Vec3{v[0], v[1], v[2]};
  };
  if (keys.size() >= 3 && vec::length(pos(keys.size() - 1) - pos(0)) < 0.01f) keys.pop_back();
  if (keys.size() < 4)
    return std::unexpected(std::string("centreline spline has fewer than 4 keys"));

  Track tr;
  const size_t n = keys.size();
  tr.key_count = n;
  tr.samples.reserve(n * SAMPLES_PER_KEY);
  tr.levels.reserve(n * SAMPLES_PER_KEY);
  tr.tints.reserve(n * SAMPLES_PER_KEY);
  auto channel = [&](size_t k, size_t c, float missing) {
    return value_or(keys[k]->values, c, missing);
  };
  for (size_t k = 0; k < n; ++k) {
    size_t k0 = (k + n - 1) % n, k2 = (k + 1) % n, k3 = (k + 2) % n;
    for (size_t j = 0; j < SAMPLES_PER_KEY; ++j) {
      float t = float(j) * 0.0625f;
      auto spline = [&](size_t c, float missing) {
        return catmull_rom(channel(k0, c, missing), channel(k, c, missing), channel(k2, c, missing),
                           channel(k3, c, missing), t);
      };
      tr.samples.push_back({spline(0, 0), spline(1, 0), spline(2, 0)});
      tr.levels.push_back(spline(3, 0));
      tr.tints.push_back({spline(6, 1), spline(7, 1), spline(8, 1)});
    }
  }

  const size_t count = tr.samples.size();
  tr.distances.reserve(count);
  float sum = 0;
  tr.distances.push_back(0);
  for (size_t i = 0; i + 1 < count; ++i) {
    sum += vec::length(tr.samples[i + 1] - tr.samples[i]);
    tr.distances.push_back(sum);
  }
  tr.length = sum + vec::length(tr.samples[0] - tr.samples[count - 1]);

  for (size_t k = 0; k < n; ++k) {
    if (keys[k]->values.size() < 5) continue;
    float number = std::round(keys[k]->values[4]);
    if (number >= 1)
      tr.checkpoints.push_back(
          {tr.distances[k * SAMPLES_PER_KEY], kelv_data::num::sat_cast<uint32_t>(number)});
  }

  tr.sample_bounds = bounds_of(tr.samples, SAMPLE_RUN);
  tr.block_bounds = bounds_of(tr.samples, SAMPLE_BLOCK);
  tr.sample_runs = runs_of(tr.samples, !tr.sample_bounds.empty());
  tr.block_runs = block_runs_of(tr.sample_bounds);
  tr.window_covers = covers_of(tr.samples, !tr.sample_bounds.empty());
  tr.near_lanes = near_lanes_of(tr.samples, !tr.window_covers.empty());
  tr.segments = segments_of(tr.samples);
  tr.start = tr.samples[0];
  Vec3 d = tr.samples[1] - tr.samples[0];
  float len = vec::length(d);
  tr.start_dir = usable_length(len) ? d / len : Vec3{0, 0, 1};
  return tr;
}

float Track::key_distance(size_t k) const {
  size_t i = k * SAMPLES_PER_KEY;
  return k < key_count && i < distances.size() ? distances[i] : length;
}

namespace {

// A distance wrapped into the lap and the sample whose segment holds it.
struct Segment {
  float d = 0;
  size_t i = 0, next = 0;
  float d_i = 0, d_next = 0;
};

Segment locate(const Track& tr, float d) {
  Segment s;
  d = std::fmod(d, tr.length);
  if (d < 0) d = std::fabs(tr.length) + d;
  s.d = d;
  // Bisection for the number of distances <= d.
  size_t lo = 0, hi = tr.distances.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (tr.distances[mid] <= d)
      lo = mid + 1;
    else
      hi = mid;
  }
  s.i = lo > 0 ? lo - 1 : 0;
  s.next = s.i + 1 < tr.samples.size() ? s.i + 1 : 0;
  s.d_i = tr.distances[s.i];
  s.d_next = s.next != 0 ? tr.distances[s.next] : tr.length;
  return s;
}

}  // namespace

PointDir Track::point_at(float d) const {
  if (samples.empty()) return {start, start_dir};
  Segment g = locate(*this, d);
  Vec3 s = samples[g.next] - samples[g.i];
  float len = vec::length(s);
  float f = clamp_f32((g.d - g.d_i) / std::max(len, 1e-6f), 0, 1);
  Vec3 dir = usable_length(len) ? s / len : start_dir;
  return {samples[g.i] + s * f, dir};
}

float Track::level_at(float d) const {
  if (samples.empty()) return 0;
  Segment g = locate(*this, d);
  float f = clamp_f32((g.d - g.d_i) / std::max(g.d_next - g.d_i, 1e-6f), 0, 1);
  float v = levels[g.i] + (levels[g.next] - levels[g.i]) * f;
  return clamp_f32(v, 0, 1);
}

Vec3 Track::tint_at(float d) const {
  if (samples.empty()) return {1, 1, 1};
  Segment g = locate(*this, d);
  float f = clamp_f32((g.d - g.d_i) / std::max(g.d_next - g.d_i, 1e-6f), 0, 1);
  return tints[g.i] + (tints[g.next] - tints[g.i]) * f;
}

namespace {

// The nearest sample in the search window, by visiting every position in
// order and keeping the first of equal distances under the total order of
// floats. The reference for the cases the pruned search does not take.
[[gnu::noinline]] size_t nearest_every(const Track& tr, Vec3 pos, std::optional<size_t> hint) {
  const std::vector<Vec3>& samples = tr.samples;
  const size_t n = samples.size();
  size_t best = 0;
  float best_d2 = 0;
  bool have = false;
  auto consider = [&](size_t i) {
    float d2 = length_sq(pos - samples[i]);
    if (!have || std::strong_order(d2, best_d2) < 0) {
      best = i;
      best_d2 = d2;
      have = true;
    }
  };
  if (!hint) {
    for (size_t i = 0; i < n; ++i) consider(i);
  } else {
    const int64_t sn = int64_t(n);
    const int64_t h = int64_t(*hint % n);
    for (int64_t j = h - WINDOW_BEHIND; j <= h + WINDOW_AHEAD; ++j)
      consider(size_t(((j % sn) + sn) % sn));
  }
  return best;
}

// The same answer as nearest_every for a finite pos and finite samples with
// their bounds. Then every squared distance is a number (never NaN or -0), so
// the total order is the plain one, and the window's winner is the least
// (distance, position) pair: the window can be searched in any order. A later
// position repeats an earlier one's sample and distance once the window is
// longer than the loop, so only the first min(320, n) positions matter.
//
// A block or a run of samples is passed over when its bound exceeds the best
// distance so far. The bound is the squared distance computed, in the same
// order of operations, from each axis's gap between pos and the box; rounding
// is monotone, so it never exceeds the distance computed for any sample in the
// box, and passing over is exact.
// Out of line, like nearest_every: a car near its hint seldom needs either,
// and inlined they would make every search save and restore their registers.
[[gnu::noinline]] size_t nearest_pruned(const Track& tr, Vec3 pos, std::optional<size_t> hint) {
  const std::vector<Vec3>& samples = tr.samples;
  const size_t n = samples.size();
  size_t first = 0, count = n, seed = 0;
  if (hint) {
    // The window's wrapped positions without a division where none is needed.
    seed = *hint < n ? *hint : *hint % n;
    constexpr size_t BEHIND = size_t(WINDOW_BEHIND);
    size_t behind = BEHIND;
    if (behind >= n) [[unlikely]]
      behind %= n;
    first = seed >= behind ? seed - behind : seed + n - behind;
    count = std::min(size_t(WINDOW_BEHIND + WINDOW_AHEAD + 1), n);
  }
  const __m128 px = _mm_set1_ps(pos.x), py = _mm_set1_ps(pos.y), pz = _mm_set1_ps(pos.z);

  // Window positions are offsets from `first`; the seed (the hint, most often
  // the answer already) is looked at first to make the bound tight.
  size_t best = seed;
  size_t best_at = seed >= first ? seed - first : seed + n - first;
  float best_d2 = length_sq(pos - samples[seed]);

  // The squared distance from pos to a box, rounded as length_sq rounds:
  // per axis g = max(max(pos - hi, lo - pos), 0), then gx^2 + gy^2 + gz^2.
  // The three axes go through the lanes of one register: each lane rounds as
  // the scalar operation does, and _mm_max_ps(b, a) is exactly std::max(a, b)
  // (a < b ? b : a, for NaN and -0 too).
  const __m128 p4 = _mm_setr_ps(pos.x, pos.y, pos.z, 0.0f);
  auto gap2 = [&p4](const SampleBounds& b) {
    const __m128 above = _mm_sub_ps(p4, _mm_load_ps(b.hi.data()));
    const __m128 below = _mm_sub_ps(_mm_load_ps(b.lo.data()), p4);
    const __m128 g = _mm_max_ps(_mm_setzero_ps(), _mm_max_ps(below, above));
    const __m128 g2 = _mm_mul_ps(g, g);
    alignas(16) float l[4];
    _mm_store_ps(l, g2);
    return l[0] + l[1] + l[2];
  };
  // The samples [lo, hi), the first of them at window position at0.
  auto scan = [&](size_t lo, size_t hi, size_t at0) {
    size_t i = lo;
    while (i < hi) {
      const size_t block_end = std::min((i / SAMPLE_BLOCK + 1) * SAMPLE_BLOCK, hi);
      if (gap2(tr.block_bounds[i / SAMPLE_BLOCK]) > best_d2) {
        i = block_end;
        continue;
      }
      // The block's run bounds as gap2 gives them, four runs at a time: in
      // each lane the same operations on the same values.
      const BlockRuns& runs = tr.block_runs[i / SAMPLE_BLOCK];
      alignas(16) float run_gap2[SAMPLE_BLOCK / SAMPLE_RUN];
      for (size_t h = 0; h < SAMPLE_BLOCK / SAMPLE_RUN; h += 4) {
        auto gap = [h](const std::array<float, 8>& lo, const std::array<float, 8>& hi, __m128 p) {
          const __m128 above = _mm_sub_ps(p, _mm_load_ps(hi.data() + h));
          const __m128 below = _mm_sub_ps(_mm_load_ps(lo.data() + h), p);
          const __m128 g = _mm_max_ps(_mm_setzero_ps(), _mm_max_ps(below, above));
          return _mm_mul_ps(g, g);
        };
        const __m128 gx = gap(runs.lo_x, runs.hi_x, px);
        const __m128 gy = gap(runs.lo_y, runs.hi_y, py);
        const __m128 gz = gap(runs.lo_z, runs.hi_z, pz);
        _mm_store_ps(run_gap2 + h, _mm_add_ps(_mm_add_ps(gx, gy), gz));
      }
      while (i < block_end) {
        const size_t end = std::min((i / SAMPLE_RUN + 1) * SAMPLE_RUN, block_end);
        if (run_gap2[i % SAMPLE_BLOCK / SAMPLE_RUN] <= best_d2) {
          // The run's squared distances four at a time: in each lane
          // v = pos - sample, then (vx vx + vy vy) + vz vz, as length_sq
          // rounds them one by one. best_d2 only falls, so a sample further
          // than it now never wins; the others are looked at in order.
          const SampleRun& run = tr.sample_runs[i / SAMPLE_RUN];
          const __m128 bound = _mm_set1_ps(best_d2);
          alignas(16) float d2s[SAMPLE_RUN];
          unsigned near = 0;
          for (size_t h = 0; h < SAMPLE_RUN; h += 4) {
            const __m128 vx = _mm_sub_ps(px, _mm_load_ps(run.x.data() + h));
            const __m128 vy = _mm_sub_ps(py, _mm_load_ps(run.y.data() + h));
            const __m128 vz = _mm_sub_ps(pz, _mm_load_ps(run.z.data() + h));
            const __m128 d2 =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz));
            _mm_store_ps(d2s + h, d2);
            near |= unsigned(_mm_movemask_ps(_mm_cmple_ps(d2, bound))) << h;
          }
          const size_t run_start = i / SAMPLE_RUN * SAMPLE_RUN;
          // Only the samples [i, end) of the run.
          near &= ((1u << (end - run_start)) - 1) & ~((1u << (i - run_start)) - 1);
          for (; near != 0; near &= near - 1) {
            const size_t j = run_start + size_t(std::countr_zero(near));
            const float d2 = d2s[j - run_start];
            const size_t j_at = at0 + (j - lo);
            if (d2 < best_d2 || (d2 == best_d2 && j_at < best_at)) {
              best = j;
              best_at = j_at;
              best_d2 = d2;
            }
          }
        }
        i = end;
      }
    }
  };
  // The window up to the end of the loop, then what wraps round to sample 0.
  const size_t tail = std::min(count, n - first);
  scan(first, first + tail, 0);
  if (count > tail) scan(0, count - tail, tail);
  return best;
}

}  // namespace

size_t nearest::away_from_hint(const Track& tr, Vec3 pos, std::optional<size_t> hint) {
  const size_t n = tr.samples.size();
  const bool pruned = finite(pos) && tr.sample_bounds.size() == (n + SAMPLE_RUN - 1) / SAMPLE_RUN &&
                      tr.block_bounds.size() == (n + SAMPLE_BLOCK - 1) / SAMPLE_BLOCK &&
                      tr.sample_runs.size() == tr.sample_bounds.size() &&
                      tr.block_runs.size() == tr.block_bounds.size();
  return pruned ? nearest_pruned(tr, pos, hint) : nearest_every(tr, pos, hint);
}

SampleSegment nearest::worked_out_segment(const Track& tr, size_t i) {
  return segment_of(tr.samples, i);
}

NearestSample Track::nearest_sample(Vec3 pos, std::optional<size_t> hint) const {
  return nearest::search(*this, pos, hint);
}

MotionPose MotionPose::from_values(std::span<const float> v) {
  auto at = [&](size_t i, float missing) { return i < v.size() ? v[i] : missing; };
  constexpr float DEG = 0.017453292f;
  MotionPose p;
  p.position = {at(0, 0), at(1, 0), at(2, 0)};
  float h = at(3, 0) * DEG, pi = at(4, 0) * DEG, b = at(5, 0) * DEG;
  float cH = std::cos(h), sH = std::sin(h), cP = std::cos(pi), sP = std::sin(pi), cB = std::cos(b),
        sB = std::sin(b);
  p.rotation[0] = {cB * cH + sP * sH * sB, cP * sB, cH * sP * sB - sH * cB};
  p.rotation[1] = {cB * sP * sH - sB * cH, cB * cP, sB * sH + cB * cH * sP};
  p.rotation[2] = {sH * cP, -sP, cH * cP};
  p.scale = {at(6, 1), at(7, 1), at(8, 1)};
  return p;
}

}  // namespace kelv_sim::race
