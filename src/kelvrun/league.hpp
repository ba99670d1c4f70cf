#pragma once
// What the league opens for single races: counts of the track and car tables
// (from their start) that are listed and open, from the tracks' and cars'
// Division codes and the unlock marks that season ends leave.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace kelvrun::league {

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
