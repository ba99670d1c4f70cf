/*
 * Turns a track's camera keys into a shot of the followed car. load_keys gets a motion, from a
 * loose file or through load_splines, and keys_from_motion flattens it into the keys that
 * TvCamera::update takes. update keeps no state between calls: it picks the nearest key afresh,
 * places the eye, builds the view rows with look_at or orientation, and derives the zoom from the
 * eye's distance. clear_walls adjusts an eye and zoom already chosen, so it belongs after update.
 */
#include "kelv-sim/tvcam.hpp"

#include <fmt/format.h>
#include <cmath>
#include <compare>
#include <fstream>
#include <iterator>

#include "kelv-data/game.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/tbl.hpp"
#include "kelv-tune/tune.hpp"

namespace kelv_sim::tvcam {

// TV camera: the smallest zoom.
// range: 0.1..5
KELV_TUNABLE_F32(ZOOM_MIN, 0.5f);

// TV camera: the largest zoom.
// range: 1..40
KELV_TUNABLE_F32(ZOOM_MAX, 10.0f);

// TV camera wall clearance: the gap kept in front of the geometry that hides the car.
// range: 0..3
// unit: m
KELV_TUNABLE_F32(CLEAR_MARGIN, 0.4f);

// TV camera wall clearance: the closest the eye may come to the car's look-at point.
// range: 0..10
// unit: m
KELV_TUNABLE_F32(CLEAR_MIN, 1.5f);

namespace {

namespace tune = kelv_tune::tune;
using kelv_data::lightwave::Motion;

// Testing the reciprocal rejects zero, a length so small that 1/x overflows, an infinite one
// (inverse 0) and NaN, so callers can divide by what passes.
bool usable_length(float x) {
  float inv = 1.0f / x;
  return std::isfinite(inv) && inv > 0;
}

// Rows looking from eye at target; none when they coincide.
std::optional<std::array<Vec3, 3>> look_at(Vec3 eye, Vec3 target) {
  Vec3 d = target - eye;
  float len = vec::length(d);
  if (!usable_length(len)) return std::nullopt;
  Vec3 f = d / len;
  float h = std::sqrt(f.x * f.x + f.z * f.z);
  // f turned a quarter about y: f = (0,0,1) gives right (1,0,0), and the cross product then gives
  // up (0,1,0). Straight up or down h is 0, and world x serves as right.
  Vec3 right = usable_length(h) ? Vec3{f.z, 0, -f.x} / h : Vec3{1, 0, 0};
  return std::array<Vec3, 3>{right, vec::cross(f, right), f};
}

std::optional<Motion> parse_motion(const std::vector<uint8_t>& bytes) {
  auto m = Motion::parse(bytes);
  if (!m) return std::nullopt;
  return std::move(*m);
}

}  // namespace

// Positive pitch looks down, since forward.y is -sin p. Kind 3 in update inverts these formulas,
// so signs and order must agree in both places.
std::array<Vec3, 3> orientation(float p, float h, float q) {
  float cp = std::cos(p), sp = std::sin(p), ch = std::cos(h), sh = std::sin(h), cq = std::cos(q),
        sq = std::sin(q);
  return {Vec3{cq * ch + sp * sh * sq, cp * sq, ch * sp * sq - sh * cq},
          Vec3{cq * sp * sh - sq * ch, cq * cp, sq * sh + cq * ch * sp},
          Vec3{sh * cp, -sp, ch * cp}};
}

std::optional<TvShot> TvCamera::update(std::span<const TvKey> keys, Vec3 car, const Mat3& rot) {
  if (keys.empty()) return std::nullopt;
  size_t best = 0;
  float best_d2 = vec::length_sq(car - keys[0].position);
  for (size_t i = 1; i < keys.size(); ++i) {
    float d2 = vec::length_sq(car - keys[i].position);
    // The strict comparison keeps the earlier key on a tie.
    if (std::strong_order(d2, best_d2) < 0) best = i, best_d2 = d2;
  }
  const TvKey& k = keys[best];
  const Vec3 D = car - k.position;

  TvShot shot;
  shot.kind = k.kind;
  std::optional<std::array<Vec3, 3>> rows;
  // With the post at (0,10,0), the car at (20,0,40), a = 0.5 and b = 0, the eye is (10,10,20):
  // halfway there, still at post height.
  auto slide = [&] { return k.position + Vec3{k.a * D.x, k.a * k.b * D.y, k.a * D.z}; };
  switch (k.kind) {
    case 0:
      shot.eye = k.position;
      rows = look_at(shot.eye, car);
      break;
    case 1:
      shot.eye = slide();
      rows = look_at(shot.eye, car);
      break;
    case 2:
      shot.eye = k.position;
      rows = orientation(k.a * DEG, k.b * DEG, k.c * DEG);
      break;
    case 3: {
      const Vec3 right = rot.axis[0], up = rot.axis[1], fwd = rot.axis[2];
      shot.eye = car + right * k.a + up * k.b + fwd * k.c;
      // The clamp keeps asin from giving NaN when rounding leaves fwd.y just past 1.
      float pitch = std::asin(tune::clamp_f32(-fwd.y, -1, 1));
      float heading = 0, bank = 0;
      // This sum is the squared cosine of the pitch. Within about 0.06 degrees of vertical, atan2
      // would work on rounding noise, so heading and bank stay 0.
      if (!(right.y * right.y + up.y * up.y < 1e-6f)) {
        heading = std::atan2(fwd.x, fwd.z);
        bank = std::atan2(right.y, up.y);
      }
      rows = orientation(pitch + k.d * DEG, heading + k.e * DEG, bank + k.f * DEG);
      break;
    }
    case 4:
      shot.eye = car + Vec3{k.a, k.b, k.c};
      rows = look_at(shot.eye, car);
      break;
    case 5: {
      // The angle follows the distance from the post, not time: 50 m with a = 2 gives 10 rad, and
      // a parked car keeps a still camera.
      float w = vec::length(D) * k.a * 0.1f;
      shot.eye = car + Vec3{k.b * std::sin(w), k.c, k.b * std::cos(w)};
      rows = look_at(shot.eye, car);
      break;
    }
    default:
      shot.eye = slide();
      rows = orientation(k.d * DEG, k.e * DEG, k.f * DEG);
      break;
  }
  if (!rows) return std::nullopt;
  shot.rotation = *rows;

  float r = vec::length(car - shot.eye);
  // At r = 60, bias 40 and tension 0.1, z is 4: bias caps the distance that counts. A negative
  // tension is a fixed zoom instead, -3 giving 3.
  float z = std::fmax(std::fmin(r, k.bias) * k.tension, 1.0f);
  float raw = k.tension < 0 ? -k.tension : z;
  float zmin = tune::load_f32(ZOOM_MIN);
  // The two tunables' ranges overlap, so the upper limit is raised to zmin if set below it.
  // far_scale uses z, which these limits do not touch.
  shot.zoom = tune::clamp_f32(raw, zmin, std::fmax(zmin, tune::load_f32(ZOOM_MAX)));
  shot.far_scale = z * 0.01f * k.continuity + 1.0f;
  return shot;
}

std::vector<TvKey> keys_from_motion(std::span<const kelv_data::lightwave::MotionKey> keys) {
  std::vector<TvKey> out;
  for (const auto& mk : keys) {
    const auto& v = mk.values;
    if (v.size() < 9) continue;
    int64_t kind = kelv_data::num::sat_cast<int64_t>(mk.linear + 0.5f) % KINDS;
    // The remainder keeps the sign of a negative number: -3 becomes 4, within the 0..6 that update
    // expects.
    if (kind < 0) kind += KINDS;
    out.push_back({.position = {v[0], v[1], v[2]},
                   .a = v[3],
                   .b = v[4],
                   .c = v[5],
                   .d = v[6],
                   .e = v[7],
                   .f = v[8],
                   .tension = mk.tension,
                   .continuity = mk.continuity,
                   .bias = mk.bias,
                   .kind = uint8_t(kind)});
  }
  return out;
}

std::optional<Motion> load_splines(const std::filesystem::path& game_dir,
                                   const kelv_data::Sheet& track_sheet) {
  const kelv_data::SheetLine* line = track_sheet.get("CameraSplineName");
  if (!line || line->values.empty()) return std::nullopt;
  auto bytes = kelv_data::game::read_file(game_dir, line->values[0]);
  if (!bytes) return std::nullopt;
  // This file is unpacked before parsing, whereas load_keys parses the loose one as read.
  auto unpacked = kelv_data::tbl::unpack(*bytes);
  if (!unpacked) return std::nullopt;
  return parse_motion(unpacked->data);
}

std::vector<TvKey> load_keys(const std::filesystem::path& game_dir,
                             const kelv_data::Sheet& track_sheet, uint32_t track_number) {
  std::optional<Motion> motion;
  std::ifstream in(game_dir / fmt::format("remaster/tv/track{}.mot", track_number),
                   std::ios::binary);
  if (in) {
    // The extra parentheses stop this from being read as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (!in.bad()) motion = parse_motion(bytes);
  }
  // A loose motion that parsed settles the choice, even if none of its keys has nine values.
  if (!motion) motion = load_splines(game_dir, track_sheet);
  if (!motion) return {};
  return keys_from_motion(motion->keys);
}

ClearResult clear_walls(Vec3& eye, float& zoom, const kelv_data::col::Col& col, Vec3 car_pos) {
  const Vec3 t = car_pos + Vec3{0, 1, 0};
  const float o = vec::length(eye - t);
  // Casting from the car outwards makes the first hit the wall nearest the car.
  auto hit = col.cast(vec::to_array(t), vec::to_array(eye));
  if (!hit) return {false, o};
  float to_hit = vec::length(vec::from_array(hit->point) - t);
  // With the defaults, an eye 10 m out and a wall at 6 m give 5.6 m. The minimum outranks the
  // margin, and o caps both, so the eye is not pushed outwards.
  float e =
      std::fmin(std::fmax(to_hit - tune::load_f32(CLEAR_MARGIN), tune::load_f32(CLEAR_MIN)), o);
  eye = t + (eye - t) / std::fmax(o, 0.001f) * e;
  // Scaling by e / o keeps the car's apparent size as the eye moves in: zoom 4 becomes 2.24 for
  // 5.6 m of 10.
  if (zoom > 1) zoom = std::fmax(zoom * e / o, 1.0f);
  return {true, e};
}

}  // namespace kelv_sim::tvcam
