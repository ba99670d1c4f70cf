#pragma once
// Computer drivers and the AI level table of a race.
//
// Driver profiles are the installed game's ".adp" sheets in League/Profiles
// (optionally TBL-packed). The level table comes from the track sheet's
// "AI1".."AI3" (by difficulty) or "AID0".."AID3" (by league division) line.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kelv-data/sheet.hpp"

namespace kelv_sim::race {

using Rgb = std::array<uint8_t, 3>;

struct DriverProfile {
  std::string name;             // PlayerName values joined with single spaces
  std::string nick;             // PlayerNick values joined with single spaces
  std::string picture;          // "League/Profiles/Gfx/" + the PlayerPicture values joined
  float aggressiveness = 0.5f;  // 0..1
  float eagerness = 0.5f;       // 0..1
  std::optional<std::array<Rgb, 3>> car_colours;  // always present when read from a file
  Rgb player_colour{200, 200, 200};

  bool operator==(const DriverProfile&) const = default;

  // The human car's fixed profile.
  static DriverProfile player();
  // The profile of a computer car that has none.
  static DriverProfile empty();
};

enum class Difficulty : uint8_t { Easy = 0, Medium = 1, Hard = 2, Beginner = 3 };

struct DifficultyKey {
  Difficulty difficulty = Difficulty::Medium;
  std::optional<uint32_t> division;  // a league race's division
};

// The level table shared by every AI driver of a race, in its sheet order.
struct AiLevels {
  float speed_level = 7;       // speed level the AI cars are blended towards
  float speed_blend = 0;       // how far (0..1) the speed level is blended
  float acc_level = 7;         // acceleration level target
  float acc_blend = 0;         // acceleration blend
  float grip_level = 10;       // grip level target
  float grip_blend = 1;        // grip blend
  float brake_target = 0.95f;  // brake force target of the AI cars
  float brake_blend = 1;       // brake force blend
  float corner_grip = 3;       // factor on the AI's corner speed law
  float corner_base = 18;      // factor on the AI's steering feed-forward in corners
  float catch_up = 0;          // catch-up strength in percent

  static constexpr size_t COUNT = 11;
  // Value i in sheet order (0 speed_level .. 10 catch_up); i < COUNT.
  float& at(size_t i);
  float at(size_t i) const;

  bool operator==(const AiLevels&) const = default;

 private:
  const float& at_ref(size_t i) const;
};

// The readable profiles of League/Profiles below the game folder, in path
// order; empty when the folder is missing or cannot be listed.
std::vector<DriverProfile> list_profiles(const std::filesystem::path& game_dir);

// The paths in dir whose extension is "adp" in any letter case, in listing
// order; entries that cannot be read are passed over.
std::vector<std::filesystem::path> profile_files(const std::filesystem::path& dir);

// One profile file: nothing when it cannot be read or unpacked.
std::optional<DriverProfile> load_player_profile(const std::filesystem::path& path);

// The profile fields of a parsed profile sheet.
DriverProfile profile_from_sheet(const kelv_data::Sheet& sheet);

// The level table for a difficulty or league division from the track sheet.
AiLevels ai_levels(const kelv_data::Sheet& track_sheet, const DifficultyKey& key);

}  // namespace kelv_sim::race
