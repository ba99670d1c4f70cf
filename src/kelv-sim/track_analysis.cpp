// Track::analyse: the map outline, elevation graph, turns and sector splits of
// a centreline, found by sampling it at fixed spacings.
//
// Turns: the heading change over a sliding window is measured every
// TURN_STEP metres; runs of samples turning one way by more than TURN_DEG
// are bends; bends of one sense close together merge; merged bends turning
// less than TURN_MIN_DEG in all are dropped.

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "kelv-data/num.hpp"
#include "kelv-sim/track.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::race {

// Points of the track's elevation graph.
// range: 8..256
// applies: restart
KELV_TUNABLE_USIZE(ELEVATION_SAMPLES, 64);

// Distance between the points of the track's outline (map).
// range: 2..50
// unit: m
// applies: restart
KELV_TUNABLE_F32(OUTLINE_STEP, 10.0f);

// The heading is sampled every this far along the track to find its turns.
// range: 1..20
// unit: m
// applies: restart
KELV_TUNABLE_F32(TURN_STEP, 5.0f);

// A heading change over this window above TURN_DEG is a bend (80 m also sees
// the long gentle bends a 40 m window slides past).
// range: 10..200
// unit: m
// applies: restart
KELV_TUNABLE_F32(TURN_WINDOW, 80.0f);

// The heading change over TURN_WINDOW that makes a bend.
// range: 5..90
// unit: degrees
// applies: restart
KELV_TUNABLE_F32(TURN_DEG, 22.0f);

// Bends of one sense closer than this are one turn (a double apex or a bend
// that eases off in the middle).
// range: 0..100
// unit: m
// applies: restart
KELV_TUNABLE_F32(TURN_GAP, 30.0f);

// A merged bend whose total heading change is under this is a kink, not a corner.
// range: 5..120
// unit: degrees
// applies: restart
KELV_TUNABLE_F32(TURN_MIN_DEG, 25.0f);

// The chord whose midpoint lies inside a bend; a turn's outward side is away from it.
// range: 5..200
// unit: m
// applies: restart
KELV_TUNABLE_F32(TURN_CHORD, 40.0f);

namespace {

namespace tune = kelv_tune::tune;
using kelv_data::num::sat_cast;

constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;

// Bounds on the sample counts, whatever the tunables and the track length
// say (a zero step or a huge centreline would otherwise ask for unbounded
// memory and time). Real tracks need a few thousand at most.
constexpr size_t MAX_ELEVATION = 4096;
constexpr size_t MAX_OUTLINE = 1 << 16;
constexpr size_t MAX_TURN_SAMPLES = 1 << 18;
constexpr size_t MAX_BEND_STEPS = 1 << 14;
// All bends together: a hostile centreline could hold 100000 bends.
constexpr size_t MAX_ALL_BEND_STEPS = 1 << 20;

// A count from a float: NaN gives 0, anything large the bound.
size_t bounded_count(float x, size_t bound) {
  return std::min<size_t>(sat_cast<size_t>(x), bound);
}

float wrap_angle(float x) {
  float r = std::fmod(x + PI, TWO_PI);
  if (r < 0) r += TWO_PI;
  return r - PI;
}

struct Sampler {
  const Track& tr;
  float step;  // TURN_STEP

  Vec3 p(float d) const { return tr.point_at(d).point; }
  float heading(float d) const {
    Vec3 a = p(d + step / 2), b = p(d - step / 2);
    return std::atan2(a.x - b.x, a.z - b.z);
  }
  float change(float a, float b) const { return wrap_angle(heading(b) - heading(a)); }
};

// A sample's bend class: 0 straight, +1 / -1 the sense of the turn, NAN_CLASS
// for a change that is not a number (it equals no class, not even itself).
constexpr int NAN_CLASS = 2;
bool same_class(int a, int b) {
  return a == b && a != NAN_CLASS;
}

struct Bend {
  int64_t start = 0, end = 0;  // sample numbers as walked (end may be N or more)
  int cls = 0;
};

std::vector<Bend> find_bends(const std::vector<int>& cls) {
  const int64_t n = int64_t(cls.size());
  std::vector<Bend> bends;
  int64_t q = -1;
  for (int64_t i = 0; i < n; ++i) {
    if (cls[size_t(i)] == 0) {
      q = i;
      break;
    }
  }
  if (q < 0) {
    bends.push_back({0, n - 1, cls[0]});
    return bends;
  }
  int64_t run_start = q;
  for (int64_t i = q + 1; i <= q + n; ++i) {
    int prev = cls[size_t((i - 1) % n)];
    bool ends = i == q + n || !same_class(cls[size_t(i % n)], prev);
    if (!ends) continue;
    if (prev != 0) bends.push_back({run_start, i - 1, prev});
    run_start = i;
  }
  return bends;
}

std::vector<Bend> merge_bends(const std::vector<Bend>& bends, int64_t gap) {
  std::vector<Bend> merged;
  for (const Bend& b : bends) {
    if (!merged.empty() && same_class(b.cls, merged.back().cls) &&
        b.start <= merged.back().end + gap)
      merged.back().end = b.end;
    else
      merged.push_back(b);
  }
  return merged;
}

}  // namespace

TrackAnalysis Track::analyse() const {
  TrackAnalysis a;
  const float L = std::fmax(length, 1.0f);
  a.length = L;
  const float step = tune::load_f32(TURN_STEP);
  const float window = tune::load_f32(TURN_WINDOW);
  Sampler s{*this, step};

  // Elevation graph.
  size_t k = std::min<size_t>(tune::load_usize(ELEVATION_SAMPLES), MAX_ELEVATION);
  std::vector<float> heights(k);
  float lowest = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < k; ++i) {
    heights[i] = s.p(L * float(i) / float(k)).y;
    if (!std::isnan(heights[i])) lowest = std::min(lowest, heights[i]);
  }
  for (float& h : heights) h -= lowest;
  a.elevation = std::move(heights);

  // Outline.
  size_t n_out =
      std::max<size_t>(bounded_count(std::round(L / tune::load_f32(OUTLINE_STEP)), MAX_OUTLINE), 8);
  a.outline.reserve(n_out);
  a.outline_distances.reserve(n_out);
  for (size_t i = 0; i < n_out; ++i) {
    float d = float(i) * L / float(n_out);
    a.outline_distances.push_back(d);
    a.outline.push_back(s.p(d));
  }

  // Sector splits.
  const Checkpoint* c1 = nullptr;
  const Checkpoint* c2 = nullptr;
  for (const Checkpoint& c : checkpoints) {
    if (c.number == 1 && !c1) c1 = &c;
    if (c.number == 2 && !c2) c2 = &c;
  }
  if (c1 && c2 && c2->distance > c1->distance)
    a.splits = {c1->distance, c2->distance};
  else
    a.splits = {L / 3.0f, 2.0f * L / 3.0f};

  // Bend samples and their classes.
  const size_t N = std::max<size_t>(bounded_count(std::ceil(L / step), MAX_TURN_SAMPLES), 4);
  const float limit = tune::load_f32(TURN_DEG) * 0.017453292f;
  std::vector<int> cls(N);
  for (size_t i = 0; i < N; ++i) {
    float si = L * float(i) / float(N);
    float c = s.change(si - window / 2, si + window / 2);
    cls[i] = std::isnan(c) ? NAN_CLASS : std::fabs(c) <= limit ? 0 : (c > 0 ? 1 : -1);
  }

  const int64_t gap = sat_cast<int64_t>(std::round(tune::load_f32(TURN_GAP) / step)) + 1;
  const std::vector<Bend> merged = merge_bends(find_bends(cls), gap);
  const float min_deg = tune::load_f32(TURN_MIN_DEG);
  const float chord = tune::load_f32(TURN_CHORD);
  const int64_t sn = int64_t(N);

  size_t budget = MAX_ALL_BEND_STEPS;
  std::vector<float> changes, ends;
  for (const Bend& b : merged) {
    // A bend that runs across the lap's first sample keeps its walked bounds,
    // so its region runs on past L (distances wrap) and ends after its start.
    bool across = b.start < sn && b.end >= sn;
    float first = across ? float(b.start) : float(b.start % sn);
    float last = across ? float(b.end) : float(b.end % sn);
    float lo = L * first / float(N) - window / 2;
    float hi = L * last / float(N) + window / 2;
    size_t m = std::max<size_t>(bounded_count(std::ceil((hi - lo) / step), MAX_BEND_STEPS), 1);
    m = std::max<size_t>(std::min(m, budget), 1);
    budget -= std::min(budget, m);
    changes.assign(m, 0);
    ends.assign(m, 0);
    float sum = 0;
    for (size_t j = 0; j < m; ++j) {
      float from = lo + (hi - lo) * float(j) / float(m);
      ends[j] = lo + (hi - lo) * float(j + 1) / float(m);
      changes[j] = s.change(from, ends[j]);
      sum += changes[j];
    }
    float degrees = std::fabs(sum) * 57.29578f;
    if (degrees < min_deg) continue;

    float apex = L * float(b.start % sn) / float(N);
    float running = 0;
    for (size_t j = 0; j < m; ++j) {
      running += changes[j];
      if (std::fabs(running) >= std::fabs(sum) / 2) {
        apex = ends[j];
        break;
      }
    }
    // The walked region can reach past either end of the lap.
    if (!(apex >= 0 && apex < L)) {
      apex = std::fmod(apex, L);
      if (apex < 0) apex += L;
    }

    Vec3 A = s.p(apex);
    Vec3 M = (s.p(apex - chord / 2) + s.p(apex + chord / 2)) * 0.5f;
    float vx = M.x - A.x, vz = M.z - A.z;
    float len = std::sqrt(vx * vx + vz * vz);
    float inv = 1.0f / len;
    std::array<float, 2> outward{-1, 0};
    if (std::isfinite(inv) && inv > 0) outward = {-vx / len, -vz / len};
    a.turns.push_back({outward, apex, degrees, A});
  }
  std::stable_sort(a.turns.begin(), a.turns.end(), [](const Turn& x, const Turn& y) {
    return std::strong_order(x.distance, y.distance) < 0;
  });
  return a;
}

}  // namespace kelv_sim::race
