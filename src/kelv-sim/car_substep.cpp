// One physics substep of a car: engine and gearbox, steering and brakes, the
// suspension against the track, rigid-body integration in the car's own
// frame, tyre friction or the airborne behaviour, and the substep's events.
//
// Frame: x right, y up, z forward (the car's); vel and ang_vel are held in it.
// "top" is the engaged gear's road speed in km/h at max_rpm.

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <numbers>
#include <span>
#include <tuple>

#include <emmintrin.h>
#include <xmmintrin.h>

#include "kelv-data/col.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/fclamp.hpp"
#include "kelv-sim/fpow.hpp"
#include "kelv-sim/ftrig.hpp"
#include "kelv-sim/vec_lanes.hpp"

namespace kelv_sim::car {

namespace tune = kelv_tune::tune;

// Forward speed below which the steering force fades in proportion to the
// speed (no steering force at a standstill).
// range: 0.5..20
// unit: m/s
KELV_TUNABLE_F32(FULL_STEER_SPEED, 4.0f);

// Pitch load transfer under acceleration and braking: its factor at a
// standstill.
// range: 0..2000
KELV_TUNABLE_F32(PITCH_K0, 500.0f);

// How much the pitch load transfer factor falls per m/s of forward speed.
// range: 0..10
KELV_TUNABLE_F32(PITCH_KV, 3.0f);

// Largest pitch load transfer.
// range: 0..30000
// unit: N m
KELV_TUNABLE_F32(PITCH_MAX, 8000.0f);

// Roll torque against sideways speed while the tyres grip.
// range: 0..300
KELV_TUNABLE_F32(ROLL_K, 80.0f);

// Roll torque against sideways speed while the tyres slide.
// range: 0..300
KELV_TUNABLE_F32(ROLL_K_SLIDING, 10.0f);

// Largest torque of one surface bump, before the surface's bumpiness.
// range: 0..8000
// unit: N m
KELV_TUNABLE_F32(BUMP_MAX, 2000.0f);

// The bump phase wraps back by this much (256π keeps the bump waves smooth).
// range: 100..2000
KELV_TUNABLE_F32(BUMP_WRAP, 804.2477f);

// Vertical force per kg and m/s of forward speed in world y; negative presses
// the car onto the road.
// range: -0.3..0.3
KELV_TUNABLE_F32(DOWNFORCE, -0.05f);

// Below this drive force a car slower than 0.7 m/s creeps to a stop.
// range: 0..3000
// unit: N
KELV_TUNABLE_F32(CREEP_DRIVE, 500.0f);

// Strength of the airborne levelling that turns a tilted car upright.
// range: 0..20
// unit: 1/s²
KELV_TUNABLE_F32(AIR_LEVEL, 6.0f);

// Tilt from upright beyond which an airborne car is levelled.
// range: 0..90
// unit: deg
KELV_TUNABLE_F32(AIR_LEVEL_FROM, 30.0f);

// Share of the pitch and roll rates left after a second of airborne levelling.
// range: 0..1
KELV_TUNABLE_F32(AIR_TILT_DAMP, 0.1f);

// Wheelspin torque measure of first gear, per 1000 rpm.
// range: 0..1000
KELV_TUNABLE_F32(SPIN_T1, 400.0f);

// Wheelspin torque measure of second gear, per 1000 rpm.
// range: 0..1000
KELV_TUNABLE_F32(SPIN_T2, 350.0f);

// Wheelspin torque measure of third gear, per 1000 rpm.
// range: 0..1000
KELV_TUNABLE_F32(SPIN_T3, 330.0f);

// Extra wheelspin torque measure in first gear at full steering lock.
// range: 0..2000
KELV_TUNABLE_F32(SPIN_STEER_Q, 500.0f);

// Bound of the engine curve term while the wheels spin (must not be negative).
// range: 1..100
KELV_TUNABLE_F32(SPIN_CURVE_CAP, 20.0f);

namespace {

// The wheelspin torque measures of gears 1 to 3.
const std::array<const tune::F32Cell*, 3> SPIN_T = {&SPIN_T1, &SPIN_T2, &SPIN_T3};

constexpr float DEG = std::numbers::pi_v<float> / 180.0f;
// Below these speeds (m/s) a car standing still loses its sideways drift.
constexpr float STILL_VX = 0.7f;
constexpr float STILL_VZ = 3.0f;

float clampf(float x, float lo, float hi) {
  return fclamp::clamp(x, lo, hi);
}
float load(const tune::F32Cell& c) {
  return tune::load_f32(c);
}

bool is_back(size_t wheel) {
  return wheel >= 2;
}

// The world's material of a wheel's ground (the first for an index the world
// does not have, as the world's own lookups do). The substep takes the list
// once: read through the world on every wheel, its start and size would be
// loaded again after each store into the car.
const world::Material& material_of(std::span<const world::Material> materials, uint64_t index) {
  return materials[index < materials.size() ? index : 0];
}

// The turn of a frame by the angles about its own x, y and z axes, as new
// axes in the frame's coordinates: the columns of Rx(a.x) Ry(a.y) Rz(a.z).
vec::Rows xyz_turn(Vec3 a) {
  const auto [sa, ca] = ftrig::sin_cos(a.x);
  const auto [sb, cb] = ftrig::sin_cos(a.y);
  const auto [sg, cg] = ftrig::sin_cos(a.z);
  return {Vec3{cg * cb, cg * sb * sa + sg * ca, sg * sa - cg * sb * ca},
          Vec3{-sg * cb, cg * ca - sg * sb * sa, cg * sa + sg * sb * ca},
          Vec3{sb, -cb * sa, cb * ca}};
}
// ftrig::sin_cos in one library call where it takes one: sincosf gives the
// bits of sinf and cosf (checked for every float of size 2^-13 to 2^8), and
// the compiler does not always join the two calls by itself.
ftrig::SinCos sin_cos_one_call(float x) {
  const float size = std::fabs(x);
  if (size < ftrig::TINY_ANGLE || !(size < 256.0f)) return ftrig::sin_cos(x);
  ftrig::SinCos r;
  ::sincosf(x, &r.s, &r.c);
  return r;
}
// xyz_turn for angles about x and z below ftrig::TINY_ANGLE (most of a car's
// steps on the ground): their sines are the angles and their cosines 1, and a
// product with 1 is the other factor bit for bit, so those products are left
// out of the same formulas.
vec::Rows xyz_turn_level(Vec3 a, float sb, float cb) {
  const float sa = a.x, sg = a.z;
  return {Vec3{cb, sb * sa + sg, sg * sa - sb}, Vec3{-sg * cb, 1.0f - sg * sb * sa, sa + sg * sb},
          Vec3{sb, -cb * sa, cb}};
}
vec::Rows xyz_turn_level(Vec3 a) {
  const auto [sb, cb] = sin_cos_one_call(a.y);
  return xyz_turn_level(a, sb, cb);
}

using vec::combine;
using vec::from_lanes;
using vec::lane_mask;
using vec::lanes;
using vec::select;

// Four values in double lanes: the first two, then the last two.
struct Wide4 {
  __m128d lo, hi;
};
// The lanes narrowed to float, in one register.
__m128 narrow(__m128d lo, __m128d hi) {
  return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

// A vector per wheel, each component across the four wheels (wheel i in lane i).
struct Wheels {
  __m128 x, y, z;
};
// One register per wheel: its x, y, z in the low lanes; the top lane holds
// some other component (whatever is summed from it is never stored).
struct ByWheel {
  __m128 wheel[4];
};
ByWheel by_wheel(const Wheels& w) {
  const __m128 xy01 = _mm_unpacklo_ps(w.x, w.y), xy23 = _mm_unpackhi_ps(w.x, w.y);
  return {{_mm_movelh_ps(xy01, w.z), _mm_shuffle_ps(xy01, w.z, _MM_SHUFFLE(1, 1, 3, 2)),
           _mm_shuffle_ps(xy23, w.z, _MM_SHUFFLE(3, 2, 1, 0)),
           _mm_shuffle_ps(xy23, w.z, _MM_SHUFFLE(3, 3, 3, 2))}};
}

// A 64-bit value per wheel: wheels 0 and 1, then 2 and 3.
struct Wheels64 {
  __m128i lo, hi;
};
// Each value is loaded on its own: the casts store them one by one, and one
// wide load over two such stores waits for both to be written out.
Wheels64 wheels64(const std::array<uint64_t, 4>& v) {
  auto pair = [&](size_t i) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v[i]));
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(&v[i + 1])));
  };
  return {pair(0), pair(2)};
}
std::array<uint64_t, 4> values(const Wheels64& w) {
  std::array<uint64_t, 4> v;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v.data()), w.lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v.data() + 2), w.hi);
  return v;
}
// Wheel by wheel, a where the (32-bit lane) mask is set, else b.
Wheels64 select(__m128 mask, const Wheels64& a, const Wheels64& b) {
  const __m128i m = _mm_castps_si128(mask);
  const __m128i lo = _mm_unpacklo_epi32(m, m), hi = _mm_unpackhi_epi32(m, m);
  return {_mm_or_si128(_mm_and_si128(lo, a.lo), _mm_andnot_si128(lo, b.lo)),
          _mm_or_si128(_mm_and_si128(hi, a.hi), _mm_andnot_si128(hi, b.hi))};
}

}  // namespace

// What the suspension of one inner step needs that stays fixed over the
// substep. Each force is held component by component across the wheels (wheel
// i at index i), the way the inner steps read it into lanes.
struct Car::Loads {
  // Weight and downforce per wheel, plus surface terms.
  alignas(16) std::array<float, 4> load_x, load_y, load_z;
  // Drive and steering force per wheel; it has no y component.
  alignas(16) std::array<float, 4> drive_x{}, drive_z{};
  alignas(16) std::array<float, 4> turn{1, 1, 1, 1};  // steering reduction per wheel
  float pitch = 0;  // bump torques, summed over the grounded wheels
  float roll = 0;
};

namespace {

// rot.turned(t) then pos += rot.to_world(d), with the three components of
// each sum in the lanes of one register: the same products and sums.
[[gnu::always_inline]] inline void turn_and_move(Car& car, const vec::Rows& t, __m128 d) {
  Vec3& pos = car.pos;
  Mat3& rot = car.rot;
  // rot is read and written as the suspension reads it, in three pieces
  // (components 0-3, 4-7 and 8), so its loads right after take the stored
  // pieces whole. The position goes with one wide load and store: the four
  // bytes past it are rot's first component, written again after it.
  static_assert(sizeof(Mat3) == 9 * sizeof(float));
  static_assert(offsetof(Car, rot) == offsetof(Car, pos) + sizeof(Vec3));
  float* const m = &rot.axis[0].x;
  const __m128 m0 = _mm_loadu_ps(m), m1 = _mm_loadu_ps(m + 4), m2 = _mm_load_ss(m + 8);
  const __m128 a1 =
      _mm_shuffle_ps(_mm_shuffle_ps(m0, m1, _MM_SHUFFLE(0, 0, 3, 3)), m1, _MM_SHUFFLE(1, 1, 2, 0));
  const __m128 a2 = _mm_shuffle_ps(m1, m2, _MM_SHUFFLE(0, 0, 3, 2));
  const __m128 r0 = combine(m0, a1, a2, t[0]);
  const __m128 r1 = combine(m0, a1, a2, t[1]);
  const __m128 r2 = combine(m0, a1, a2, t[2]);
  _mm_storeu_ps(&pos.x, _mm_add_ps(_mm_loadu_ps(&pos.x), combine(r0, r1, r2, d)));
  const __m128 z0x1 = _mm_shuffle_ps(r0, r1, _MM_SHUFFLE(0, 0, 2, 2));
  _mm_storeu_ps(m, _mm_shuffle_ps(r0, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));
  _mm_storeu_ps(m + 4, _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(1, 0, 2, 1)));
  _mm_store_ss(m + 8, _mm_movehl_ps(r2, r2));
}

}  // namespace

void Car::advance_pose(__m128 angles, __m128 d) {
  const Vec3 a = from_lanes(angles);
  turn_and_move(*this,
                std::fabs(a.x) < ftrig::TINY_ANGLE && std::fabs(a.z) < ftrig::TINY_ANGLE
                    ? xyz_turn_level(a)
                    : xyz_turn(a),
                d);
}

namespace {

// Car::advance_pose, with a turn whose three angles are all below
// ftrig::TINY_ANGLE (their sines the angles, their cosines 1) worked out in
// the caller: that turn calls nothing, so what the caller holds in registers
// stays there.
[[gnu::always_inline]] inline void advance(Car& car, __m128 angles, __m128 d) {
  const __m128 size = _mm_and_ps(angles, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
  if ((_mm_movemask_ps(_mm_cmplt_ps(size, _mm_set1_ps(ftrig::TINY_ANGLE))) & 7) == 7) {
    const Vec3 a = from_lanes(angles);
    turn_and_move(car, xyz_turn_level(a, a.y, 1.0f), d);
  } else {
    car.advance_pose(angles, d);
  }
}

// Car::spin_estimate and Car::curve, made where the substep calls them (the
// members call the same bodies).
[[gnu::always_inline]] inline SpinEstimate estimate_spin(Car& car, float throttle, float steer) {
  SpinEstimate out;
  const uint64_t n = car.params.gears.size();
  const uint64_t g = car.gear;
  const uint64_t up = (car.shift_up_held && g + 1 < n) ? 1 : 0;
  out.next_gear = g + up;
  if (car.shift_down_held) out.next_gear = g > 0 ? g + up - 1 : 1;

  float q = 0;
  if (out.next_gear >= 1 && out.next_gear <= 3) q = load(*SPIN_T[out.next_gear - 1]);
  if (g == 1) q += load(SPIN_STEER_Q) * std::fabs(steer);
  const float top = car.gear < n ? car.params.gears[car.gear] : 0.0f;
  const float v = car.vel.z * 3.6f;
  const float taper = v >= 0.3f * top ? (top - v) / (0.7f * top) : 1.0f;
  q *= car.rpm * 0.001f * taper;

  out.torque = q;
  out.spinning = throttle > 0.1f && out.next_gear != 0 && q > car.spin_limit;
  car.wheelspin = out.spinning && !car.free_rev;
  return out;
}

[[gnu::always_inline]] inline std::pair<float, float> engine_curve(const Car& car, bool spinning,
                                                                   float q, uint64_t next_gear,
                                                                   float p, float force, float h) {
  const float s = std::fabs(car.vel.z) * 3.6f;
  const float top = car.gear < car.params.gears.size() ? car.params.gears[car.gear] : 0.0f;
  const float min_rpm = car.params.min_rpm, max_rpm = car.params.max_rpm;
  float rpm_c, t;
  if (!spinning) {
    rpm_c = std::max(min_rpm + (max_rpm - min_rpm) * s / top, min_rpm + 1.0f);
    const float x =
        std::min((rpm_c - min_rpm) * 0.001f, 0.000935f * max_rpm - 0.15f * float(next_gear));
    t = std::sqrt(std::max(x, 0.0f)) - 2.0f / (0.001f * max_rpm - x);
  } else {
    const float rise = h * 27.5f * p * (80.0f + (q - car.spin_limit) * 0.02f);
    rpm_c = std::min((car.rpm + rise) * fpow::pow(0.625f, h), max_rpm);
    const float x = (car.rpm - min_rpm) * 0.001f;
    const float cap = load(SPIN_CURVE_CAP);
    t = (0.7f * car.spin_limit / (0.0005f * q * q)) *
        clampf(std::sqrt(std::max(x, 0.0f)) - 2.0f / (0.00097f * max_rpm - x), -cap, cap);
  }
  float f = t * p * force;
  if (s < 10) f += (10.0f - s) * p * 300.0f;
  if (!std::isfinite(f)) f = 0;
  return {f, rpm_c};
}

}  // namespace

SpinEstimate Car::spin_estimate(float throttle, float steer) {
  return estimate_spin(*this, throttle, steer);
}

std::pair<float, float> Car::curve(bool spinning, float q, uint64_t next_gear, float p, float force,
                                   float h) const {
  return engine_curve(*this, spinning, q, next_gear, p, force, h);
}

void Car::suspension(float h, const Loads& w, const world::World::Caster& cast) {
  const CarParams& cp = params;
  // The four wheels' forces are worked out side by side, a wheel in each lane
  // of a register: every lane does the operations the one-wheel formulas
  // write, in their order, so each wheel's force has the same bits as alone.
  // The sums over the wheels are then added wheel by wheel, 0 to 3.
  const float h3 = h / 3.0f;
  const float damp = cp.damper * damper_ref / h3;
  const Vec3 inertia = Vec3{load(INERTIA_X), load(INERTIA_Y), load(INERTIA_Z)} * cp.size * cp.feel;
  // Per inner step, the wheels' rays and what their ground gave. Each wheel's
  // ground and contact point come from the last step that pressed it on the
  // ground or found none under it; they are taken once the steps are done
  // (nothing reads them in between), so only that step's point is worked out.
  struct StepGround {
    alignas(16) std::array<float, 4> t, normal_y;
    std::array<uint64_t, 4> material;
    unsigned pressed = 0, lost = 0;  // bit i for wheel i
  };
  // The rays and the kept planes below live in storage of their own: made
  // as objects they would clear themselves first, and every value read is
  // written before (the hubs fill each step's rays; the kept planes are only
  // read where the second step wrote them).
  alignas(world::FourSegments) std::byte ray_bytes[3 * sizeof(world::FourSegments)];
  world::FourSegments* const rays_of =
      std::launder(reinterpret_cast<world::FourSegments*>(ray_bytes));
  std::array<StepGround, 3> ground_of;
  // The planes the rays crossed in the second inner step and their materials.
  // A wheel that step pressed on the ground crosses its plane again in the
  // last step instead of casting (it met a plane there, so these are its).
  alignas(world::FourGround) std::byte kept_bytes[sizeof(world::FourGround)];
  world::FourGround& kept = *std::launder(reinterpret_cast<world::FourGround*>(kept_bytes));
  Wheels64 kept_material{_mm_setzero_si128(), _mm_setzero_si128()};
  // The wheels pressed on the ground in the latest inner step (bit i for wheel i).
  unsigned pressed_wheels = 0;
  // Per wheel: the lever arm from the centre of mass, the load, and the drive
  // force with the steering reduction, each component across the wheels.
  const vec::AxisLanes wheel = vec::axis_lanes(cp.wheels.data());
  const Wheels arm{_mm_sub_ps(wheel.x, _mm_set1_ps(cp.center_mass.x)),
                   _mm_sub_ps(wheel.y, _mm_set1_ps(cp.center_mass.y)),
                   _mm_sub_ps(wheel.z, _mm_set1_ps(cp.center_mass.z))};
  const Wheels wload{_mm_load_ps(w.load_x.data()), _mm_load_ps(w.load_y.data()),
                     _mm_load_ps(w.load_z.data())};
  const Wheels drive{_mm_mul_ps(_mm_load_ps(w.turn.data()), _mm_load_ps(w.drive_x.data())),
                     _mm_setzero_ps(), _mm_load_ps(w.drive_z.data())};
  const __m128 spring_k = _mm_set1_ps(cp.spring_length * cp.spring_strength);
  const __m128 damp_l = _mm_set1_ps(damp);
  const __m128 inertia_l = _mm_setr_ps(inertia.x, inertia.y, inertia.z, 1.0f);
  // The wheel points widened once, each coordinate across the wheels.
  auto wide_of = [](__m128 c) { return Wide4{_mm_cvtps_pd(c), _mm_cvtps_pd(_mm_movehl_ps(c, c))}; };
  const Wide4 wheel_x = wide_of(wheel.x), wheel_y = wide_of(wheel.y), wheel_z = wide_of(wheel.z);
  const __m128 bump_torque = lanes(Vec3{cp.size * w.pitch, 0, cp.size * w.roll});
  // The nine components of rot, axis by axis, in the lanes of three
  // registers (a0 = rot.axis[0] and so on): a0.x a0.y a0.z a1.x | a1.y a1.z
  // a2.x a2.y | a2.z. Each is spread to all lanes where it is used.
  struct AxisComponents {
    __m128 m0, m1, m2;
  };
  auto axis_components = [&] {
    const float* m = &rot.axis[0].x;
    static_assert(sizeof(Mat3) == 9 * sizeof(float));
    return AxisComponents{_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_load_ss(m + 8)};
  };
  const __m128 minus_length = _mm_set1_ps(-cp.spring_length);
  // One inner step; the three are made one after another from this body,
  // each with its step known (the cast or the kept planes, what is kept, the
  // step's records) and its values placed in registers of its own.
  auto inner_step = [&](int step) __attribute__((always_inline)) {
    // The hubs first, then the casts of the wheels that need one. A hub is
    // summed in double precision, the turned wheel point included: far from
    // the origin a float sum would lose the millimetres the spring works
    // with. Per component the products are summed in axis order 0, 1, 2, then
    // added to pos; the four wheels in the lanes of two registers. The ray of
    // a wheel runs from its top (hub less travel) to its bottom.
    // travel = rot.axis[1] * -spring_length, its components widened like the
    // axes' (a float in every lane converts to it in both double lanes).
    world::FourSegments& rays = rays_of[step];
    const AxisComponents ax = axis_components();
    auto hubs = [&](__m128 c0, __m128 c1, __m128 c2, float Vec3::*c, std::array<float, 4>& top,
                    std::array<float, 4>& bottom) {
      const __m128d a0 = _mm_cvtps_pd(c0), a1 = _mm_cvtps_pd(c1), a2 = _mm_cvtps_pd(c2);
      const __m128d at = _mm_set1_pd(pos.*c), along = _mm_cvtps_pd(_mm_mul_ps(c1, minus_length));
      auto hub = [&](__m128d x, __m128d y, __m128d z) {
        return _mm_add_pd(
            at, _mm_add_pd(_mm_add_pd(_mm_mul_pd(a0, x), _mm_mul_pd(a1, y)), _mm_mul_pd(a2, z)));
      };
      const __m128d lo = hub(wheel_x.lo, wheel_y.lo, wheel_z.lo);
      const __m128d hi = hub(wheel_x.hi, wheel_y.hi, wheel_z.hi);
      _mm_store_ps(top.data(), narrow(_mm_sub_pd(lo, along), _mm_sub_pd(hi, along)));
      _mm_store_ps(bottom.data(), narrow(_mm_add_pd(lo, along), _mm_add_pd(hi, along)));
    };
    hubs(vec::spread<0>(ax.m0), vec::spread<3>(ax.m0), vec::spread<2>(ax.m1), &Vec3::x, rays.ax,
         rays.bx);
    hubs(vec::spread<1>(ax.m0), vec::spread<0>(ax.m1), vec::spread<3>(ax.m1), &Vec3::y, rays.ay,
         rays.by);
    hubs(vec::spread<2>(ax.m0), vec::spread<1>(ax.m1), vec::spread<0>(ax.m2), &Vec3::z, rays.az,
         rays.bz);
    // Each wheel's crossing of the ground, if any: the fraction along its
    // ray, the ground normal and material (0 where it met nothing).
    __m128 t_l, nx_l, ny_l, nz_l;
    Wheels64 material;
    unsigned met;
    const unsigned on_cache = step == 2 ? pressed_wheels : 0;
    if (on_cache == 15) {
      // Every wheel on its kept plane (a plane not crossed leaves the normal 0).
      alignas(16) std::array<float, 4> t_kept;
      met = world::plane_crossings(rays, kept, t_kept);
      const __m128 on_met = lane_mask(met);
      t_l = _mm_load_ps(t_kept.data());
      nx_l = _mm_and_ps(on_met, _mm_load_ps(kept.nx.data()));
      ny_l = _mm_and_ps(on_met, _mm_load_ps(kept.ny.data()));
      nz_l = _mm_and_ps(on_met, _mm_load_ps(kept.nz.data()));
      material = kept_material;
    } else {
      const world::FourGround ground = cast.ground_four(rays, ~on_cache & 15);
      t_l = _mm_load_ps(ground.t.data());
      nx_l = _mm_load_ps(ground.nx.data());
      ny_l = _mm_load_ps(ground.ny.data());
      nz_l = _mm_load_ps(ground.nz.data());
      material = wheels64(ground.material);
      met = ground.met;
      if (step == 1) {
        kept.nx = ground.nx;
        kept.ny = ground.ny;
        kept.nz = ground.nz;
        kept.d = ground.d;
        kept_material = material;
      }
      if (on_cache != 0) {
        // The kept planes crossed four at once; the wheels on them take the
        // answers, the others keep their casts'.
        alignas(16) std::array<float, 4> t_kept;
        const unsigned crossed = world::plane_crossings(rays, kept, t_kept);
        const __m128 on = lane_mask(on_cache), on_met = lane_mask(on_cache & crossed);
        t_l = select(on, _mm_load_ps(t_kept.data()), t_l);
        nx_l = select(on, _mm_and_ps(on_met, _mm_load_ps(kept.nx.data())), nx_l);
        ny_l = select(on, _mm_and_ps(on_met, _mm_load_ps(kept.ny.data())), ny_l);
        nz_l = select(on, _mm_and_ps(on_met, _mm_load_ps(kept.nz.data())), nz_l);
        material = select(on, kept_material, material);
        met = (met & ~on_cache) | (crossed & on_cache);
      }
    }
    const __m128 met_l = lane_mask(met);
    // A wheel presses on the ground past half its ray (not a number included).
    const __m128 pressed = _mm_and_ps(met_l, _mm_cmpnle_ps(t_l, _mm_set1_ps(0.5f)));
    // clampf(x, 0, 1): maxps and minps give its bits for a bound that is a number.
    const __m128 e =
        _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(t_l, _mm_set1_ps(0.5f)), _mm_set1_ps(2.0f)),
                              _mm_setzero_ps()),
                   _mm_set1_ps(1.0f));
    const __m128 q = _mm_sub_ps(_mm_set1_ps(1.0f), e);
    const __m128 e_prev = _mm_loadu_ps(wheel_ext.data());
    const __m128 ny2 = _mm_mul_ps(ny_l, ny_l);
    const __m128 ny3 = _mm_mul_ps(ny2, ny_l);
    // 1/ny³, 10000 on a vertical wall.
    const __m128 weight = select(_mm_cmpeq_ps(ny3, _mm_setzero_ps()), _mm_set1_ps(10000.0f),
                                 _mm_div_ps(_mm_set1_ps(1.0f), ny3));
    // rot.to_local(n), per wheel.
    const AxisComponents an = axis_components();
    auto to_local = [&](__m128 x, __m128 y, __m128 z) {
      return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, nx_l), _mm_mul_ps(y, ny_l)), _mm_mul_ps(z, nz_l));
    };
    const __m128 nlx =
        to_local(vec::spread<0>(an.m0), vec::spread<1>(an.m0), vec::spread<2>(an.m0));
    const __m128 nly =
        to_local(vec::spread<3>(an.m0), vec::spread<0>(an.m1), vec::spread<1>(an.m1));
    const __m128 nlz =
        to_local(vec::spread<2>(an.m1), vec::spread<3>(an.m1), vec::spread<0>(an.m2));
    const __m128 spring = _mm_mul_ps(_mm_mul_ps(spring_k, q), _mm_add_ps(q, _mm_set1_ps(0.1f)));
    const __m128 normal =
        _mm_add_ps(_mm_mul_ps(spring, ny2), _mm_mul_ps(_mm_sub_ps(e_prev, e), damp_l));
    // The drive along the ground: v - n_l dot(n_l, v), scaled by ny³ n_l.y².
    const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nlx, drive.x), _mm_mul_ps(nly, drive.y)),
                                    _mm_mul_ps(nlz, drive.z));
    const __m128 share = _mm_mul_ps(ny3, _mm_mul_ps(nly, nly));
    auto force = [&](__m128 l, __m128 v, __m128 nl, __m128 up) {
      const __m128 v_t = _mm_sub_ps(v, _mm_mul_ps(nl, along));
      return select(pressed, _mm_add_ps(_mm_add_ps(l, _mm_mul_ps(v_t, share)), up), l);
    };
    const Wheels f{force(wload.x, drive.x, nlx, _mm_setzero_ps()),
                   force(wload.y, drive.y, nly, normal),
                   force(wload.z, drive.z, nlz, _mm_setzero_ps())};
    // vec::cross(arm, f) per wheel.
    const Wheels arm_f{_mm_sub_ps(_mm_mul_ps(arm.y, f.z), _mm_mul_ps(arm.z, f.y)),
                       _mm_sub_ps(_mm_mul_ps(arm.z, f.x), _mm_mul_ps(arm.x, f.z)),
                       _mm_sub_ps(_mm_mul_ps(arm.x, f.y), _mm_mul_ps(arm.y, f.x))};
    _mm_storeu_ps(wheel_ext.data(),
                  select(pressed, e, select(met_l, _mm_set1_ps(0.5f), _mm_set1_ps(1.0f))));
    _mm_storeu_ps(wheel_weight.data(), select(pressed, weight, _mm_loadu_ps(wheel_weight.data())));
    pressed_wheels = unsigned(_mm_movemask_ps(pressed));
    StepGround& g = ground_of[step];
    _mm_store_ps(g.t.data(), t_l);
    _mm_store_ps(g.normal_y.data(), ny_l);
    g.material = values(material);
    g.pressed = pressed_wheels;
    g.lost = ~met & 15;

    // The sums wheel by wheel, with the components of each in the lanes of one register.
    const ByWheel fw = by_wheel(f), tw = by_wheel(arm_f);
    __m128 force_sum = _mm_setzero_ps();
    __m128 torque = bump_torque;
    for (size_t i = 0; i < 4; ++i) {
      force_sum = _mm_add_ps(force_sum, fw.wheel[i]);
      torque = _mm_add_ps(torque, tw.wheel[i]);
    }
    // vel += force_sum h3 / weight; ang_vel += div(torque, inertia) h3.
    const __m128 dv = _mm_div_ps(_mm_mul_ps(force_sum, _mm_set1_ps(h3)), _mm_set1_ps(cp.weight));
    // A car standing still loses its sideways drift (x becomes +0).
    __m128 v_now = _mm_add_ps(lanes(vel), dv);
    const __m128 v_size = _mm_and_ps(v_now, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    if (_mm_cvtss_f32(v_size) < STILL_VX && _mm_cvtss_f32(_mm_movehl_ps(v_size, v_size)) < STILL_VZ)
      v_now = _mm_and_ps(v_now, _mm_castsi128_ps(_mm_setr_epi32(0, -1, -1, -1)));
    vec::store(vel, v_now);
    const __m128 dw = _mm_mul_ps(_mm_div_ps(torque, inertia_l), _mm_set1_ps(h3));
    const __m128 w_now = _mm_add_ps(lanes(ang_vel), dw);
    vec::store(ang_vel, w_now);
    const __m128 h3_l = _mm_set1_ps(h3);
    advance(*this, _mm_mul_ps(w_now, h3_l), _mm_mul_ps(v_now, h3_l));
  };
  inner_step(0);
  inner_step(1);
  inner_step(2);
  // wheel_down[i] = bit i of pressed_wheels: the multiply moves bit i to bit
  // 8i (the partial products do not overlap), and the four bools go in one store.
  static_assert(sizeof(wheel_down) == 4 && std::endian::native == std::endian::little);
  const uint32_t down = (pressed_wheels * 0x204081u) & 0x01010101u;
  std::memcpy(wheel_down.data(), &down, sizeof down);
  // Latest step first: a wheel takes the ground of the last step that
  // decided it, pressed on it at top + (bottom - top) t (per lane the
  // operations of the vector formula), or lost it.
  static_assert(sizeof(WheelContact) == 4 * sizeof(float) &&
                offsetof(WheelContact, normal_y) == 3 * sizeof(float));
  unsigned decided = 0;
  for (size_t step = 3; step-- > 0 && decided != 15;) {
    const StepGround& g = ground_of[step];
    const unsigned lost = g.lost & ~decided, on = g.pressed & ~decided;
    decided |= lost | on;
    for (size_t i = 0; i < 4; ++i) {
      if (!(lost >> i & 1)) continue;
      wheel_ground[i].reset();
      wheel_contacts[i].reset();
    }
    if (on == 0) continue;
    const world::FourSegments& r = rays_of[step];
    const __m128 t_l = _mm_load_ps(g.t.data());
    auto at_t = [&](const std::array<float, 4>& a, const std::array<float, 4>& b) {
      const __m128 a_l = _mm_load_ps(a.data()), b_l = _mm_load_ps(b.data());
      return _mm_add_ps(a_l, _mm_mul_ps(_mm_sub_ps(b_l, a_l), t_l));
    };
    // Point and normal y of each wheel into one register (x, y, z, normal_y),
    // stored whole over the contact (static_assert below).
    __m128 c0 = at_t(r.ax, r.bx), c1 = at_t(r.ay, r.by), c2 = at_t(r.az, r.bz),
           c3 = _mm_load_ps(g.normal_y.data());
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    const __m128 contact[4] = {c0, c1, c2, c3};
    for (size_t i = 0; i < 4; ++i) {
      if (!(on >> i & 1)) continue;
      wheel_ground[i].emplace(g.material[i]);
      _mm_storeu_ps(&wheel_contacts[i].emplace().point.x, contact[i]);
    }
  }
}

namespace {

// What the stages of one substep hand on to the later ones.
struct SubstepState {
  float h = 0;      // s: the substep's length
  float f = 0;      // N: the drive force along the car
  float top = 0;    // the engaged gear's top speed once the gearbox has shifted
  float brake = 0;  // N: the brake force
  bool full_brake = false;
  Vec3 v_prev{};  // vel at the start of the previous substep
  // Each wheel's ground material after the suspension, null for a wheel off
  // the ground, and how many are on it.
  std::array<const world::Material*, 4> ground_material{};
  uint64_t n = 0;
};

float top_speed(const Car& car) {
  return car.gear < car.params.gears.size() ? car.params.gears[car.gear] : 0.0f;
}

// The engine's braking force added to f when the driving pedal d is off (k
// its strength), unless the engine runs free.
[[gnu::always_inline]] inline void engine_braking(Car& car, float& f, float d, float k) {
  if (!(d < 0.15f) || car.free_rev) return;
  car.over_rev = car.rpm > 0.7f * car.params.max_rpm;
  const float sign = car.vel.z > 0 ? 1.0f : -1.0f;
  f += -sign * k * car.rpm / top_speed(car);
}

// The engine speed: the curve's rpm_c while the drive is engaged, else a
// free-running engine revved by drive_pedal or falling to idle.
[[gnu::always_inline]] inline void run_engine(Car& car, float h, bool free, float rpm_c,
                                              float drive_pedal) {
  const CarParams& cp = car.params;
  if (!free) {
    car.free_rev = false;
    car.rpm = rpm_c;
  } else {
    car.free_rev = true;
    if (drive_pedal > 0.1f)
      car.rpm += h * 25.0f * std::max(drive_pedal * (cp.max_rpm - car.rpm + 3000.0f) * 0.1f, 10.0f);
    else
      car.rpm = std::max(car.rpm - 6000.0f * h, cp.min_rpm);
  }
}

// The automatic gearbox: the drive force of the pedals (tc, bc clamped),
// the shifts by road speed and pedals, and the engine speed.
[[gnu::always_inline]] inline float automatic_drive(Car& car, float h, const CarInput& in, float tc,
                                                    float bc, const SpinEstimate& spin,
                                                    bool back_down) {
  const CarParams& cp = car.params;
  const uint64_t n_gears = cp.gears.size();
  const bool forward = car.gear > 0;
  const float braking = forward ? bc : tc;
  float t_drive = tc, b_drive = bc;
  if (braking > 0.9f) (forward ? t_drive : b_drive) = 0;
  const float drive_pedal = forward ? t_drive : -b_drive;
  const float d = forward ? t_drive : b_drive;
  float f, rpm_c;
  std::tie(f, rpm_c) =
      engine_curve(car, spin.spinning, spin.torque, spin.next_gear, drive_pedal, cp.acc_force, h);
  engine_braking(car, f, d, 13.0f);

  uint64_t& gear = car.gear;
  if (car.vel.z >= 2) {
    if (gear == 0)
      gear = 1;
    else if (gear >= 2 && rpm_c < 0.6f * cp.max_rpm)
      gear -= 1;
    if (rpm_c > 0.912f * cp.max_rpm && gear + 1 < n_gears) gear += 1;
  } else if (car.vel.z <= -2) {
    if (bc > 0.05f) gear = 0;
  } else if (!(braking > 0.9f && forward)) {
    if (tc > 0.25f && bc < 0.25f)
      gear = 1;
    else if (bc > 0.25f && tc < 0.25f)
      gear = 0;
  }
  const bool shift_pressed = in.gear_up || in.gear_down;
  run_engine(car, h, shift_pressed || in.hold || !back_down, rpm_c, drive_pedal);
  return f;
}

// The manual gearbox: the drive force, the shifts on the released shift
// keys, the engine speed and the brake against the motion.
[[gnu::always_inline]] inline float manual_drive(Car& car, float h, const CarInput& in, float tc,
                                                 float bc, const SpinEstimate& spin,
                                                 bool back_down) {
  const CarParams& cp = car.params;
  const uint64_t n_gears = cp.gears.size();
  const bool shift_pressed = in.gear_up || in.gear_down;
  const float drive_pedal = bc > 0.9f ? 0.0f : tc;
  float f, rpm_c;
  std::tie(f, rpm_c) = engine_curve(car, spin.spinning, spin.torque, spin.next_gear, drive_pedal,
                                    1.1f * cp.acc_force, h);
  if (shift_pressed) f = 0;
  if (spin.next_gear == 0) f = -f;
  const float top = top_speed(car);
  const float av = std::fabs(car.vel.z);
  engine_braking(car, f, drive_pedal, top < av ? 13.0f * av / top : 13.0f);

  uint64_t& gear = car.gear;
  if (in.gear_down) {
    car.shift_down_held = true;
  } else if (car.shift_down_held) {
    car.shift_down_held = false;
    if (gear == 1 && car.vel.z < 5)
      gear = 0;
    else if (gear > 1)
      gear -= 1;
  }
  if (in.gear_up) {
    car.shift_up_held = true;
  } else if (car.shift_up_held) {
    if (gear + 1 < n_gears) gear += 1;
    car.shift_up_held = false;
  }
  run_engine(car, h, shift_pressed || in.hold || !back_down, rpm_c, drive_pedal);
  f -= bc * clampf(car.vel.z, -1, 1) * cp.brake_force;
  return f;
}

// The steering and drive forces per wheel into w, and the brake force.
[[gnu::always_inline]] inline void steer_and_brake(Car& car, const CarInput& in, SubstepState& s,
                                                   Car::Loads& w) {
  const CarParams& cp = car.params;
  const float f = s.f;
  const float c = clampf(in.steer, -1, 1);
  float fs = cp.turn_force * c;
  const float full_steer = load(FULL_STEER_SPEED);
  if (std::fabs(car.vel.z) < full_steer) fs = fs * std::fabs(car.vel.z) / full_steer;
  if (car.vel.z < 0 && !car.sliding) fs = -fs;
  car.steer_smooth = clampf(car.steer_smooth + (c - car.steer_smooth) * 0.2f, -1, 1);

  if (!in.hold) {
    if (!car.wheelspin) {
      w.drive_x = {fs, fs, 0, 0};
      w.drive_z = {0, 0, 2 * f, 2 * f};
    } else {
      const float wob = (std::sin(car.bump_phase * 0.033f) + 1.0f) * 0.25f;
      const float front = (0.5f + wob) * fs, back = -(1.0f - wob) * fs;
      w.drive_x = {front, front, back, back};
      w.drive_z = {0, 0, 2 * f, 2 * f};
    }
  }
  const float brake_pedal = (!car.manual && car.gear == 0) ? in.throttle : in.brake;
  float brake = clampf(brake_pedal, 0, 1) * cp.brake_force;
  if (in.handbrake && brake < 0.5f * cp.brake_force) brake += 0.5f * cp.brake_force;
  s.brake = brake;
  s.full_brake = brake >= 0.9f * cp.brake_force;
}

// The loads per wheel, in the car's frame: rot.to_local of the weight and of
// the downforce with component k in lane k (axis k dotted with the force,
// summed as vec::dot does), then g_car * 0.25 + down_car * 0.3 for a front
// wheel and * 0.2 for a back one.
[[gnu::always_inline]] inline void weight_loads(const Car& car, float gravity, Car::Loads& w) {
  const CarParams& cp = car.params;
  const float* m = &car.rot.axis[0].x;
  const __m128 m0 = _mm_loadu_ps(m), m1 = _mm_loadu_ps(m + 4), m2 = _mm_load_ss(m + 8);
  // The axes' x, y and z components, axis k in lane k.
  const __m128 ax = _mm_shuffle_ps(m0, m1, _MM_SHUFFLE(2, 2, 3, 0));
  const __m128 y_mix = _mm_shuffle_ps(m0, m1, _MM_SHUFFLE(3, 0, 1, 1));
  const __m128 ay = _mm_shuffle_ps(y_mix, y_mix, _MM_SHUFFLE(3, 3, 2, 0));
  const __m128 az =
      _mm_shuffle_ps(_mm_shuffle_ps(m0, m1, _MM_SHUFFLE(1, 1, 2, 2)), m2, _MM_SHUFFLE(0, 0, 2, 0));
  auto to_local_y = [&](float y) {
    const __m128 zero = _mm_setzero_ps();
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, zero), _mm_mul_ps(ay, _mm_set1_ps(y))),
                      _mm_mul_ps(az, zero));
  };
  const __m128 g_car = to_local_y(-gravity * cp.weight);
  const __m128 down_car = to_local_y(load(DOWNFORCE) * cp.weight * car.vel.z);
  const __m128 g_share = _mm_mul_ps(g_car, _mm_set1_ps(0.25f));
  const __m128 front = _mm_add_ps(g_share, _mm_mul_ps(down_car, _mm_set1_ps(0.3f)));
  const __m128 back = _mm_add_ps(g_share, _mm_mul_ps(down_car, _mm_set1_ps(0.2f)));
  _mm_store_ps(w.load_x.data(), _mm_shuffle_ps(front, back, _MM_SHUFFLE(0, 0, 0, 0)));
  _mm_store_ps(w.load_y.data(), _mm_shuffle_ps(front, back, _MM_SHUFFLE(1, 1, 1, 1)));
  _mm_store_ps(w.load_z.data(), _mm_shuffle_ps(front, back, _MM_SHUFFLE(2, 2, 2, 2)));
}

// The half-step correction by the change of velocity since the last
// substep; keeps that substep's velocity in s.v_prev.
[[gnu::always_inline]] inline void half_step(Car& car, SubstepState& s) {
  const Vec3 v_prev = car.prev_vel;
  const Vec3 w_prev = car.prev_ang_vel;
  car.prev_vel = car.vel;
  car.prev_ang_vel = car.ang_vel;
  const __m128 half_h = _mm_set1_ps(0.5f * s.h);
  advance(car, _mm_mul_ps(_mm_sub_ps(lanes(car.ang_vel), lanes(w_prev)), half_h),
          _mm_mul_ps(_mm_sub_ps(lanes(car.vel), lanes(v_prev)), half_h));
  s.v_prev = v_prev;
}

// The surface terms of the grounded wheels: bumps, steering reductions, the
// spinning back wheels' shake, and the pitch and roll load transfers.
[[gnu::always_inline]] inline void surface_terms(Car& car, const SubstepState& s,
                                                 std::span<const world::Material> materials,
                                                 Car::Loads& w) {
  const float h = s.h;
  const float vz = car.vel.z;
  const float bump_max = load(BUMP_MAX);
  const bool bump_finite = std::isfinite(bump_max);
  const bool sliding = car.sliding;
  const bool spin_drive = car.wheelspin && car.gear > 0 && !car.free_rev;
  // The phase moves in a local over the wheels (the tunables are read once
  // per substep, and their loads would make it go through memory each time).
  const float wrap = load(BUMP_WRAP);
  float phase = car.bump_phase;
  // The same for every wheel: the phase's two rises, a sliding car's steering
  // share before the surface's, and the bump sums (in locals, as the phase).
  const float phase_rise_p = 7.6f * h, phase_rise_r = 8.0f * h;
  const float slide_turn = sliding ? clampf(10.0f / car.slide, 0, 1) : 0.0f;
  float pitch = w.pitch, roll = w.roll;
  uint64_t grounded = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (!car.wheel_ground[i]) continue;
    ++grounded;
    const world::Material& m = material_of(materials, *car.wheel_ground[i]);
    // On a smooth surface with a finite bound both bumps are +0 or -0, and the
    // sums they join (starting at +0) keep their bits: only the phase moves.
    const bool smooth = m.bumpy == 0 && bump_finite;
    const float bp =
        smooth ? 0.0f
               : clampf(std::sin(phase * 0.75f + vz) * 80.0f * vz, -bump_max, bump_max) * m.bumpy;
    phase += phase_rise_p;
    const float br =
        smooth ? 0.0f
               : clampf(std::cos(phase * 0.63f + vz + 0.7f) * 140.0f * vz, -bump_max, bump_max) *
                     m.bumpy;
    phase += phase_rise_r;
    w.turn[i] *= sliding ? slide_turn * m.spinturnreduce : m.nospinturnreduce;
    if (spin_drive) {
      w.turn[i] *= 0.8f;
      if (is_back(i)) {
        const float phi = 0.5f * phase;
        w.load_x[i] +=
            500.0f * std::min(vz, 5.0f) * std::sin(0.73f * std::sin(0.26f * phi + 0.8f)) +
            std::sin(0.11f * phi + 1.6f) + std::sin(0.06f * phi + 4.7f);
      }
    }
    pitch += bp;
    roll += br;
    if (phase > wrap) phase -= wrap;
  }
  car.bump_phase = phase;
  w.pitch = pitch;
  w.roll = roll;
  if (grounded == 4) {
    const float m = clampf((load(PITCH_K0) - load(PITCH_KV) * vz) * (s.v_prev.z - vz) / h,
                           -load(PITCH_MAX), load(PITCH_MAX));
    for (size_t i = 0; i < 4; ++i) {
      const bool back = is_back(i);
      if (m > 0)
        w.load_y[i] += back ? 0.5f * m : -m;
      else
        w.load_y[i] += back ? m : -0.5f * m;
    }
    w.roll -=
        (sliding ? load(ROLL_K_SLIDING) : load(ROLL_K)) * car.vel.x * std::sqrt(std::fabs(vz));
  }
}

// A car with no wheel on the ground: the velocities decay, and a car tilted
// past AIR_LEVEL_FROM turns back towards upright.
[[gnu::always_inline]] inline void airborne(Car& car, float h) {
  Vec3& vel = car.vel;
  Vec3& ang_vel = car.ang_vel;
  car.sliding = false;
  const float lin = fpow::pow(0.99f, h);
  vel.x *= lin;
  vel.z *= lin;
  ang_vel *= fpow::pow(0.95f, h);
  const Vec3 up = car.rot.axis[1];
  const float tilt = std::atan2(std::sqrt(up.x * up.x + up.z * up.z), up.y);
  const float x = tilt - load(AIR_LEVEL_FROM) * DEG;
  if (x > 0) {
    const Vec3 a = car.rot.to_local(vec::cross(up, Vec3{0, 1, 0}));
    const float damp_tilt = fpow::pow(load(AIR_TILT_DAMP), h);
    ang_vel.x *= damp_tilt;
    ang_vel.z *= damp_tilt;
    const float a2 = vec::length_sq(a);
    if (a2 > 1e-8f) {
      const float len = std::sqrt(a2);
      const float gain = x * load(AIR_LEVEL) * h;
      ang_vel.x += a.x / len * gain;
      ang_vel.z += a.z / len * gain;
    }
  }
}

// The tyre friction of a car with s.n wheels on the ground: whether it
// slides, how hard, and the decay of its velocities.
[[gnu::always_inline]] inline void tyre_friction(Car& car, const CarInput& in,
                                                 const SubstepState& s) {
  const CarParams& cp = car.params;
  const float h = s.h;
  Vec3& vel = car.vel;
  Vec3& ang_vel = car.ang_vel;
  const float avz = std::fabs(vel.z);
  const float f_low = avz < 6 ? 1.0f + (6.0f - avz) * (1.1f / cp.brake_force - 1.0f) / 6.0f : 1.0f;
  const float r_b = in.hold ? 0.0f : clampf(1.0f - s.brake * (1.0f - 0.007f * avz) * f_low, 0, 1);
  const float kz = car.touch_prev ? 0.4f : 1.0f;
  car.locked = s.full_brake;

  float speed_lim = 0, rot_lim = 0;
  float x_grip = 0, z_grip = 0, r_grip = 0, x_spin = 0, z_spin = 0, r_spin = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (!s.ground_material[i]) continue;
    const world::Material& m = *s.ground_material[i];
    speed_lim += m.spinspeedlimit;
    rot_lim += m.spinrotlimit;
    x_grip += car.wheel_weight[i] * m.xnospinfriction;
    z_grip += m.znospinfriction;
    r_grip += m.rotnospinfriction;
    x_spin += car.wheel_weight[i] * m.xspinfriction;
    z_spin += m.zspinfriction;
    r_spin += m.rotspinfriction;
  }
  const float nf = float(s.n);
  const float sv = cp.grip[0] * speed_lim / nf;
  const float sw = cp.grip[1] * rot_lim / nf;
  const float v2 = vel.x * vel.x + vel.z * vel.z;
  const float yaw_slide = v2 * std::fabs(ang_vel.y);
  if (car.gear == 0) {
    car.sliding = false;
  } else if (in.handbrake) {
    car.sliding = true;
    car.slide = 0;
  } else {
    car.sliding = car.locked || car.wheelspin || yaw_slide > sw || std::fabs(vel.x) > sv;
  }

  float xf, zf, rf;
  if (!car.sliding) {
    car.slide = 0;
    xf = cp.grip[2] * x_grip / nf * r_b;
    zf = kz * z_grip / nf * r_b;
    rf = cp.grip[3] * r_grip / nf;
  } else {
    if (yaw_slide > sw)
      car.slide = 0.001f * yaw_slide;
    else if (std::fabs(vel.x) > sv)
      car.slide = std::fabs(vel.x) - sv;
    if (car.wheelspin) car.slide = 0.0007f * (car.rpm + 500.0f * float(car.gear));
    xf = cp.grip[2] * x_spin / nf * r_b;
    zf = kz * z_spin / nf * r_b;
    rf = cp.grip[3] * r_spin / nf;
    if (car.locked) car.slide = 0.3f * (std::fabs(vel.x) + std::fabs(vel.z));
  }
  constexpr float KEEP_MAX = 0.99999f;
  // fpow::pow, through this car's kept power of the same place when its
  // operands are the same bits.
  auto power = [&](size_t k, float b) {
    const uint64_t key =
        uint64_t{std::bit_cast<uint32_t>(b)} << 32 | uint64_t{std::bit_cast<uint32_t>(h)};
    Car::KeptPower& kept = car.friction_powers[k];
    if (kept.key != key) kept = {key, fpow::pow(b, h)};
    return kept.value;
  };
  vel.x *= power(0, clampf(xf, 0, KEEP_MAX));
  vel.z *= power(1, clampf(zf, 0, KEEP_MAX));
  ang_vel.x *= power(2, 0.00005f);
  const float r = power(3, clampf(rf, 0, KEEP_MAX));
  ang_vel.y *= r;
  ang_vel.z *= r;
}

// The substep's end: wheel speeds, the creep to a stop, the back wheels'
// spin limit and surface effects, the probe points and the report.
[[gnu::always_inline]] inline void finish_substep(Car& car, const SubstepState& s,
                                                  SubstepReport& report) {
  const float h = s.h;
  const bool full_brake = s.full_brake;
  const bool wheelspin = car.wheelspin;
  Vec3& vel = car.vel;
  if (full_brake) {
    car.wheel_spin = {0, 0};
  } else {
    const float road = 2.0f * vel.z;
    const float engine = s.top * 0.00006f * car.rpm;
    float back;
    if (car.wheel_down[2])
      back = wheelspin ? engine : road;
    else if (wheelspin)
      back = engine;
    else if (car.wheel_down[3] || car.shift_up_held || car.shift_down_held)
      back = road;
    else
      back = car.gear > 0 ? engine : -engine;
    car.wheel_spin = {road, back};
  }

  if (std::fabs(vel.z) < 0.7f && std::fabs(s.f) < load(CREEP_DRIVE))
    vel.z = full_brake ? 0.0f : vel.z * fpow::pow(0.8f, h);

  float limit = 0;
  int back_grounded = 0;
  for (size_t i = 2; i < 4; ++i) {
    if (!s.ground_material[i]) continue;
    const world::Material& m = *s.ground_material[i];
    limit += wheelspin ? m.spinwheellimit : m.nospinwheellimit;
    ++back_grounded;
  }
  car.spin_limit = back_grounded ? limit / float(back_grounded) : 0.0f;

  for (size_t k = 0; k < 2; ++k) {
    const size_t i = k == 0 ? 2 : 3;  // back right, then back left
    car.rear_effects[k].reset();
    if (!s.ground_material[i]) continue;
    const world::Material& m = *s.ground_material[i];
    if (m.contactanimid == 0) continue;
    float strength = 0;
    if (vel.z > 3 && car.sliding) strength = std::min(car.slide * 0.5f, 1.0f);
    if (wheelspin) strength = std::min(car.rpm * 0.000175f, 1.0f);
    if (full_brake && vel.z > 3) strength = std::min(0.1f * vel.z, 1.0f);
    car.rear_effects[k] = WheelEffect{.anim = m.contactanimid, .strength = strength};
  }

  car.refresh_probe_points();

  uint64_t down = 0;
  for (bool d : car.wheel_down) down += d ? 1 : 0;
  report = SubstepReport{.gear = car.gear,
                         .wheels_down = down,
                         .speed_kmh = vel.z * 3.6f,
                         .rpm = car.rpm,
                         .drive_force = s.f,
                         .sliding = car.sliding,
                         .wheelspin = wheelspin};
}

}  // namespace

void Car::substep(float h, const CarInput& in, const world::World& world,
                  const world::World::Caster& cast, SubstepReport& report) {
  const bool back_down = wheel_down[2] || wheel_down[3];
  const std::span<const world::Material> materials = world.materials;
  SubstepState s{.h = h};

  // Start.
  start_pose = Pose{.position = pos, .rotation = rot, .scale = {1, 1, 1}};
  pedal = (manual || gear > 0) ? in.throttle : in.brake;
  over_rev = false;
  const float tc = clampf(in.throttle, 0, 1);
  const float bc = clampf(in.brake, 0, 1);

  // Wheelspin estimate, then engine and gearbox.
  const SpinEstimate spin = estimate_spin(*this, tc, in.steer);
  s.f = manual ? manual_drive(*this, h, in, tc, bc, spin, back_down)
               : automatic_drive(*this, h, in, tc, bc, spin, back_down);
  s.top = top_speed(*this);

  // Steering and brakes, loads per wheel, the half-step correction and the
  // surface terms.
  Loads w;
  steer_and_brake(*this, in, s, w);
  weight_loads(*this, world.gravity, w);
  half_step(*this, s);
  surface_terms(*this, s, materials, w);

  // Suspension in three inner steps.
  suspension(h, w, cast);

  for (size_t i = 0; i < 4; ++i) {
    if (!wheel_ground[i]) continue;
    s.ground_material[i] = &material_of(materials, *wheel_ground[i]);
    ++s.n;
  }

  // Tyre friction, or the airborne behaviour.
  if (s.n == 0 && upside_down) {
    sliding = false;
    vel *= fpow::pow(0.001f, h);
    ang_vel *= fpow::pow(0.01f, h);
  } else if (s.n == 0) {
    airborne(*this, h);
  } else {
    tyre_friction(*this, in, s);
  }

  finish_substep(*this, s, report);
}

}  // namespace kelv_sim::car
