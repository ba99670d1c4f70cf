#pragma once
// Hiscore tables and track record files, kept in the HiScores folder beside
// settings.cfg. Main thread only; every call reads or writes its files anew,
// nothing is cached.
//
// A table file (.KRI) is TABLE = 560 bytes: ten 56-byte entries in rank
// order, no header, little-endian:
//   +0   u32      extra     carried unchanged; 0 in entries made here
//   +4   24 bytes name      Latin-1, zero padded, at most 23 characters
//   +28  16 bytes car       Latin-1, zero padded, at most 15 characters
//   +44  u32      points    league tables: the season's points
//   +48  u32      best lap  ms
//   +52  u32      time      ms (league tables: the season's race time)
// A missing, short or long file never fails: the default table fills what the
// file lacks; at most 560 bytes of it are read.
//
// The default table is the 560 bytes at DEFAULTS_AT of the installed game's
// kelv.exe (only those bytes are read), else ten empty entries of 4:00.000;
// every time is multiplied by a factor (the lap count, or 100 for leagues),
// saturating.
//
// A lap record file (.CL, 36 bytes): u32 lap ms, four u32 splits (ms since the
// lap's start at its four checkpoints), four zero u32.
// A race record file (.CR, 564 bytes): a zero u32, u32 race ms, then 27 rows
// of five u32 per lap (race time at the lap's end, then at its four
// checkpoints, the first being the lap's start), then 16 zero bytes.
// A record file of any other size counts as absent.
//
// File names come from track names; a name that would leave the folder gets
// no file (tables load as the defaults, saves fail). Writes go through a
// temporary file renamed over the target, so a crash never leaves a short
// file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"

namespace kelvrun::hiscore {

namespace fs = std::filesystem;

enum class Kind : uint8_t { BestLap, BestRace, SingleRace, LeagueDiv3, LeagueDiv23, LeagueTotal };

inline constexpr size_t ENTRIES = 10;
inline constexpr size_t ENTRY = 56;
inline constexpr size_t TABLE = ENTRIES * ENTRY;
inline constexpr uint64_t DEFAULTS_AT = 716176;
inline constexpr size_t CL_SIZE = 36;
inline constexpr size_t CR_SIZE = 564;
inline constexpr size_t CR_LAPS = (CR_SIZE - 8) / 20;
// The time of a built-in default entry, ms.
inline constexpr uint32_t DEFAULT_TIME_MS = 240000;

struct HiscoreEntry {
  std::string name;  // UTF-8
  std::string car;   // UTF-8
  uint32_t extra = 0;
  uint32_t points = 0;
  uint32_t best_lap_ms = 0;
  uint32_t time_ms = 0;
  bool operator==(const HiscoreEntry&) const = default;
};

struct HiscoreTable {
  std::vector<HiscoreEntry> entries;  // rank order, at most ENTRIES
  bool changed = false;

  // Puts the entry in at place 1..10 (others are dropped): later entries move
  // down and the tenth falls out.
  void insert(uint32_t place, HiscoreEntry entry);
  // Writes the table when it changed, creating the folder.
  kelv_data::Result<void> save(const fs::path& dir, std::string_view file_name) const;
};

struct HiscoreResult {
  std::vector<HiscoreEntry> table;
  std::vector<bool> is_default;
  uint32_t place = 0;  // 1..10, 0: not entered
  bool beat_record = false;
  bool lap = false;
  Kind kind = Kind::BestLap;
};

struct LapRecord {
  uint32_t lap_ms = 0;
  std::array<uint32_t, 4> splits{};
  bool operator==(const LapRecord&) const = default;
};
using LapRow = std::array<uint32_t, 5>;  // end, start, checkpoints 1..3
struct RaceRecord {
  uint32_t race_ms = 0;
  std::vector<LapRow> laps;
  bool operator==(const RaceRecord&) const = default;
};

struct TrackRecords {
  std::optional<LapRecord> lap;
  std::optional<RaceRecord> race;

  // Per lap j = 1..min(laps, CR_LAPS): (t[4j], t[4j-4], t[4j-3], t[4j-2],
  // t[4j-1]), a missing time 0; the last lap's end is the race time.
  static std::vector<LapRow> lap_rows(std::span<const std::optional<uint32_t>> times, uint32_t laps,
                                      uint32_t race_ms);
  // Takes the race when there is no race record or it is faster (strictly).
  bool offer_race(std::span<const std::optional<uint32_t>> times, uint32_t laps, uint32_t race_ms);
  // Writes the records held (folder created first); the first error is given.
  kelv_data::Result<void> save(const fs::path& dir, std::string_view track_name,
                               uint32_t laps) const;
};

struct SplitDeltas {
  std::optional<int64_t> own_best, lap_record, race_record;
  bool operator==(const SplitDeltas&) const = default;
};

// "BLMN00{track}.KRI", "BRMN{laps:02}{track}.KRI", "SR{d}N{laps:02}{track}.KRI",
// "L{d}3.KRI", "L{d}2.KRI", "L{d}1.KRI"; d is one of "EMHB" by difficulty.
std::string file_name(Kind kind, std::string_view track, uint32_t laps, uint8_t difficulty);

// Folders beside settings.cfg; none when the game keeps no data.
std::optional<fs::path> hiscores_dir(bool keep_data);
std::optional<fs::path> ghosts_dir(bool keep_data);
std::optional<fs::path> replays_dir(bool keep_data);
std::optional<fs::path> demos_dir(bool keep_data);
// Ghosts/{letters and digits of track}-car{car:02}.ghl.
std::optional<fs::path> ghost_file(bool keep_data, std::string_view track, uint32_t car);

std::vector<uint8_t> encode(std::span<const HiscoreEntry> entries);
// TABLE bytes (shorter input is read as zero-padded).
std::vector<HiscoreEntry> decode(std::span<const uint8_t> bytes);

HiscoreTable default_table(const fs::path& game_dir, uint32_t factor);
// The table file over the defaults, put in rank order (rank_in_order): a
// damaged file never shows an unsorted table or a negative gap.
HiscoreTable load(const fs::path& game_dir, const std::optional<fs::path>& dir,
                  std::string_view file_name, uint32_t factor);
// Orders entries (stably) by the key of the table that file_name names: the
// best lap, fastest first, for "BL..." tables; most points first for league
// tables ("L..."); the time, fastest first, for the others. A time of 0 (an
// empty entry) ranks behind every other.
void rank_in_order(std::vector<HiscoreEntry>& entries, std::string_view file_name);

// Place rules: 1 + the first entry slower (time tables) or with fewer points
// (league tables); 0 when none.
uint32_t time_place(std::span<const HiscoreEntry> entries, uint32_t ms, bool lap);
uint32_t points_place(std::span<const HiscoreEntry> entries, uint32_t points);

std::vector<bool> default_flags(std::span<const HiscoreEntry> entries,
                                std::span<const HiscoreEntry> defaults);
HiscoreResult result(Kind kind, bool lap, uint32_t place, const HiscoreTable& before,
                     const HiscoreTable& after, const HiscoreTable& defaults);

// The record a lap record file's bytes hold; none unless there are exactly
// CL_SIZE of them.
std::optional<LapRecord> decode_lap_record(std::span<const uint8_t> bytes);
// The record a race record file's bytes hold, its first min(laps, CR_LAPS)
// rows kept; none unless there are exactly CR_SIZE of them.
std::optional<RaceRecord> decode_race_record(std::span<const uint8_t> bytes, uint32_t laps);
// The two record files of the track and lap count in dir, each read through
// its decoder (a file that cannot be read counts as absent).
TrackRecords load_track_records(const std::optional<fs::path>& dir, std::string_view track,
                                uint32_t laps);

// Deltas at checkpoint k >= 1 of the race times t (four per lap; t[4L] the
// start of lap L).
SplitDeltas split_deltas(const TrackRecords& records,
                         std::span<const std::optional<uint32_t>> times, size_t k);

}  // namespace kelvrun::hiscore
