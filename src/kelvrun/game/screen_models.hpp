#pragma once
// Plain records of the modern race screens that the Game keeps between
// frames: the loading screen's model of the coming race and the rankings'
// card summaries. Built by menu_modern/loading and menu_modern/rankings.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvrun/hiscore.hpp"

namespace kelvrun::front {

struct Game;

// What the loading screen says about the coming race, gathered once when
// the screen is entered so that drawing reads no files.
struct LoadingModel {
  std::vector<std::pair<std::string, std::string>> rows;  // the event card: label, value
  std::string car;                                        // the car's name
  std::optional<uint32_t> best_lap;                       // ms, the player's best on the track
  std::optional<uint32_t> best_race;                      // ms, over the race's laps
  std::string_view kind = "SINGLE RACE";                  // the race kind as shown
  size_t track = 0;                                       // index into the track table
  size_t field = 8;                                       // cars the screen says start
  uint32_t laps = 0;
  bool operator==(const LoadingModel&) const = default;

  // Gathers the model from the Game's selections, the league in play, a
  // watched or raced recording and the player's personal-best files. Only
  // reads; a missing or wrongly sized file leaves its best time unknown.
  static LoadingModel build(const Game& game);
};

// The summary of one rankings card's hiscore table.
struct RankCard {
  std::vector<bool> builtin;  // per row: the row equals an entry of the default table
  size_t player_row = 0;      // meaningful only with `best`
  std::optional<hiscore::HiscoreEntry> best;
  bool has_runs = false;  // some row is not built-in
  bool operator==(const RankCard&) const = default;

  using PlayerTest = std::function<bool(std::string_view)>;
  static RankCard build(std::span<const hiscore::HiscoreEntry> rows,
                        std::span<const hiscore::HiscoreEntry> defaults, const PlayerTest& player);
};

}  // namespace kelvrun::front
