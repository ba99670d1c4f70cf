#pragma once
// Demo files (".QDE"): a race recorded as a fixed header and one snapshot of
// every car each 62.5 ms. Read and written in the layout of version 2.5.
//
// Header, 4012 bytes (little-endian):
//   0     f32      version, always 2.5
//   4     u32      catch_up (bit 0: the race ran with catch-up)
//   8     16 bytes track name, Latin-1, NUL padded
//   24    u32      laps
//   28    u32      car_count: cars in every record
//   32    u32      player_slot (0..7)
//   36    8 x 65   slots, slot 0 first
//   556   3456     block kept as read and written back unchanged
// Slot, 65 bytes:
//   0 u32 used | 4 driver[16] | 20 nick[5] | 25 car[16] | 41 u32 colours[3]
//   53 u32 player_colour | 57 u32 reserved | 61 u32 kind
// Records follow back to back, each 8 + 30 x car_count bytes:
//   0 u32 slot_mask | 4 u32 time_ms | 8 car records (30 bytes each, slot order)
// Bytes after the last whole record are ignored.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelv_data::qde {

inline constexpr float VERSION = 2.5f;
inline constexpr uint64_t HEADER_LEN = 4012;
inline constexpr uint64_t SLOT_COUNT = 8;
inline constexpr uint64_t SLOT_LEN = 65;
inline constexpr uint64_t SLOTS_OFF = 36;
inline constexpr uint64_t BLOCK_OFF = 556;
inline constexpr uint64_t BLOCK_LEN = 3456;
inline constexpr uint64_t CAR_LEN = 30;
inline constexpr uint64_t RECORD_HEAD_LEN = 8;
// The largest demo read whole: far above an hour of eight cars (some 6 MB).
inline constexpr uint64_t MAX_BYTES = uint64_t(64) << 20;
// The demo clock at which the start light turns green, milliseconds.
inline constexpr uint32_t GO_MS = 6000;

// Bits of QdeCar::flags.
inline constexpr uint16_t FLAG_BRAKE = 1 << 0;
inline constexpr uint16_t FLAG_SLIDING = 1 << 2;
inline constexpr uint16_t FLAG_WHEELSPIN = 1 << 3;
inline constexpr uint16_t FLAG_LOCKED = 1 << 4;
inline constexpr uint16_t FLAG_GROUND_FL = 1 << 5;
inline constexpr uint16_t FLAG_GROUND_FR = 1 << 6;
inline constexpr uint16_t FLAG_GROUND_BR = 1 << 7;
inline constexpr uint16_t FLAG_GROUND_BL = 1 << 8;
inline constexpr uint16_t FLAG_OVER_REV = 1 << 9;
inline constexpr uint16_t FLAG_THROTTLE = 1 << 10;

struct QdeSlot {
  bool used = false;
  std::string driver;                 // UTF-8 in memory; at most 15 Latin-1 characters on disk
  std::string nick;                   // at most 4 characters on disk; "CPU" for a computer driver
  std::string car;                    // at most 15 characters on disk
  std::array<uint32_t, 3> colours{};  // 0xRRGGBB each
  uint32_t player_colour = 0;         // 0xRRGGBB in the player's slot, else 0
  uint32_t reserved = 0;
  uint32_t kind = 0;  // 3 in the player's slot, 0 elsewhere; other values kept
};

// One car's snapshot, decoded. On disk each field is quantised (see
// QdeCar::encode); decoded values are the stored step times its scale.
struct QdeCar {
  std::array<float, 4> wheel_ext{};        // spring extension, stored 0.5..1.5; FL, FR, BR, BL
  std::array<float, 2> effect_strength{};  // 0..1, back right and back left wheel
  std::array<float, 2> spark_strength{};   // 0..1, first and second hull impact
  std::array<float, 2> wheel_spin{};       // rad/s, front and back wheels
  float steer = 0;                         // -1..1
  float rpm = 0;
  float slide = 0;
  std::array<float, 3> angles{};         // radians in [0, 2pi); see angles_to_matrix
  std::array<float, 3> position{};       // world coordinates of the model origin
  std::array<uint8_t, 2> effect_anim{};  // 0..7
  uint16_t flags = 0;                    // FLAG_* bits, 12 used
  uint8_t gear = 0;                      // 0..7, 0 = reverse
  std::array<uint8_t, 2> corner{};       // 0..3
  std::array<bool, 2> spark{};

  // Appends the 30-byte car record.
  void encode(std::vector<uint8_t>& out) const;
  // The blend from a (t = 0) to b (t = 1); discrete fields are a's, angles
  // take the shorter way round.
  static QdeCar lerp(const QdeCar& a, const QdeCar& b, float t);
};

struct QdeRecord {
  std::vector<QdeCar> cars;  // one per used slot, ascending slot order
  uint32_t slot_mask = 0;    // bit i set for every slot i held
  uint32_t time_ms = 0;      // demo clock
};

struct Qde {
  float version = VERSION;
  uint32_t catch_up = 0;
  std::string track;
  uint32_t laps = 0;
  uint32_t car_count = 0;
  uint32_t player_slot = 0;
  std::array<QdeSlot, SLOT_COUNT> slots{};
  std::vector<uint8_t> block;  // BLOCK_LEN bytes when read or new; cut or padded on writing
  // Invariant kept by the users: every record holds exactly car_count cars.
  std::vector<QdeRecord> records;

  // A new demo of version 2.5 with car_count = the used slots, a zero block and
  // no records. (`new` is a C++ keyword, hence the name.)
  static Qde create(std::string track, uint32_t laps, uint8_t catch_up, uint32_t player_slot,
                    std::array<QdeSlot, SLOT_COUNT> slots);

  static Result<Qde> parse(Bytes file);
  // Reads the whole file (a regular file of at most MAX_BYTES bytes) and
  // parses it. The messages are the reader's own or those of
  // files::read_limited; the caller names the file.
  static Result<Qde> load(const std::filesystem::path& path);

  // The file's bytes. A record whose car count differs from car_count is a
  // broken invariant of the caller: the program stops with a message.
  std::vector<uint8_t> to_bytes() const;
  // Creates the parent folders, then writes the file through a temporary file
  // in the same folder renamed over the target, so a failed save never
  // destroys an existing demo. Gives the system's error text of the failing step.
  std::expected<void, std::string> save(const std::filesystem::path& path) const;

  // Indexes of the used slots, ascending: the order of every record's cars.
  std::vector<uint32_t> car_slots() const;
  // Seconds up to the last record's clock; 0 without records.
  float duration_s() const;
};

// The 30-byte car record at the start of b.
Result<QdeCar> decode_record(Bytes b);

// Wraps an angle into [0, 2pi) with the f32 remainder (sign of the angle kept,
// then 2pi added when negative).
float wrap_angle(float a);

// Columns right, up and forward of the car in world coordinates: the rotation
// Ry(angles[1]) * Rx(angles[0]) * Rz(angles[2]) (heading, pitch, roll).
std::array<Vec3, 3> angles_to_matrix(const QdeCar& car);
// The inverse: three angles in [0, 2pi) from the columns right, up, forward.
std::array<float, 3> matrix_to_angles(const std::array<Vec3, 3>& m);

}  // namespace kelv_data::qde
