#pragma once
// What a race is built from. The front end turns the player's selections into
// a RaceSetup, which travels to the loader thread and is owned by it from then
// on (it holds copies only, never references into the Game), and a RaceEntry,
// which the Game keeps until the loaded race is entered.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kelv-data/qde.hpp"
#include "kelv-sim/profile.hpp"
#include "kelvrun/game/settings.hpp"
#include "kelvrun/game/tables.hpp"
#include "kelvrun/league/league.hpp"

namespace kelvrun::front {

// The cars a race's grid holds at most.
inline constexpr size_t GRID_SIZE = 8;
// Laps of a knockout race.
inline constexpr uint32_t KNOCKOUT_LAPS = 7;

// One driver of a race grid as the race receives it: a computer driver's
// profile with its car colours, or the human's empty record.
using GridDriver = kelv_sim::race::DriverProfile;

// The human's grid driver: empty texts, both factors 0.5, no car colours, a
// zero colour. Which car the human drives is RaceSetup::player.
GridDriver human_driver();
// The player's grid driver: the player's fixed profile (nick "You", picture
// "Game/player.tga") with the settings' name and colour. A race with a human
// gives the human car that profile itself; a race without one (a demo of the
// player's grid) hands this one to the computer driver on the player's seat.
GridDriver player_driver(const Settings& settings);

// Colours a set-up gives one grid car.
struct CarPaint {
  uint64_t car = 0;  // grid index
  std::array<PaintFinish, 3> finish{};
  std::array<Rgb, 3> colours{};
  bool operator==(const CarPaint&) const = default;
};

// A colour tint of the scene (red, green, blue multipliers).
struct SceneTint {
  float r = 1, g = 1, b = 1;
  bool operator==(const SceneTint&) const = default;
};

// A recording the loader parses and adds to the race.
struct RecordingPlay {
  enum class Role : uint8_t {
    Ghost,  // its cars are added beside the grid
    Demo,   // it is replayed with its own player
  };
  Role role = Role::Ghost;
  kelv_data::qde::Qde qde;
  uint32_t player_slot = 0;
  std::vector<std::pair<std::string, uint32_t>> car_table;  // (CarName, car number)
  size_t grid_cars = 0;  // grid cars before the recording's are added
  uint32_t player_car = 0;
};

struct RaceSetup {
  std::optional<size_t> player;  // the human's grid index
  std::optional<RecordingPlay> recording;
  std::filesystem::path game_dir;
  std::vector<uint32_t> cars;  // car numbers in grid order
  std::vector<CarPaint> paints;
  std::optional<std::vector<GridDriver>> drivers;  // one per grid car
  std::optional<uint32_t> league_division;         // 0 the final, 1..3
  uint8_t difficulty = 1;                          // 0 easy, 1 medium, 2 hard, 3 beginner
  std::optional<SceneTint> tint;
  bool tron = false;
  uint32_t track_number = 0;
  uint32_t laps = 3;
  uint32_t player_car = 0;  // the selected car's number (its engine sounds)
  bool catch_up = true;
  bool profile_paints = false;  // the loader adds the grid drivers' car colours
  bool simulated_engine = false;
};

// What the Game keeps of a menu race until it is entered.
struct RaceEntryRace {
  std::optional<size_t> player;
  std::optional<size_t> league_slot;  // the league's human place's grid slot
  std::string track_name;
  std::vector<uint32_t> cars;
  std::optional<uint32_t> league_division;
  uint8_t difficulty = 1;
  size_t track = 0;  // index into the track table
  uint32_t track_number = 0;
  uint32_t player_car = 0;
  bool catch_up = true;
  bool knockout = false;
};

// What the Game keeps of a watched recording until it is entered.
struct RaceEntryRecording {
  std::string track_name;
  std::string driver;  // the recorded player's name
  size_t track = 0;
  size_t slot_position = 0;  // of the player's slot among the used slots
  uint32_t laps = 0;
};

using RaceEntry = std::variant<RaceEntryRace, RaceEntryRecording>;

struct PreparedRace {
  RaceSetup setup;
  RaceEntry entry;
};

// The car table as (CarName, car number) pairs, in table order.
std::vector<std::pair<std::string, uint32_t>> car_table(const std::vector<CarInfo>& cars);

// The car of each picked profile for a class slot (0 the final .. 3), looked
// up by name ignoring ASCII case; `fallback` when the name is not a car.
std::vector<uint32_t> grid_cars(const std::vector<CarInfo>& cars,
                                std::span<const league::Profile> profiles,
                                std::span<const size_t> picked, size_t slot, uint32_t fallback);
// The grid drivers of the picked profiles.
std::vector<GridDriver> grid_drivers(std::span<const league::Profile> profiles,
                                     std::span<const size_t> picked);
// A copy of the chosen recording for the loader (the Game keeps its own).
kelv_data::qde::Qde clone_selection(const kelv_data::qde::Qde& recording);

// The first seven car numbers of 1..10 other than the player's, then the
// player's.
std::vector<uint32_t> default_grid(uint32_t player_car);

}  // namespace kelvrun::front
