// A car's hull against the track: the contact passes that sweep the probe
// points through the collision world, the per-substep contact rebuild, and
// the folding of one frame's world-step events.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "kelv-sim/car.hpp"
#include "kelv-sim/vec_lanes.hpp"

namespace kelv_sim::car {

namespace tune = kelv_tune::tune;

void Car::offer_hit(const CarHit& h) {
  const float impulse = hit ? hit->impulse : 0.0f;
  if (h.impulse > impulse) {
    hit2 = hit;
    hit = h;
    return;
  }
  const float scrape = hit2 ? hit2->scrape : 0.0f;
  if (h.scrape > scrape) hit2 = h;
}

void Car::refresh_probe_points() {
  // The same points as build_probe_points, written into the existing storage
  // so that a substep allocates nothing once a car has held seven points.
  // Written in place rather than pushed one by one.
  const bool roof =
      int(wheel_down[0]) + int(wheel_down[1]) + int(wheel_down[2]) + int(wheel_down[3]) < 3;
  const size_t n = roof ? 7 : 4;
  // The sizes are told by their ends: after the first substep they seldom
  // change, and a size is a division of the ends' distance.
  if (probe_points.data() + n != std::to_address(probe_points.end())) probe_points.resize(n);
  Vec3* const p = probe_points.data();
  for (size_t i = 0; i < 4; ++i)
    p[i] = {params.corners[i].x, params.center_mass.y, params.corners[i].z};
  if (roof) {
    const float s = params.size;
    p[4] = {0, 1.3f * s, s};
    p[5] = {s, 1.3f * s, -s};
    p[6] = {-s, 1.3f * s, -s};
  }
  // Emptied in place: after the first substep the size seldom changes. Each
  // entry is made empty anew, without a test of what it held (its contact
  // is a plain value with nothing to release).
  if (point_contacts.data() + n != std::to_address(point_contacts.end())) point_contacts.resize(n);
  static_assert(std::is_trivially_destructible_v<std::optional<PointContact>>);
  std::optional<PointContact>* const c = point_contacts.data();
  for (size_t i = 0; i < n; ++i) ::new (&c[i]) std::optional<PointContact>();
}

namespace {

// What the sweep needs of a car.
body::SweepShape sweep_shape(const Car& c) {
  const float scale = c.params.size * c.params.feel;
  return body::SweepShape{.points = c.probe_points,
                          .centre = c.params.center_mass,
                          .mass = c.params.weight,
                          .inertia = Vec3{tune::load_f32(INERTIA_X), tune::load_f32(INERTIA_Y),
                                          tune::load_f32(INERTIA_Z)} *
                                     c.params.size * c.params.feel,
                          .size = scale,
                          .is_car = true};
}

// Each crossing point records how far it went through the surface along the
// normal; a point moving away from the surface records depth 0.
void record_point(Car& c, uint64_t i, const world::WorldHit& hit, Vec3 d) {
  if (i >= c.point_contacts.size()) return;
  const Vec3 n = hit.plane.n;
  const float depth = -vec::dot(n, d) * (1.0f - hit.t);
  c.point_contacts[i] = PointContact{.normal = n, .depth = std::max(depth, 0.0f)};
}

// The events of a pass's crossing.
void record_crossing(Car& c, const body::SweepHit& s) {
  c.touch = s.material;
  c.offer_hit(CarHit{.material = s.material,
                     .corner = s.corner,
                     .impulse = std::fabs(s.impulse),
                     .scrape = s.scrape});
  c.touched_world = true;
  // A steep face, not a ceiling.
  const float ny = s.plane.n.y;
  if (ny >= -0.5f && ny < tune::load_f32(WHEEL_MIN_NY)) c.on_wall = true;
  if (s.normal_speed < 0) c.impact_speed = std::max(c.impact_speed, -s.normal_speed);
}

// Whether two vectors or rotations hold the same bits (they are floats with
// no padding between them).
static_assert(sizeof(Vec3) == 3 * sizeof(float) && sizeof(Mat3) == 9 * sizeof(float));
template <typename T>
bool same_bits(const T& p, const T& q) {
  static_assert(std::is_same_v<T, Vec3> || std::is_same_v<T, Mat3>);
  return std::memcmp(&p, &q, sizeof(T)) == 0;
}

// out[i / 4][i % 4] = position + rotation.to_world(points[i]) with x, y
// and z in the lanes of one SSE register: lane c is position.c + ((axis0.c
// p.x + axis1.c p.y) + axis2.c p.z), the same operations in the same order
// as Pose::apply.
[[gnu::always_inline]] inline void apply_all(const Vec3& position, const Mat3& rotation,
                                             std::span<const Vec3> points,
                                             std::array<Vec3, 4>* out) {
  using vec::lanes;
  const __m128 a0 = lanes(rotation.axis[0]), a1 = lanes(rotation.axis[1]);
  const __m128 a2 = lanes(rotation.axis[2]), at = lanes(position);
  auto apply = [&](Vec3& o, const Vec3& p) {
    vec::store(o, _mm_add_ps(at, vec::combine(a0, a1, a2, p)));
  };
  // A whole block at once: the four points' coordinates spread from three
  // 16-byte loads, and the answers packed back into the block's layout
  // (x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3) and written by three 16-byte
  // stores, the very pieces in which the four-segment cast loads a block
  // (a wide load over narrower stores just made waits for them to land).
  auto block = [&](std::array<Vec3, 4>& o, const Vec3* p) {
    using vec::spread;
    const float* f = &p[0].x;
    const __m128 r0 = _mm_loadu_ps(f), r1 = _mm_loadu_ps(f + 4), r2 = _mm_loadu_ps(f + 8);
    auto point = [&](__m128 x, __m128 y, __m128 z) {
      const __m128 ab = _mm_add_ps(_mm_mul_ps(a0, x), _mm_mul_ps(a1, y));
      return _mm_add_ps(at, _mm_add_ps(ab, _mm_mul_ps(a2, z)));
    };
    const __m128 w0 = point(spread<0>(r0), spread<1>(r0), spread<2>(r0));
    const __m128 w1 = point(spread<3>(r0), spread<0>(r1), spread<1>(r1));
    const __m128 w2 = point(spread<2>(r1), spread<3>(r1), spread<0>(r2));
    const __m128 w3 = point(spread<1>(r2), spread<2>(r2), spread<3>(r2));
    float* q = &o[0].x;
    const __m128 z0x1 = _mm_shuffle_ps(w0, w1, _MM_SHUFFLE(0, 0, 2, 2));
    const __m128 z2x3 = _mm_shuffle_ps(w2, w3, _MM_SHUFFLE(0, 0, 2, 2));
    _mm_storeu_ps(q, _mm_shuffle_ps(w0, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(q + 4, _mm_shuffle_ps(w1, w2, _MM_SHUFFLE(1, 0, 2, 1)));
    _mm_storeu_ps(q + 8, _mm_shuffle_ps(z2x3, w3, _MM_SHUFFLE(2, 1, 2, 0)));
  };
  static_assert(sizeof(std::array<Vec3, 4>) == 12 * sizeof(float));
  const size_t n = points.size();
  for (size_t b = 0; b < n / 4; ++b) block(out[b], &points[4 * b]);
  for (size_t i = n / 4 * 4; i < n; ++i) apply(out[i / 4][i % 4], points[i]);
}

// Lanes (i, j, k, 3) of v: an integer shuffle, one instruction; the bits
// move unchanged.
template <int I, int J, int K>
[[gnu::always_inline]] inline __m128 permute(__m128 v) {
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(3, K, J, I)));
}

// vec::normalize with v in the low three lanes: the length
// sqrt((x x + y y) + z z) in lane 0, then the three quotients (lane 3 is
// never stored).
[[gnu::always_inline]] inline __m128 normalize_lanes(__m128 v) {
  const __m128 sq = _mm_mul_ps(v, v);
  const __m128 sum = _mm_add_ss(_mm_add_ss(sq, permute<1, 1, 1>(sq)), permute<2, 2, 2>(sq));
  const __m128 length = _mm_sqrt_ss(sum);
  return _mm_div_ps(v, permute<0, 0, 0>(length));
}

// vec::cross with a and b in the low three lanes: lane c is
// a.(c+1) b.(c+2) - a.(c+2) b.(c+1), the operands in the scalar order.
[[gnu::always_inline]] inline __m128 cross_lanes(__m128 a, __m128 b) {
  return _mm_sub_ps(_mm_mul_ps(permute<1, 2, 0>(a), permute<2, 0, 1>(b)),
                    _mm_mul_ps(permute<2, 0, 1>(a), permute<1, 2, 0>(b)));
}

// Whether each of the four segments a[i] -> b[i] ends where it starts, its
// coordinates equal (0 and -0 alike). Such a segment meets no face: Col::cast
// (and the index with it) answers nothing for a segment without length, and
// where a coordinate is infinite its plane distances are infinite or not
// numbers, which no crossing test passes. A NaN coordinate compares unequal,
// so that segment is cast.
[[gnu::always_inline]] inline bool ends_at_starts(const std::array<Vec3, 4>& a,
                                                  const std::array<Vec3, 4>& b) {
  const float* p = &a[0].x;
  const float* q = &b[0].x;
  auto same = [&](size_t k) { return _mm_cmpeq_ps(_mm_loadu_ps(p + k), _mm_loadu_ps(q + k)); };
  return _mm_movemask_ps(_mm_and_ps(_mm_and_ps(same(0), same(4)), same(8))) == 15;
}

}  // namespace

bool ProbeCasts::start(std::span<const Vec3> points, const Pose& prev) {
  cast_ = false;
  if (points.size() > CAPACITY) return false;
  points_ = points;
  apply_all(prev.position, prev.rotation, points, from());
  return true;
}

body::HitBlocks ProbeCasts::at(const Vec3& position, const Mat3& rotation) {
  const size_t n = points_.size();
  if (!(cast_ && same_bits(position, position_) && same_bits(rotation, rotation_))) {
    apply_all(position, rotation, points_, to());
    met_ = 0;
    if (caster_.indexed) {
      // caster_'s casts, a whole block at a time where the block is full
      // (the index's four-segment cast gives each the answer of its single
      // cast), the rest one by one. A block of a car at rest, whose points
      // are where they started, meets nothing.
      const world::World& w = caster_.world;
      size_t b = 0;
      for (; 4 * b + 4 <= n; ++b) {
        body::HitBlocks::Four& four = hits()[b];
        if (ends_at_starts(from()[b], to()[b])) {
          for (std::optional<world::WorldHit>& hit : four)
            ::new (&hit) std::optional<world::WorldHit>();
          continue;
        }
        w.cast_index.cast_four(w.col, w.slots, from()[b], to()[b], hits()[b]);
        met_ |= (uint32_t(four[0].has_value()) | uint32_t(four[1].has_value()) << 1 |
                 uint32_t(four[2].has_value()) << 2 | uint32_t(four[3].has_value()) << 3)
                << (4 * b);
      }
      for (size_t i = 4 * b; i < n; ++i) {
        std::optional<world::WorldHit>& hit = hits()[b][i % 4];
        ::new (&hit) std::optional<world::WorldHit>(
            w.cast_index.cast(w.col, w.slots, from()[b][i % 4], to()[b][i % 4]));
        met_ |= uint32_t(hit.has_value()) << i;
      }
    } else {
      for (size_t i = 0; i < n; ++i) {
        std::optional<world::WorldHit>& hit = hits()[i / 4][i % 4];
        ::new (&hit)
            std::optional<world::WorldHit>(caster_(from()[i / 4][i % 4], to()[i / 4][i % 4]));
        met_ |= uint32_t(hit.has_value()) << i;
      }
    }
    position_ = position;
    rotation_ = rotation;
    cast_ = true;
  }
  return last();
}

bool Car::collide_world(const world::World& world, float h) {
  const body::SweepShape shape = sweep_shape(*this);
  Pose pose{.position = pos, .rotation = rot, .scale = {1, 1, 1}};
  auto cast = [caster = world.caster()](Vec3 a, Vec3 b) { return caster(a, b); };
  auto record = [this](uint64_t i, const world::WorldHit& hit, Vec3 d) {
    record_point(*this, i, hit, d);
  };
  const std::optional<body::SweepHit> s =
      body::sweep(shape, vel, ang_vel, pose, start_pose, h, cast, record);
  pos = pose.position;
  rot = pose.rotation;
  if (!s) return false;
  record_crossing(*this, *s);
  return true;
}

bool Car::collide_world(ProbeCasts& casts, float h) {
  // body::sweep with the casts' answers: every crossing is recorded in point
  // order and the earliest one (the first on a tie) gets the response.
  const body::HitBlocks hits = casts.at(pos, rot);
  size_t best = hits.size();
  float best_t = 1.1f;
  hits.each_hit([&](size_t i, const world::WorldHit& hit) {
    record_point(*this, i, hit, casts.displacement(i));
    if (hit.t < best_t) {
      best_t = hit.t;
      best = i;
    }
  });
  if (best == hits.size()) return false;
  Pose pose{.position = pos, .rotation = rot, .scale = {1, 1, 1}};
  const body::SweepHit s = body::respond(sweep_shape(*this), vel, ang_vel, pose, h, best,
                                         *hits[best], casts.displacement(best));
  pos = pose.position;
  rot = pose.rotation;
  record_crossing(*this, s);
  return true;
}

void Car::finish_contacts() {
  contacts.clear();
  contacts.reserve(std::max<size_t>(7, point_contacts.size()));  // once per car
  for (const std::optional<PointContact>& c : point_contacts)
    if (c) contacts.push_back(*c);

  // forward = normalize(axis 2), right = normalize(cross(axis 1, forward)),
  // up = cross(forward, right), each in the lanes of one register: the
  // scalar formulas' operations in their order, two divisions instead of six.
  const __m128 forward = normalize_lanes(vec::lanes(rot.axis[2]));
  const __m128 right = normalize_lanes(cross_lanes(vec::lanes(rot.axis[1]), forward));
  const __m128 up = cross_lanes(forward, right);
  vec::store(rot.axis[0], right);
  vec::store(rot.axis[1], up);
  vec::store(rot.axis[2], forward);

  touch_prev = touch;
  upside_down = start_pose.rotation.axis[1].y < -0.5f && touch.has_value();
}

void Car::merge_events(const CarEvents& e) {
  if (e.impact_speed > impact_speed) impact_speed = e.impact_speed;
  if (e.bump && (!bump || e.bump->strength > bump->strength)) bump = e.bump;
  if (e.hit) offer_hit(*e.hit);
  if (e.hit2) offer_hit(*e.hit2);
  if (!touch) touch = e.touch;
  touched_world = touched_world || e.touched_world;
  on_wall = on_wall || e.on_wall;
}

}  // namespace kelv_sim::car
