#pragma once
// The league: the season model (26 places: a two-seat Final and three
// divisions of eight), the drivers, and what the league opens for single
// races (counts of the track and car tables, from their start, that are
// listed and open).
//
// Everything here runs on the main thread and allocates only small lists.
// Names are kept as UTF-8; the installed game's files and the league files
// hold Latin-1. Every random choice draws from the menu random generator
// whose state the Game keeps (passed in as `rng`), in a fixed order, so one
// state and one input always give the same league.
//
// Broken invariants (a league without exactly 26 places, a division above 3,
// a finish place above 25) stop the program with a message, exit code 101.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/bytes.hpp"
#include "kelv-data/sheet.hpp"
#include "kelv-sim/profile.hpp"

namespace kelvrun::league {

using Rgb = std::array<uint8_t, 3>;

// League and profile files larger than this are skipped, never read whole.
inline constexpr uint64_t MAX_FILE_BYTES = 1u << 20;

// One driver's identity: a computer driver from its profile file, or the
// player's own.
struct Profile {
  std::string name = "Player";
  std::string nick = "Player";  // the short name the standings show
  std::string picture;          // path inside the installed game
  // The car (a CarName of the car table) driven in division 0 (the Final) to 3.
  std::array<std::string, 4> car_division;
  std::string car_horn;
  float aggressiveness = 0.5f;  // 0..1
  float eagerness = 0.5f;       // 0..1
  Rgb colour{255, 204, 136};    // the driver's colour
  std::array<Rgb, 3> car_colours{{{255, 255, 0}, {255, 255, 0}, {255, 255, 0}}};  // paint zones

  bool operator==(const Profile&) const = default;

  // The defaults above.
  static Profile defaults() { return {}; }
};

// ---- the season model ----

// Points for finishing positions 1 to 8; any other position scores 0.
inline constexpr std::array<uint32_t, 8> POINTS{12, 10, 8, 6, 4, 3, 2, 1};
// Places per division: 0 the Final, 1 to 3 the divisions (3 the lowest).
inline constexpr std::array<size_t, 4> DIV_SIZE{2, 8, 8, 8};
// First place of each division.
inline constexpr std::array<size_t, 4> DIV_START{0, 2, 10, 18};
// Places in a league.
inline constexpr size_t PLACES = 26;
// The installed game's track Division codes in track-list order.
inline constexpr std::array<uint32_t, 8> TRACKS{100, 101, 200, 201, 300, 301, 310, 400};
// The most characters of a league name.
inline constexpr size_t LEAGUE_NAME_MAX = 15;

// One draw of the menu random generator: advances the state and returns
// 0..0x7fff (the same generator as Game::next_random).
inline uint32_t draw(uint32_t& rng) {
  rng = rng * 1103515245u + 12345u;
  return (rng >> 16) & 0x7fff;
}

// One place of a league: a driver and the current season's counters.
struct LeagueDriver : Profile {
  uint32_t points = 0, wins = 0, seconds = 0, thirds = 0;
  bool human = false;  // the player's place

  bool operator==(const LeagueDriver&) const = default;
};

// What a finished race means for the season.
enum class SeasonOutcome : uint8_t {
  GoesOn = 0,
  Promoted = 1,
  WonLeague = 2,  // won the Final
  SeasonOver = 3,
  Relegated = 4,
  LostFinal = 5,
};

// An outcome and, with Promoted, the division the player leaves (1 to 3);
// 3 with every other outcome.
struct LeagueOutcome {
  SeasonOutcome kind = SeasonOutcome::GoesOn;
  uint32_t division = 3;
  bool operator==(const LeagueOutcome&) const = default;
};

// A place (0..25) and a value: its car slot on a race grid, its finishing
// position (1-based), or a value kept for the results screen.
struct PlaceValue {
  size_t place = 0;
  uint32_t value = 0;
  bool operator==(const PlaceValue&) const = default;
};

// One standings row of the player's division kept from before a race.
struct DivisionRow {
  std::string name;    // the driver's name (not the nick)
  uint32_t place = 0;  // 1-based position within the division
  uint32_t value = 0;  // looked up by place (League::division_rows)
  bool human = false;
  bool operator==(const DivisionRow&) const = default;
};

// The status line of the league screens and what it is made of.
struct LeagueStatus {
  std::string text;
  size_t division = 3;
  size_t place = 0;  // the player's 0-based position within the division
  size_t division_size = 8;
  size_t race_count = 0;  // regular tracks of the division
  uint32_t race_number = 0;
  uint32_t next_race = 0;  // race_number while below race_count, else 0
  uint32_t points = 0;
  uint32_t behind = 0;  // the leader's points minus the player's, at least 0
  bool started = false;
  uint32_t tone = 0;  // 0 neutral, 1 gain, 2 loss, 3 the Final
};

struct League {
  std::string name;  // display name, at most LEAGUE_NAME_MAX characters
  std::string file;  // stem of the file name (unique_name or a listed file)
  // The file the league was read from; save writes back there and remove
  // deletes it. A new league has none and is saved as "{file}.LGF".
  std::optional<std::filesystem::path> path;
  // PLACES entries: the Final (0-1), Division 1 (2-9), 2 (10-17), 3 (18-25);
  // each division ordered by points, most first.
  std::vector<LeagueDriver> places;
  uint32_t create_date = 0;      // YYYYMMDD
  uint32_t race_number = 0;      // next race of the season in the division's track list
  uint32_t races_done = 0;       // league races since the league was made
  uint32_t laps_done = 0;        // laps of those races
  uint32_t season_ms = 0;        // the player's summed race times of the season
  uint32_t season_best_lap = 0;  // ms, 0 for none

  bool operator==(const League&) const = default;

  // A new league: the name trimmed and cut to LEAGUE_NAME_MAX characters ("Default"
  // when nothing is left), 25 computer drivers drawn from the profiles
  // (default drivers when they run out) and the player at a drawn place of
  // Division 3. `file` starts as the name; the caller replaces it.
  static League create(std::optional<std::string_view> name, std::span<const Profile> profiles,
                       const Profile& player, uint32_t& rng, uint32_t create_date);

  // The division of the first human place; 3 when there is none.
  size_t player_division() const;
  // The places of division d (0..3).
  std::span<const LeagueDriver> division(size_t d) const;
  // The track index of the next race: the player's division's regular
  // tracks at race_number (the first past the end); none without tracks.
  std::optional<size_t> current_track(std::span<const uint32_t> codes) const;
  // (place, car slot) of each place of division d: the leader of a division
  // takes slot 7, the last slot 0; in the Final the human takes slot 1.
  std::vector<PlaceValue> race_grid(size_t d) const;
  // The player's division's rows, each with the value of the first pair
  // naming its place (0 when none).
  std::vector<DivisionRow> division_rows(std::span<const PlaceValue> values) const;
  // Applies one race: finish holds (place, 1-based position) of the player's
  // division; the other divisions get drawn orders. Scores, sorts each
  // division by points (stable), advances the counters and judges the season.
  LeagueOutcome apply_race(std::span<const PlaceValue> finish, uint32_t laps,
                           std::span<const uint32_t> codes, uint32_t& rng);
  // Ends the season: clears the season's counters, moves the drivers between
  // divisions and returns the track indexes it opens (outcomes Promoted and
  // WonLeague: the division's regular then bonus tracks).
  std::vector<size_t> end_season(SeasonOutcome outcome, std::span<const uint32_t> codes);
};

// Fills the PLACES places: each draws a profile from the pool of the unused
// ones (swap-remove), a default driver once the pool is empty.
void draw_drivers(std::vector<LeagueDriver>& places, std::span<const Profile> profiles,
                  uint32_t& rng);

// The regular tracks (code mod 100 <= 9) that division d races, as indexes
// in list order: the Final 400-499, Division 1 below 400, Division 2 below
// 300, Division 3 100-199; none for d above 3.
std::vector<size_t> division_tracks(std::span<const uint32_t> codes, size_t d);
// The bonus tracks (code mod 100 >= 10) of tier 4 - d (0 for d above 4).
std::vector<size_t> bonus_tracks(std::span<const uint32_t> codes, size_t d);

// The status line of the league screens.
LeagueStatus status_text(const League& league, std::span<const uint32_t> codes);

// The record the race takes for one driver: the car colours are used.
kelv_sim::race::DriverProfile race_profile(const Profile& p);

// Computer drivers for a single race: min(count, grid_size) - 1 different
// profile indexes at their grid slots (one slot is the player's); none when
// that is 0 or 1 profiles.
std::vector<size_t> pick_profiles(size_t count, size_t grid_size, uint32_t& rng);

// A Division code: hundreds digit the tier (1..4); a remainder of 10 or
// more (mod 100) marks a bonus track or car.
inline uint32_t tier_of(uint32_t code) {
  return code / 100;
}
inline bool is_bonus(uint32_t code) {
  return code % 100 >= 10;
}

struct UnlockCounts {
  size_t tracks_listed = 0, tracks_open = 0, cars_listed = 0, cars_open = 0;
  bool operator==(const UnlockCounts&) const = default;
};

struct SeasonUnlocks {
  size_t tracks_before = 0, tracks_after = 0, cars_before = 0, cars_after = 0;
  bool operator==(const SeasonUnlocks&) const = default;
};

// codes: the tracks' Division codes in table order; open: one flag per track
// (may be shorter than the table; a track past it is never locked);
// car_codes: the cars' Division codes.
UnlockCounts division_unlocks(std::span<const uint32_t> codes, std::span<const bool> open,
                              std::span<const uint32_t> car_codes);

// The counts before and after a season end that opened the tracks at the
// given indexes (those past the open list are ignored).
SeasonUnlocks season_unlocks(std::span<const uint32_t> codes, std::span<const bool> open,
                             std::span<const uint32_t> car_codes, std::span<const size_t> opened);

}  // namespace kelvrun::league
