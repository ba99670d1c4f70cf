#pragma once
// Race replays (".krr"): a race's set-up and the frame length and player input
// of every simulation call, enough to run the race again through the
// deterministic simulation. No car positions are stored.
//
// Layout (little-endian; texts are a u8 length L then L Latin-1 bytes):
//   0   4    magic "KRR3" (written), "KRR2" or "KRR1" (read)
//   4   u32  track number
//   8   u32  laps
//   12  u8   flags: bit 0 catch-up, bit 1 manual gears, bit 2 knockout
//   13  u8   division tag: non-zero when the race was a league race
//   14  u8   the division with the tag set, else the difficulty (4+ reads Hard)
//   15  u8   the player's grid slot; 128..255 = no player
//   16  u8   n, the number of cars
//   17  u32  x n  the car numbers in grid order
//   then     name, driver, car name (three texts)
//   KRR2+:   u8 count, then that many profile names (texts)
//   KRR3:    u32 bits of the f32 physics tick rate (Hz); 0 = none
//   then     u32 race time (ms, 0 = none), u32 best lap (ms, 0 = none)
//   then     u32 frame count F and exactly F frames of 18 bytes:
//     0  f32 dt (s) | 4 f32 throttle | 8 f32 brake | 12 f32 steer
//     16 u8  bit 0 gear up, 1 gear down, 2 handbrake, 3 skip fly-by,
//            bits 4-7 input car + 1 (0 = the race's human car)
//     17 u8  respawn car + 1 (0 = none)

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-sim/car.hpp"
#include "kelv-sim/profile.hpp"

namespace kelv_sim::session {
struct Race;
}
namespace kelv_sim::ghost {
struct GhostPose;
}

namespace kelv_sim::replay {

inline constexpr std::string_view MAGIC = "KRR3";
inline constexpr std::string_view MAGIC_V2 = "KRR2";
inline constexpr std::string_view MAGIC_V1 = "KRR1";
inline constexpr uint64_t FRAME_BYTES = 18;
inline constexpr size_t MAX_CARS = 16;
inline constexpr float MAX_FRAME_S = 1.0f;
inline constexpr float MAX_TICK_HZ = 1000.0f;
inline constexpr double MAX_SECONDS = 7200.0;  // two hours of frames

// Ghost laps share the replay file family's reader and constants.
inline constexpr std::string_view GHOST_MAGIC = "GHL1";
inline constexpr size_t GHOST_FLOATS = 14;
// Poses closer than this (ms) are not recorded: about 60 per second.
inline constexpr double GHOST_GAP_MS = 16.0;

// "recording is truncated"
extern const char* const TRUNCATED;

// A byte cursor over a recording. Every read fails with "recording is
// truncated" when the bytes run out (the position is then unspecified).
struct RecordReader {
  kelv_data::Bytes data;
  size_t pos = 0;

  kelv_data::Result<uint8_t> u8();
  kelv_data::Result<uint32_t> u32();
  kelv_data::Result<float> f32();
  // A u8 length and that many Latin-1 bytes, as UTF-8.
  kelv_data::Result<std::string> string();
  size_t remaining() const { return data.size() - pos; }
};

// One recorded simulation call.
struct ReplayFrame {
  std::optional<size_t> respawn;    // respawn this car before the step
  std::optional<size_t> input_car;  // the car the input drives; none = the human car
  car::CarInput input;              // `hold` is not stored and reads as 0
  float dt = 0;                     // seconds, as handed to the race's step
  bool skip_flyby = false;          // the countdown is cut to at most 6 s before the step

  bool operator==(const ReplayFrame&) const = default;
};

struct Replay {
  std::optional<size_t> player;       // the human player's grid slot
  std::vector<uint32_t> cars;         // car numbers in grid order
  std::string name;                   // the recording's name
  std::string driver;                 // the player's driver name
  std::string car_name;               // the player's car's name
  std::vector<std::string> profiles;  // one per grid slot ("" for the player), or empty
  std::optional<float> tick_hz;       // fixed physics rate; none = one step per frame
  std::optional<uint32_t> race_time;  // ms, when the player finished
  std::optional<uint32_t> best_lap;   // ms, when the player completed a lap
  std::optional<uint8_t> division;    // league division; selects the computer drivers
  race::Difficulty difficulty = race::Difficulty::Medium;
  uint32_t track = 0;
  uint32_t laps = 0;
  bool catch_up = false;
  bool knockout = false;
  bool manual_gears = false;
  std::vector<ReplayFrame> frames;

  // The header (everything before the frame count); frames stay empty.
  static kelv_data::Result<Replay> read(RecordReader& reader);
  // read at position 0 (shows a file's set-up from its first bytes).
  static kelv_data::Result<Replay> parse(kelv_data::Bytes data);
  // The header, the frame count and exactly that many frames.
  static kelv_data::Result<Replay> from_bytes(kelv_data::Bytes data);
  // The whole file (the system's error text when it cannot be read), then from_bytes.
  static kelv_data::Result<Replay> load(const std::filesystem::path& path);

  // The file's bytes, always version 3.
  std::vector<uint8_t> write() const;
  // Writes the file crash-safely (creating its folders); the system's error text.
  kelv_data::Result<void> save(const std::filesystem::path& path) const;

  // Nothing, or the first reason the replay cannot be re-simulated safely.
  kelv_data::Result<void> validate() const;

  // Re-simulation (replay_sim.cpp; include "kelv-sim/session.hpp" to call these).

  // The race in the state the recorded race started from, or the race
  // builder's message.
  kelv_data::Result<session::Race> start_race(const std::filesystem::path& game_dir) const;
  // Performs one recorded frame's step: its respawn request, its fly-by skip,
  // then one simulation call with its dt, input and input car. A car index
  // outside the race is passed over.
  static void apply_frame(session::Race& race, const ReplayFrame& frame);
  // Runs the validated replay until its player completes the first lap (or
  // the frames end): the player's poses at every call that stepped the world
  // (time = the race clock, ms) and the lap time (0 without a lap). Messages:
  // "the recording has no player", validation's, the race builder's.
  kelv_data::Result<std::pair<std::vector<ghost::GhostPose>, uint32_t>> resimulate(
      const std::filesystem::path& game_dir) const;
  // None without profile names; else the installed profile of each name
  // (ASCII case ignored), an empty profile where none matches.
  std::optional<std::vector<race::DriverProfile>> players(
      const std::filesystem::path& game_dir) const;
};

// Recording: the caller makes one call per simulation call of the race,
// before that step, with the same dt and input and the respawn request and
// fly-by skip pending for it.
struct ReplayRecorder {
  static void push_frame(Replay& replay, float dt, const car::CarInput& input,
                         std::optional<size_t> respawn, bool skip_flyby);
};

// "{name}.krr" for a recording name, kept inside its folder; nothing for a
// name that cannot be a file name.
std::optional<std::string> file_name(std::string_view name);

}  // namespace kelv_sim::replay
