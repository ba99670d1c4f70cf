#include "kelv-sim/ai.hpp"

#include <emmintrin.h>
#include <xmmintrin.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <cstddef>
#include <optional>
#include <type_traits>

#include "kelv-data/num.hpp"
#include "kelv-sim/fclamp.hpp"
#include "kelv-sim/vec_lanes.hpp"

namespace kelv_sim::ai {

// The gravity the AI plans its corner speed with (not the world's).
// range: 5..20
// unit: m/s^2
KELV_TUNABLE_F32(G_AI, 9.82f);

// Corner speed factor of an eager AI driver.
// range: 1..2.5
KELV_TUNABLE_F32(CORNER_BOOST, 1.5625f);

// The AI brakes when its speed is above the corner's target speed times this.
// range: 1..2.5
KELV_TUNABLE_F32(BRAKE_ABOVE, 1.52f);

// The AI eases off the throttle above the corner's target speed times this.
// range: 0.5..1.2
KELV_TUNABLE_F32(EASE_ABOVE, 0.95f);

// How fast the AI's throttle ramps back up.
// range: 0..2
// unit: /s
KELV_TUNABLE_F32(THROTTLE_RAMP, 0.25f);

// Below it the AI steers without lateral damping unless close to its line,
// and starts a recovery when far off the track (50 km/h).
// range: 1..40
// unit: m/s
KELV_TUNABLE_F32(SLOW, 13.888889f);

// Below it with the pedal down the AI counts as stuck and after 2 s backs up (5 km/h).
// range: 0..10
// unit: m/s
KELV_TUNABLE_F32(CRAWL, 1.388889f);

// The AI's target speed on straights.
// range: 30..200
// unit: m/s
// applies: restart
KELV_TUNABLE_F32(NO_LIMIT, 100.0f);

// The width every car has in the AI's traffic tests.
// range: 1..4
// unit: m
// applies: restart
KELV_TUNABLE_F32(TRAFFIC_WIDTH, 2.1f);

// The length every car has in the AI's traffic tests.
// range: 2..8
// unit: m
// applies: restart
KELV_TUNABLE_F32(TRAFFIC_LENGTH, 4.4f);

namespace {

namespace tune = kelv_tune::tune;
using kelv_data::num::sat_cast;

// The pedal value that brakes hard (for a corner, or the special section).
constexpr float HARD_BRAKE = -0.89f;
// Lateral target change per substep when moving aside for traffic (m).
constexpr float SIDESTEP = 0.2f;
// The section whose special radius makes the driver brake hard at speed.
constexpr size_t SPECIAL_SECTION = 29;

// The parameters of a point whose section the line does not list: those of a straight section.
constexpr SectionParams NO_SECTION{};

float sq(float x) {
  return x * x;
}

}  // namespace

CarView CarView::of(const car::Car& car) {
  return {car.pos, car.rot.axis[2], car.vel.z};
}

AiDriver prepare_line(const kelv_data::ai_line::AiLineFile& line, const race::AiLevels& levels,
                      float weight, float aggressiveness, float eagerness, uint64_t car_index,
                      float traffic_width, float traffic_length) {
  AiDriver d;
  const size_t n = line.points.size();
  d.xs.reserve(n);
  d.zs.reserve(n);
  d.lefts.reserve(n);
  d.rights.reserve(n);
  d.dirs.reserve(n);
  d.radii.reserve(n);
  d.sections.reserve(n);
  for (const auto& p : line.points) {
    d.xs.push_back(p.x);
    d.zs.push_back(p.z);
    d.lefts.push_back(p.left);
    d.rights.push_back(p.right);
    d.dirs.push_back({p.dir_x, p.dir_z});
    d.radii.push_back(p.radius);
    d.sections.push_back(p.section < 0 ? 0 : size_t(p.section));
  }
  d.section_params.reserve(line.sections.size());
  for (const auto& s : line.sections) {
    float w = 1 - 0.0015f * std::fabs(s.radius);
    d.section_params.push_back({0.5f * w, 3.9f / w, w * levels.corner_base, 1, s.radius});
  }
  d.special_brake = line.sections.size() > SPECIAL_SECTION &&
                    line.sections[SPECIAL_SECTION].radius > 150 &&
                    line.sections[SPECIAL_SECTION].radius < 151;
  d.car_index = car_index;
  d.aggressiveness = aggressiveness;
  d.eagerness = eagerness;
  d.corner_grip = levels.corner_grip;
  d.traffic_width = traffic_width;
  d.traffic_length = traffic_length;
  d.no_limit = tune::load_f32(NO_LIMIT);
  d.seed = uint32_t(car_index + 1) * 2654435761u + 1u;
  d.traffic_mood = aggressiveness / 2;
  d.corner_mood = eagerness / 2;
  d.third_mood = 0.25f;
  d.brake_decel = -28000 / weight;
  d.throttle_ramp = 1;
  d.alignment = 1;
  d.prepare_corner_speeds();
  return d;
}

const SectionParams& AiDriver::params_at(size_t p) const {
  if (section_params.empty()) return NO_SECTION;
  return section_params[std::min(sections[p], section_params.size() - 1)];
}

bool AiDriver::eager() const {
  return corner_mood > 1 - eagerness;
}

float AiDriver::corner_speed_with(size_t p, float g, float boost) const {
  const SectionParams& s = params_at(p);
  return std::sqrt(g * std::fabs(radii[p]) * boost * corner_grip * sq(s.speed_factor));
}

AiDriver::FeedForward AiDriver::feed_forward_with(size_t p, float g, float boost) const {
  const SectionParams& s = params_at(p);
  const float N = std::max(
      std::fabs((radii[p] + s.radius) / 2) * boost * g * corner_grip * sq(s.speed_factor), 0.001f);
  return {N, std::atan(s.feed_forward / std::sqrt(N))};
}

float AiDriver::corner_speed(size_t p) const {
  const size_t n = point_count();
  if (n == 0) return no_limit;
  if (p >= n) p %= n;
  if (radii[p] == 0) return no_limit;
  float boost = eager() ? tune::load_f32(CORNER_BOOST) : 1.0f;
  return corner_speed_with(p, tune::load_f32(G_AI), boost);
}

void AiDriver::prepare_corner_speeds() {
  const size_t n = point_count();
  const float g = tune::load_f32(G_AI), boost = tune::load_f32(CORNER_BOOST);
  corner_speeds_.assign(2 * n, 0.0f);
  feed_forwards_.assign(2 * n, {});
  for (size_t p = 0; p < n; ++p) {
    if (radii[p] == 0) continue;
    corner_speeds_[p] = corner_speed_with(p, g, 1.0f);
    corner_speeds_[n + p] = corner_speed_with(p, g, boost);
    feed_forwards_[p] = feed_forward_with(p, g, 1.0f);
    feed_forwards_[n + p] = feed_forward_with(p, g, boost);
  }
  speed_runs_.assign(2 * n, 1);
  for (size_t half = 0; half < 2 * n; half += n) {
    auto same = [&](size_t a, size_t b) {
      const bool straight = radii[a] == 0;
      if (straight != (radii[b] == 0)) return false;
      return straight || std::bit_cast<uint32_t>(corner_speeds_[half + a]) ==
                             std::bit_cast<uint32_t>(corner_speeds_[half + b]);
    };
    for (size_t p = n - 1; p-- > 0;)
      if (same(p, p + 1) && speed_runs_[half + p + 1] < UINT32_MAX)
        speed_runs_[half + p] = speed_runs_[half + p + 1] + 1;
  }
  corner_speeds_for_ = {g, boost, corner_grip};
}

float AiDriver::table_speed(size_t p, size_t half) const {
  if (radii[p] == 0) return no_limit;
  return corner_speeds_[half + p];
}

bool AiDriver::corner_speeds_ready() const {
  auto same = [](float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  };
  // feed_forwards_ is made with corner_speeds_, at their size.
  return corner_speeds_.size() == 2 * point_count() &&
         same(corner_speeds_for_[0], tune::load_f32(G_AI)) &&
         same(corner_speeds_for_[1], tune::load_f32(CORNER_BOOST)) &&
         same(corner_speeds_for_[2], corner_grip);
}

Following AiDriver::follow_line(const car::Car& car) {
  return follow_line(CarView::of(car));
}

Following AiDriver::follow_line(const CarView& car) {
  return follow(car);
}

// follow(), pedal(), choose_target(), traffic() and steering() run once a
// substep each, from drive_with() only (follow() also from follow_line()):
// inlined there, they save their calls and the registers each one saves.
[[gnu::always_inline]] inline Following AiDriver::follow(const CarView& car) {
  position = {car.pos.x, car.pos.z};
  speed = car.speed;
  float hl = std::sqrt(car.forward.x * car.forward.x + car.forward.z * car.forward.z);
  hl = std::max(hl, 1e-6f);
  Following f;
  f.heading = {car.forward.x / hl, car.forward.z / hl};
  const size_t n = point_count();
  if (n == 0) return f;
  // Wrapping by comparison: a division costs more than the rest of a step.
  if (point >= n) point %= n;
  auto dist2 = [&](size_t p) { return sq(xs[p] - position[0]) + sq(zs[p] - position[1]); };
  // Each point's squared distance is worked out once: a step keeps the one
  // of the point it moves to.
  float here = dist2(point);
  for (int i = 0; i < 256; ++i) {
    size_t next = point + 1 == n ? 0 : point + 1, prev = point == 0 ? n - 1 : point - 1;
    size_t to;
    float there;
    if (const float d_next = dist2(next); d_next < here) {
      to = next;
      there = d_next;
    } else if (const float d_prev = dist2(prev); d_prev < here) {
      to = prev;
      there = d_prev;
    } else {
      break;
    }
    if (target == point) target = to;
    point = to;
    here = there;
  }
  const auto& dir = dirs[point];
  alignment = f.heading[0] * dir[0] + f.heading[1] * dir[1];
  float dx = position[0] - xs[point], dz = position[1] - zs[point];
  float along = dx * dir[0] + dz * dir[1];
  float side = std::sqrt(std::max(dx * dx + dz * dz - along * along, 0.0f));
  f.offset = dx * dir[1] < dz * dir[0] ? -side : side;
  return f;
}

bool AiDriver::draw() {
  seed = seed * 1103515245u + 12345u;
  return ((seed >> 16) & 0x7fff) >= 0x3fff;
}

[[gnu::always_inline]] inline float AiDriver::pedal(float G, size_t half) const {
  const float E = speed;
  const size_t j = point;
  if (backing) return -0.5f;
  float t;
  const float I = table_speed(target, half);
  if (radii[target] == 0 || int64_t(j) < int64_t(target) - int64_t(lead)) {
    t = (E < G || radii[j] == 0) ? 1.0f : 0.0f;
  } else if (E > tune::load_f32(BRAKE_ABOVE) * I) {
    t = HARD_BRAKE;
  } else if ((E >= G && radii[j] != 0) || E >= tune::load_f32(EASE_ABOVE) * I) {
    t = (E < I && (radii[j] == 0 || E < G)) ? 0.5f : 0.0f;
  } else {
    t = 1;
  }
  if (special_brake && E > 50 && sections[j] == SPECIAL_SECTION) t = HARD_BRAKE;
  return t;
}

[[gnu::always_inline]] inline void AiDriver::choose_target(size_t half) {
  const float E = speed;
  const size_t n = point_count();
  // corner_speed of a point of a corner (radius not 0), from the table.
  const float* const speeds = corner_speeds_.data() + half;
  auto brake_points = [&](float v) {
    return sat_cast<int32_t>(0.5f * (sq(v) - sq(E)) / brake_decel);
  };
  const int64_t stop = std::abs(int64_t(sat_cast<int32_t>(0.5f * sq(E) / brake_decel)));
  const int64_t k = std::min<int64_t>(int64_t(n / 2), stop);
  // The target's braking points are worked out once per target, not once per
  // point looked at: they depend on nothing else that changes here.
  std::optional<int64_t> dT;
  // The points point .. point + k - 1 (wrapped) are looked at a run of
  // speed_runs_ at a time. Straights change nothing. In a run of corners of
  // one corner speed every point has the same braking points dP, and only the
  // run's first point can become the target: after it either it is the
  // target (and p - dP grows past target - dT) or it failed p - dP <=
  // target - dT with a corner target, which the later, larger p fail too.
  const uint32_t* const runs = speed_runs_.data() + half;
  size_t p = k > 0 ? (point < n ? point : point % n) : 0;  // point + i, wrapped
  for (int64_t i = 0; i < k;) {
    if (radii[p] != 0) {
      const int64_t dP = brake_points(speeds[p]);
      if (!dT) dT = brake_points(table_speed(target, half));
      if (radii[target] == 0 || int64_t(p) - dP <= int64_t(target) - *dT) {
        target = p;
        dT = dP;
      }
    }
    const int64_t step = std::min<int64_t>(runs[p], k - i);
    i += step;
    p += size_t(step);
    if (p == n) p = 0;
  }
  float Ct = table_speed(target, half);
  if (radii[target] != 0 && E > Ct) lead = brake_points(Ct);
}

// Up to this many other cars are put in order with one sort on the stack.
constexpr size_t MAX_SORTED_TRAFFIC = 16;

namespace {

// The traffic tests of the boxes [at, at + 4) of a list (the caller masks
// off the lanes past its last box), in lanes: which cars consider() acts on
// (bit k for box at + k), and which are beside the car on its left and on its
// right. In each lane the scalar tests' operations on the same values, so
// the bits are theirs:
//   reach = sat_cast<int32_t>((E - speed) * 5), or 2^30 in its place when
//   it is larger: the tests compare it with the point count and the points'
//   differences only, which are below 2^30, so they answer for 2^30 what they
//   answer for any larger reach. The truncating conversion of the product
//   capped at 2^30 gives it (INT32_MIN for NaN, below the range the
//   saturated answer), then 0 for NaN;
//   the points' differences in 32 bits, which the caller has checked hold
//   them (points and the point count below 2^30).
struct RoomBits {
  unsigned left = 0, right = 0;
};

struct TrafficLanes {
  __m128 E, D, w0;
  __m128i j, n;

  // d = qpnt - j for the boxes [at, at + 4), at < TrafficList::CAPACITY.
  __m128i points_ahead(const TrafficList& boxes, size_t at) const {
    return _mm_sub_epi32(
        _mm_load_si128(reinterpret_cast<const __m128i*>(boxes.point32.data() + at)), j);
  }

  unsigned acted_on(const TrafficList& boxes, size_t at) const {
    const __m128 speed = _mm_load_ps(boxes.speed.data() + at);
    const __m128 f = _mm_mul_ps(_mm_sub_ps(E, speed), _mm_set1_ps(5.0f));
    // _mm_min_ps(a, b) is a < b ? a : b: the cap for f above it, f (NaN too) else.
    const __m128i t = _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(1073741824.0f), f));
    const __m128i reach = _mm_and_si128(t, _mm_castps_si128(_mm_cmpord_ps(f, f)));

    // Ahead within reach: 0 < d < reach, or (wrapping) d < 0, reach < n and
    // d + n < reach; acted on: reach >= 0 and d == 0 or ahead.
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = points_ahead(boxes, at);
    const __m128i forward = _mm_and_si128(_mm_cmpgt_epi32(d, zero), _mm_cmpgt_epi32(reach, d));
    const __m128i wrapped =
        _mm_and_si128(_mm_and_si128(_mm_cmplt_epi32(d, zero), _mm_cmpgt_epi32(n, reach)),
                      _mm_cmpgt_epi32(reach, _mm_add_epi32(d, n)));
    const __m128i acted =
        _mm_andnot_si128(_mm_cmpgt_epi32(zero, reach),
                         _mm_or_si128(_mm_cmpeq_epi32(d, zero), _mm_or_si128(forward, wrapped)));
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(acted)));
  }

  RoomBits room(const TrafficList& boxes, size_t at) const {
    // Within 4 points: -4 <= d <= 4; beside: 0 < D - offset < K on the
    // left, -K < D - offset < 0 on the right, K = (width + w0) / 2 + 0.1 + 0.2.
    const __m128 offset = _mm_load_ps(boxes.offset.data() + at);
    const __m128 width = _mm_load_ps(boxes.width.data() + at);
    const __m128i d = points_ahead(boxes, at);
    const __m128 near = _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(d, _mm_set1_epi32(-5)),
                                                       _mm_cmplt_epi32(d, _mm_set1_epi32(5))));
    const __m128 dd = _mm_sub_ps(D, offset);
    const __m128 K = _mm_add_ps(
        _mm_add_ps(_mm_div_ps(_mm_add_ps(width, w0), _mm_set1_ps(2.0f)), _mm_set1_ps(0.1f)),
        _mm_set1_ps(0.2f));
    const __m128 minus_k = _mm_xor_ps(K, _mm_set1_ps(-0.0f));
    const __m128 zf = _mm_setzero_ps();
    RoomBits out;
    out.left = unsigned(
        _mm_movemask_ps(_mm_and_ps(near, _mm_and_ps(_mm_cmpgt_ps(dd, zf), _mm_cmplt_ps(dd, K)))));
    out.right = unsigned(_mm_movemask_ps(
        _mm_and_ps(near, _mm_and_ps(_mm_cmplt_ps(dd, zf), _mm_cmpgt_ps(dd, minus_k)))));
    return out;
  }
};

}  // namespace

template <class Boxes>
[[gnu::always_inline]] inline AiDriver::Traffic AiDriver::traffic(float D, const Boxes& boxes,
                                                                  size_t own) const {
  Traffic out;
  float& C = out.c;
  const float E = speed;
  const int64_t j = int64_t(point);
  const int64_t n = int64_t(point_count());
  const float w0 = traffic_width;

  bool room_left = true, room_right = true;
  const bool mind_room = traffic_mood < 1 - aggressiveness;
  auto find_room = [&] {
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (i == own) continue;
      const TrafficBox& q = boxes[i];
      if (std::abs(int64_t(q.point) - j) > 4) continue;
      float d = D - q.offset;
      float K = (q.width + w0) / 2 + 0.1f + 0.2f;
      if (d > 0 && d < K) room_left = false;
      if (d < 0 && d > -K) room_right = false;
    }
  };
  // The boxes of a list four at a time in lanes when the points fit them
  // (they always do on a real line): which cars are kept and which are
  // beside this one change from car to car, and as branches would mispredict.
  [[maybe_unused]] const TrafficLanes lanes{_mm_set1_ps(E), _mm_set1_ps(D), _mm_set1_ps(w0),
                                            _mm_set1_epi32(int(j)), _mm_set1_epi32(int(n))};
  bool in_lanes = false;
  uint32_t others_mask = 0;  // in lanes: the boxes in the list, but this car's own
  // Whether there is room beside is asked only about a car that blocks the
  // way, seldom: it is found out then, once.
  bool room_known = !mind_room;
  auto know_room = [&] {
    if (room_known) return;
    room_known = true;
    if constexpr (std::is_same_v<Boxes, TrafficList>) {
      if (in_lanes) {
        uint32_t left = 0, right = 0;
        for (size_t at = 0; at < boxes.size(); at += 4) {
          const RoomBits b = lanes.room(boxes, at);
          left |= b.left << at;
          right |= b.right << at;
        }
        room_left = (left & others_mask) == 0;
        room_right = (right & others_mask) == 0;
        return;
      }
    }
    find_room();
  };

  // Cars ahead of this car's place first, then the others, each by point and
  // car index (list order breaks remaining ties: the index in `boxes`, which
  // orders the others as their own list would). Sorted on the stack, or for
  // a longer list picked one at a time by selection, so that a substep
  // allocates nothing.
  // Compared member by member, in this order. No member initialisers, so the
  // sort's array on the stack is not filled before use.
  struct Key {
    int behind;
    size_t point;
    uint64_t car_index;
    size_t i;
    auto operator<=>(const Key&) const = default;
  };
  auto key = [&](size_t i) {
    const TrafficBox& q = boxes[i];
    bool ahead = int64_t(q.point) > j || (int64_t(q.point) == j && q.car_index < car_index);
    return Key{ahead ? 0 : 1, q.point, q.car_index, i};
  };
  auto next_in_order = [&](const std::optional<Key>& after) -> std::optional<size_t> {
    std::optional<size_t> best;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (i == own) continue;
      Key k = key(i);
      if (after && !(k > *after)) continue;
      if (!best || k < key(*best)) best = i;
    }
    return best;
  };

  const float right_w = rights[size_t(j)], left_w = lefts[size_t(j)];
  bool seen_ahead = false;
  // One car in order; true when the pass is decided and no later car counts.
  // How many points ahead a car is caught up with (negative: it is faster),
  // and whether it lies ahead within that reach.
  auto reach_of = [&](const TrafficBox& q) -> int64_t {
    return sat_cast<int32_t>((E - q.speed) * 5);
  };
  auto within_reach = [&](int64_t qpnt, int64_t reach) {
    return (qpnt - j > 0 && qpnt - j < reach) || (qpnt < j && reach < n && qpnt + n - j < reach);
  };
  auto consider = [&](size_t qi) __attribute__((always_inline)) {
    const TrafficBox& q = boxes[qi];
    int64_t reach = reach_of(q);
    if (reach < 0) return false;
    int64_t qpnt = int64_t(q.point);
    bool within = within_reach(qpnt, reach);
    float eff = q.effective_width();
    if (!within) {
      if (qpnt == j && !seen_ahead) {
        float Q = w0 + eff / 2 + 0.2f;
        if (D > q.offset && lateral_speed < 0 && right_w - offset_target - C > Q) C += SIDESTEP;
        if (D < q.offset && lateral_speed > 0 && left_w + offset_target + C > Q) C -= SIDESTEP;
      }
      return false;
    }
    seen_ahead = true;
    if (q.speed * 1.01f >= E || std::fabs(q.offset - D) >= (w0 + eff) / 2 + 0.1f) return false;

    // q blocks the way: pass it or brake.
    know_room();
    float Q = w0 + eff / 2 + 0.2f;
    bool right_ok = room_right && right_w - q.offset > Q && right_w - q.offset_target - C > Q;
    bool left_space = left_w + q.offset > Q && left_w + q.offset_target + C > Q;
    if (left_space && D > q.offset) {
      if (right_ok)
        C += SIDESTEP;
      else if (room_left)
        C -= SIDESTEP;
      else
        out.full_brake = true;
    } else if (left_space && D < q.offset) {
      if (room_left)
        C -= SIDESTEP;
      else if (right_ok)
        C += SIDESTEP;
      else
        out.full_brake = true;
    } else if (!left_space && D != q.offset) {
      if (right_ok)
        C += SIDESTEP;
      else
        out.full_brake = true;
    }
    return true;
  };
  const size_t others = boxes.size() - (own < boxes.size() ? 1 : 0);
  if (others <= MAX_SORTED_TRAFFIC) {
    // The same order as the selection below, sorted once on the stack (the
    // keys are distinct, so any correct sort gives it). Cars that consider()
    // would pass over without a change (faster ones, and ones neither within
    // reach ahead nor at this car's point) are left out of the sort.
    std::array<Key, MAX_SORTED_TRAFFIC> keys;
    size_t count = 0;
    uint32_t kept = 0;
    if constexpr (std::is_same_v<Boxes, TrafficList>) {
      in_lanes = n < (int64_t{1} << 30) && j < n && boxes.far == 0;
      for (size_t at = 0; in_lanes && at < boxes.size(); at += 4)
        kept |= lanes.acted_on(boxes, at) << at;
    }
    if (in_lanes) {
      others_mask = (uint32_t{1} << boxes.size()) - 1;
      if (own < boxes.size()) others_mask &= ~(uint32_t{1} << own);
      for (kept &= others_mask; kept != 0; kept &= kept - 1)
        keys[count++] = key(size_t(std::countr_zero(kept)));
    } else {
      for (size_t i = 0; i < boxes.size(); ++i) {
        if (i == own) continue;
        const int64_t reach = reach_of(boxes[i]);
        const int64_t qpnt = int64_t(boxes[i].point);
        if (reach >= 0 && (qpnt == j || within_reach(qpnt, reach))) keys[count++] = key(i);
      }
    }
    std::sort(keys.begin(), keys.begin() + ptrdiff_t(count));
    for (size_t r = 0; r < count; ++r)
      if (consider(keys[r].i)) break;
    return out;
  }
  std::optional<Key> done;
  for (std::optional<size_t> qi = next_in_order(done); qi; qi = next_in_order(done)) {
    done = key(*qi);
    if (consider(*qi)) break;
  }
  return out;
}

[[gnu::always_inline]] inline float AiDriver::steering(const Following& f, float dt, float C,
                                                       size_t half) {
  const float E = speed;
  const float D = f.offset;
  const size_t j = point;
  const auto& dir = dirs[j];
  if (alignment < 0) {
    if (reverse_steer == 0) reverse_steer = rights[j] - D < lefts[j] + D ? 1.0f : -1.0f;
    return reverse_steer;
  }
  reverse_steer = 0;
  lateral_speed = (D - last_offset) / std::max(dt, 1e-4f);
  last_offset = D;
  const SectionParams& s = params_at(j);
  float gain = 0.5f, damp = 3.9f, v = 0;
  if (radii[j] != 0) {
    gain = s.gain;
    damp = s.damping;
    // The table's entry for the present tunables and grip (drive() makes it
    // ready first) and corner mood.
    const FeedForward& ff = feed_forwards_[half + j];
    v = sq(E) * ff.atan / ff.n;
    if (s.radius < 0) v = -v;
  }
  if (std::fabs(alignment) < 0.9f) gain *= 2 - std::fabs(alignment);
  float damping = 0;
  if (E != 0 && (D < 5 || std::fabs(E) >= tune::load_f32(SLOW))) damping = lateral_speed * damp / E;
  gain /= std::max(lefts[j] + rights[j], 1.0f);
  float u = (offset_target - D) * gain - damping + v;
  float steer = C != 0 ? 2 * u : u;
  if (std::fabs(alignment) < 0.5f)
    steer = f.heading[1] * dir[0] - f.heading[0] * dir[1] > 0 ? 1.0f : -1.0f;
  return steer;
}

car::CarInput AiDriver::drive(const car::Car& car, float dt, std::span<const TrafficBox> boxes,
                              size_t own) {
  return drive(CarView::of(car), dt, boxes, own);
}

car::CarInput AiDriver::drive(const CarView& car, float dt, std::span<const TrafficBox> boxes,
                              size_t own) {
  if (boxes.size() <= TrafficList::CAPACITY) {
    TrafficList list;
    for (const TrafficBox& b : boxes) list.push_back(b);
    return drive_with(car, dt, list, own);
  }
  return drive_with(car, dt, boxes, own);
}

car::CarInput AiDriver::drive_listed(const car::Car& car, float dt, const TrafficList& boxes,
                                     size_t own) {
  return drive_with(CarView::of(car), dt, boxes, own);
}

car::CarInput AiDriver::drive_listed(const CarView& car, float dt, const TrafficList& boxes,
                                     size_t own) {
  return drive_with(car, dt, boxes, own);
}

// Inlined into each of the four drive calls, which do nothing else.
template <class Boxes>
inline car::CarInput AiDriver::drive_with(const CarView& car, float dt, const Boxes& boxes,
                                          size_t own) {
  const Following f = follow(car);
  if (point_count() == 0) return {.throttle = 0, .brake = 1};
  if (target >= point_count()) target %= point_count();
  const float E = speed, D = f.offset;
  const size_t j = point;

  // Moods random-walk; the third keeps the draw sequence only. Each goes up
  // by its step when the draw says up and it is below 1, down when the draw
  // says down and it is above 0. The three go through the lanes of one
  // register, the new value chosen by mask: the draws are random, and as
  // branches they would be mispredicted half the time.
  {
    unsigned ups = 0;
    for (unsigned i = 0; i < 3; ++i) ups |= unsigned(draw()) << i;
    const __m128 up = vec::lane_mask(ups);
    const __m128 m = _mm_setr_ps(traffic_mood, corner_mood, third_mood, 0.0f);
    const __m128 steps = _mm_setr_ps(0.01f, 0.05f, 0.01f, 0.0f);
    const __m128 raise = _mm_and_ps(up, _mm_cmplt_ps(m, _mm_set1_ps(1.0f)));
    const __m128 lower = _mm_andnot_ps(up, _mm_cmpgt_ps(m, _mm_setzero_ps()));
    const __m128 moved =
        vec::select(raise, _mm_add_ps(m, steps), vec::select(lower, _mm_sub_ps(m, steps), m));
    alignas(16) float out[4];
    _mm_store_ps(out, moved);
    traffic_mood = out[0];
    corner_mood = out[1];
    third_mood = out[2];
  }

  if (!corner_speeds_ready()) prepare_corner_speeds();
  // The corner mood is settled for this substep: its half of the tables, once.
  const size_t half = eager() ? point_count() : 0;
  const float t = pedal(table_speed(j, half), half);
  car::CarInput in;
  if (t > 0) {
    if (throttle_ramp < 1) throttle_ramp += tune::load_f32(THROTTLE_RAMP) * dt;
    in.throttle = std::min(t, throttle_ramp);
  } else if (t < 0) {
    in.brake = -t;
  }

  choose_target(half);

  Traffic tr = traffic(D, boxes, own);
  if (tr.full_brake) {
    in.brake = 1;
    in.throttle = 0;
  }
  if (tr.c != 0)
    offset_target += tr.c;
  else
    offset_target -= 0.2f * offset_target;

  if (backing) {
    if (stuck_time > 0) stuck_time -= dt;
    if (!(stuck_time > 0)) backing = false;
    if (std::fabs(D) < 2 && alignment > 0.8f) {
      backing = false;
      stuck_time = 0;
    }
  } else if (t > 0 && std::fabs(E) < tune::load_f32(CRAWL)) {
    stuck_time += dt;
    if (stuck_time > 2) {
      stuck_time = 2;
      backing = true;
    }
  }

  float steer = steering(f, dt, tr.c, half);

  if (!recovering && E < tune::load_f32(SLOW) && (D < -2 * lefts[j] || D > 2 * rights[j]))
    recovering = true;
  if (recovering) {
    if (std::fabs(alignment) > 0.5f) {
      steer = D < 0 ? 1.0f : -1.0f;
      if (alignment < 0) steer = -steer;
      if (t > 0) in.throttle = 1;
    } else if (!backing) {
      steer = 0;
    }
    if ((D < 0 && lefts[j] > -D) || (D > 0 && rights[j] > D)) recovering = false;
  }
  if (backing) steer = -steer;

  offset = D;
  in.steer = fclamp::clamp(steer, -1, 1);  // tune::clamp_f32's bits, inline
  return in;
}

size_t nearest_line_point(AiDriver& d, const car::Car& car) {
  return nearest_line_point(d, CarView::of(car));
}

size_t nearest_line_point(AiDriver& d, const CarView& car) {
  d.position = {car.pos.x, car.pos.z};
  size_t best = 0;
  float best_d2 = 0;
  for (size_t p = 0; p < d.point_count(); ++p) {
    float d2 = sq(d.xs[p] - d.position[0]) + sq(d.zs[p] - d.position[1]);
    if (p == 0 || std::strong_order(d2, best_d2) < 0) best = p, best_d2 = d2;
  }
  d.point = d.target = best;
  d.lead = 0;
  d.lateral_speed = 0;
  d.backing = d.recovering = false;
  d.throttle_ramp = 1;
  d.stuck_time = 0;
  d.offset_target = 0;
  d.reverse_steer = 0;
  return best;
}

}  // namespace kelv_sim::ai
