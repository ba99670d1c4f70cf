/*
 * Converts race demos between file bytes and Qde objects, and blends and orients the decoded car
 * snapshots. Reading goes from load through parse to read_slot and decode_record; writing goes
 * from save through to_bytes to write_slot and encode. The writers append fields in order while
 * the readers use fixed offsets, so a layout change has to be made on both sides. Car floats other
 * than the position are rounded to coarse steps on writing. car_count sets the record length for
 * both directions, so each record must hold exactly that many cars.
 */
#include "kelv-data/qde.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "kelv-data/files.hpp"
#include "kelv-data/num.hpp"
#include "kelv-data/say.hpp"

namespace fs = std::filesystem;

namespace kelv_data::qde {
namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;
// Steps per radian. A full turn is about 51472 steps, which fits the 16-bit field.
constexpr float ANGLE_SCALE = 8192.0f;

// Car record layout, byte offsets.
constexpr uint64_t C_WHEEL_EXT = 0;  // 2 bytes, nibble pairs
constexpr uint64_t C_STEER = 2;
constexpr uint64_t C_WHEEL_SPIN = 3;  // 2 bytes
constexpr uint64_t C_RPM = 5;
constexpr uint64_t C_SLIDE_GEAR = 6;  // slide bits 0-4, gear bits 5-7
constexpr uint64_t C_EFFECT = 7;
constexpr uint64_t C_SPARK_STRENGTH = 8;
constexpr uint64_t C_ANIM_SPARK =
    9;  // anim 0 bits 0-2, anim 1 bits 3-5, spark 0 bit 6, spark 1 bit 7
constexpr uint64_t C_FLAGS_LO = 10;
constexpr uint64_t C_CORNER_FLAGS =
    11;                              // corner 1 bits 0-1, corner 0 bits 2-3, flags 8-11 bits 4-7
constexpr uint64_t C_ANGLES = 12;    // 3 x u16
constexpr uint64_t C_POSITION = 18;  // 3 x f32

// Round half away from zero, then clamp to 0..max; NaN stores 0.
uint32_t quantise(float x, uint32_t max) {
  float r = std::round(x);
  // Written as a negation so that NaN, which fails every ordered comparison, leaves here together
  // with zero and negative values.
  if (!(r > 0.0f)) return 0;
  // The clamp has to come before the cast: converting a float outside the integer's range is
  // undefined.
  if (r >= static_cast<float>(max)) return max;
  return static_cast<uint32_t>(r);
}

// Wrapping first keeps the result in the field's range: -1 becomes 5.2831855 and is stored as
// 43280.
uint16_t encode_angle(float a) {
  float r = std::round(wrap_angle(a) * ANGLE_SCALE);
  return static_cast<uint16_t>(num::sat_cast<uint32_t>(r) & 0xffff);
}

// Both values must be at most 15, or lo would spill into hi; the callers get this from quantise
// with a maximum of 15.
uint8_t nibbles(uint32_t lo, uint32_t hi) {
  return static_cast<uint8_t>(lo | (hi << 4));
}

// Shifting fixes the byte order as low byte first, whatever the host's own order is.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_f32(std::vector<uint8_t>& out, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  put_u32(out, u);
}

// The next code point of UTF-8 text at i; a malformed sequence counts as one
// character above U+00FF (so it is written as "?") and consumes one byte.
uint32_t next_code_point(const std::string& s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = b(i);
  int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    i += 1;
    return c < 0x80 ? c : 0xfffd;
  }
  // The mask drops the length bits of the lead byte. For C3 A9 it leaves 3, and the loop makes (3
  // << 6) | 0x29 = 0xE9.
  uint32_t cp = len == 1 ? c : c & (0x7f >> len);
  for (int k = 1; k < len; ++k) {
    if ((b(i + k) & 0xc0) != 0x80) {
      // Skips the lead byte alone, so the byte that broke the sequence is examined afresh by the
      // next call.
      i += 1;
      return 0xfffd;
    }
    cp = (cp << 6) | (b(i + k) & 0x3f);
  }
  i += len;
  return cp;
}

// A text field: the first max_chars characters as Latin-1 bytes ("?" for a
// character above U+00FF), NUL bytes up to width.
void put_text(std::vector<uint8_t>& out, const std::string& s, size_t max_chars, size_t width) {
  size_t i = 0, n = 0;
  while (i < s.size() && n < max_chars) {
    uint32_t cp = next_code_point(s, i);
    out.push_back(cp > 0xff ? uint8_t('?') : static_cast<uint8_t>(cp));
    ++n;
  }
  out.insert(out.end(), width - n, 0);
}

// Every read below is inside the checked header, so the readers cannot fail.
uint32_t u32(Bytes b, uint64_t off) {
  return *bytes::u32_at(b, off);
}
std::string text(Bytes b, uint64_t off, uint64_t width) {
  return *bytes::fixed_str_at(b, off, width);
}

// The offsets follow the order in which write_slot appends: 4 + 16 + 5 + 16 + 12 + 4 + 4 + 4 = 65
// bytes.
QdeSlot read_slot(Bytes file, uint64_t off) {
  QdeSlot s;
  // Any non-zero word counts as used, and write_slot stores it as 1.
  s.used = u32(file, off) != 0;
  s.driver = text(file, off + 4, 16);
  s.nick = text(file, off + 20, 5);
  s.car = text(file, off + 25, 16);
  for (uint64_t i = 0; i < 3; ++i) s.colours[i] = u32(file, off + 41 + 4 * i);
  s.player_colour = u32(file, off + 53);
  s.reserved = u32(file, off + 57);
  s.kind = u32(file, off + 61);
  return s;
}

void write_slot(std::vector<uint8_t>& out, const QdeSlot& s) {
  put_u32(out, s.used ? 1 : 0);
  put_text(out, s.driver, 15, 16);
  put_text(out, s.nick, 4, 5);
  put_text(out, s.car, 15, 16);
  for (uint32_t c : s.colours) put_u32(out, c);
  put_u32(out, s.player_colour);
  put_u32(out, s.reserved);
  put_u32(out, s.kind);
}

}  // namespace

float wrap_angle(float a) {
  float r = std::fmod(a, TWO_PI);
  // fmod keeps the sign of its first argument, so a negative angle needs one turn added.
  if (r < 0.0f) r += TWO_PI;
  return r;
}

// The order of the appends is the layout, so moving one shifts each later field away from its C_
// offset. Values outside a field's range are clamped by quantise rather than wrapped.
void QdeCar::encode(std::vector<uint8_t>& out) const {
  // Sixteen steps cover 0.5..1.5: an extension of 1.1 is stored as 9 and decodes as 9 / 15 + 0.5 =
  // 1.1.
  auto ext = [&](int i) { return quantise((wheel_ext[i] - 0.5f) * 15.0f, 15); };
  auto spin = [&](int i) {
    // A third of a rad/s per step covers -40..45: a spin of 10 is stored as 150.
    return static_cast<uint8_t>(quantise((wheel_spin[i] + 40.0f) * 3.0f, 255));
  };
  out.push_back(nibbles(ext(0), ext(1)));
  out.push_back(nibbles(ext(2), ext(3)));
  // Steer -1, 0 and 1 are stored as 0, 127 and 254, so the centre is exact.
  out.push_back(static_cast<uint8_t>(quantise(steer * 127.0f + 127.0f, 255)));
  out.push_back(spin(0));
  out.push_back(spin(1));
  // One byte in steps of 62.5 reaches 15937.5; 8000 rpm is stored as 128.
  out.push_back(static_cast<uint8_t>(quantise(rpm / 62.5f, 255)));
  // Gear is clamped, not masked: the low three bits of 8 are 0, which would read back as reverse.
  uint32_t g = gear < 7 ? gear : 7;
  out.push_back(static_cast<uint8_t>(quantise(slide * 2.0f, 31) | (g << 5)));
  out.push_back(
      nibbles(quantise(effect_strength[0] * 15.0f, 15), quantise(effect_strength[1] * 15.0f, 15)));
  out.push_back(
      nibbles(quantise(spark_strength[0] * 15.0f, 15), quantise(spark_strength[1] * 15.0f, 15)));
  out.push_back(static_cast<uint8_t>((effect_anim[0] & 7) | ((effect_anim[1] & 7) << 3) |
                                     (spark[0] ? 0x40 : 0) | (spark[1] ? 0x80 : 0)));
  out.push_back(static_cast<uint8_t>(flags & 0xff));
  // Flag bits 8-11 go to the high half and bits 12-15 are dropped. FLAG_THROTTLE, bit 10, ends up
  // as 0x40 in this byte. Corner 1 sits below corner 0, the reverse of the order used for
  // effect_anim.
  out.push_back(
      static_cast<uint8_t>((corner[1] & 3) | ((corner[0] & 3) << 2) | (((flags >> 8) & 0xf) << 4)));
  for (float a : angles) put_u16(out, encode_angle(a));
  for (float p : position) put_f32(out, p);
}

// The slice is the one step that can fail. It fixes the length at 30 bytes, which keeps the raw
// indexing and the unchecked dereferences below in range. No field is validated, so a position
// holds whatever float bits were stored.
Result<QdeCar> decode_record(Bytes b) {
  auto rec = bytes::slice_at(b, 0, CAR_LEN);
  if (!rec) return std::unexpected(std::move(rec.error()));
  const uint8_t* r = rec->data();
  QdeCar c;
  auto ext = [](uint32_t n) { return static_cast<float>(n) / 15.0f + 0.5f; };
  c.wheel_ext = {ext(r[C_WHEEL_EXT] & 0xf), ext(r[C_WHEEL_EXT] >> 4), ext(r[C_WHEEL_EXT + 1] & 0xf),
                 ext(r[C_WHEEL_EXT + 1] >> 4)};
  c.steer = (static_cast<float>(r[C_STEER]) - 127.0f) / 127.0f;
  for (int i = 0; i < 2; ++i)
    c.wheel_spin[i] = static_cast<float>(r[C_WHEEL_SPIN + i]) / 3.0f - 40.0f;
  c.rpm = static_cast<float>(r[C_RPM]) * 62.5f;
  c.slide = static_cast<float>(r[C_SLIDE_GEAR] & 0x1f) * 0.5f;
  c.gear = r[C_SLIDE_GEAR] >> 5;
  c.effect_strength = {static_cast<float>(r[C_EFFECT] & 0xf) / 15.0f,
                       static_cast<float>(r[C_EFFECT] >> 4) / 15.0f};
  c.spark_strength = {static_cast<float>(r[C_SPARK_STRENGTH] & 0xf) / 15.0f,
                      static_cast<float>(r[C_SPARK_STRENGTH] >> 4) / 15.0f};
  uint8_t as = r[C_ANIM_SPARK];
  c.effect_anim = {static_cast<uint8_t>(as & 7), static_cast<uint8_t>((as >> 3) & 7)};
  c.spark = {(as & 0x40) != 0, (as & 0x80) != 0};
  uint8_t cf = r[C_CORNER_FLAGS];
  c.flags = static_cast<uint16_t>(r[C_FLAGS_LO] | ((cf >> 4) << 8));
  c.corner = {static_cast<uint8_t>((cf >> 2) & 3), static_cast<uint8_t>(cf & 3)};
  for (uint64_t i = 0; i < 3; ++i) {
    c.angles[i] = static_cast<float>(*bytes::u16_at(*rec, C_ANGLES + 2 * i)) / ANGLE_SCALE;
    c.position[i] = *bytes::f32_at(*rec, C_POSITION + 4 * i);
  }
  return c;
}

QdeCar QdeCar::lerp(const QdeCar& a, const QdeCar& b, float t) {
  // Starting from a copy of a is what gives gear, flags, corner, spark and effect_anim their
  // values; the blends below overwrite the rest.
  QdeCar out = a;
  auto mix = [t](float x, float y) { return x + (y - x) * t; };
  for (int i = 0; i < 4; ++i) out.wheel_ext[i] = mix(a.wheel_ext[i], b.wheel_ext[i]);
  for (int i = 0; i < 2; ++i) {
    out.effect_strength[i] = mix(a.effect_strength[i], b.effect_strength[i]);
    out.spark_strength[i] = mix(a.spark_strength[i], b.spark_strength[i]);
    out.wheel_spin[i] = mix(a.wheel_spin[i], b.wheel_spin[i]);
  }
  out.steer = mix(a.steer, b.steer);
  out.rpm = mix(a.rpm, b.rpm);
  out.slide = mix(a.slide, b.slide);
  for (int i = 0; i < 3; ++i) {
    out.position[i] = mix(a.position[i], b.position[i]);
    float p = a.angles[i], q = b.angles[i];
    // Lifts the smaller angle by one turn when the direct way is longer than half a turn. From 6.2
    // to 0.1, q becomes 6.383, the midpoint is 6.2916, and wrapping gives about 0.0084 instead of
    // 3.15. One turn suffices because both angles are expected to be wrapped already.
    if (std::fabs(p - q) > PI) (p < q ? p : q) += TWO_PI;
    out.angles[i] = wrap_angle(mix(p, q));
  }
  return out;
}

std::array<Vec3, 3> angles_to_matrix(const QdeCar& car) {
  double x = car.angles[0], y = car.angles[1], z = car.angles[2];
  double sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y);
  double sz = std::sin(z), cz = std::cos(z);
  auto f = [](double v) { return static_cast<float>(v); };
  Vec3 right{f(cy * cz + sy * sx * sz), f(cx * sz), f(cy * sx * sz - sy * cz)};
  Vec3 up{f(sy * sx * cz - cy * sz), f(cx * cz), f(cy * sx * cz + sy * sz)};
  // A positive angles[0] makes the y part negative, so it tips the nose down; matrix_to_angles
  // negates forward's y for this reason.
  Vec3 forward{f(sy * cx), f(-sx), f(cy * cx)};
  return {right, up, forward};
}

std::array<float, 3> matrix_to_angles(const std::array<Vec3, 3>& m) {
  const Vec3& right = m[0];
  const Vec3& up = m[1];
  const Vec3& fwd = m[2];
  double fx = fwd[0], fy = fwd[1], fz = fwd[2];
  double x, y, z;
  // This sum is the squared cosine of the pitch. Near zero, right[1] and up[1] vanish too, and
  // their atan2 would no longer carry the roll.
  if (fx * fx + fz * fz > 1e-12) {
    x = std::asin(-fy);
    y = std::atan2(fx, fz);
    z = std::atan2(double(right[1]), double(up[1]));
  } else {
    // Pointing straight up or down: heading and roll are one rotation.
    x = fy > 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    y = 0;
    // With heading taken as 0, right[0] is cos z and up[0] is -sin z, so the whole rotation is
    // returned as roll.
    z = std::atan2(-double(up[0]), double(right[0]));
  }
  return {wrap_angle(static_cast<float>(x)), wrap_angle(static_cast<float>(y)),
          wrap_angle(static_cast<float>(z))};
}

Qde Qde::create(std::string track, uint32_t laps, uint8_t catch_up, uint32_t player_slot,
                std::array<QdeSlot, SLOT_COUNT> slots) {
  Qde q;
  q.version = VERSION;
  q.catch_up = catch_up;
  q.track = std::move(track);
  q.laps = laps;
  q.player_slot = player_slot;
  q.slots = std::move(slots);
  q.car_count = 0;
  // Fixes the size of the records added later: each needs one car per used slot, in the order
  // given by car_slots.
  for (const QdeSlot& s : q.slots) q.car_count += s.used ? 1 : 0;
  q.block.assign(BLOCK_LEN, 0);
  return q;
}

Result<Qde> Qde::parse(Bytes file) {
  // The version is tested before the header length, so a short file of another version is reported
  // by its version. 2.5 is exact in binary, which makes the plain comparison reliable.
  auto version = bytes::f32_at(file, 0);
  if (!version) return std::unexpected(std::move(version.error()));
  if (*version != VERSION)
    return std::unexpected(
        fmt::format("QDE version {}, expected {}", num::fmt_f32(*version), num::fmt_f32(VERSION)));
  // The unchecked u32 and text reads below, and the copy of the block, depend on this test.
  if (file.size() < HEADER_LEN) return std::unexpected(std::string("QDE header cut short"));

  Qde q;
  q.version = *version;
  for (uint64_t i = 0; i < SLOT_COUNT; ++i) q.slots[i] = read_slot(file, SLOTS_OFF + SLOT_LEN * i);
  q.catch_up = u32(file, 4);
  q.track = text(file, 8, 16);
  q.laps = u32(file, 24);
  q.car_count = u32(file, 28);
  q.player_slot = u32(file, 32);
  q.block.assign(file.begin() + BLOCK_OFF, file.begin() + BLOCK_OFF + BLOCK_LEN);

  Bytes body = file.subspan(HEADER_LEN);
  // Computed in 64 bits, since 30 times a 32-bit count may not fit in 32. The record head keeps
  // the length at 8 or more, so the division below never divides by zero.
  uint64_t rec_len = RECORD_HEAD_LEN + CAR_LEN * uint64_t(q.car_count);
  // A demo with no whole record is refused, which includes one saved straight after create.
  if (body.size() < rec_len) return std::unexpected(std::string("No started race recorded."));
  // Eight cars make records of 248 bytes, so a body of 500 bytes gives 2 records and leaves 4
  // bytes unread.
  uint64_t count = body.size() / rec_len;
  auto records = bytes::read_list(count, [&](uint64_t k) -> Result<QdeRecord> {
    uint64_t off = k * rec_len;
    QdeRecord r;
    auto cars = bytes::read_list(q.car_count, [&](uint64_t i) -> Result<QdeCar> {
      return decode_record(body.subspan(off + RECORD_HEAD_LEN + CAR_LEN * i));
    });
    if (!cars) return std::unexpected(std::move(cars.error()));
    r.cars = std::move(*cars);
    r.slot_mask = u32(body, off);
    r.time_ms = u32(body, off + 4);
    return r;
  });
  if (!records) return std::unexpected(std::move(records.error()));
  q.records = std::move(*records);
  return q;
}

Result<Qde> Qde::load(const fs::path& path) {
  auto data = files::read_limited(path, MAX_BYTES);
  if (!data) return std::unexpected(std::move(data.error()));
  // parse copies what it keeps, so the result does not depend on this local buffer.
  return parse(*data);
}

std::vector<uint8_t> Qde::to_bytes() const {
  std::vector<uint8_t> out;
  uint64_t rec_len = RECORD_HEAD_LEN + CAR_LEN * uint64_t(car_count);
  out.reserve(HEADER_LEN + rec_len * records.size());
  put_f32(out, version);
  put_u32(out, catch_up);
  put_text(out, track, 15, 16);
  put_u32(out, laps);
  put_u32(out, car_count);
  put_u32(out, player_slot);
  for (const QdeSlot& s : slots) write_slot(out, s);
  // Forces the block to its fixed length, because the records must begin at HEADER_LEN whatever
  // size the vector has.
  size_t keep = block.size() < BLOCK_LEN ? block.size() : BLOCK_LEN;
  out.insert(out.end(), block.begin(), block.begin() + keep);
  out.insert(out.end(), BLOCK_LEN - keep, 0);
  for (size_t k = 0; k < records.size(); ++k) {
    const QdeRecord& r = records[k];
    if (r.cars.size() != car_count) {
      // A file written this way could not be read back record by record.
      say::err("qde: record {} holds {} cars, the demo has {}", k, r.cars.size(), car_count);
      std::abort();
    }
    put_u32(out, r.slot_mask);
    put_u32(out, r.time_ms);
    for (const QdeCar& c : r.cars) c.encode(out);
  }
  return out;
}

std::expected<void, std::string> Qde::save(const fs::path& path) const {
  // Built before the disk is touched, so a record with a wrong car count stops the program without
  // leaving new folders behind.
  std::vector<uint8_t> data = to_bytes();
  // A bare file name has an empty parent path, and there is no folder to create.
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(ec.message());
  }
  return files::write_replace(path, data);
}

// Maps a position in QdeRecord::cars to a slot: with slots 0, 2 and 5 used, cars[1] belongs to
// slot 2.
std::vector<uint32_t> Qde::car_slots() const {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < SLOT_COUNT; ++i)
    if (slots[i].used) out.push_back(i);
  return out;
}

// Counted from clock zero, not from the green light at GO_MS: a last clock of 66000 gives 66
// seconds.
float Qde::duration_s() const {
  if (records.empty()) return 0.0f;
  return static_cast<float>(records.back().time_ms) / 1000.0f;
}

}  // namespace kelv_data::qde
