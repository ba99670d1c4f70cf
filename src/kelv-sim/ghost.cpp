/*
 * Converts a lap's car poses between three forms: samples collected tick by tick, the bytes of a
 * ghost file, and a pose interpolated at a requested time. The recorder appends samples and hands
 * them over as a Ghost; write and read turn that into bytes and back, storing each rotation as a
 * quaternion although it is a matrix in memory. pose_at searches the samples by time, so it relies
 * on them being in ascending order, which read does not check.
 */
#include "kelv-sim/ghost.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "kelv-sim/recfile.hpp"
#include "kelv-sim/replay.hpp"

namespace kelv_sim::ghost {

using kelv_data::Bytes;
using kelv_data::Result;

namespace {

constexpr uint64_t SAMPLE_BYTES = replay::GHOST_FLOATS * 4;

// Shifting out the float's bit pattern lowest byte first makes the file little-endian whatever the
// host's byte order, and keeps the exact bits.
void put_f32(std::vector<uint8_t>& out, float v) {
  auto u = std::bit_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Element (row r, column c) of a rotation held as columns.
float at(const Mat3& m, int r, int c) {
  return m.axis[c][r];
}

Quat normalized(Quat q) {
  float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  return {q[0] / len, q[1] / len, q[2] / len, q[3] / len};
}

// Interpolates two rotations the short way round: normalised linear blend when
// they are (nearly) the same, spherical interpolation otherwise.
Mat3 blend_rotation(const Mat3& ma, const Mat3& mb, float t) {
  Quat a = matrix_to_quat(ma);
  Quat b = matrix_to_quat(mb);
  float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q stand for the same rotation, so a negative dot product means b lies on the long way
  // round; flipping its sign picks the short arc.
  if (d < 0.0f) {
    for (float& v : b) v = -v;
    d = -d;
  }
  Quat q;
  // Close to 1 the angle's sine nears zero and the division below would lose its precision;
  // rounding can also push d above 1, where acos gives NaN.
  if (d > 0.9999999f) {
    for (int i = 0; i < 4; ++i) q[i] = a[i] + (b[i] - a[i]) * t;
    q = normalized(q);
  } else {
    // Both weights follow the arc at constant angular speed. For d = 0 and t = 0.5, theta is 90
    // degrees and each weight is sin(45°) / 1, about 0.707, so the result keeps unit length.
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1.0f - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    for (int i = 0; i < 4; ++i) q[i] = a[i] * wa + b[i] * wb;
  }
  return quat_to_matrix(q);
}

float lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

}  // namespace

Mat3 quat_to_matrix(const Quat& q) {
  // Holds only for unit length. A quarter turn about z, (0, 0, 0.7071, 0.7071), gives axis[0] =
  // (0, 1, 0): the x axis lands on y.
  float x = q[0], y = q[1], z = q[2], w = q[3];
  Mat3 m;
  m.axis[0] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w)};
  m.axis[1] = {2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w)};
  m.axis[2] = {2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y)};
  return m;
}

Quat matrix_to_quat(const Mat3& m) {
  float d0 = at(m, 0, 0), d1 = at(m, 1, 1), d2 = at(m, 2, 2);
  float t;
  Quat q;
  // The signs of the diagonal choose the case so that t, four times the square of one component,
  // is at least about 1 for a rotation; the square root and division then stay well conditioned.
  // The identity takes the last case: t = 4, q = (0, 0, 0, 4), s = 0.25, giving (0, 0, 0, 1).
  if (d2 <= 0.0f) {
    if (d1 - d0 <= 0.0f) {
      t = 1.0f + d0 - d1 - d2;
      q = {t, at(m, 1, 0) + at(m, 0, 1), at(m, 0, 2) + at(m, 2, 0), at(m, 2, 1) - at(m, 1, 2)};
    } else {
      t = 1.0f - d0 + d1 - d2;
      q = {at(m, 1, 0) + at(m, 0, 1), t, at(m, 2, 1) + at(m, 1, 2), at(m, 0, 2) - at(m, 2, 0)};
    }
  } else {
    if (d1 + d0 <= 0.0f) {
      t = 1.0f - d0 - d1 + d2;
      q = {at(m, 0, 2) + at(m, 2, 0), at(m, 2, 1) + at(m, 1, 2), t, at(m, 1, 0) - at(m, 0, 1)};
    } else {
      t = 1.0f + d0 + d1 + d2;
      q = {at(m, 2, 1) - at(m, 1, 2), at(m, 0, 2) - at(m, 2, 0), at(m, 1, 0) - at(m, 0, 1), t};
    }
  }
  float s = 0.5f / std::sqrt(t);
  for (float& v : q) v *= s;
  return q;
}

Result<Ghost> Ghost::read(Bytes data) {
  if (data.size() < 4) return std::unexpected(replay::TRUNCATED);
  if (std::memcmp(data.data(), replay::GHOST_MAGIC.data(), 4) != 0)
    return std::unexpected("not a Kelvrun ghost");
  // Twelve bytes cover the magic, car number and lap time, so the two reads below can be
  // dereferenced unchecked.
  if (data.size() < 12) return std::unexpected(replay::TRUNCATED);
  replay::RecordReader r{data, 4};
  Ghost g;
  g.car = *r.u32();
  g.lap_ms = *r.u32();
  auto label = r.string();
  if (!label) return std::unexpected(label.error());
  g.label = std::move(*label);
  auto n = r.u32();
  if (!n) return std::unexpected(n.error());
  // 64-bit product, checked against the bytes present before anything is allocated.
  if (uint64_t{*n} * SAMPLE_BYTES != r.remaining()) return std::unexpected("ghost is truncated");
  g.samples.reserve(*n);
  for (uint32_t i = 0; i < *n; ++i) {
    std::array<float, replay::GHOST_FLOATS> f;
    // The label's length varies, so the samples may start at an unaligned offset; copying avoids
    // reading floats through a misaligned pointer. r.pos stays at the first sample throughout.
    std::memcpy(f.data(), data.data() + r.pos + uint64_t{i} * SAMPLE_BYTES, SAMPLE_BYTES);
    GhostPose p;
    p.time = double(f[0]);
    p.position = {f[1], f[2], f[3]};
    p.rotation = quat_to_matrix(normalized({f[4], f[5], f[6], f[7]}));
    p.wheels = {f[8], f[9], f[10], f[11]};
    p.steer = f[12];
    p.distance = f[13];
    g.samples.push_back(p);
  }
  return g;
}

Result<Ghost> Ghost::load(const std::filesystem::path& path) {
  auto data = recfile::read_all(path);
  if (!data) return std::unexpected(data.error());
  return read(*data);
}

std::vector<uint8_t> Ghost::write(uint32_t car_number, std::string_view label_text) const {
  std::vector<uint8_t> out;
  // 17 bytes of fixed fields plus the longest label a one-byte length can describe.
  out.reserve(17 + 255 + samples.size() * SAMPLE_BYTES);
  for (char c : replay::GHOST_MAGIC) out.push_back(static_cast<uint8_t>(c));
  // The car number and label come from the arguments; this ghost's own car and label are not
  // written.
  put_u32(out, car_number);
  put_u32(out, lap_ms);
  recfile::put_text(out, label_text);
  put_u32(out, static_cast<uint32_t>(samples.size()));
  for (const GhostPose& p : samples) {
    Quat q = matrix_to_quat(p.rotation);
    // A float holds whole milliseconds exactly up to 16,777,216, over four and a half hours.
    put_f32(out, static_cast<float>(p.time));
    for (float v : {p.position.x, p.position.y, p.position.z}) put_f32(out, v);
    for (float v : q) put_f32(out, v);
    for (float v : p.wheels) put_f32(out, v);
    put_f32(out, p.steer);
    put_f32(out, p.distance);
  }
  return out;
}

Result<void> Ghost::save(const std::filesystem::path& path, uint32_t car_number,
                         std::string_view label_text) const {
  return recfile::write_replace(path, write(car_number, label_text));
}

std::optional<GhostPose> Ghost::pose_at(double x) const {
  size_t n = samples.size();
  if (n == 0 || x < samples.front().time || x > samples.back().time) return std::nullopt;
  // a = the number of samples at or before x.
  size_t a = std::upper_bound(samples.begin(), samples.end(), x,
                              [](double v, const GhostPose& p) { return v < p.time; }) -
             samples.begin();
  const GhostPose& b = samples[a == 0 ? 0 : a - 1];
  const GhostPose& after = samples[std::min(a, n - 1)];
  // With samples at 100 and 120 ms, x = 105 gives a = 1 and t = 0.25. At the last sample's time
  // both neighbours are that sample, the span is 0 and t stays 0.
  double span = after.time - b.time;
  float t = span > 0 ? static_cast<float>((x - b.time) / span) : 0.0f;
  GhostPose p;
  for (int i = 0; i < 4; ++i) p.wheels[i] = lerp(b.wheels[i], after.wheels[i], t);
  p.time = x;
  p.position = {lerp(b.position.x, after.position.x, t), lerp(b.position.y, after.position.y, t),
                lerp(b.position.z, after.position.z, t)};
  p.rotation = blend_rotation(b.rotation, after.rotation, t);
  p.steer = lerp(b.steer, after.steer, t);
  p.distance = lerp(b.distance, after.distance, t);
  return p;
}

double Ghost::start_time() const {
  return samples.empty() ? 0.0 : samples.front().time;
}

GhostPose pose_of(const car::Car& car, double time, float distance) {
  return GhostPose{.wheels = car.wheel_ext,
                   .time = time,
                   .position = car.pos,
                   .rotation = car.rot,
                   .steer = car.steer_smooth,
                   .distance = distance};
}

void GhostRecorder::record(double lap_ms, float dt, const car::Car& car) {
  // Added before the early returns, so ticks before the lap clock starts or inside the sample gap
  // still count towards the distance.
  distance += dt * car.vel.z;
  if (lap_ms < 0) return;
  if (!samples.empty() && lap_ms - samples.back().time < replay::GHOST_GAP_MS) return;
  samples.push_back(pose_of(car, lap_ms, distance));
}

Ghost GhostRecorder::finish(uint32_t lap_ms, float dt, const car::Car& car) {
  // Adds this tick's distance itself, so calling record in the same tick as well would count it
  // twice.
  distance += dt * car.vel.z;
  samples.push_back(pose_of(car, double(lap_ms), distance));
  Ghost g;
  g.samples = std::move(samples);
  g.lap_ms = lap_ms;
  // A moved-from vector has unspecified contents; assigning an empty one makes the next lap start
  // clean.
  samples = {};
  distance = 0;
  return g;
}

std::optional<std::string> file_name(std::string_view track, uint32_t car_number) {
  // The track name is checked alone first, so an unusable one yields nothing instead of passing on
  // the strength of the car suffix.
  if (auto stem = recfile::safe_file_name(track, ""))
    return recfile::safe_file_name(fmt::format("{}-car{:02}", *stem, car_number), ".ghl");
  return std::nullopt;
}

}  // namespace kelv_sim::ghost
