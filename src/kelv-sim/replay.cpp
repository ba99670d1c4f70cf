/*
 * Turns a replay into its byte layout and back, and checks that its values can be simulated. On
 * the way in, load reads the file and from_bytes runs the header reader and then the frame decoder
 * over one shared cursor, so the fields must be taken in exactly the order write puts them out.
 * Decoding checks the layout and maps a few odd values to none or a default, but leaves indices
 * and frame values unchecked. A decoded replay therefore needs validate before it is run, and
 * resimulate calls it itself.
 */
#include "kelv-sim/replay.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "kelv-sim/recfile.hpp"

namespace kelv_sim::replay {

using kelv_data::Bytes;
using kelv_data::Result;

const char* const TRUNCATED = "recording is truncated";

namespace {

std::unexpected<std::string> truncated() {
  return std::unexpected(std::string(TRUNCATED));
}

enum class Version { V1, V2, V3 };

// Shifts the low byte out first, so the layout does not depend on the host: 0x01020304 is stored
// as 04 03 02 01.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_f32(std::vector<uint8_t>& out, float v) {
  put_u32(out, std::bit_cast<uint32_t>(v));
}

// A stored u32 where 0 means none.
std::optional<uint32_t> nonzero(uint32_t v) {
  return v ? std::optional<uint32_t>(v) : std::nullopt;
}

// The caller guarantees 18 readable bytes at p; nothing is checked here. Frames lie 18 bytes
// apart, so their floats are often unaligned and are copied out with memcpy instead of read
// through a float pointer.
ReplayFrame decode_frame(const uint8_t* p) {
  auto f32 = [&](size_t off) {
    uint32_t u;
    std::memcpy(&u, p + off, 4);
    return std::bit_cast<float>(u);
  };
  ReplayFrame f;
  f.dt = f32(0);
  f.input.throttle = f32(4);
  f.input.brake = f32(8);
  f.input.steer = f32(12);
  uint8_t bits = p[16];
  f.input.gear_up = bits & 1;
  f.input.gear_down = (bits >> 1) & 1;
  f.input.handbrake = (bits >> 2) & 1;
  f.skip_flyby = (bits >> 3) & 1;
  // The high four bits hold the index plus one. With bits = 0x35, h is 3 and the input car is 2,
  // while the low bits 0101 mean gear up and handbrake.
  if (uint8_t h = bits >> 4) f.input_car = size_t{h} - 1u;
  if (uint8_t r = p[17]) f.respawn = size_t{r} - 1u;
  return f;
}

}  // namespace

Result<uint8_t> RecordReader::u8() {
  // Each read tests the remaining bytes before moving pos. This keeps pos at or below data.size();
  // past it, the unsigned subtraction in remaining() would wrap to a huge count.
  if (remaining() < 1) return truncated();
  return data[pos++];
}

Result<uint32_t> RecordReader::u32() {
  if (remaining() < 4) return truncated();
  uint32_t v;
  std::memcpy(&v, data.data() + pos, 4);  // the host is little-endian
  pos += 4;
  return v;
}

Result<float> RecordReader::f32() {
  auto u = u32();
  if (!u) return std::unexpected(u.error());
  return std::bit_cast<float>(*u);
}

Result<std::string> RecordReader::string() {
  auto len = u8();
  if (!len) return std::unexpected(len.error());
  if (remaining() < *len) return truncated();
  std::string s = kelv_data::bytes::latin1_string(data.subspan(pos, *len));
  // Advances by the stored length, not by s.size(): a Latin-1 byte above 0x7F becomes two bytes in
  // UTF-8, so the converted text can be longer than its source.
  pos += *len;
  return s;
}

Result<Replay> Replay::read(RecordReader& r) {
  if (r.remaining() < 4) return truncated();
  std::string_view magic(reinterpret_cast<const char*>(r.data.data() + r.pos), 4);
  Version version;
  if (magic == MAGIC)
    version = Version::V3;
  else if (magic == MAGIC_V2)
    version = Version::V2;
  else if (magic == MAGIC_V1)
    version = Version::V1;
  else
    return std::unexpected("not a Kelvrun recording");
  r.pos += 4;

  Replay out;
// Declares the variable in the surrounding scope, so it cannot be wrapped in a block of its own.
// The first failing read leaves the whole function with its error, which is why the values can be
// dereferenced freely afterwards.
#define KELV_TRY(var, expr) \
  auto var = (expr);        \
  if (!var) return std::unexpected(std::move(var).error())
  KELV_TRY(track, r.u32());
  KELV_TRY(laps, r.u32());
  KELV_TRY(flags, r.u8());
  KELV_TRY(tag, r.u8());
  KELV_TRY(level, r.u8());
  KELV_TRY(player, r.u8());
  KELV_TRY(count, r.u8());
  out.track = *track;
  out.laps = *laps;
  out.catch_up = *flags & 1;
  out.manual_gears = (*flags >> 1) & 1;
  out.knockout = (*flags >> 2) & 1;
  // The same byte also feeds the difficulty below, whatever the tag: a division of 7 gives
  // division 7 and difficulty Hard.
  if (*tag != 0) out.division = *level;
  out.difficulty = *level < 4 ? static_cast<race::Difficulty>(*level) : race::Difficulty::Hard;
  if (*player < 128) out.player = *player;
  // This one check covers the whole list, 64 bytes for 16 cars, so the u32 reads in the loop
  // cannot fail and are dereferenced untested.
  if (r.remaining() < uint64_t{*count} * 4) return truncated();
  out.cars.reserve(*count);
  for (uint8_t i = 0; i < *count; ++i) out.cars.push_back(*r.u32());

  KELV_TRY(name, r.string());
  KELV_TRY(driver, r.string());
  KELV_TRY(car_name, r.string());
  out.name = std::move(*name);
  out.driver = std::move(*driver);
  out.car_name = std::move(*car_name);
  if (version != Version::V1) {
    KELV_TRY(m, r.u8());
    out.profiles.reserve(*m);
    for (uint8_t i = 0; i < *m; ++i) {
      KELV_TRY(p, r.string());
      out.profiles.push_back(std::move(*p));
    }
  }
  if (version == Version::V3) {
    KELV_TRY(tick, r.f32());
    // Zero, negative and NaN rates all fail this comparison and leave the rate unset. Infinity
    // passes it and is refused by validate.
    if (*tick > 0.0f) out.tick_hz = *tick;
  }
  KELV_TRY(race_time, r.u32());
  KELV_TRY(best_lap, r.u32());
  out.race_time = nonzero(*race_time);
  out.best_lap = nonzero(*best_lap);
#undef KELV_TRY
  // The cursor now stands on the frame count, where from_bytes continues.
  return out;
}

Result<Replay> Replay::parse(Bytes data) {
  RecordReader r{data, 0};
  return read(r);
}

Result<Replay> Replay::from_bytes(Bytes data) {
  RecordReader r{data, 0};
  auto replay = read(r);
  if (!replay) return replay;
  auto count = r.u32();
  if (!count) return std::unexpected(count.error());
  // 64-bit product: a u32 count times 18 cannot overflow it, and the frames
  // must fill the rest of the file exactly before anything is allocated.
  if (uint64_t{*count} * FRAME_BYTES != r.remaining()) return truncated();
  replay->frames.reserve(*count);
  // r.pos stays at the first frame throughout; frame 2 is read from r.pos + 36.
  for (uint32_t i = 0; i < *count; ++i)
    replay->frames.push_back(decode_frame(data.data() + r.pos + uint64_t{i} * FRAME_BYTES));
  return replay;
}

Result<Replay> Replay::load(const std::filesystem::path& path) {
  auto data = recfile::read_all(path);
  if (!data) return std::unexpected(data.error());
  return from_bytes(*data);
}

// A replay read from an older version gains the newer fields in their empty form: no profile names
// as a count of 0, no tick rate as 0.0.
std::vector<uint8_t> Replay::write() const {
  std::vector<uint8_t> out;
  // Only an estimate, since the texts vary in length; the vector still grows if they need more.
  out.reserve(64 + cars.size() * 4 + frames.size() * FRAME_BYTES);
  for (char c : MAGIC) out.push_back(static_cast<uint8_t>(c));
  put_u32(out, track);
  put_u32(out, laps);
  out.push_back(uint8_t(catch_up) | uint8_t(manual_gears) << 1 | uint8_t(knockout) << 2);
  if (division) {
    out.push_back(1);
    out.push_back(*division);
  } else {
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(difficulty));
  }
  out.push_back(player ? static_cast<uint8_t>(*player) : 255);
  // The count is one byte: a longer list is cut so that the file stays
  // readable (such a replay fails validation anyway).
  size_t n_cars = std::min<size_t>(cars.size(), 255);
  out.push_back(static_cast<uint8_t>(n_cars));
  for (size_t i = 0; i < n_cars; ++i) put_u32(out, cars[i]);
  recfile::put_text(out, name);
  recfile::put_text(out, driver);
  recfile::put_text(out, car_name);
  size_t n_profiles = std::min<size_t>(profiles.size(), 255);
  out.push_back(static_cast<uint8_t>(n_profiles));
  for (size_t i = 0; i < n_profiles; ++i) recfile::put_text(out, profiles[i]);
  put_f32(out, tick_hz ? *tick_hz : 0.0f);
  put_u32(out, race_time.value_or(0));
  put_u32(out, best_lap.value_or(0));
  put_u32(out, static_cast<uint32_t>(frames.size()));
  for (const ReplayFrame& f : frames) {
    put_f32(out, f.dt);
    put_f32(out, f.input.throttle);
    put_f32(out, f.input.brake);
    put_f32(out, f.input.steer);
    uint8_t bits = uint8_t(f.input.gear_up != 0) | uint8_t(f.input.gear_down != 0) << 1 |
                   uint8_t(f.input.handbrake != 0) << 2 | uint8_t(f.skip_flyby) << 3;
    if (f.input_car) bits |= static_cast<uint8_t>((std::min<size_t>(*f.input_car, 14) + 1) << 4);
    out.push_back(bits);
    // Index 254 is the largest that fits; a larger one must not wrap to "none".
    out.push_back(f.respawn ? static_cast<uint8_t>(std::min<size_t>(*f.respawn, 254) + 1) : 0);
  }
  return out;
}

Result<void> Replay::save(const std::filesystem::path& path) const {
  return recfile::write_replace(path, write());
}

// The car list is checked first because the slot, profile and frame checks all compare against its
// size. The first failure ends the check.
Result<void> Replay::validate() const {
  if (cars.empty() || cars.size() > MAX_CARS)
    return std::unexpected(fmt::format("the recording has {} cars", cars.size()));
  if (player && *player >= cars.size())
    return std::unexpected("the player's slot is not in the race");
  // The race builder hands profile i to grid slot i: a list of another length
  // would give the computer drivers the wrong profiles.
  if (!profiles.empty() && profiles.size() != cars.size())
    return std::unexpected("the recording's driver list does not match its cars");
  if (tick_hz && !(std::isfinite(*tick_hz) && *tick_hz <= MAX_TICK_HZ))
    return std::unexpected("the physics tick is out of range");
  // Summed in double because near 7200 s neighbouring floats are about 0.0005 s apart, and
  // rounding at every frame would add up over a long race.
  double total = 0;
  for (const ReplayFrame& f : frames) {
    // Written as a negated range so that NaN fails too. A length of 0 is allowed. With each frame
    // held to 0..1 s, the total stays finite and the limit after the loop is meaningful.
    if (!(std::isfinite(f.dt) && f.dt >= 0.0f && f.dt <= MAX_FRAME_S))
      return std::unexpected("a frame's length is out of range");
    if (!std::isfinite(f.input.throttle) || !std::isfinite(f.input.brake) ||
        !std::isfinite(f.input.steer))
      return std::unexpected("a frame's input is not a number");
    if ((f.respawn && *f.respawn >= cars.size()) || (f.input_car && *f.input_car >= cars.size()))
      return std::unexpected("a frame names a car that is not in the race");
    total += double(f.dt);
  }
  if (total > MAX_SECONDS) return std::unexpected("the recording is too long");
  return {};
}

// Leaves the input car unset, so on playback the input drives the race's human car.
void ReplayRecorder::push_frame(Replay& replay, float dt, const car::CarInput& input,
                                std::optional<size_t> respawn, bool skip_flyby) {
  replay.frames.push_back(ReplayFrame{.respawn = respawn,
                                      .input_car = std::nullopt,
                                      .input = input,
                                      .dt = dt,
                                      .skip_flyby = skip_flyby});
}

// A name such as "Lap 1/2" gives "Lap 1_2.krr", while ".." gives nothing, so callers must handle
// an empty result.
std::optional<std::string> file_name(std::string_view name) {
  return recfile::safe_file_name(name, ".krr");
}

}  // namespace kelv_sim::replay
