#pragma once
// The league: the installed game's computer drivers (League/Profiles), and
// what the league opens for single races: counts of the track and car tables
// (from their start) that are listed and open, from the tracks' and cars'
// Division codes and the unlock marks that season ends leave.
//
// Everything here runs on the main thread. Names are kept as UTF-8; the
// installed game's files hold Latin-1, which the sheet reader decodes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelv-data/sheet.hpp"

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

// A driver profile file: a sheet, possibly in a TBL container.
//   PlayerName     the name (first 26 characters kept)
//   PlayerNick     the nick (first 16 characters kept)
//   PlayerPicture  file under "League/Profiles/Gfx/"
//   PlayerColour, CarColour1..3   R G B, each clamped to 0..255 and truncated
//   CarDivision0..3               a car name; kept only when that car is installed
//   CarHorn
//   Aggressiveness, Eagerness     percent, stored as 0..1
// Values are the key's values joined by single spaces; keys compare ignoring
// ASCII case; a missing key keeps the default.

// The profiles of League/Profiles (any letter case) below the game folder: the
// files with the extension adp in any case, in path order, those that read.
// car_names are the installed cars' CarName values.
std::vector<Profile> load_profiles(const std::filesystem::path& game_dir,
                                   std::span<const std::string> car_names);

// One profile file: nothing when it cannot be read or unpacked, or when it is
// larger than MAX_FILE_BYTES.
std::optional<Profile> parse_profile(std::span<const std::string> car_names,
                                     const std::filesystem::path& path);

// A colour line: nothing when the key is missing; else its first three values
// as numbers (missing or unreadable: 0), each clamped to 0..255 and truncated.
std::optional<Rgb> sheet_colour(const kelv_data::Sheet& sheet, std::string_view key);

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

// The League folder beside settings.cfg; nothing when the game keeps no data
// or there is no settings path.
std::optional<std::filesystem::path> league_dir(bool keep_data);

}  // namespace kelvrun::league
